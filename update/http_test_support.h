#pragma once
// Test helpers for the manifest, path, worker-pool and HTTP tests: an engine
// world pointed at a temporary folder and a throwaway self-signed
// certificate. The loopback servers, the closed port, temporary
// folders and files come from testing/.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/engine_folders.h"
#include "testing/files.h"
#include "testing/http_server.h"
#include "testing/tcp_server.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "update/comm_tools.h"
#include "update/http/http.h"
#include "update/path_helper.h"
#include "update/update_test_support.h"

namespace Korvane::testing {

// An engine world whose persistent folder ("data") and package ("package")
// lie in a fresh temporary folder, with short HTTP deadlines.
class EngineWorld {
 public:
  explicit EngineWorld(Core::Runtime::Http::Http::Deadlines deadlines = ShortDeadlines()) {
    loop_ = std::make_unique<engine::EngineLoop>();
    std::filesystem::create_directories(dir_.path() / "data");
    std::filesystem::create_directories(dir_.path() / "package" / "StreamingAssets");
    UseEngineFolders(dir_.path());
    PathHelper::Reset();
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    CommTools::Reset();
    Core::Runtime::Http::Http::SetDeadlines(deadlines);
  }
  ~EngineWorld() {
    Core::Runtime::Http::Http::SetDeadlines({});
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    PathHelper::Reset();
    CommTools::Reset();
    loop_.reset();
  }
  EngineWorld(const EngineWorld&) = delete;
  EngineWorld& operator=(const EngineWorld&) = delete;

  static Core::Runtime::Http::Http::Deadlines ShortDeadlines() {
    return {std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)};
  }

  const TempDir& dir() const { return dir_; }
  std::string Data() const { return (dir_ / "data").string(); }
  void Frame() { loop_->RunFrame(0.01f); }
  // Runs frames until pred holds or the time is up; the result is pred's last
  // answer.
  bool PumpUntil(const std::function<bool()>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return WaitUntil(pred, limit, [this] { Frame(); });
  }
  // Runs frames for a while (to show that nothing more happens).
  void PumpFor(std::chrono::milliseconds span) {
    KeepRunning([this] { Frame(); }, span);
  }

 private:
  TempDir dir_;
  std::unique_ptr<engine::EngineLoop> loop_;
};

// A throwaway self-signed certificate for 127.0.0.1 (EC P-256), made in memory.
struct SelfSignedCert {
  struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  std::unique_ptr<X509, CertFree> cert;

  SelfSignedCert() {
    key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    cert.reset(X509_new());
    if (!key || !cert) throw std::runtime_error("cannot make a key or certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    if (san != nullptr) {
      X509_add_ext(cert.get(), san, -1);
      X509_EXTENSION_free(san);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
      throw std::runtime_error("cannot sign the certificate");
  }
};

}  // namespace Korvane::testing
