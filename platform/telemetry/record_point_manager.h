#pragma once
// RecordPointManager: the launch and session event tracker. A record point is
// a named event with an optional extra text, reported to the channel SDK's
// event log (on channel builds) and to the collection endpoint of the
// configuration key "RecodePointURL" as a form POST:
//
//   RecordPointManager::Instance().RecordPoinWithLocal("Game_Start_Update");
//   RecordPointManager::Instance().RecordPoinWithLocal("Game_Check_Update", "GetVersion");
//
// Made and initialised on first use; its initialisation makes the bundle
// layer's missing-resource handler and the server connection's failure
// reports arrive here. The connection's reports are routed here from the
// start, so the first of them makes the tracker. Main thread only: callers
// on other threads post to the main thread first. Nothing is reported back
// to a caller.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane {

class RecordPointManager {
 public:
  RecordPointManager();

  // The one tracker, made (table filled, Init run) on first use.
  static RecordPointManager& Instance();
  // Drops the tracker; the next Instance() makes and initialises a new one.
  static void Destroy();

  // While false, RecordPoinWithLocal does nothing.
  bool isOpen = true;
  // The message of the last event handed to the endpoint; drops an engine
  // error that repeats the one before it.
  std::string preMsg;
  // The event names; an event's step number is its 1-based position here.
  std::vector<std::string> msgTable;

  // Installs OnMissRes as the bundle layer's missing-resource handler and the
  // server connection's failure reports, replacing what was there.
  void Init();
  // Reports "Game_Res_Miss" with the path the bundle layer looked up.
  void OnMissRes(const std::string& resPath);
  // Reports one event: `param`, or `param` + "::" + `extraMsg` when the extra
  // text is not empty.
  void RecordPoinWithLocal(const std::string& param,
                           std::optional<std::string_view> extraMsg = std::nullopt);
  // Whether the device reports a network, with a log line on the kind.
  bool checkNet() const;

  // The step number of an event name; 0 for a name outside the table.
  int StepOf(std::string_view param) const;
};

}  // namespace Korvane
