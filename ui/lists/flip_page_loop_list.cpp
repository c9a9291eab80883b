/*
 * Turns a scrolling list into pages by mapping each page to a normalized scroll position between 0
 * and 1. ShowList builds that table, and a drag end or SetToPageIndex picks an entry as the
 * target, towards which Update moves the content frame by frame. Page indices count from 0 inside
 * and from 1 in reports to the script. ShowList must come first, since until then the table holds
 * a single page.
 */
#include "ui/lists/flip_page_loop_list.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "engine/math/mathf.h"
#include "engine/runtime/time.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(FlipPageLoopList);

FlipPageLoopList::FlipPageLoopList() = default;
FlipPageLoopList::~FlipPageLoopList() = default;

float FlipPageLoopList::Normalized() const {
  if (!m_ScrollRect) return 0.0f;
  return m_IsVertical ? m_ScrollRect->verticalNormalizedPosition()
                      : m_ScrollRect->horizontalNormalizedPosition();
}

void FlipPageLoopList::SetNormalized(float value) {
  if (!m_ScrollRect) return;
  if (m_IsVertical)
    m_ScrollRect->set_verticalNormalizedPosition(value);
  else
    m_ScrollRect->set_horizontalNormalizedPosition(value);
}

void FlipPageLoopList::ReportPage(int page) {
  if (!m_LuaOnClickCallBackFunc) return;
  // The call runs through a local copy, so it does not depend on the member staying unchanged
  // while the script runs.
  const Lua::LuaFunction fn = m_LuaOnClickCallBackFunc.Clone();
  fn.Call(m_LuaSelf, page);
}

void FlipPageLoopList::ShowIcons(int page) {
  for (size_t k = 0; k < m_NavigationList.size(); ++k)
    if (m_NavigationList[k])
      m_NavigationList[k]->set_sprite(static_cast<int>(k) == page ? m_SelectIcon : m_NormalIcon);
}

void FlipPageLoopList::ShowList(int num) {
  // No page has this index, so the first drag end after ShowList reports its page even if the page
  // is the same as before.
  m_LastIndex = -1;
  BaseLoopList::ShowList(num);
  const int count = m_MaxCount;
  m_ListPageValue.assign(1, 0.0f);
  m_NavigationList.clear();
  // The number of steps between pages, not of pages: 5 items at 1 a page give 4 steps and the
  // values 0, 0.25, 0.5, 0.75 and 1. If the items fit on one page, the single value 0 remains.
  m_AllPageCount = count - m_OnePageCount;
  if (count != 0 && m_AllPageCount > 0)
    for (int k = 1; k <= m_AllPageCount; ++k)
      m_ListPageValue.push_back(static_cast<float>(k) / static_cast<float>(m_AllPageCount));
  // A page beyond a shorter list becomes its last page.
  if (m_NowIndex >= static_cast<int>(m_ListPageValue.size())) {
    m_NowIndex = static_cast<int>(m_ListPageValue.size()) - 1;
    m_TargetPos = m_ListPageValue.back();
  }

  if (m_IsOpenNavIcon && count > 1) {
    engine::Transform* nav = m_ObjNavigation.Get();
    if (nav == nullptr) nav = transform().Find("m_ObjNavigation");
    if (nav == nullptr)
      throw std::runtime_error(
          "FlipPageLoopList.ShowList: page icons are on but there is no navigation parent");
    // Integer division drops the fraction, so 5 icons start at -2 and lie evenly around the
    // middle, while 4 also start at -2 and reach one step further left than right.
    const int q = -count / 2;
    for (int k = 0; k < count; ++k) {
      const std::string name = "icon" + std::to_string(k);
      // Icons are looked up by name first, so showing the list again reuses them instead of adding
      // duplicates.
      engine::Transform* found = nav->Find(name);
      engine::Handle<engine::GameObject> icon =
          found != nullptr ? found->gameObject() : engine::GameObject::Create(name);
      icon->transform().SetParent(nav, false);
      auto image = icon->GetComponent<engine::Image>();
      if (!image) image = icon->AddComponent<engine::Image>();
      image->set_sprite(k == 0 ? m_SelectIcon : m_NormalIcon);
      auto rt = icon->GetComponent<engine::RectTransform>();
      if (rt) rt->set_sizeDelta({m_IconSize, m_IconSize});
      icon->transform().set_localScale(engine::Vector3::one);
      icon->transform().set_localPosition(
          {static_cast<float>(q) * m_IconSpacing + static_cast<float>(k) * m_IconSpacing, 0, 0});
      m_NavigationList.push_back(image);
    }
  }
  ReportPage(m_NowIndex + 1);
}

void FlipPageLoopList::Update() {
  // During a drag the glide rests, or it would pull against the finger. Otherwise each frame
  // covers a share of the remaining distance, so the movement slows down near the page.
  if (m_IsDrag || !m_ScrollRect) return;
  SetNormalized(
      engine::Mathf::Lerp(Normalized(), m_TargetPos, engine::Time::deltaTime() * m_SlideSpeed));
}

void FlipPageLoopList::OnBeginDrag(engine::PointerEventData& data) {
  BaseLoopList::OnBeginDrag(data);
  m_IsDrag = true;
}

void FlipPageLoopList::OnEndDrag(engine::PointerEventData& data) {
  BaseLoopList::OnEndDrag(data);
  // Cleared before the return for a single page, so that Update resumes there too.
  m_IsDrag = false;
  if (m_ListPageValue.size() <= 1) return;
  const int last = static_cast<int>(m_ListPageValue.size()) - 1;
  if (m_NowIndex > last) m_NowIndex = last;
  const float n = Normalized();
  int page = m_NowIndex;
  if (m_IsMaxRange) {
    page = 0;
    // The strict comparison leaves a tie with the lower page: 0.375 between 0.25 and 0.5 picks
    // 0.25.
    for (int k = 1; k <= last; ++k)
      if (std::fabs(m_ListPageValue[static_cast<size_t>(k)] - n) <
          std::fabs(m_ListPageValue[static_cast<size_t>(page)] - n))
        page = k;
  } else {
    // Only the direction matters here, so a drag moves one page at most, however far it went: from
    // 0.5, a release at 0.1 leads to 0.25.
    const float current = m_ListPageValue[static_cast<size_t>(m_NowIndex)];
    if (n > current) page = std::min(m_NowIndex + 1, last);
    if (n < current) page = std::max(m_NowIndex - 1, 0);
  }
  m_TargetPos = m_ListPageValue[static_cast<size_t>(page)];
  m_NowIndex = page;
  if (page != m_LastIndex) ReportPage(page + 1);
  m_LastIndex = page;
  if (m_IsOpenNavIcon) ShowIcons(page);
}

void FlipPageLoopList::SetToPageIndex(int index) {
  if (index < 1 || index > static_cast<int>(m_ListPageValue.size()))
    throw std::out_of_range("FlipPageLoopList.SetToPageIndex: page " + std::to_string(index) +
                            " outside 1.." + std::to_string(m_ListPageValue.size()));
  // Ends a drag still marked as running, since Update would otherwise not glide to the new target.
  // The content itself is not moved here.
  m_IsDrag = false;
  m_NowIndex = index - 1;
  m_TargetPos = m_ListPageValue[static_cast<size_t>(m_NowIndex)];
  ShowIcons(m_NowIndex);
  ReportPage(index);
}

}  // namespace Korvane
