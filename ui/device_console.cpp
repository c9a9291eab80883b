/*
 * Records engine log messages in a session file and shows that file in a filterable panel.
 * Messages run from the engine's event through handleLog to the writer; the panel runs the other
 * way, from the file to allLogs, through the filters to showLogs, and on to the list cells. Awake
 * must resolve the control paths before Start attaches listeners to the controls. CallBack counts
 * entries from 1, while OnClick reads a position from 0 out of the cell's name.
 */
#include "ui/device_console.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/logman.h"
#include "core/socket_log.h"
#include "engine/object/copy_fields.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/application.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(DeviceConsole);

namespace {

using engine::GameObject;
using engine::Handle;

// An empty parent gives an empty result, so callers may pass a handle that was never set, as
// OnClick does with lastCell before the first selection.
Handle<GameObject> Child(const Handle<GameObject>& parent, std::string_view name) {
  if (!parent) return {};
  engine::Transform* t = parent->transform().Find(name);
  return t != nullptr ? t->gameObject() : Handle<GameObject>();
}

void SetChildActive(const Handle<GameObject>& parent, std::string_view name, bool active) {
  if (auto child = Child(parent, name)) child->SetActive(active);
}

// Recovers T from Handle<T>, so that ResolveFieldPaths can tell from a member's type which
// component to look for.
template <class H>
struct HandleTarget;
template <class T>
struct HandleTarget<Handle<T>> {
  using type = T;
};

// The object at a path of names from `from`: "" and "." stay, ".." goes up.
Handle<GameObject> AtPath(engine::Transform& from, std::string_view path) {
  engine::Transform* at = from.FindRelative(path);
  return at != nullptr ? at->gameObject() : Handle<GameObject>();
}

// Each name here needs a branch in ResolveFieldPaths; without one its path ends in the warning
// there.
constexpr std::string_view kFieldNames[] = {
    "FPS",        "btnExit", "btnClear",     "btnInfo",    "btnError",
    "btnWarning", "panel",   "consolePanel", "detailText", "detailContent"};

// Only queues the paths; the objects are looked up in Awake. An absent field is skipped silently,
// one that is not a string is skipped with a warning, and the remaining fields are still read.
void ReadDeviceConsoleFields(DeviceConsole& console, const nlohmann::json& fields,
                             const engine::TemplateContext& ctx) {
  if (!fields.is_object()) return;
  for (std::string_view name : kFieldNames) {
    auto it = fields.find(name);
    if (it == fields.end()) continue;
    if (!it->is_string()) {
      engine::Debug::LogWarning("Template " + std::string(ctx.asset_name) + ": object " + console.name() +
                                ", Korvane.DeviceConsole." + std::string(name) +
                                ": expected a path of object names; the field is ignored");
      continue;
    }
    console.SetFieldPath(std::string(name), it->get<std::string>());
  }
}

void RegisterDeviceConsoleTemplateSupport() {
  engine::TemplateFieldReaders::Register<DeviceConsole>(&ReadDeviceConsoleFields);
  using C = DeviceConsole;
  // The controls are the copy's own where they lie in the copied tree; paths
  // still waiting (a console that never woke) are found from the copy.
  engine::CopyFields<C>(engine::Member(&C::FPS), engine::Member(&C::btnExit), engine::Member(&C::btnClear),
                        engine::Member(&C::btnInfo), engine::Member(&C::btnError),
                        engine::Member(&C::btnWarning), engine::Member(&C::panel),
                        engine::Member(&C::consolePanel), engine::Member(&C::detailText),
                        engine::Member(&C::detailContent), engine::Member(&C::showInfo),
                        engine::Member(&C::showError), engine::Member(&C::showWarning),
                        [](const C& from, C& to, const engine::CopyMap&) {
                          // Once the source has woken its path list is empty, so this adds nothing
                          // and the copied handles carry the wiring.
                          for (const auto& [field, path] : from.FieldPaths()) to.SetFieldPath(field, path);
                        });
}

// The comma expression runs the registration while statics are initialised and yields true,
// because the function itself returns nothing.
[[maybe_unused]] const bool kTemplateSupportRegistered = (RegisterDeviceConsoleTemplateSupport(), true);

}  // namespace

// The keys are the type numbers that handleLog writes into each entry. Channels run from 0 to 1,
// so the yellow of type 2 has about 0.92 green and 0.016 blue.
const std::map<int, engine::Color> DeviceConsole::logTypeColors = {
    {0, engine::Color(1.0f, 0.0f, 0.0f, 1.0f)},
    {1, engine::Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {2, engine::Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f)},
    {3, engine::Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {4, engine::Color(1.0f, 0.0f, 0.0f, 1.0f)},
};

engine::Color DeviceConsole::ColorOfType(int type) {
  auto it = logTypeColors.find(type);
  return it != logTypeColors.end() ? it->second : engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

DeviceConsole::DeviceConsole() = default;

// Covers a console that goes away without OnDestroy; after OnDestroy this does nothing.
DeviceConsole::~DeviceConsole() { Unsubscribe(); }

void DeviceConsole::Start() {
  if (auto go = gameObject()) go->AddComponent<SocketLog>();
  Logman::Log("***********");

  // One reading of the clock for the folder and the name, so that both carry
  // the same date even at midnight.
  const LogTime now = LogClock::Now();
  // Failure can come as a null writer with a text or as an exception. Both end in this string and
  // one report, and the panel is still started.
  std::string error;
  try {
    streamWrite_ = LogFileWriter::CreateNew(EditorLogsFolder(now) + "/" + LogFileStampText(now) + ".txt", &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (streamWrite_) {
    // Stays empty on failure, which tells OnClickOpenConsoleUI that there is nothing to read.
    path_ = streamWrite_->path();
  } else {
    engine::Debug::LogError("DeviceConsole: no session log file: " + error);
  }

  // The id is kept for Unsubscribe. The handle is weak, so a message that arrives after the
  // console is gone is ignored.
  listener_ = engine::Application::logMessageReceived().Add(
      [self = engine::Handle<DeviceConsole>(this)](const std::string& message, const std::string& stack,
                                                   engine::LogType type) {
        if (DeviceConsole* console = self.Get()) console->handleLog(message, stack, type);
      });
  StartPanel();
}

void DeviceConsole::SetFieldPath(std::string field, std::string path) {
  // Paths are applied in the order added, so a second path for the same field replaces the result
  // of the first.
  field_paths_.emplace_back(std::move(field), std::move(path));
}

void DeviceConsole::ResolveFieldPaths() {
  for (const auto& [field, path] : field_paths_) {
    const Handle<GameObject> go = AtPath(transform(), path);
    // Stays false for an unknown field name too, so that case gets the same warning as a missing
    // object or component.
    bool found = false;
    // Fills one handle of any type. A GameObject member takes the object itself, while other
    // members take the component of their type on it, or become empty.
    auto wire = [&](auto& member) {
      using T = typename HandleTarget<std::decay_t<decltype(member)>>::type;
      if constexpr (std::is_same_v<T, GameObject>) {
        member = go;
      } else {
        member = go ? go->GetComponent<T>() : Handle<T>();
        // An object that has not woken yet may still lack the rectangle its
        // UI components add.
        if constexpr (std::is_same_v<T, engine::RectTransform>)
          if (go && !member) member = go->AddComponent<engine::RectTransform>();
      }
      found = static_cast<bool>(member);
    };
    if (field == "FPS") {
      wire(FPS);
    } else if (field == "btnExit") {
      wire(btnExit);
    } else if (field == "btnClear") {
      wire(btnClear);
    } else if (field == "btnInfo") {
      wire(btnInfo);
    } else if (field == "btnError") {
      wire(btnError);
    } else if (field == "btnWarning") {
      wire(btnWarning);
    } else if (field == "panel") {
      wire(panel);
    } else if (field == "consolePanel") {
      wire(consolePanel);
    } else if (field == "detailText") {
      wire(detailText);
    } else if (field == "detailContent") {
      wire(detailContent);
    }
    if (!found)
      engine::Debug::LogWarning("DeviceConsole." + field + ": nothing fitting at \"" + path + "\" from " + name());
  }
  // Resolved paths must not stay behind, or a copy made later would receive them and look them up
  // again.
  field_paths_.clear();
}

void DeviceConsole::Awake() { ResolveFieldPaths(); }

void DeviceConsole::StartPanel() {
  // Listeners hold the console weakly: the widgets may outlive it.
  const Handle<DeviceConsole> self(this);
  // Wraps a member function as a listener that does nothing once the console is gone. Its result
  // is dropped, which lets OnClickFunction be used here although it returns a bool.
  auto call = [self](auto member) {
    return [self, member] {
      if (DeviceConsole* console = self.Get()) (console->*member)();
    };
  };

  if (panel) list = panel->GetComponent<BaseLoopList>();
  if (list) {
    list->Init([self](const Handle<GameObject>& cell, int p) {
      if (DeviceConsole* console = self.Get()) console->CallBack(cell, p);
    });
  }
  if (btnExit) btnExit->onClick.AddListener(call(&DeviceConsole::OnClickExit));
  if (btnClear) btnClear->onClick.AddListener(call(&DeviceConsole::OnClickClear));
  for (const Handle<engine::Toggle>& toggle : {btnInfo, btnError, btnWarning}) {
    if (!toggle) continue;
    // Set before the listener is added, so switching the toggle on does not trigger a filter pass
    // during the setup.
    toggle->set_isOn(true);
    toggle->onValueChanged.AddListener([on_change = call(&DeviceConsole::OnClickFunction)](bool) { on_change(); });
  }
  if (FPS) {
    // Unlike the other controls, this button loses the listeners it had, which leaves opening the
    // console as its one action.
    FPS->onClick.RemoveAllListeners();
    FPS->onClick.AddListener(call(&DeviceConsole::OnClickOpenConsoleUI));
  }

  if (detailContent) {
    if (auto text = Child(detailContent->gameObject(), "Text")) oneRowText = text->GetComponent<engine::Text>();
    // Width and row height are measured once here, and OnClick sizes the detail area from them for
    // each selected entry.
    maxTextWidth = detailContent->rect().width;
    if (oneRowText) {
      // A sample of one line: its preferred height becomes the height of a row.
      oneRowText->text = "一行";
      oneRowHeight = oneRowText->preferredHeight();
    }
  }
  if (detailText) detailText->text.clear();
  if (consolePanel) consolePanel->SetActive(false);
}

void DeviceConsole::ReadFilters() {
  // Without its toggle a flag keeps its value, so code can set the filter directly.
  if (btnInfo) showInfo = btnInfo->isOn();
  if (btnError) showError = btnError->isOn();
  if (btnWarning) showWarning = btnWarning->isOn();
}

void DeviceConsole::ShowCount() {
  // Only the count is passed; the list fetches contents through CallBack, so showLogs must be
  // complete before this runs.
  if (list) list->ShowList(static_cast<int>(showLogs.size()));
}

void DeviceConsole::handleLog(const std::string& message, const std::string& stack, engine::LogType type) {
  // Without a file the message is dropped here, since the panel reads from the file alone.
  if (!streamWrite_) return;
  std::string error;
  if (!streamWrite_->Write(SessionLogEntry(static_cast<int>(type), LogClock::Now(), message, stack), &error))
    ReportWriteFailure(error);
}

void DeviceConsole::ReportWriteFailure(const std::string& error) {
  // The flag is not reset, so a console reports one write failure in its lifetime, however many
  // follow.
  if (writeFailureReported_) return;
  // Set before logging: should the report come back to handleLog, it is not
  // reported again.
  writeFailureReported_ = true;
  engine::Debug::LogError("DeviceConsole: writing the session log failed: " + error);
}

void DeviceConsole::OnClickOpenConsoleUI() {
  isShowForceUpdateText = true;
  visible = true;
  if (consolePanel) consolePanel->SetActive(true);
  // Must come before the entries are inserted, because InsertShowLog tests these flags.
  ReadFilters();
  // Every entry is already in the file, so reading it needs no closing and
  // no rewriting: the writer keeps appending after what was read.
  std::optional<std::string> text = path_.empty() ? std::nullopt : ReadLogFile(path_);
  // A snapshot: messages logged while the panel is open appear after it is opened again. A missing
  // or unreadable file gives an empty list.
  allLogs = text ? SplitLogEntries(*text) : std::vector<std::string>{};
  loaded_ = true;
  showLogs.clear();
  for (const std::string& entry : allLogs) InsertShowLog(entry);
  ShowCount();
}

void DeviceConsole::OnClickExit() {
  isShowForceUpdateText = false;
  visible = false;
  if (consolePanel) consolePanel->SetActive(false);
}

void DeviceConsole::OnClickClear() {
  allLogs.clear();
  showLogs.clear();
  ShowCount();
  if (detailText) detailText->text.clear();
  if (!streamWrite_) return;
  std::string error;
  if (!streamWrite_->Truncate(&error)) ReportWriteFailure(error);
}

bool DeviceConsole::OnClickFunction() {
  ReadFilters();
  if (!loaded_) return false;
  // Filtering starts again from allLogs because showLogs has already lost the entries of a filter
  // that was off.
  showLogs.clear();
  for (const std::string& entry : allLogs) InsertShowLog(entry);
  ShowCount();
  return true;
}

void DeviceConsole::CallBack(const Handle<GameObject>& cell, int p) {
  if (!cell) return;
  // selectedIndex counts from 0 and p from 1, so with selectedIndex 4 the cell for p = 5 is
  // marked.
  SetChildActive(cell, "select", p == selectedIndex + 1);
  // The list may fill the same cell many times. The insertion succeeds only the first time for an
  // id, so the cell gets one listener and a click is handled once.
  if (cellList.emplace(cell.InstanceId(), 1).second) {
    if (auto button = cell->GetComponent<engine::Button>()) {
      button->onClick.AddListener([self = Handle<DeviceConsole>(this), cell] {
        if (DeviceConsole* console = self.Get()) console->OnClick(cell);
      });
    }
  }
  if (p < 1 || static_cast<size_t>(p) > showLogs.size()) return;
  const std::string& entry = showLogs[static_cast<size_t>(p - 1)];
  if (auto label = Child(cell, "Text")) {
    if (auto text = label->GetComponent<engine::Text>()) {
      text->text = std::string(LogEntryBody(entry));
      // An entry without a readable type is treated as type 3, which is white.
      text->color = ColorOfType(LogEntryType(entry).value_or(3));
    }
  }
}

void DeviceConsole::OnClick(const Handle<GameObject>& cell) {
  if (!cell) return;
  // The old mark goes before the new one is set, so clicking the selected cell again leaves it
  // marked.
  SetChildActive(lastCell, "select", false);
  SetChildActive(cell, "select", true);
  lastCell = cell;

  const std::string& cellName = cell->name();
  int position = -1;
  // The whole name must be a number: "12" gives position 12, while "12a" or an empty name ends the
  // selection here with selectedIndex unchanged.
  auto [end, ec] = std::from_chars(cellName.data(), cellName.data() + cellName.size(), position);
  if (ec != std::errc() || end != cellName.data() + cellName.size()) return;
  selectedIndex = position;
  if (position < 0 || static_cast<size_t>(position) >= showLogs.size()) return;

  const std::string& entry = showLogs[static_cast<size_t>(position)];
  const std::string piece(LogEntryBody(entry));
  // Set before measuring, since the preferred width below is that of this text.
  if (oneRowText) oneRowText->text = piece;
  if (detailContent) {
    // A detail area of no width would divide by zero: one line then.
    const float width = oneRowText ? oneRowText->preferredWidth() : 0.0f;
    // Estimates the wrapped height from the unwrapped width: 950 in an area 400 wide is 2.375,
    // rounded up to 3 lines, and with rows of 20 the area becomes 60 high.
    const float lines = maxTextWidth > 0.0f ? std::ceil(width / maxTextWidth) : 1.0f;
    detailContent->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, maxTextWidth);
    detailContent->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, lines * oneRowHeight);
  }
  if (detailText) {
    detailText->text = piece;
    detailText->color = ColorOfType(LogEntryType(entry).value_or(3));
  }
}

bool DeviceConsole::InsertShowLog(const std::string& entry) {
  const std::optional<int> type = LogEntryType(entry);
  if (!type) return false;
  // Type 4 is drawn in the same red as type 0 but follows the info filter, so switching errors off
  // leaves it visible.
  const bool on = *type == 0 ? showError : *type == 2 ? showWarning : showInfo;
  if (on) showLogs.push_back(entry);
  return on;
}

void DeviceConsole::OnDestroy() {
  // Comes first, so that no further message is delivered while the writer is being released.
  Unsubscribe();
  if (auto go = gameObject())
    if (auto socket = go->GetComponent<SocketLog>()) engine::Object::Destroy(socket);
  streamWrite_.reset();
}

void DeviceConsole::Unsubscribe() {
  // An id of 0 means no subscription, which makes a second call harmless when the destructor
  // follows OnDestroy.
  if (listener_ != 0) engine::Application::logMessageReceived().Remove(listener_);
  listener_ = 0;
}

}  // namespace Korvane
