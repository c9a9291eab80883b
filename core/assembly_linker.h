#pragma once
// AssemblyLinker: the bus over which framework modules that cannot refer to
// each other talk, with numbered messages and named parameters. Delivery is
// synchronous, on the sender's thread (the main thread), to every listener in
// the order of adding; every listener receives the same dictionary, so changes
// one makes are seen by the later ones and by the sender.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/multicast.h"

namespace Korvane {

class AssemblyLinker {
 public:
  enum class MessageDefine : int { OpenUI = 0, CloseUI = 1, RecordPoint = 2 };

  // A parameter: text ("content", "ok", "param", "extraMsg"), number
  // ("PanelId") or callback without arguments ("okCallBack", "cancelCallBack").
  using Callback = std::function<void()>;
  using Value = std::variant<std::monostate, bool, int, long long, double, std::string, Callback>;
  using Params = std::map<std::string, Value, std::less<>>;

  // A listener; two listeners are equal when they call the same function on
  // the same target.
  using AssemblyMessage = Sink<MessageDefine, Params&>;

  static void AddListener(AssemblyMessage listen);
  // Removes the last equal listener; nothing when there is none.
  static void RemoveListener(const AssemblyMessage& listen);
  // Calls the listeners fixed at the start of this Send, in order. An exception
  // from a listener ends the delivery and reaches the sender.
  static void Send(MessageDefine MessageId, Params& param);
  static void Send(MessageDefine MessageId, Params&& param) { Send(MessageId, param); }

  static size_t ListenerCount();
  // Drops every listener (for tests and shutdown).
  static void RemoveAllListeners();

  // Readers of typed parameters; absent or of another kind reads as nothing.
  static const std::string* GetText(const Params& param, std::string_view name);
  static std::optional<long long> GetNumber(const Params& param, std::string_view name);
  static const Callback* GetCallback(const Params& param, std::string_view name);

 private:
  static inline std::shared_ptr<const std::vector<AssemblyMessage>> m_Messager;
};

}  // namespace Korvane
