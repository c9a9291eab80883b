/*
 * Turns the configured key text into an OpenSSL Ed25519 key and checks detached signatures with
 * it. FromConfig reads the text and passes it to FromKeyText, which trims it, takes the PEM or the
 * base64 route, confirms the key type and wraps the result. Verify builds a fresh digest context
 * for each call and leaves the key object unchanged. OpenSSL objects sit in unique_ptr, so the
 * early returns free them.
 */
#include "update/hot_update/manifest_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <optional>
#include <string>
#include <vector>

#include "core/config.h"

namespace Korvane::Package::Runtime {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Maps a character of the base64 alphabet to its 6-bit value: 'A' is 0, 'a' is 26, '0' is 52. '='
// gives -1 like any foreign character, so padding has to be handled before this call.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict standard base64 (padding required, no white space inside).
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + static_cast<std::size_t>(j)];
      // Padding counts only in the last two places of the final group. "AAAA====" is refused
      // because the first '=' of its second group stands at j = 0 and so goes to Base64Value.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        v[j] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[j] = Base64Value(c);
      if (v[j] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, and each '=' drops one byte from the end: "c2hvcnQ=" yields
    // three bytes from its first group and two from its second.
    const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                       (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
    out.push_back(static_cast<unsigned char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<unsigned char>(n >> 8));
    if (pad < 1) out.push_back(static_cast<unsigned char>(n));
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

struct ManifestSignature::Key {
  PkeyPtr pkey;
};

ManifestSignature::ManifestSignature(Made, std::unique_ptr<Key> key) : key_(std::move(key)) {}
// Defaulted here, where Key is complete; unique_ptr could not delete the type that the header only
// declares.
ManifestSignature::~ManifestSignature() = default;

std::unique_ptr<ManifestSignature> ManifestSignature::FromKeyText(std::string_view text,
                                                                  std::string* why) {
  const auto fail = [why](std::string reason) -> std::unique_ptr<ManifestSignature> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  text = Trim(text);
  if (text.empty()) return fail("no public key is configured (\"HotUpdatePublicKey\" is empty)");

  PkeyPtr pkey;
  if (text.starts_with("-----BEGIN")) {
    // The BIO reads the caller's text in place without copying it, so it must not outlive this
    // call.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (bio) pkey.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!pkey) return fail("\"HotUpdatePublicKey\" is not a PEM public key");
  } else {
    const auto raw = DecodeBase64(text);
    if (!raw) return fail("\"HotUpdatePublicKey\" is neither base64 nor a PEM public key");
    if (raw->size() != PublicKeySize)
      return fail("\"HotUpdatePublicKey\" holds " + std::to_string(raw->size()) +
                  " bytes; an Ed25519 public key has 32");
    pkey.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
    if (!pkey) return fail("\"HotUpdatePublicKey\" is not a usable Ed25519 public key");
  }
  // A PEM block may hold another kind of public key, such as an EC one, which parses well and is
  // refused only here.
  if (EVP_PKEY_id(pkey.get()) != EVP_PKEY_ED25519)
    return fail("\"HotUpdatePublicKey\" is not an Ed25519 key");
  auto key = std::make_unique<Key>();
  key->pkey = std::move(pkey);
  return std::make_unique<ManifestSignature>(Made{}, std::move(key));
}

std::unique_ptr<ManifestSignature> ManifestSignature::FromConfig(std::string* why) {
  return FromKeyText(Core::Runtime::Config::GetString(PublicKeyConfigKey), why);
}

bool ManifestSignature::Verify(std::string_view message, std::string_view signature,
                               std::string* why) const {
  const auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (signature.size() != SignatureSize)
    return fail("the signature has " + std::to_string(signature.size()) + " bytes, not 64");
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so the digest argument has to be null and the message goes
  // through the one-shot EVP_DigestVerify.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1)
    return fail("the signature check cannot be set up");
  const int ok = EVP_DigestVerify(
      ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
      reinterpret_cast<const unsigned char*>(message.data()), message.size());
  // Only 1 means a match; 0 and negative results are both refused.
  if (ok != 1) return fail("the signature does not match the manifest");
  return true;
}

}  // namespace Korvane::Package::Runtime
