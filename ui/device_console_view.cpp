/*
 * Connects the console's widgets to a DeviceConsole component that does the logging, loading and
 * filtering. Paths read from a template are stored first and turned into handles in Awake, which
 * also finds or adds the DeviceConsole; Start then hooks up the listeners and measures one row of
 * text. A click goes to the DeviceConsole, which updates its filtered entries, and their number is
 * passed to the loop list, which calls back to fill each cell. Every control is optional and is
 * checked before use.
 */
#include "ui/device_console_view.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/log_file.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

// Empty both for a dead parent and for a child that does not exist, so callers need a single
// check.
Handle<GameObject> Child(const Handle<GameObject>& parent, std::string_view name) {
  if (!parent) return {};
  engine::Transform* t = parent->transform().Find(name);
  return t != nullptr ? t->gameObject() : Handle<GameObject>();
}

void SetChildActive(const Handle<GameObject>& parent, std::string_view name, bool active) {
  if (auto child = Child(parent, name)) child->SetActive(active);
}

// Gets T out of Handle<T>, so that one lambda in ResolveFieldPaths can work out which component a
// member needs.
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

// Must agree with the chain of comparisons in ResolveFieldPaths: a name missing here is not read
// from templates, and one missing there ends in a warning.
constexpr std::string_view kFieldNames[] = {
    "FPS",        "btnExit", "btnClear",     "btnInfo",    "btnError",
    "btnWarning", "panel",   "consolePanel", "detailText", "detailContent"};

bool RegisterDeviceConsoleView() {
  engine::ComponentFactory::Register<DeviceConsoleView>();
  engine::TemplateFieldReaders::Register<DeviceConsoleView>(
      [](DeviceConsoleView& view, const nlohmann::json& fields, const engine::TemplateContext&) {
        if (!fields.is_object()) return;
        for (std::string_view name : kFieldNames) {
          // Absent fields and values that are not strings are skipped without a message.
          auto it = fields.find(name);
          if (it != fields.end() && it->is_string())
            view.SetFieldPath(std::string(name), it->get<std::string>());
        }
      });
  return true;
}

// Its initialisation runs the registration at program start, before a template asks for the type.
[[maybe_unused]] const bool kRegistered = RegisterDeviceConsoleView();

}  // namespace

DeviceConsoleView::DeviceConsoleView() = default;
DeviceConsoleView::~DeviceConsoleView() = default;

// Paths are only collected here and have no effect until they are resolved. If a field is given
// twice, the later path wins, even when it finds nothing.
void DeviceConsoleView::SetFieldPath(std::string field, std::string path) {
  field_paths_.emplace_back(std::move(field), std::move(path));
}

void DeviceConsoleView::ResolveFieldPaths() {
  for (const auto& [field, path] : field_paths_) {
    const Handle<GameObject> go = AtPath(transform(), path);
    bool found = false;
    // Fills a member according to its type: a GameObject handle takes the object itself, any other
    // takes the component of that type on it. A path that finds nothing leaves the member empty.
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
    // An unknown field name ends up here as well, since no branch sets found.
    if (!found)
      engine::Debug::LogWarning("DeviceConsoleView." + field + ": nothing fitting at \"" + path +
                                "\" from " + name());
  }
  // The paths are used up, so a second call would neither overwrite the handles nor repeat the
  // warnings.
  field_paths_.clear();
}

// Uses a DeviceConsole already on the object, so that a second one is not added beside it.
void DeviceConsoleView::Awake() {
  ResolveFieldPaths();
  console_ = GetComponent<DeviceConsole>();
  if (!console_) console_ = gameObject()->AddComponent<DeviceConsole>();
}

void DeviceConsoleView::Start() {
  // Listeners hold the view weakly: the widgets may outlive it.
  const Handle<DeviceConsoleView> self(this);
  // Turns a method into a listener that does nothing once the view is gone.
  auto call = [self](void (DeviceConsoleView::*member)()) {
    return [self, member] {
      if (DeviceConsoleView* view = self.Get()) (view->*member)();
    };
  };

  if (panel) list = panel->GetComponent<BaseLoopList>();
  if (list) {
    // The list counts its rows from 1 here, while cell names and selectedIndex count from 0.
    list->Init([self](const Handle<GameObject>& cell, int p) {
      if (DeviceConsoleView* view = self.Get()) view->CallBack(cell, p);
    });
  }
  if (btnExit) btnExit->onClick.AddListener(call(&DeviceConsoleView::OnClickExit));
  if (btnClear) btnClear->onClick.AddListener(call(&DeviceConsoleView::OnClickClear));
  for (const Handle<engine::Toggle>& toggle : {btnInfo, btnError, btnWarning}) {
    if (!toggle) continue;
    // Switched on before the listener is added, so this does not trigger a filter run during
    // start-up.
    toggle->set_isOn(true);
    toggle->onValueChanged.AddListener(
        [on_change = call(&DeviceConsoleView::OnClickFunction)](bool) { on_change(); });
  }
  if (FPS) {
    FPS->onClick.RemoveAllListeners();
    FPS->onClick.AddListener(call(&DeviceConsoleView::OnClickOpenConsoleUI));
  }

  if (detailContent) {
    if (auto text = Child(detailContent->gameObject(), "Text"))
      oneRowText = text->GetComponent<engine::Text>();
    maxTextWidth = detailContent->rect().width;
    if (oneRowText) {
      // Sample text that fits on one row; its height becomes the unit for the detail view.
      oneRowText->text = "一行";
      oneRowHeight = oneRowText->preferredHeight();
    }
  }
  if (detailText) detailText->text.clear();
  if (consolePanel) consolePanel->SetActive(false);
}

// A missing toggle leaves the DeviceConsole's own setting unchanged.
void DeviceConsoleView::ReadFilters() {
  if (!console_) return;
  if (btnInfo) console_->showInfo = btnInfo->isOn();
  if (btnError) console_->showError = btnError->isOn();
  if (btnWarning) console_->showWarning = btnWarning->isOn();
}

void DeviceConsoleView::ShowCount() {
  if (list && console_) list->ShowList(static_cast<int>(console_->showLogs.size()));
}

void DeviceConsoleView::OnClickOpenConsoleUI() {
  if (!console_) return;
  if (consolePanel) consolePanel->SetActive(true);
  // The filters are handed over before loading, because the shown entries are chosen while the
  // snapshot is opened. The count is valid only after that.
  ReadFilters();
  console_->OnClickOpenConsoleUI();
  ShowCount();
}

void DeviceConsoleView::OnClickExit() {
  if (console_) console_->OnClickExit();
  if (consolePanel) consolePanel->SetActive(false);
}

void DeviceConsoleView::OnClickClear() {
  if (!console_) return;
  console_->OnClickClear();
  ShowCount();
  if (detailText) detailText->text.clear();
}

void DeviceConsoleView::OnClickFunction() {
  if (!console_) return;
  ReadFilters();
  // A false result means nothing has been loaded yet, and the list is left alone.
  if (console_->OnClickFunction()) ShowCount();
}

void DeviceConsoleView::CallBack(const Handle<GameObject>& cell, int p) {
  if (!cell) return;
  // Set before the entry is checked, so a reused cell loses an old mark in any case. With nothing
  // selected the right side is 0, which no row matches.
  SetChildActive(cell, "select", p == selectedIndex + 1);
  // The insertion succeeds only the first time a cell is seen, so reuse does not add a second
  // click handler.
  if (cellList.emplace(cell.InstanceId(), 1).second) {
    if (auto button = cell->GetComponent<engine::Button>()) {
      button->onClick.AddListener([self = Handle<DeviceConsoleView>(this), cell] {
        if (DeviceConsoleView* view = self.Get()) view->OnClick(cell);
      });
    }
  }
  if (!console_ || p < 1 || static_cast<size_t>(p) > console_->showLogs.size()) return;
  const std::string& entry = console_->showLogs[static_cast<size_t>(p - 1)];
  if (auto label = Child(cell, "Text")) {
    if (auto text = label->GetComponent<engine::Text>()) {
      text->text = std::string(LogEntryBody(entry));
      // An entry without a readable type gets the colour of a plain message.
      text->color = DeviceConsole::ColorOfType(LogEntryType(entry).value_or(3));
    }
  }
}

void DeviceConsoleView::OnClick(const Handle<GameObject>& cell) {
  if (!cell) return;
  // The old mark goes first; in the other order, clicking the same cell twice would remove its
  // mark.
  SetChildActive(lastCell, "select", false);
  SetChildActive(cell, "select", true);
  lastCell = cell;

  const std::string& name = cell->name();
  int position = -1;
  // The whole name has to be a number: "12" gives 12, while "Cell" or "12a" leave the selection as
  // it was.
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), position);
  if (ec != std::errc() || end != name.data() + name.size()) return;
  selectedIndex = position;
  if (!console_ || position < 0 || static_cast<size_t>(position) >= console_->showLogs.size())
    return;

  const std::string& entry = console_->showLogs[static_cast<size_t>(position)];
  const std::string piece(LogEntryBody(entry));
  if (oneRowText) oneRowText->text = piece;
  if (detailContent) {
    // A detail area of no width would divide by zero: one line then.
    const float width = oneRowText ? oneRowText->preferredWidth() : 0.0f;
    // The text is measured on one line and then divided: 640 units on a width of 300 give 2.13,
    // rounded up to 3 lines, or 60 units at a row height of 20.
    const float lines = maxTextWidth > 0.0f ? std::ceil(width / maxTextWidth) : 1.0f;
    detailContent->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, maxTextWidth);
    detailContent->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                             lines * oneRowHeight);
  }
  if (detailText) {
    detailText->text = piece;
    detailText->color = DeviceConsole::ColorOfType(LogEntryType(entry).value_or(3));
  }
}

}  // namespace Korvane
