// HttpManager for scripts: Request(url, param, table, func) calls
// func(table, status, text, code), or func(status, text, code) without a
// table, once on the main thread, and releases both references once the
// answer was delivered (also when the function raises an error).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "update/bind.h"
#include "update/http/http_manager.h"

namespace Korvane {
namespace {

class ScriptHttpReply final : public HttpReply {
 public:
  ScriptHttpReply(Lua::LuaTable table, Lua::LuaFunction func)
      : table_(std::move(table)), func_(std::move(func)) {}

  bool HasFunction() const override { return func_.IsLive(); }
  bool HasTable() const override { return table_.IsLive(); }
  void Call(bool withTable, int status, const std::string& text, int statusCode) override {
    // The references go at the end of the answer whatever the script does.
    struct Release {
      ScriptHttpReply& r;
      ~Release() {
        r.func_.Dispose();
        r.table_.Dispose();
      }
    } release{*this};
    if (withTable) {
      func_.Call(table_, status, text, statusCode);
    } else {
      func_.Call(status, text, statusCode);
    }
  }
  void ReleaseFunction() override { func_.Dispose(); }
  void ReleaseTable() override { table_.Dispose(); }

 private:
  Lua::LuaTable table_;
  Lua::LuaFunction func_;
};

}  // namespace

void BindHttpManager(Lua::Registry& r) {
  r.Class<HttpManager, engine::Behaviour>()
      .StaticProperty("Instance", [] { return HttpManager::Instance(); })
      .Method("Request", [](const HttpManager& m, const std::string& url,
                            std::optional<std::string> param, std::optional<Lua::LuaTable> table,
                            std::optional<Lua::LuaFunction> func) {
        std::shared_ptr<HttpReply> reply;
        if (func || table) {
          reply = std::make_shared<ScriptHttpReply>(table ? std::move(*table) : Lua::LuaTable(),
                                                    func ? std::move(*func) : Lua::LuaFunction());
        }
        m.Request(url, param.value_or(std::string()), std::move(reply));
      });
}

}  // namespace Korvane
