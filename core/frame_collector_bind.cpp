// FrameCollector for scripts: the singleton access, Init with a script
// function, the state marks and the six values of EFrameState.
//
//   local S = Korvane.Core.Runtime.EFrameState
//   local fc = Korvane.Core.Runtime.FrameCollector.Instance
//   fc:Init(function(fps) print("slow", fps) end, 1, 10, 25)
//   fc:Unmark(S.Off)
//   fc:Mark(bit.bor(S.Idle, S.Web))
//   if fc:IsMarked(S.Pause) then ... end
//   local state = fc.CurrentState
//
// The monitor keeps the script function in a LuaDelegate and releases it
// when a later Init replaces it (or the monitor goes). A script error inside
// the function reaches the engine's frame as an error and is logged there.

#include <memory>
#include <optional>
#include <utility>

#include "binding/binding.h"
#include "binding/lua_delegate.h"
#include "core/bind.h"
#include "core/frame_collector.h"

namespace Korvane {

using Core::Runtime::EFrameState;
using Core::Runtime::FrameCollector;

void BindFrameCollector(Lua::Registry& r) {
  r.Enum<EFrameState>("Korvane.Core.Runtime.EFrameState",
                      {
                          {"None", EFrameState::None},
                          {"ChangeScene", EFrameState::ChangeScene},
                          {"Idle", EFrameState::Idle},
                          {"Off", EFrameState::Off},
                          {"Pause", EFrameState::Pause},
                          {"Web", EFrameState::Web},
                      });
  r.Class<FrameCollector, engine::Behaviour>()
      .StaticProperty("Instance", [] { return FrameCollector::Instance(); })
      .Static("getInstance", [] { return FrameCollector::getInstance(); })
      .Static("IsDestroy", [] { return FrameCollector::IsDestroy(); })
      // The destroy callback, which scripts may run themselves.
      .Method("OnDestroy", [](FrameCollector& self) { self.OnDestroy(); })
      .Method("Init",
              [](FrameCollector& self, std::optional<Lua::LuaFunction> onWarning,
                 int samplerInterval, int analyzerInterval, int warningLine) {
                FrameCollector::WarningFunction warn;
                if (onWarning && onWarning->IsLive()) {
                  auto holder = std::make_shared<LuaDelegate>(std::move(*onWarning));
                  warn = [holder](int average) { holder->Call<void>(average); };
                }
                self.Init(std::move(warn), samplerInterval, analyzerInterval, warningLine);
              })
      .Method("Mark", &FrameCollector::Mark)
      .Method("Unmark", &FrameCollector::Unmark)
      .Method("IsMarked", &FrameCollector::IsMarked)
      .Property("CurrentState", &FrameCollector::CurrentState);
}

}  // namespace Korvane
