// The facade's voice members: requests go to RecordAudio, its results come
// back to the two script pairs.

#include "engine/runtime/log.h"
#include "platform/sdk/platform_helper.h"
#include "platform/voice/record_audio.h"

namespace Korvane {
namespace {

// Both halves are needed, as the table is passed as the first argument of the function.
bool Ready(const LuaDelegate& pair) { return pair.HasFunction() && pair.HasSelf(); }

}  // namespace

// The pair is replaced before recording is tried, so the new one stays even when this returns
// false.
bool PlatformHelper::RecordAudioStart(Lua::LuaTable table, Lua::LuaFunction callback) {
  recordAudioCallback_.Dispose();
  recordAudioCallback_ = LuaDelegate(std::move(callback), std::move(table));
  return RecordAudio::Instance().StartInput();
}

// The script's callback runs inside this call: FinishInput encodes the clip and comes back through
// SendAudioDataToLua before it returns.
void PlatformHelper::RecordAudioFinish() { RecordAudio::Instance().FinishInput(); }

void PlatformHelper::RecordAudioCancel() { RecordAudio::Instance().CancelInput(); }

void PlatformHelper::PlayAudioByData(int id, const std::string& data) {
  RecordAudio::Instance().PlayAudio(id, data);
}

void PlatformHelper::PlayAudioById(int id) { RecordAudio::Instance().PlayAudioById(id); }

void PlatformHelper::StopAudio() { RecordAudio::Instance().StopAudio(); }

// Replaces the one pair that hears about all playback, whichever id is playing.
void PlatformHelper::PlayAudioCallBack(Lua::LuaTable table, Lua::LuaFunction callback) {
  playAudioCallback_.Dispose();
  playAudioCallback_ = LuaDelegate(std::move(callback), std::move(table));
}

void PlatformHelper::SendAudioDataToLua(const std::string& data, float seconds) {
  if (!Ready(recordAudioCallback_)) return;
  engine::Debug::Log("================回掉lua SendAudioDataToLua");
  recordAudioCallback_.Call(recordAudioCallback_.self, data, seconds);
}

// Sent with true when a clip starts, and with false when it ends, is stopped or gives way to
// another.
void PlatformHelper::SendAudioStatus(int id, bool playing) {
  if (!Ready(playAudioCallback_)) return;
  playAudioCallback_.Call(playAudioCallback_.self, id, playing);
}

}  // namespace Korvane
