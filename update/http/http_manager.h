#pragma once
// One-shot HTTP requests with a callback for scripts and the record-point
// tracker: a GET, or a form POST when a body is given, run as an HttpTask on
// the worker pool, answered on the main thread with the status, the text and
// the HTTP code.
//
//   HttpManager::Instance()->Request(url, "", [](int status, const std::string& text, int code) {
//     ...  // status 1 and the text on success; on failure the last status and ""
//   });
//
// HttpManager is a component on the persistent platform object; the last one
// the engine created is the process-wide instance. The script binding hands
// in its script function (and table) as an HttpReply.

#include <functional>
#include <memory>
#include <string>

#include "engine/object/game_object.h"
#include "update/http/http.h"

namespace Korvane {

// The caller's side of one request: a function and, optionally, the table it
// belongs to. The request owns it from the call on and releases it once its
// answer was delivered. A reference that its owner released earlier reports
// itself absent and is then skipped.
class HttpReply {
 public:
  virtual ~HttpReply() = default;
  virtual bool HasFunction() const = 0;
  virtual bool HasTable() const = 0;
  // Calls the function; with withTable the table is passed first.
  virtual void Call(bool withTable, int status, const std::string& text, int statusCode) = 0;
  virtual void ReleaseFunction() = 0;
  virtual void ReleaseTable() = 0;
};

class HttpManager : public engine::Behaviour {
  ENGINE_TYPE(HttpManager, "Korvane.HttpManager")

  using Function = std::function<void(int status, const std::string& text, int statusCode)>;

  // The HttpManager created last; null until one exists (or once it is
  // destroyed).
  static engine::Handle<HttpManager> Instance();

  // Starts a request: GET when param is empty, else a form POST of param (the
  // caller percent-encodes its values, see Http::BuildForm). Up to three
  // attempts; the reply is called once on the main thread.
  void Request(const std::string& url, const std::string& param,
               std::shared_ptr<HttpReply> reply) const;
  // Without a function: the answer is only logged.
  void Request(const std::string& url, const std::string& param) const;
  // func(status, text, code).
  void Request(const std::string& url, const std::string& param, Function func) const;
  // func(table, status, text, code): the table first, as script callbacks
  // bound to a table receive it.
  template <class Table>
  void Request(
      const std::string& url, const std::string& param, std::shared_ptr<Table> table,
      std::function<void(Table& table, int status, const std::string& text, int statusCode)> func)
      const;

 protected:
  void Awake() override;
};

// ---- template ----

namespace detail {

template <class Table>
class TableFunctionReply final : public HttpReply {
 public:
  using TableFunction = std::function<void(Table&, int, const std::string&, int)>;
  TableFunctionReply(std::shared_ptr<Table> table, TableFunction func)
      : table_(std::move(table)), func_(std::move(func)) {}
  bool HasFunction() const override { return static_cast<bool>(func_); }
  bool HasTable() const override { return static_cast<bool>(table_); }
  void Call(bool withTable, int status, const std::string& text, int statusCode) override {
    // A function bound to a table is only ever called with it.
    if (withTable && table_) func_(*table_, status, text, statusCode);
  }
  void ReleaseFunction() override { func_ = nullptr; }
  void ReleaseTable() override { table_.reset(); }

 private:
  std::shared_ptr<Table> table_;
  TableFunction func_;
};

}  // namespace detail

template <class Table>
void HttpManager::Request(
    const std::string& url, const std::string& param, std::shared_ptr<Table> table,
    std::function<void(Table& table, int status, const std::string& text, int statusCode)> func)
    const {
  Request(url, param,
          std::make_shared<detail::TableFunctionReply<Table>>(std::move(table), std::move(func)));
}

}  // namespace Korvane
