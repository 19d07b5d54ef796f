// Checking minisign signatures (Ed25519) of release packages with libsodium.
//
// A public-key file is two lines: "untrusted comment: ..." and the base64 of
// "Ed", the 8-byte key id and the 32-byte key. A signature file is four:
// "untrusted comment: ...", the base64 of the algorithm ("ED": the signature
// covers the BLAKE2b-512 hash of the file; "Ed": the older form, over the
// file itself), the key id and the 64-byte signature; "trusted comment: ..."
// and the base64 of a second signature over the first one followed by the
// trusted comment, which binds that comment to the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace mv {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"; false for the older "Ed" form
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " lead
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it ("A40AEA5C3548492A"; no leading zeros).
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

// A public-key file's text, or its key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// The base64 text of a whole public-key file, as the configuration holds it.
Result<MinisignPublicKey> parse_minisign_public_key_base64(std::string_view base64_file);

Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// The file verifies when the signature's key id is the key's, its signature
// holds for the file (hashed or not, as its algorithm says) and its trusted
// comment is signed too. Both forms are accepted, as `minisign -V` does.
Status minisign_verify(const MinisignPublicKey& key, std::string_view file, std::string_view signature_text);

}  // namespace mv
