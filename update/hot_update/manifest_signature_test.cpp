/*
 * Checks that each accepted key form verifies the signed bytes and nothing else, and that unusable
 * key texts are refused with the expected reason. The first test alters message and signature by
 * turns; the second walks a table of texts.
 */
#include "update/hot_update/manifest_signature.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "update/hot_update_test_support.h"

namespace Korvane::hot_update_test {
namespace {

using Package::Runtime::ManifestSignature;

TEST(ManifestSignature, BothKeyFormsVerifyExactlyTheSignedBytes) {
  const Ed25519Key key;
  const std::string manifest = R"({"m_Version":"1.0.1","m_Platform":"Android","m_ABRecords":[]})";
  const std::string sig = key.Sign(manifest);
  for (const std::string& text :
       {key.PublicBase64(), key.PublicPem(), "  " + key.PublicBase64() + "\n"}) {
    SCOPED_TRACE(text);
    std::string why;
    auto verifier = ManifestSignature::FromKeyText(text, &why);
    ASSERT_TRUE(verifier) << why;
    EXPECT_TRUE(verifier->Verify(manifest, sig, &why)) << why;

    std::string changed = manifest;
    // One flipped bit keeps both lengths, so the refusal comes from the signature check and not
    // from the size check.
    changed[5] ^= 1;
    EXPECT_FALSE(verifier->Verify(changed, sig, &why));
    EXPECT_EQ(why, "the signature does not match the manifest");
    EXPECT_FALSE(verifier->Verify(manifest + " ", sig, &why));
    std::string badSig = sig;
    badSig[0] ^= 1;
    EXPECT_FALSE(verifier->Verify(manifest, badSig, &why));
    EXPECT_FALSE(verifier->Verify(manifest, sig.substr(0, 63), &why));
    EXPECT_EQ(why, "the signature has 63 bytes, not 64");
    EXPECT_FALSE(verifier->Verify(manifest, "", &why));
  }
  std::string why;
  // The signature is well formed but belongs to the first key, so another key must refuse it.
  EXPECT_FALSE(ManifestSignature::FromKeyText(Ed25519Key().PublicBase64(), &why)
                   ->Verify(manifest, sig, &why));
}

TEST(ManifestSignature, KeyTextsThatAreNotAnEd25519PublicKeyAreRefusedWithAReason) {
  // A real key of another type parses as PEM and so reaches the type check at the end of
  // FromKeyText.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), ec.get());
  char* pem = nullptr;
  const long pemSize = BIO_get_mem_data(bio.get(), &pem);

  struct Case {
    std::string text;
    std::string reason;
  };
  // The texts fail at different stages: "not base64!" has 11 characters and fails the
  // multiple-of-four rule, "AAAA====" has a valid length but misplaced padding, and "c2hvcnQ="
  // decodes and then fails on its size.
  const std::vector<Case> cases = {
      {"", "no public key is configured"},
      {"   ", "no public key is configured"},
      {"not base64!", "neither base64 nor a PEM public key"},
      {"AAAA====", "neither base64 nor a PEM public key"},
      {"c2hvcnQ=", "holds 5 bytes"},
      {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "is not a PEM public key"},
      {std::string(pem, static_cast<std::size_t>(pemSize)), "is not an Ed25519 key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    EXPECT_FALSE(ManifestSignature::FromKeyText(c.text, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace Korvane::hot_update_test
