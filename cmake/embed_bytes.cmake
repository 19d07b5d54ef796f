# Turns a file into a C++ source defining
#   std::span<const std::uint8_t> NAMESPACE::FUNCTION()
# over its bytes, as declared in HEADER. Run with -DINPUT=<file>
# -DOUTPUT=<.cpp> -DFUNCTION=<name> -DHEADER=<include path> -DNAMESPACE=<ns>.
foreach(var INPUT OUTPUT FUNCTION HEADER NAMESPACE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_bytes.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()

# Sixteen bytes to a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")

get_filename_component(name ${INPUT} NAME)
set(content "// Generated from ${name} at build time; edit that file, not this one.
#include <array>
#include <cstdint>
#include <span>

#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
constexpr std::array<std::uint8_t, ${size}> kBytes{
    ${bytes}};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }

}  // namespace ${NAMESPACE}
")

# Rewrite only on change so dependants are not rebuilt for nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
