/*
 * Keeps a gap open in a recycling list for a details panel under the tapped line. Init hides and
 * measures the tips, GetPoolsObj hooks a cell's button to OnClickCell, and a tap runs the
 * callbacks first and only then reads whether the tips are active. From that flag OnClickCell
 * rebuilds the content size, the item positions, the arrow and the scroll offset. The gap is built
 * from the sizes Init stored, so Init has to run before a tap.
 */
#include "ui/lists/expand_tips_loop_list.h"

#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/bridge/novice_guide_component.h"

namespace Korvane {
namespace {

// With the anchors and the pivot all at the top left, anchoredPosition is the offset between the
// two top left corners, y negative downwards. OnClickCell places the tips and the arrow in these
// terms.
void PinTopLeft(engine::RectTransform& rt) {
  rt.set_pivot({0, 1});
  rt.set_anchorMin({0, 1});
  rt.set_anchorMax({0, 1});
}

}  // namespace

ENGINE_REGISTER_COMPONENT(ExpandTipsLoopList);

ExpandTipsLoopList::ExpandTipsLoopList() = default;
ExpandTipsLoopList::~ExpandTipsLoopList() = default;

void ExpandTipsLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn,
                              Lua::LuaTable self) {
  if (!m_ExpandTips)
    throw std::invalid_argument(
        "ExpandTipsLoopList.Init: the list has no tips object (m_ExpandTips)");
  BaseLoopList::Init(std::move(cellFn), std::move(clickFn), std::move(self));
  m_ExpandTips->SetActive(false);
  tipsRT = RectOf(m_ExpandTips);
  PinTopLeft(*tipsRT);
  tipsRT->set_anchoredPosition({0, 0});
  const engine::Vector2 size = tipsRT->sizeDelta();
  tipsRT->set_sizeDelta(m_IsVertical ? engine::Vector2(m_ContentWidth, size.y)
                                     : engine::Vector2(size.x, m_ContentHeight));
  // Read after the pinning and resizing above, so tips made 100 by 80 in a vertical list 200 wide
  // are stored as 200 by 80.
  m_ExpandTipsHeight = tipsRT->rect().height;
  m_ExpandTipsWidth = tipsRT->rect().width;
  if (m_Arrow) {
    arrowRT = RectOf(m_Arrow);
    PinTopLeft(*arrowRT);
    m_Arrow->SetActive(false);
  }
}

void ExpandTipsLoopList::ShowList(int num) {
  BaseLoopList::ShowList(num);
  m_IsExpand = false;
  if (m_ExpandTips) m_ExpandTips->SetActive(false);
  if (m_Arrow) m_Arrow->SetActive(false);
}

engine::Handle<engine::GameObject> ExpandTipsLoopList::GetPoolsObj() {
  engine::Handle<engine::GameObject> cell = BaseLoopList::GetPoolsObj();
  if (!cell || isAddedListener[cell.InstanceId()]) return cell;
  // A pooled cell can pass here again; the remembered instance id keeps it from getting a second
  // listener, which would run the callbacks twice for one tap.
  isAddedListener[cell.InstanceId()] = true;
  auto button = cell->GetComponent<engine::Button>();
  if (!button) button = cell->AddComponent<engine::Button>();
  const engine::Handle<ExpandTipsLoopList> self = engine::HandleOf(this);
  const engine::Handle<engine::GameObject> weak = cell;
  button->onClick.AddListener([self, weak] {
    if (self && weak) self->OnClickCell(weak);
    // The tutorial hears of the tap after the list has opened its tips.
    if (weak)
      if (auto hook = weak->GetComponent<NoviceGuideComponent>()) hook->OnPointerClick();
  });
  return cell;
}

void ExpandTipsLoopList::OnClickCell(const engine::Handle<engine::GameObject>& cell) {
  if (!cell || !m_ExpandTips || !m_ContentRectTrans) return;
  // The item index comes from the cell's name, and a name that is no valid index throws here,
  // before a callback has run.
  const int a = CellIndexOf("ExpandTipsLoopList.OnClickCell", cell->name(), m_CellInfos.size());
  if (m_LuaOnClickCallBackFunc) {
    const Lua::LuaFunction fn = m_LuaOnClickCallBackFunc.Clone();
    fn.Call(m_LuaSelf, cell, a + 1);
  }
  if (m_CallBackFunc) {
    const CallBackFunc callback = m_CallBackFunc;
    callback(cell, a + 1);
  }
  m_IsExpand = m_ExpandTips->activeSelf();
  const int lanes = std::max(1, m_Row);
  // Counts the lines up to and including the tapped one: item 3 in a single lane gives 4. With
  // cells 50 high, spacing 10 and tips spacing 5, the tips start at 245, 5 below that line's end
  // at 240.
  const int b = a / lanes + 1;
  const float sp = m_Spacing;
  const float w = m_CellObjectWidth;
  const float h = m_CellObjectHeight;
  const float view = ViewLength();
  if (m_IsVertical)
    tipsRT->set_anchoredPosition({0, -(m_TipsSpacing + static_cast<float>(b) * (sp + h))});
  else
    tipsRT->set_anchoredPosition({m_TipsSpacing + static_cast<float>(b) * (sp + w), 0});

  if (m_IsVertical) {
    float height = m_ContentHeight + (m_IsExpand ? m_ExpandTipsHeight + m_TipsSpacing : 0.0f);
    m_ContentRectTrans->set_sizeDelta({m_ContentWidth, std::max(height, view)});
  } else {
    float width = m_ContentWidth + (m_IsExpand ? m_ExpandTipsWidth + m_TipsSpacing : 0.0f);
    m_ContentRectTrans->set_sizeDelta({std::max(width, view), m_ContentHeight});
  }

  const float tips = m_IsVertical ? m_ExpandTipsHeight : m_ExpandTipsWidth;
  const float t = tips + 2.0f * m_TipsSpacing - sp;
  for (int i = 0; i < static_cast<int>(m_CellInfos.size()); ++i) {
    const int line_i = i / lanes;
    const float line = static_cast<float>(line_i);
    const float lane = static_cast<float>(i % lanes);
    const float shift = m_IsExpand && line_i >= b ? t : 0.0f;
    CellInfo& info = m_CellInfos[static_cast<size_t>(i)];
    info.pos =
        m_IsVertical
            ? engine::Vector2(lane * w + (lane + 1) * sp, -(line * h + (line + 1) * sp + shift))
            : engine::Vector2(line * w + (line + 1) * sp + shift, -(lane * h + (lane + 1) * sp));
    if (info.obj) RectOf(info.obj)->set_anchoredPosition(info.pos);
  }

  const engine::Vector2 tapped = m_CellInfos[static_cast<size_t>(a)].pos;
  if (m_Arrow) {
    m_Arrow->SetActive(m_IsExpand);
    if (m_IsExpand) {
      m_Arrow->transform().SetParent(&m_Content->transform(), false);
      m_Arrow->transform().SetAsLastSibling();
      arrowRT->set_anchoredPosition(tapped);
    }
  }
  if (m_IsExpand) {
    engine::Vector2 content = m_ContentRectTrans->anchoredPosition();
    if (m_IsVertical) {
      // Negative when the tips end below the view. For item 3 in a view 300 high, -190 - 135 + 0 +
      // 300 = -25, so the content moves up by 25.
      const float p = tapped.y - (h + m_ExpandTipsHeight + m_TipsSpacing) + content.y + view;
      if (p < 0.0f) content.y -= p;
    } else {
      const float m = tapped.x + RectOf(cell)->rect().width + m_ExpandTipsWidth - view;
      content.x = m > 0.0f ? -m : 0.0f;
    }
    m_ContentRectTrans->set_anchoredPosition(content);
    if (m_IsLock) {
      if (m_ScrollRect) m_ScrollRect->set_enabled(false);
      return;
    }
  }
  if (m_ScrollRect) m_ScrollRect->set_enabled(true);
  RecycleOnce();
}

}  // namespace Korvane
