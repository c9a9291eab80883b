/*
 * Lays out groups of cells under tappable headers inside a scroll view's content and reports each
 * header and cell to Lua. Init finds and measures the header template, and ShowList then takes
 * objects from the pools and builds the groups. Toggling a group goes through OnClickExpand and
 * LayoutFrom, while ScrollRectListener exchanges cells as the content moves. They share
 * m_ExpandInfos, which holds the state and objects of each group, and the position formulas, which
 * need the number of cell lines in expanded groups further up. Init must find a header template
 * before ShowList can run, and object names carry the indices that clicks are resolved by.
 */
#include "ui/lists/expand_loop_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "binding/binding.h"
#include "engine/object/instantiate.h"
#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/lists/ui_utils.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;

// Gives an empty handle when there is no header or no child called "background", so a header
// without one simply gets no resizing.
Handle<RectTransform> BackgroundOf(const Handle<GameObject>& header) {
  if (!header) return {};
  engine::Transform* bg = header->transform().Find("background");
  return bg != nullptr ? bg->gameObject()->GetComponent<RectTransform>() : Handle<RectTransform>();
}

// Splits at each "|" and converts every part strictly: "3|0|5" gives 3, 0, 5. An empty text is one
// empty part and so an error, not a list without groups.
std::vector<int> ParseCounts(const std::string& text) {
  std::vector<int> out;
  size_t at = 0;
  while (true) {
    const size_t bar = text.find('|', at);
    const std::string part =
        text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it can't use, so comparing `end` with the part's end
    // is what rejects "3.5". A number too large for int sets `ec`, and "-1" converts but fails the
    // sign test.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 0)
      throw std::invalid_argument("ExpandLoopList.ShowList: \"" + text +
                                  "\" is not a list of cell counts");
    out.push_back(value);
    if (bar == std::string::npos) return out;
    at = bar + 1;
  }
}

}  // namespace

ENGINE_REGISTER_COMPONENT(ExpandLoopList);

ExpandLoopList::ExpandLoopList() = default;
ExpandLoopList::~ExpandLoopList() = default;

// An absent buttonClickFn leaves the one from an earlier Init in place.
void ExpandLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn,
                          Lua::LuaFunction buttonClickFn, Lua::LuaTable self) {
  if (buttonClickFn) m_LuaOnButtonClickCallBackFunc = std::move(buttonClickFn);
  Init(std::move(cellFn), std::move(clickFn), std::move(self));
}

void ExpandLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self) {
  BaseLoopList::Init(std::move(cellFn), std::move(clickFn), std::move(self));
  SetUpHeaders();
}

// Takes m_ExpandButton as the template or, without it, the content's child "Button". That object
// is itself put to use as a header and then renamed to a group index, so a later Init may not find
// it by name; the template and sizes found earlier then stay in force. Finding none is no error
// here, but ShowList refuses to run without a template.
void ExpandLoopList::SetUpHeaders() {
  Handle<GameObject> templ = m_ExpandButton;
  if (!templ && m_Content) {
    engine::Transform* found = m_Content->transform().Find("Button");
    if (found != nullptr) templ = found->gameObject();
  }
  if (!templ) return;
  m_HeaderTemplate = templ;
  auto rt = RectOf(templ);
  m_ExpandButtonX = rt->anchoredPosition().x;
  m_ExpandButtonY = rt->anchoredPosition().y;
  m_ExpandButtonWidth = rt->rect().width;
  m_ExpandButtonHeight = rt->rect().height;
  // A header already pooled or serving a group is not pooled a second time.
  const bool pooled =
      std::find(buttonPoolsObj.begin(), buttonPoolsObj.end(), templ) != buttonPoolsObj.end();
  const bool serving = std::any_of(m_ExpandInfos.begin(), m_ExpandInfos.end(),
                                   [&](const ExpandInfo& info) { return info.button == templ; });
  if (!pooled && !serving) ReturnHeader(templ);
  if (auto bg = BackgroundOf(templ)) m_BackgroundOriginSize = bg->sizeDelta();
}

// Prefers a pooled header and clones the template only when the pool is empty. The result is empty
// when the template no longer exists, so callers must check it.
Handle<GameObject> ExpandLoopList::TakeHeader() {
  Handle<GameObject> header;
  // A pooled object may have been destroyed meanwhile; its handle tests false and is dropped here.
  while (!header && !buttonPoolsObj.empty()) {
    header = buttonPoolsObj.back();
    buttonPoolsObj.pop_back();
  }
  if (!header && m_HeaderTemplate) {
    header = engine::Instantiate(*m_HeaderTemplate);
  }
  if (!header) return {};
  if (m_Content) header->transform().SetParent(&m_Content->transform(), true);
  UIUtils::SetActive(header, true);
  return header;
}

void ExpandLoopList::ReturnHeader(const Handle<GameObject>& header) {
  if (!header) return;
  buttonPoolsObj.push_back(header);
  UIUtils::SetActive(header, false);
}

// Rounds up, so a partly filled line takes its full length: 5 cells in 2 lanes need 3 lines. A
// lane count below 1 is treated as 1, which also avoids dividing by zero.
int ExpandLoopList::Lines(int n) const {
  return static_cast<int>(
      std::ceil(static_cast<float>(n) / static_cast<float>(std::max(1, m_Row))));
}

// `L` is the number of cell lines in expanded groups before group `i`. With headers 30 high,
// spacing 10 and L = 0, group 2 lies at -(2 * 30 + 3 * 10) = -90. The index counts hidden groups
// too, so they keep their place. The cross axis stays at the template's own position.
Vector2 ExpandLoopList::HeaderPos(int i, int L) const {
  const float fi = static_cast<float>(i);
  const float fl = static_cast<float>(L);
  const float sp = m_Spacing;
  if (m_IsVertical)
    return {m_ExpandButtonX,
            -(fi * m_ExpandButtonHeight + (fi + 1) * sp + fl * (m_CellObjectHeight + sp))};
  return {fi * m_ExpandButtonWidth + (fi + 1) * sp + fl * (m_CellObjectWidth + sp),
          m_ExpandButtonY};
}

Vector2 ExpandLoopList::CellPos(int i, int j, int L) const {
  const int lanes = std::max(1, m_Row);
  const float line = static_cast<float>(j / lanes);
  const float lane = static_cast<float>(j % lanes);
  const float fi = static_cast<float>(i);
  const float fl = static_cast<float>(L);
  const float sp = m_Spacing;
  const float w = m_CellObjectWidth;
  const float h = m_CellObjectHeight;
  if (m_IsVertical)
    return {lane * w + (lane + 1) * sp,
            -(line * h + (line + 1) * sp + (fi + 1) * (m_ExpandButtonHeight + sp) + fl * (sp + h))};
  return {line * w + (line + 1) * sp + (fi + 1) * (m_ExpandButtonWidth + sp) + fl * (sp + w),
          -(lane * h + (lane + 1) * sp)};
}

// Adds the listener once per object, keyed by instance id, because a pooled object comes through
// here again for other groups and would otherwise fire several times per tap. The listener holds
// the object and no index; the index is read from the object's current name at the tap. An object
// without a Button isn't marked.
void ExpandLoopList::AttachClick(const Handle<GameObject>& go, bool header) {
  if (!go || m_IsAddedListener[go.InstanceId()]) return;
  auto button = go->GetComponent<engine::Button>();
  if (!button) return;
  m_IsAddedListener[go.InstanceId()] = true;
  // Both are captured as handles, so a tap after the list or the object is destroyed does nothing.
  const Handle<ExpandLoopList> self = engine::HandleOf(this);
  const Handle<GameObject> weak = go;
  button->onClick.AddListener([self, weak, header] {
    if (!self || !weak) return;
    if (header)
      self->OnHeaderClick(weak);
    else
      self->OnClickCell(weak);
  });
}

// Keeps the cell's object if it has one, else takes one from the pool. The name "2-5" stands for
// group 2, cell 5, both from 0, and is what OnClickCell reads back.
void ExpandLoopList::PlaceGroupCell(int i, int j) {
  CellInfo& info = m_ExpandInfos[static_cast<size_t>(i)].cellInfos[static_cast<size_t>(j)];
  if (!info.obj) info.obj = GetPoolsObj();
  if (!info.obj) return;
  RectOf(info.obj)->set_anchoredPosition(info.pos);
  info.obj->set_name(std::to_string(i) + "-" + std::to_string(j));
  AttachClick(info.obj, false);
}

void ExpandLoopList::CallGroupCell(int i, int j) {
  const ExpandInfo& group = m_ExpandInfos[static_cast<size_t>(i)];
  const Handle<GameObject> cell = group.cellInfos[static_cast<size_t>(j)].obj;
  if (!m_LuaCallBackFunc || !cell) return;
  // The call goes through a clone, so it doesn't depend on the member staying set while the script
  // runs.
  const Lua::LuaFunction fn = m_LuaCallBackFunc.Clone();
  fn.Call(m_LuaSelf, group.button, cell, i + 1, j + 1, group.isExpand);
}

// Uses the same script function as the cells; a nil cell and the number -1 tell the script that
// the call is about the header.
void ExpandLoopList::CallHeader(int i) {
  if (!m_LuaCallBackFunc) return;
  const ExpandInfo& group = m_ExpandInfos[static_cast<size_t>(i)];
  const Lua::LuaFunction fn = m_LuaCallBackFunc.Clone();
  fn.Call(m_LuaSelf, group.button, nullptr, i + 1, -1, group.isExpand);
}

// Always starts from the size recorded in SetUpHeaders, so repeated toggling doesn't add up and a
// header reused from a large group is set back. In a vertical list, an original height of 30 with
// 150 of cells and the default margin of 25 becomes 205.
void ExpandLoopList::SizeBackground(int i) {
  const ExpandInfo& group = m_ExpandInfos[static_cast<size_t>(i)];
  auto bg = BackgroundOf(group.button);
  if (!bg) return;
  const Vector2 o = m_BackgroundOriginSize;
  if (!group.isExpand)
    bg->set_sizeDelta(o);
  else if (m_IsVertical)
    bg->set_sizeDelta(group.size > 3.0f ? Vector2(o.x, o.y + group.size + m_BackgroundMargin) : o);
  else
    bg->set_sizeDelta({o.x + group.size + m_BackgroundMargin, o.y});
}

float ExpandLoopList::contentLength() const {
  if (!m_ContentRectTrans) return 0.0f;
  const Vector2 s = m_ContentRectTrans->sizeDelta();
  return m_IsVertical ? s.y : s.x;
}

// Changes only the scrolling axis; the size across it is left as it was.
void ExpandLoopList::SetContentLength(float length) {
  if (!m_ContentRectTrans) return;
  Vector2 s = m_ContentRectTrans->sizeDelta();
  (m_IsVertical ? s.y : s.x) = length;
  m_ContentRectTrans->set_sizeDelta(s);
}

// Turns a script's group number, from 1, into an index from 0. With three groups, 3 gives 2, while
// 0 and 4 throw.
int ExpandLoopList::CheckGroup(const char* operation, int index) const {
  if (index < 1 || index > static_cast<int>(m_ExpandInfos.size()))
    throw std::out_of_range(std::string("ExpandLoopList.") + operation + ": group " +
                            std::to_string(index) + " is beyond the " +
                            std::to_string(m_ExpandInfos.size()) + " groups");
  return index - 1;
}

// Rebuilds every group: returns all objects to the pools, settles the expand states, then places
// headers and in-range cells from first to last. Within a group the cell callbacks come before the
// header's.
void ExpandLoopList::ShowList(const std::string& numStr) {
  RefuseReentry("ShowList");
  if (!m_HeaderTemplate)
    throw std::logic_error("ExpandLoopList.ShowList: the list has no header template");
  // Parsed before anything is changed, so a malformed text throws and leaves the current list
  // standing.
  const std::vector<int> counts = ParseCounts(numStr);
  const Step step(*this);
  if (m_IsInited) {
    // The objects go back before m_ExpandInfos is cleared or resized, since its handles are how
    // the list finds them again.
    for (ExpandInfo& info : m_ExpandInfos) {
      ReturnHeader(info.button);
      info.button.Reset();
      for (CellInfo& c : info.cellInfos) {
        SetPoolsObj(c.obj);
        c.obj.Reset();
      }
    }
  }
  // The same number of groups keeps each group's expand state, whatever the cell counts; another
  // number resets all to m_IsExpand.
  const bool keep = m_IsInited && counts.size() == m_ExpandInfos.size();
  if (!keep) {
    m_ExpandInfos.clear();
    m_ExpandInfos.resize(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) m_ExpandInfos[i].isExpand = m_IsExpand;
  }
  const float cell_length = m_IsVertical ? m_CellObjectHeight : m_CellObjectWidth;
  const float header_length = m_IsVertical ? m_ExpandButtonHeight : m_ExpandButtonWidth;
  int L = 0;
  int shown = 0;
  float expanded_size = 0.0f;
  for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
    const int n = counts[static_cast<size_t>(i)];
    ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(i)];
    if (!Shown(n)) {
      // A hidden group has no button, which is how LayoutFrom recognises and skips it.
      info = ExpandInfo();
      continue;
    }
    ++shown;
    if (!keep) info.isExpand = m_IsExpand;
    Handle<GameObject> header = TakeHeader();
    info.button = header;
    if (header) {
      header->set_name(std::to_string(i));
      // Tested before AttachClick, which sets the mark, so this is done just once per header. As
      // first sibling the header is drawn before the cells, and its enlarged background lies
      // behind them.
      if (!m_IsAddedListener[header.InstanceId()] && header->GetComponent<engine::Button>()) {
        AttachClick(header, true);
        header->transform().SetAsFirstSibling();
      }
      RectOf(header)->set_anchoredPosition(HeaderPos(i, L));
    }
    info.cellCount = n;
    info.cellInfos.resize(static_cast<size_t>(n));
    info.size = (m_Spacing + cell_length) * static_cast<float>(Lines(n));
    // A collapsed group keeps its slots without objects or current positions; LayoutFrom computes
    // these when the group is expanded.
    if (info.isExpand) {
      for (int j = 0; j < n; ++j) {
        CellInfo& c = info.cellInfos[static_cast<size_t>(j)];
        c.pos = CellPos(i, j, L);
        if (OutOfRange(c.pos)) continue;
        PlaceGroupCell(i, j);
        CallGroupCell(i, j);
      }
      L += Lines(n);
      expanded_size += info.size;
    }
    SizeBackground(i);
    CallHeader(i);
  }
  SetContentLength((m_Spacing + header_length) * static_cast<float>(shown) + expanded_size);
  m_IsInited = true;
}

// Moves group `g` and all after it, the ones affected when `g` changes its length; earlier groups
// only add their lines to L. Going in order, a collapsed group returns its cells before later
// groups ask the pool for some.
void ExpandLoopList::LayoutFrom(int g) {
  int L = 0;
  for (int k = 0; k < static_cast<int>(m_ExpandInfos.size()); ++k) {
    ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(k)];
    if (!Shown(info.cellCount) || !info.button) continue;
    if (k >= g) {
      RectOf(info.button)->set_anchoredPosition(HeaderPos(k, L));
      for (int j = 0; j < info.cellCount; ++j) {
        CellInfo& c = info.cellInfos[static_cast<size_t>(j)];
        if (!info.isExpand) {
          SetPoolsObj(c.obj);
          c.obj.Reset();
          continue;
        }
        c.pos = CellPos(k, j, L);
        if (OutOfRange(c.pos)) {
          SetPoolsObj(c.obj);
          c.obj.Reset();
          continue;
        }
        // Read before PlaceGroupCell fills the handle. A cell that merely moved still shows the
        // right data, so only a newly taken one is handed to the script.
        const bool held = static_cast<bool>(c.obj);
        PlaceGroupCell(k, j);
        if (!held) CallGroupCell(k, j);
      }
    }
    if (info.isExpand) L += Lines(info.cellCount);
  }
  // Just this group's header changed state, so the others aren't reported again.
  if (g >= 0 && g < static_cast<int>(m_ExpandInfos.size())) {
    SizeBackground(g);
    CallHeader(g);
  }
}

// Toggles the group and changes the content's length by the group's stored size: for 5 cells in 2
// lanes, 40 high with spacing 10, by 3 * 50 = 150.
void ExpandLoopList::OnClickExpand(int index) {
  const int g = CheckGroup("OnClickExpand", index);
  ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(g)];
  info.isExpand = !info.isExpand;
  SetContentLength(contentLength() + (info.isExpand ? info.size : -info.size));
  const Step step(*this);
  LayoutFrom(g);
}

void ExpandLoopList::ExpandButton(int index) {
  const int g = CheckGroup("ExpandButton", index);
  if (!m_ExpandInfos[static_cast<size_t>(g)].isExpand) OnClickExpand(index);
}

void ExpandLoopList::ContractButton(int index) {
  const int g = CheckGroup("ContractButton", index);
  if (m_ExpandInfos[static_cast<size_t>(g)].isExpand) OnClickExpand(index);
}

// The toggle comes first, so the script's click callback receives the new expand state.
void ExpandLoopList::OnHeaderClick(const Handle<GameObject>& header) {
  const int g = CellIndexOf("ExpandLoopList.OnHeaderClick", header->name(), m_ExpandInfos.size());
  OnClickExpand(g + 1);
  if (!m_LuaOnButtonClickCallBackFunc) return;
  const Lua::LuaFunction fn = m_LuaOnButtonClickCallBackFunc.Clone();
  fn.Call(m_LuaSelf, g + 1, m_ExpandInfos[static_cast<size_t>(g)].isExpand, header);
}

// Splits the name at the dash and checks each half against the current groups and cells; a name
// without a dash is ignored.
void ExpandLoopList::OnClickCell(const Handle<GameObject>& cell) {
  if (!cell) return;
  const std::string& name = cell->name();
  const size_t dash = name.find('-');
  if (dash == std::string::npos) return;
  const std::string_view view(name);
  const int i =
      CellIndexOf("ExpandLoopList.OnClickCell", view.substr(0, dash), m_ExpandInfos.size());
  const ExpandInfo& group = m_ExpandInfos[static_cast<size_t>(i)];
  const int j =
      CellIndexOf("ExpandLoopList.OnClickCell", view.substr(dash + 1), group.cellInfos.size());
  if (!m_LuaOnClickCallBackFunc) return;
  const Lua::LuaFunction fn = m_LuaOnClickCallBackFunc.Clone();
  fn.Call(m_LuaSelf, group.button, cell, i + 1, j + 1, group.isExpand);
}

// Takes no notice of the value passed and tests each cell's stored position instead. Cells that
// stay in range aren't reported again, so scripts hear only of cells that came into view.
void ExpandLoopList::ScrollRectListener(Vector2) {
  // Keeps a scroll event from exchanging cells while another operation is still running.
  if (m_Running) return;
  const Step step(*this);
  for (int i = 0; i < static_cast<int>(m_ExpandInfos.size()); ++i) {
    ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(i)];
    if (!info.isExpand) continue;
    for (int j = 0; j < static_cast<int>(info.cellInfos.size()); ++j) {
      CellInfo& c = info.cellInfos[static_cast<size_t>(j)];
      if (OutOfRange(c.pos)) {
        SetPoolsObj(c.obj);
        c.obj.Reset();
      } else if (!c.obj) {
        PlaceGroupCell(i, j);
        CallGroupCell(i, j);
      }
    }
  }
}

// Shows the list, then expands the group if needed and moves the content so that the given cell is
// at the start of the view. Group 1 with cell 1 or less is the plain start of the list, so there
// the call ends after ShowList and expands nothing.
void ExpandLoopList::RefreshList(const std::string& numStr, int buttonIndex, int cellIndex) {
  ShowList(numStr);
  if (buttonIndex <= 1 && cellIndex < 2) return;
  const int g = CheckGroup("RefreshList", buttonIndex);
  ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(g)];
  if (!info.isExpand) {
    info.isExpand = true;
    SetContentLength(contentLength() + info.size);
  }
  {
    // This Step ends with the block, before the call to ScrollRectListener below, which does
    // nothing while m_Running is set.
    const Step step(*this);
    LayoutFrom(g);
  }
  if (cellIndex >= 1 && cellIndex <= info.cellCount && m_ContentRectTrans) {
    // The content moves opposite to the cell: a cell at y -100 needs the content at y 100.
    // LayoutFrom has to run first, as it computes this position.
    const Vector2 pos = info.cellInfos[static_cast<size_t>(cellIndex - 1)].pos;
    Vector2 content = m_ContentRectTrans->anchoredPosition();
    if (m_IsVertical)
      content.y = -pos.y;
    else
      content.x = -pos.x;
    m_ContentRectTrans->set_anchoredPosition(content);
  }
  ScrollRectListener(Vector2());
}

// Calls the script again for the cells of one expanded group that are in view, without moving or
// exchanging objects. A number below 1 or a collapsed group does nothing; one beyond the last
// group throws.
void ExpandLoopList::RefreshList(int buttonIndex) {
  if (buttonIndex < 1) return;
  const int g = CheckGroup("RefreshList", buttonIndex);
  const ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(g)];
  if (!info.isExpand) return;
  const Step step(*this);
  for (int j = 0; j < info.cellCount; ++j)
    if (info.cellInfos[static_cast<size_t>(j)].obj &&
        !OutOfRange(info.cellInfos[static_cast<size_t>(j)].pos))
      CallGroupCell(g, j);
}

void ExpandLoopList::ScrollInViewRange(int index) {
  RefuseReentry("ScrollInViewRange");
  if (index < 2) {
    SetOriginalPos();
    return;
  }
  const int g = CheckGroup("ScrollInViewRange", index);
  const ExpandInfo& info = m_ExpandInfos[static_cast<size_t>(g)];
  if (!info.button || !m_ContentRectTrans) return;
  const Vector2 header = RectOf(info.button)->anchoredPosition();
  // The furthest the content can move before its end leaves the view's end, or 0 if it all fits. A
  // vertical list scrolls towards positive y and a horizontal one towards negative x, hence the
  // two clamp ranges.
  const float max = std::max(0.0f, contentLength() - ViewLength());
  if (m_IsVertical)
    MoveContentOnAxis(std::clamp(-header.y, 0.0f, max));
  else
    MoveContentOnAxis(std::clamp(-header.x, -max, 0.0f));
  ScrollRectListener(Vector2());
}

}  // namespace Korvane
