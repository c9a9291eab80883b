#pragma once
// FlipPageLoopList: a recycling list of pages. A released drag snaps to a
// page (one page on, or the nearest with m_IsMaxRange), the content glides
// there each frame, optional icons under the navigation parent show the
// current page, and the click callback hears of page changes as
// (self, page) with pages counted from 1. Main thread.

#include <vector>

#include "engine/graphics/assets.h"
#include "engine/object/transform.h"
#include "engine/ui/graphic.h"
#include "ui/lists/base_loop_list.h"

namespace Korvane {

class FlipPageLoopList : public BaseLoopList {
  ENGINE_TYPE(FlipPageLoopList, "Korvane.FlipPageLoopList")

  FlipPageLoopList();
  ~FlipPageLoopList() override;

  int m_OnePageCount = 1;
  float m_SlideSpeed = 5.0f;
  bool m_IsMaxRange = false;
  bool m_IsOpenNavIcon = false;
  float m_IconSize = 20.0f;
  float m_IconSpacing = 5.0f;
  engine::Handle<engine::Sprite> m_SelectIcon;
  engine::Handle<engine::Sprite> m_NormalIcon;
  engine::Handle<engine::Transform> m_ObjNavigation;

  using BaseLoopList::ShowList;
  void ShowList(int num) override;
  // Pages from 1; a page outside the pages is an error.
  void SetToPageIndex(int index) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  int nowIndex() const { return m_NowIndex; }
  float targetPos() const { return m_TargetPos; }
  const std::vector<float>& pageValues() const { return m_ListPageValue; }
  const std::vector<engine::Handle<engine::Image>>& icons() const { return m_NavigationList; }

 protected:
  void Update() override;

 private:
  float Normalized() const;
  void SetNormalized(float value);
  void ShowIcons(int page);
  void ReportPage(int page);

  int m_AllPageCount = 0;
  int m_NowIndex = 0;
  int m_LastIndex = -1;
  bool m_IsDrag = false;
  float m_TargetPos = 0.0f;
  std::vector<float> m_ListPageValue{0.0f};
  std::vector<engine::Handle<engine::Image>> m_NavigationList;
};

}  // namespace Korvane
