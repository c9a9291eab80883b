// PlatformHelper's voice members for scripts:
//
//   local helper = Korvane.PlatformHelper.Instance
//   if helper:RecordAudioStart(self, function(self, data, seconds) send(data) end) then ... end
//   helper:RecordAudioFinish()
//   helper:PlayAudioCallBack(self, function(self, id, playing) ... end)
//   helper:PlayAudioByData(7, dataFromPeer)
//
// A pair set without a table is kept but never called.

#include <optional>
#include <string>

#include "platform/sdk/platform_helper_bind.h"

namespace Korvane {

void BindPlatformHelperVoice(Lua::ClassBuilder<PlatformHelper>& c) {
  c.Method("RecordAudioStart",
           [](PlatformHelper& self, std::optional<Lua::LuaTable> table,
              std::optional<Lua::LuaFunction> callback) {
             return self.RecordAudioStart(table ? std::move(*table) : Lua::LuaTable(),
                                          callback ? std::move(*callback) : Lua::LuaFunction());
           })
      .Method("RecordAudioFinish", &PlatformHelper::RecordAudioFinish)
      .Method("RecordAudioCancel", &PlatformHelper::RecordAudioCancel)
      .Method("PlayAudioByData", &PlatformHelper::PlayAudioByData)
      .Method("PlayAudioById", &PlatformHelper::PlayAudioById)
      .Method("StopAudio", &PlatformHelper::StopAudio)
      .Method("PlayAudioCallBack",
              [](PlatformHelper& self, std::optional<Lua::LuaTable> table,
                 std::optional<Lua::LuaFunction> callback) {
                self.PlayAudioCallBack(table ? std::move(*table) : Lua::LuaTable(),
                                       callback ? std::move(*callback) : Lua::LuaFunction());
              })
      .Method("SendAudioDataToLua", &PlatformHelper::SendAudioDataToLua)
      .Method("SendAudioStatus", &PlatformHelper::SendAudioStatus);
}

}  // namespace Korvane
