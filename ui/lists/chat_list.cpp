/*
 * Turns a list of chat messages into variable-height cells in a scroll view, using cells only for
 * messages near the view. Init takes the callbacks and template and measures one line of text, and
 * must run before ShowList. ShowList sizes and places the messages, then fills the cells in range;
 * later scroll events swap cells between the pool and the messages. Sizes, positions and cells lie
 * in three arrays that share the message index and are replaced together. A pull past the top arms
 * a load during scrolling, and the per-frame update calls the script once the pointer is up.
 */
#include "ui/lists/chat_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "binding/binding.h"
#include "core/logman.h"
#include "core/string_expansion.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"
#include "engine/ui/graphic.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;

// Init measures this sample to learn the height of one line, so it must stay short enough not to
// wrap.
constexpr const char* kOneLine = "一行字的高度";
constexpr const char* kFixedPrefix = "@1|";

bool PointerPressed() {
  if (engine::Input::GetMouseButtonDown(0)) return true;
  for (const engine::Touch& t : engine::Input::touches())
    if (t.fingerId == 0 && t.phase == engine::TouchPhase::Began) return true;
  return false;
}

// A cancelled touch counts as a release; otherwise the list would go on believing that the finger
// is down and an armed load would wait.
bool PointerReleased() {
  if (engine::Input::GetMouseButtonUp(0)) return true;
  for (const engine::Touch& t : engine::Input::touches())
    if (t.fingerId == 0 &&
        (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled))
      return true;
  return false;
}

// Adds the missing component, so the result can be used directly for any live object; an empty
// handle gives an empty handle.
Handle<RectTransform> RectOf(const Handle<GameObject>& go) {
  if (!go) return {};
  auto rt = go->GetComponent<RectTransform>();
  return rt ? rt : go->AddComponent<RectTransform>();
}

}  // namespace

ENGINE_REGISTER_COMPONENT(ChatList);

// The settings are read and copied through the field tables of
// list_copiers.cpp.

ChatList::ChatList() = default;
ChatList::~ChatList() = default;

void ChatList::Awake() {
  m_TemplatePaths.Resolve(*gameObject(), TypeName());
  m_IsAwake = true;
}

void ChatList::OnDestroy() { DisposeAll(); }

// Leaves the callbacks and self table empty, which CallCell, Func and Update test for before using
// them.
void ChatList::DisposeAll() {
  m_LuaCallBacnFunc.Dispose();
  m_LuaLoadCallBackFunc.Dispose();
  luaSelf.Dispose();
}

Handle<RectTransform> ChatList::ContentRect() const {
  return m_List ? m_List->GetComponent<RectTransform>() : Handle<RectTransform>();
}

// Grows as the content scrolls up towards later messages and goes below zero when it is pulled
// down past its top.
float ChatList::ContentY() const {
  const auto content = ContentRect();
  return content ? content->anchoredPosition().y : 0.0f;
}

float ChatList::ViewHeight() const {
  const auto rt = GetComponent<RectTransform>();
  return rt ? rt->rect().height : 0.0f;
}

// Only stores the height. Cells are added or returned for the new view at the next scroll event or
// ShowList.
void ChatList::UpdateSize() { m_PlaneHeight = ViewHeight(); }

Handle<engine::Text> ChatList::MeasuringLabel(const char* operation) const {
  engine::Transform* text = TalkImage ? TalkImage->transform().Find("Text") : nullptr;
  Handle<engine::Text> label =
      text != nullptr ? text->gameObject()->GetComponent<engine::Text>() : Handle<engine::Text>();
  if (!label)
    throw std::logic_error(std::string("ChatList.") + operation +
                           ": TalkImage has no child \"Text\" with a text label to measure with");
  return label;
}

// Passes an empty load function, so a load callback from an earlier Init is dropped and not kept.
void ChatList::Init(Lua::LuaFunction cellFn, Lua::LuaTable self) {
  Init(std::move(cellFn), Lua::LuaFunction(), std::move(self));
}

void ChatList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction loadFn, Lua::LuaTable self) {
  if (!m_IsAwake) Logman::LogErrorFormat("This GameObject({0}) is not activated", {name()});
  // Repeats the lookup made in Awake, because an inactive object may not have woken yet. It has to
  // come before the template is read below.
  m_TemplatePaths.Resolve(*gameObject(), TypeName());
  DisposeAll();
  if (self) luaSelf = std::move(self);
  if (loadFn) m_LuaLoadCallBackFunc = std::move(loadFn);
  if (cellFn) m_LuaCallBacnFunc = std::move(cellFn);
  if (loadAnim) loadAnim->SetActive(false);

  m_ScrollRect = GetComponent<engine::ScrollRect>();
  if (!m_ScrollRect || !m_ScrollRect->content)
    throw std::logic_error("ChatList.Init: " + name() + " has no scroll view with a content");
  m_List = m_ScrollRect->content->gameObject();
  engine::Transform& content = m_List->transform();
  // A later Init keeps the template it took the first time.
  Handle<GameObject> cell = CellGameObject;
  if (!cell) cell = m_CellGameObject;
  // Used only when there is neither a setting nor an earlier template. After the first Init the
  // template has left the content, so its first child may be a message's cell.
  if (!cell && content.childCount() > 0) cell = content.GetChild(0).gameObject();
  if (!cell) throw std::logic_error("ChatList.Init: there is no cell template");
  m_CellGameObject = cell;

  m_PlaneHeight = ViewHeight();
  const engine::Vector2 size = RectOf(cell)->sizeDelta();
  m_CellObjectWidth = size.x;
  m_CellObjectHeight = size.y;
  const Handle<engine::Text> label = MeasuringLabel("Init");
  label->text = kOneLine;
  m_TextHeight = label->preferredHeight();

  // The template becomes a sibling of the content and is switched off, so it is neither shown nor
  // scrolled with the messages. Its new name is no number, so Func rejects it as a message's cell.
  cell->transform().SetParent(content.parent(), false);
  cell->set_name("copyCell");
  cell->SetActive(false);

  // The listener holds a handle instead of `this`, so an event that arrives after the list is
  // destroyed does nothing.
  const Handle<ChatList> me = HandleOf(this);
  m_ScrollRect->onValueChanged.AddListener([me](engine::Vector2) {
    if (me) me->ScrollStep();
  });
}

// Only one trailing bar is dropped and empty parts between bars are kept: "a|b|" gives a and b,
// while "a||b" gives a, an empty message and b.
void ChatList::ShowList(const std::string& text) {
  std::string body = text;
  if (Core::Runtime::Expansion::StringExpansion::BetterEndsWith(body, "|") && !body.empty())
    body.pop_back();
  std::vector<std::string> parts;
  if (!body.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t bar = body.find('|', start);
      parts.push_back(
          body.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  ShowList(parts, false, 0.0f);
}

void ChatList::ShowList(const std::vector<std::string>& messages, float dtHeight) {
  ShowList(messages, false, dtHeight);
}

// The unnamed flag has no effect. The steps depend on their order: measure, return the old cells,
// replace the arrays, then fill.
void ChatList::ShowList(const std::vector<std::string>& messages, bool, float dtHeight) {
  if (!m_List || !m_CellGameObject) throw std::logic_error("ChatList.ShowList: call Init first");
  const Handle<RectTransform> content = ContentRect();
  content->set_anchoredPosition({0, 0});
  UpdateSize();
  // Allows one pull-to-load for this list; ArmLoad takes the permission away until the next
  // ShowList.
  isSendToServer = true;
  isMaxRange = false;
  strArray = messages;

  const size_t count = strArray.size();
  std::vector<engine::Vector2> sizes(count);
  if (count > 0) {
    const Handle<engine::Text> label = MeasuringLabel("ShowList");
    for (size_t i = 0; i < count; ++i) {
      const std::string& message = strArray[i];
      const bool fixed = message.rfind(kFixedPrefix, 0) == 0;
      label->text = fixed ? message.substr(2) : message;
      float height = 0.0f;
      if (fixed) {
        height = dtHeight + 170.0f;
      } else {
        const int fontSize = std::max(1, label->fontSize);
        // The line count is the text's height divided by the font size, rounded down. At font size
        // 22 a height of 75 gives 3 lines; with a 25-unit line and a 50-unit template the cell is
        // 25 * 2 + 50 = 100 high.
        const int lines =
            static_cast<int>(std::floor(label->preferredHeight() / static_cast<float>(fontSize)));
        height = m_TextHeight * static_cast<float>(lines - 1) + m_CellObjectHeight + dtHeight;
      }
      sizes[i] = {m_CellObjectWidth, height};
      // Kept across calls and never lowered. It is how far above the view's top a cell's position
      // may lie before the cell is returned, so even the tallest stays until it is out of sight.
      m_MaxHeight = std::max(m_MaxHeight, height);
    }
  }

  // The old cells must go to the pool before the arrays are replaced, or their handles would be
  // lost while the cells stayed on screen.
  if (isInit)
    for (Handle<GameObject>& cell : cellObjArray) {
      SetPoolsObj(cell);
      cell.Reset();
    }

  m_ListNum = static_cast<int>(count);
  float total = 0.0f;
  for (const engine::Vector2& s : sizes) total += s.y;
  const float height = std::max(total + static_cast<float>(count) * SpaceBetween, m_PlaneHeight);
  content->set_sizeDelta({content->sizeDelta().x, height});
  m_ListHeight = height;

  cellSizeArray = std::move(sizes);
  cellPosArray.assign(count, engine::Vector3::zero);
  cellObjArray.assign(count, Handle<GameObject>());
  float above = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    // Each message has its gap above it. With a gap of 10 and heights 100 and 50, the positions
    // are -10 and -(20 + 100) = -120.
    cellPosArray[i] = {0, -(static_cast<float>(i + 1) * SpaceBetween + above), 0};
    above += cellSizeArray[i].y;
  }

  const float y = ContentY();
  // The size is read again on each turn because a cell callback is script code that may call
  // ShowList and replace the arrays.
  for (size_t i = 0; i < cellObjArray.size(); ++i) {
    const float d = y + cellPosArray[i].y;
    // d is the cell's position relative to the view's top, negative below it. This pass reaches
    // one tallest cell further down than ScrollStep does, so the next scroll event may return some
    // of these cells.
    if (d > m_MaxHeight || d < -(m_PlaneHeight + m_MaxHeight)) continue;
    PlaceCell(static_cast<int>(i));
    if (i < cellObjArray.size()) CallCell(cellObjArray[i]);
  }

  isInit = true;
  if (isAlwaysDown && m_ScrollRect) m_ScrollRect->set_verticalNormalizedPosition(0.0f);

  // Read again because the jump to the bottom may have moved the content. Without a jump this
  // range lies within the first one, so filled slots are just skipped.
  const float now = ContentY();
  for (size_t i = 0; i < cellObjArray.size(); ++i) {
    if (cellObjArray[i]) continue;
    const float d = now + cellPosArray[i].y;
    if (d < -m_PlaneHeight || d > m_MaxHeight) continue;
    PlaceCell(static_cast<int>(i));
    if (i < cellObjArray.size()) CallCell(cellObjArray[i]);
  }
}

void ChatList::Fit(int i) const {
  const Handle<GameObject>& cell = cellObjArray[static_cast<size_t>(i)];
  if (!cell) return;
  RectOf(cell)->set_sizeDelta(cellSizeArray[static_cast<size_t>(i)]);
  cell->transform().set_localPosition(cellPosArray[static_cast<size_t>(i)]);
}

// The name is the message's index, which Func reads back, so it must be set before CallCell. If no
// cell can be had, the slot stays empty and a later scroll event tries again.
void ChatList::PlaceCell(int i) {
  Handle<GameObject> cell = GetPoolsObj();
  if (!cell) return;
  cell->set_name(std::to_string(i));
  cellObjArray[static_cast<size_t>(i)] = cell;
  Fit(i);
}

void ChatList::CallCell(const Handle<GameObject>& cell) {
  if (!cell || !m_LuaCallBacnFunc) return;
  // Held by a copy: the callback may bind new callbacks to the list.
  Func(m_LuaCallBacnFunc.Clone(), cell, 0);
}

// A cell named "4" reaches the script as index 5. A name that does not start with a number is
// refused, and the self table goes first when there is one.
void ChatList::Func(const Lua::LuaFunction& fn, const Handle<GameObject>& cell, int type) {
  if (!cell) throw std::invalid_argument("ChatList.Func: no cell");
  int index = 0;
  try {
    index = std::stoi(cell->name()) + 1;
  } catch (const std::exception&) {
    throw std::invalid_argument("ChatList.Func: \"" + cell->name() + "\" is not a message's cell");
  }
  if (luaSelf)
    fn.Call(luaSelf, cell, index, type);
  else
    fn.Call(cell, index, type);
}

// ---- pool ----

Handle<GameObject> ChatList::GetPoolsObj() {
  Handle<GameObject> cell;
  // Handles of cells destroyed while pooled are dropped on the way; a clone is made only when no
  // live cell is left.
  while (!cell && !PoolsObj.empty()) {
    cell = PoolsObj.front();
    PoolsObj.erase(PoolsObj.begin());
  }
  if (!cell && m_CellGameObject) cell = engine::Instantiate(*m_CellGameObject);
  if (!cell) return {};
  if (m_List) cell->transform().SetParent(&m_List->transform(), false);
  cell->transform().set_localScale(engine::Vector3::one);
  cell->SetActive(true);
  return cell;
}

// The cell stays under the content, switched off. The caller must clear its own slot, or the cell
// would count as both shown and free.
void ChatList::SetPoolsObj(const Handle<GameObject>& cell) {
  if (!cell) return;
  PoolsObj.push_back(cell);
  cell->SetActive(false);
}

// ---- pull-to-load and scrolling ----

void ChatList::ArmLoad() {
  isSendToServer = false;
  isMaxRange = true;
  if (loadAnim)
    loadAnim->SetActive(true);
  else
    Logman::LogError("ChatList on " + name() + ": pull-to-load is on but there is no loadAnim");
}

void ChatList::Update() {
  if (PointerPressed()) isDown = true;
  // Checked after the press, so a press and release within one frame leave the pointer up.
  if (PointerReleased()) {
    isDown = false;
    if (loadAnim) loadAnim->SetActive(false);
  }
  if (!isMaxRange) return;
  if (isDown) {
    if (loadAnim) loadAnim->transform().Rotate({0, 0, -rotateSpeed * engine::Time::deltaTime()});
    return;
  }
  // Cleared before the call so that one pull asks once. The function is cloned because the
  // callback may run Init, which releases the held one.
  isMaxRange = false;
  if (m_LuaLoadCallBackFunc && luaSelf) {
    const Lua::LuaFunction fn = m_LuaLoadCallBackFunc.Clone();
    fn.Call(luaSelf);
  }
}

void ChatList::ScrollStep() {
  if (m_ListNum <= 0 || !m_List) return;
  const float y = ContentY();
  if (isLoad) {
    if (y <= -range && isSendToServer) ArmLoad();
    // With a range of 80 the load arms at -80 and the content is held at -90, so the pull can
    // always pass the arming point.
    if (y < -10.0f - range) {
      const Handle<RectTransform> content = ContentRect();
      content->set_anchoredPosition({content->anchoredPosition().x, -10.0f - range});
    }
  }
  for (size_t i = 0; i < cellObjArray.size(); ++i) {
    const float d = y + cellPosArray[i].y;
    const bool inView = d >= -m_PlaneHeight && d <= m_MaxHeight;
    if (!inView && cellObjArray[i]) {
      SetPoolsObj(cellObjArray[i]);
      cellObjArray[i].Reset();
    } else if (inView && !cellObjArray[i]) {
      PlaceCell(static_cast<int>(i));
      if (i < cellObjArray.size()) CallCell(cellObjArray[i]);
    }
  }
  // Size and position are applied again to the cells in use, so a script's change to either lasts
  // only until the next scroll event.
  for (size_t i = 0; i < cellObjArray.size(); ++i) {
    if (!cellObjArray[i]) continue;
    cellObjArray[i]->SetActive(true);
    Fit(static_cast<int>(i));
  }
}

}  // namespace Korvane
