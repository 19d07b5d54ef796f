/*
 * Turns minisign key and signature texts into fixed-size records and checks a file against them.
 * The parsers split the text into lines, insist on the expected layout, decode the base64 lines
 * and cut the bytes up by offset. minisign_verify parses the signature itself, then compares the
 * key ids, checks the signature of the file and last the one over the trusted comment. The base64,
 * hash and signature primitives exist once per platform branch and need init_crypto first, which
 * each parser calls at its start.
 */
#include "core/updater/minisign.h"

#ifdef _WIN32
#include <gcrypt.h>

#include "core/base/gcrypt_init.h"
#else
#include <sodium.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mv {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The three primitives a minisign check needs. libsodium on Linux; on
// Windows, where Debian has no libsodium, libgcrypt.
#ifndef _WIN32
void init_crypto() {
  // Idempotent and safe from several threads; a failure leaves the
  // primitives unusable, which no check can survive.
  if (sodium_init() < 0) std::abort();
}

// Standard base64 with its padding, all of it: false on anything else.
bool base64_to_bytes(std::string_view b64, std::vector<std::uint8_t>& out) {
  // Room for the longest possible result plus a spare group, since libsodium fails when the buffer
  // is too small; the true length is set afterwards. 56 characters reserve 45 bytes and yield 42.
  out.assign(b64.size() / 4 * 3 + 3, 0);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even if it stopped at a foreign character, so
  // the end has to be compared with the end of the input.
  if (sodium_base642bin(out.data(), out.size(), b64.data(), b64.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != b64.data() + b64.size()) {
    return false;
  }
  out.resize(len);
  return true;
}

void blake2b_512(const unsigned char* bytes, std::size_t size, unsigned char (&digest)[64]) {
  // BLAKE2b takes its output length as a parameter, so the 64 bytes of digest are what make this
  // BLAKE2b-512; a shorter buffer would give a different hash, not a prefix of it.
  crypto_generichash(digest, sizeof digest, bytes, size, nullptr, 0);
}

bool ed25519_verify(const std::array<std::uint8_t, 64>& signature, const unsigned char* message, std::size_t size,
                    const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message, size, key.data()) == 0;
}
#else
void init_crypto() { init_gcrypt(); }

// Standard base64 with its padding, all of it, and no stray bits in the last
// character (as libsodium checks): false on anything else.
bool base64_to_bytes(std::string_view b64, std::vector<std::uint8_t>& out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  out.clear();
  if (b64.size() % 4 != 0) return false;
  std::size_t pad = 0;
  while (pad < 2 && pad < b64.size() && b64[b64.size() - 1 - pad] == '=') ++pad;
  // acc collects six bits per character and gives off a byte once eight are there; bits counts
  // what is left over. "TWE=" has three characters, so 18 bits: two bytes go out and 2 bits
  // remain.
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i + pad < b64.size(); ++i) {
    const int v = value(b64[i]);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // The leftover bits must be zero and fit the padding: one '=' leaves 2 bits, two leave 4.
  // Without padding the length check above already ensures whole bytes. Empty input passes as zero
  // bytes.
  return acc == 0 && (pad == 0 || bits == 2 * static_cast<int>(pad));
}

void blake2b_512(const unsigned char* bytes, std::size_t size, unsigned char (&digest)[64]) {
  gcry_md_hash_buffer(GCRY_MD_BLAKE2B_512, digest, bytes, size);
}

bool ed25519_verify(const std::array<std::uint8_t, 64>& signature, const unsigned char* message, std::size_t size,
                    const std::array<std::uint8_t, 32>& key) {
  gcry_sexp_t pk = nullptr, sig = nullptr, data = nullptr;
  const int key_len = static_cast<int>(key.size());
  // An Ed25519 signature is two 32-byte halves, r and then s, which libgcrypt wants as separate
  // values.
  const int half = 32;
  const int message_len = static_cast<int>(size);
  // The size test comes first because %b takes its length as an int. Each later step runs only if
  // the one before succeeded, so a failed build ends in false.
  bool ok = size <= 0x7fffffff &&
            gcry_sexp_build(&pk, nullptr, "(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", key_len,
                            key.data()) == 0 &&
            gcry_sexp_build(&sig, nullptr, "(sig-val(eddsa(r %b)(s %b)))", half, signature.data(), half,
                            signature.data() + half) == 0 &&
            gcry_sexp_build(&data, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))", message_len,
                            message) == 0 &&
            gcry_pk_verify(sig, data, pk) == 0;
  // Expressions not built are still null here, which gcry_sexp_release ignores, so every path can
  // share this clean-up.
  gcry_sexp_release(pk);
  gcry_sexp_release(sig);
  gcry_sexp_release(data);
  return ok;
}
#endif

// The lines are views into text, which must outlive them. Line ends may be "\n" or "\r\n", and a
// final line end adds no empty line: "a\nb\n" gives two lines, "a\n\n" gives "a" and an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Exactly `size` bytes from standard base64 (padding required), or false.
bool decode_base64(std::string_view b64, std::uint8_t* out, std::size_t size) {
  std::vector<std::uint8_t> buf;
  if (!base64_to_bytes(b64, buf) || buf.size() != size) return false;
  std::memcpy(out, buf.data(), size);
  return true;
}

// substr clamps to the length of s, so a text shorter than the prefix compares unequal instead of
// being read past its end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  // minisign shows the id as a little-endian number in hex, without leading zeros.
  std::uint64_t id = 0;
  // Goes from the last byte to the first, so key_id[0] ends up lowest: an id of 01 02 followed by
  // six zero bytes becomes 0x0201 and prints as "201".
  for (std::size_t i = key_id.size(); i-- > 0;) id = (id << 8) | key_id[i];
  // 64 bits need at most 16 hex digits, plus the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%" PRIX64, id);
  return hex;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  init_crypto();
  auto lines = split_lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string_view key_line;
  if (lines.size() == 2 && starts_with(lines[0], kUntrusted)) {
    key_line = lines[1];
  } else if (lines.size() == 1) {
    key_line = lines[0];
  } else {
    return make_error("invalid public key: expected an untrusted comment and a key line");
  }
  // 2 bytes of algorithm, 8 of key id and 32 of key; the offsets 2 and 10 below follow from this.
  std::uint8_t raw[42];
  if (!decode_base64(key_line, raw, sizeof raw)) return make_error("invalid public key: bad base64 key line");
  if (raw[0] != 'E' || raw[1] != 'd') return make_error("invalid public key: unsupported algorithm");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw + 2, 8);
  std::memcpy(key.key.data(), raw + 10, 32);
  return key;
}

Result<MinisignPublicKey> parse_minisign_public_key_base64(std::string_view base64_file) {
  init_crypto();
  std::vector<std::uint8_t> buf;
  if (!base64_to_bytes(base64_file, buf)) return make_error("invalid public key: not base64");
  // The parsed key copies its bytes, so nothing in the result refers to buf after the return.
  return parse_minisign_public_key(std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  init_crypto();
  auto lines = split_lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted)) {
    return make_error("invalid signature: expected the four lines of a minisign signature");
  }
  // 2 bytes of algorithm, 8 of key id and 64 of signature.
  std::uint8_t raw[74];
  if (!decode_base64(lines[1], raw, sizeof raw)) return make_error("invalid signature: bad base64 signature line");
  MinisignSignature sig;
  if (raw[0] == 'E' && raw[1] == 'D') {
    sig.prehashed = true;
  } else if (raw[0] == 'E' && raw[1] == 'd') {
    sig.prehashed = false;
  } else {
    return make_error("invalid signature: unsupported algorithm");
  }
  std::memcpy(sig.key_id.data(), raw + 2, 8);
  std::memcpy(sig.signature.data(), raw + 10, 64);
  // The lead is cut off because the second signature covers only the text after it;
  // minisign_verify appends exactly this string. A '\r' at the line's end is already gone.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  if (!decode_base64(lines[3], sig.global_signature.data(), sig.global_signature.size())) {
    return make_error("invalid signature: bad base64 trusted comment signature");
  }
  return sig;
}

Result<std::string> minisign_verify(const MinisignPublicKey& key, std::string_view file,
                                    std::string_view signature_text) {
  auto parsed = parse_minisign_signature(signature_text);
  if (!parsed) return make_error(parsed.error());
  const MinisignSignature& sig = *parsed;

  // Compared before any signature is checked, so a file signed with another key gets an error
  // naming both ids rather than a bare verification failure.
  if (sig.key_id != key.key_id) {
    return make_error("signature key id " + minisign_key_id_text(sig.key_id) + " is not the key id " +
                      minisign_key_id_text(key.key_id) + " of the public key");
  }

  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  bool verified = false;
  if (sig.prehashed) {
    unsigned char digest[64];
    blake2b_512(bytes, file.size(), digest);
    verified = ed25519_verify(sig.signature, digest, sizeof digest, key.key);
  } else {
    verified = ed25519_verify(sig.signature, bytes, file.size(), key.key);
  }
  if (!verified) return make_error("signature verification failed");

  // Rebuilds the message of the second signature: the 64 raw signature bytes, then the comment
  // with no separator. A 20-byte comment makes 84 bytes.
  std::vector<unsigned char> signed_comment(sig.signature.begin(), sig.signature.end());
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (!ed25519_verify(sig.global_signature, signed_comment.data(), signed_comment.size(), key.key)) {
    return make_error("trusted comment verification failed");
  }
  return sig.trusted_comment;
}

}  // namespace mv
