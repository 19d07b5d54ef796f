// Removing surrounding white space from user texts (units, ledger keys).
// "White space" is Unicode's: a unit typed with a Chinese input method often
// carries an ideographic space (U+3000), which must count as blank too.
#pragma once

#include <string_view>

namespace mv {

// The text without leading and trailing Unicode white space. Invalid UTF-8
// is left as it is.
std::string_view trim_white_space(std::string_view text);

}  // namespace mv
