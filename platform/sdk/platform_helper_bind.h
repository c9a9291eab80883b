#pragma once
// The script-facing push and voice members of PlatformHelper. PlatformHelper
// is bound once, with its other members; these add theirs to that one class
// binding:
//
//   auto helper = r.Class<PlatformHelper, engine::Behaviour>();
//   ...
//   BindPlatformHelperPush(helper);
//   BindPlatformHelperVoice(helper);

#include "binding/binding.h"
#include "platform/sdk/platform_helper.h"

namespace Korvane {

// JPushGetRegistrationId, JPushGetAlias, JPushSetAlias, JPushGetTags,
// JPushSetTags (an array of texts), JPushAddLocalNotification,
// JPushAddLocalNotificationByDate, JPushRemoveLocalNotification and
// JPushClearAllNotifications.
void BindPlatformHelperPush(Lua::ClassBuilder<PlatformHelper>& c);
// RecordAudioStart(table, callback) -> flag, RecordAudioFinish,
// RecordAudioCancel, PlayAudioByData(id, data), PlayAudioById(id), StopAudio,
// PlayAudioCallBack(table, callback), SendAudioDataToLua(data, seconds) and
// SendAudioStatus(id, playing).
void BindPlatformHelperVoice(Lua::ClassBuilder<PlatformHelper>& c);

}  // namespace Korvane
