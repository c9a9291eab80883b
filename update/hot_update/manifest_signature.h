#pragma once
// The check that a downloaded manifest comes from the content build: the
// content server keeps "VersionInfos.vis.sig" beside "VersionInfos.vis", the
// raw 64-byte Ed25519 signature over the manifest's exact bytes (what
// `vantor-pack --sign-key` writes). The client holds the public key in the
// configuration key "HotUpdatePublicKey" and trusts no record of a manifest
// whose signature does not verify.
//
// Key text forms accepted in "HotUpdatePublicKey":
//   - base64 of the raw 32-byte Ed25519 public key (44 characters), the form
//     to use in the configuration: "HotUpdatePublicKey":
//     "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="
//   - a PEM "-----BEGIN PUBLIC KEY-----" block of an Ed25519 key (newlines
//     written as \n inside the JSON text).
//
//   std::string why;
//   auto key = ManifestSignature::FromConfig(&why);
//   if (!key || !key->Verify(manifestText, signatureBytes, &why)) { /* refuse: why */ }
//
// Any thread; a key object is immutable once made.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Korvane::Package::Runtime {

class ManifestSignature {
 public:
  // The configuration key of the public key.
  static constexpr std::string_view PublicKeyConfigKey = "HotUpdatePublicKey";
  // Appended to the manifest's address to get its signature's address.
  static constexpr std::string_view SignatureSuffix = ".sig";
  static constexpr std::size_t SignatureSize = 64;
  static constexpr std::size_t PublicKeySize = 32;

  ~ManifestSignature();
  ManifestSignature(const ManifestSignature&) = delete;
  ManifestSignature& operator=(const ManifestSignature&) = delete;

  // The key from its text (see the header comment); null with the reason in
  // why when the text is empty or not an Ed25519 public key.
  static std::unique_ptr<ManifestSignature> FromKeyText(std::string_view text, std::string* why);
  // The key of the configuration key "HotUpdatePublicKey".
  static std::unique_ptr<ManifestSignature> FromConfig(std::string* why);

  // True when signature is a valid signature of message under this key; the
  // reason otherwise.
  bool Verify(std::string_view message, std::string_view signature, std::string* why) const;

 private:
  struct Key;
  struct Made {};  // construction goes through FromKeyText

 public:
  ManifestSignature(Made, std::unique_ptr<Key> key);

 private:
  std::unique_ptr<Key> key_;
};

}  // namespace Korvane::Package::Runtime
