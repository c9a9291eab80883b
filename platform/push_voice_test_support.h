#pragma once
// Test support of the push and voice tests: the platform world of
// PlatformTest with a fresh push bridge and voice instance, the platform
// object with PlatformHelper, and a real script state in which PlatformHelper
// is bound with its keyed callbacks and its push and voice members.
// `calls` in the script keeps one text per callback, the arguments joined by
// "|" ("nil" for nil).

#include <string>
#include <vector>

#include "binding/binding.h"
#include "binding/state.h"
#include "engine/audio/microphone.h"
#include "platform/push/jpush_bridge.h"
#include "platform/sdk/platform_helper.h"
#include "platform/platform_test_support.h"
#include "platform/sdk/platform_helper_bind.h"
#include "platform/voice/record_audio.h"
#include "testing/lua_state.h"

namespace Korvane::platform_test {

inline void BindHelperForTests(Lua::Registry& r) {
  auto c = r.Class<PlatformHelper, engine::Behaviour>();
  c.StaticProperty("Instance", [] { return PlatformHelper::Instance(); })
      .Method("AddCall",
              [](PlatformHelper& self, const std::string& key, Lua::LuaTable table,
                 Lua::LuaFunction function) {
                self.AddCall(key, std::move(table), std::move(function));
              })
      .Field("isPushOpenApp", &PlatformHelper::isPushOpenApp);
  BindPlatformHelperPush(c);
  BindPlatformHelperVoice(c);
}

class PushVoiceTest : public PlatformTest {
 protected:
  PushVoiceTest() {
    JPushBridge::Reset();
    RecordAudio::Reset();
    sdk_ = engine::GameObject::Create("KorvaneGameSDK");
    helper_ = sdk_->AddComponent<PlatformHelper>();
    state.Bind({&testing::BindEngineBases, &BindHelperForTests});
    state.DoString(R"(
      calls = {}
      function record(...)
        local parts = {}
        for i = 1, select('#', ...) do
          local v = select(i, ...)
          parts[#parts + 1] = type(v) == "table" and "self" or tostring(v)
        end
        calls[#calls + 1] = table.concat(parts, "|")
      end
      owner = {}
    )",
                   "=support");
  }
  ~PushVoiceTest() override {
    state.Close();
    RecordAudio::Reset();
    JPushBridge::Reset();
  }

  std::vector<std::string> Calls() { return state.Get<std::vector<std::string>>("calls"); }
  void ClearCalls() { state.DoString("calls = {}", "=support"); }

  engine::Handle<engine::GameObject> sdk_;
  engine::Handle<PlatformHelper> helper_;
  Lua::State state;
};

}  // namespace Korvane::platform_test
