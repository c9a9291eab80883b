#pragma once
// A list of any length in a scroll view with a fixed pool of cells: the
// entries are laid on a grid of equal rectangles, and each frame only the
// rectangles that overlap the visible window hold a cell. A cell that scrolls
// out is taken for the next rectangle that scrolls in, so scrolling never
// makes or destroys objects.
//
//   content object:  RectTransform + DynamicInfinityListRenderer
//                    {"CellSize":[200,30], "SpacingSize":[0,10], "ColumnCount":1,
//                     "RenderGO":"../Cell"}      // a path from the content object
//   its parent:      RectTransform + ScrollRect (its size is the visible window)
//   the cell:        an object whose root carries a DynamicInfinityItem
//
//   list->InitRendererList([](DynamicInfinityItem& cell) { ... }, nullptr);
//   list->SetDataProvider(std::vector<std::shared_ptr<MapNodeData>>{...});
//
// The list's errors (a bad set-up, a refresh without data, a locate outside
// the list) are thrown as std::runtime_error to the caller; the list keeps
// what it had set up before.

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class DynamicRect {
 public:
  DynamicRect(float x, float y, float width, float height, int index)
      : mRect(x, y, width, height), Index(index) {}
  // y points up; touching edges do not overlap.
  engine::Rect mRect;
  int Index = 0;

  bool Overlaps(const DynamicRect& other) const { return mRect.Overlaps(other.mRect); }
  bool Overlaps(const engine::Rect& other) const { return mRect.Overlaps(other); }
  // "index:{0},x:{1},y:{2},w:{3},h:{4}".
  std::string ToString() const;
};

// The entries a list shows, whatever their type: a count, the entry at an
// index (empty for a null entry) and the index of an entry (-1 when absent).
class DataProvider {
 public:
  virtual ~DataProvider() = default;
  virtual int Count() const = 0;
  virtual std::any At(int index) const = 0;
  virtual int IndexOf(const std::any& entry) const = 0;
};

namespace detail {
template <class T>
struct IsNullable : std::false_type {};
template <class T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsNullable<engine::Handle<T>> : std::true_type {};

template <class T>
std::any EntryOf(const T& value) {
  if constexpr (IsNullable<T>::value) {
    if (!value) return {};
  }
  return value;
}

template <class T>
int IndexIn(const std::vector<T>& list, const std::any& entry) {
  if constexpr (std::equality_comparable<T>) {
    const T* wanted = std::any_cast<T>(&entry);
    if (!wanted) return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == *wanted) return static_cast<int>(i);
  }
  return -1;
}

// A list shared with the caller: entries added to or removed from it show
// after the next refresh.
template <class T>
class SharedListProvider final : public DataProvider {
 public:
  explicit SharedListProvider(std::shared_ptr<std::vector<T>> list) : list_(std::move(list)) {}
  int Count() const override { return list_ ? static_cast<int>(list_->size()) : 0; }
  std::any At(int index) const override {
    if (!list_ || index < 0 || index >= Count()) return {};
    return EntryOf((*list_)[static_cast<std::size_t>(index)]);
  }
  int IndexOf(const std::any& entry) const override { return list_ ? IndexIn(*list_, entry) : -1; }
  std::shared_ptr<std::vector<T>> list() const { return list_; }

 private:
  std::shared_ptr<std::vector<T>> list_;
};

// A list owned elsewhere, read through a getter each time (so a list the
// owner replaces is never read after it is gone).
template <class T>
class LiveListProvider final : public DataProvider {
 public:
  using Getter = std::function<const std::vector<T>*()>;
  explicit LiveListProvider(Getter get) : get_(std::move(get)) {}
  int Count() const override {
    const auto* l = get_();
    return l ? static_cast<int>(l->size()) : 0;
  }
  std::any At(int index) const override {
    const auto* l = get_();
    if (!l || index < 0 || index >= static_cast<int>(l->size())) return {};
    return EntryOf((*l)[static_cast<std::size_t>(index)]);
  }
  int IndexOf(const std::any& entry) const override {
    const auto* l = get_();
    return l ? IndexIn(*l, entry) : -1;
  }

 private:
  Getter get_;
};
}  // namespace detail

template <class T>
std::shared_ptr<DataProvider> MakeDataProvider(std::shared_ptr<std::vector<T>> list) {
  return std::make_shared<detail::SharedListProvider<T>>(std::move(list));
}
template <class T>
std::shared_ptr<DataProvider> MakeDataProvider(std::vector<T> list) {
  return MakeDataProvider(std::make_shared<std::vector<T>>(std::move(list)));
}
template <class T>
std::shared_ptr<DataProvider> MakeLiveDataProvider(std::function<const std::vector<T>*()> getter) {
  return std::make_shared<detail::LiveListProvider<T>>(std::move(getter));
}

class DynamicInfinityItem;

class DynamicInfinityListRenderer : public engine::Behaviour {
  ENGINE_TYPE(DynamicInfinityListRenderer, "DynamicInfinityListRenderer")

  using CellHandler = std::function<void(DynamicInfinityItem&)>;

  // A pool larger than this is refused at set-up: the sizes come from a
  // template, and a zero-height row would ask for an endless pool.
  static constexpr int kMaxRenderers = 4096;

  DynamicInfinityListRenderer();
  ~DynamicInfinityListRenderer() override;

  engine::Vector2 CellSize;
  engine::Vector2 SpacingSize;
  int ColumnCount = 1;
  engine::Handle<engine::GameObject> RenderGO;
  // The cell template's object path from this object, as templates name it;
  // resolved when the list wakes or is set up.
  std::string renderGOPath;

  int mRendererCount = 0;
  engine::Vector2 mMaskSize;
  engine::Rect mRectMask;
  engine::Handle<engine::ScrollRect> mScrollRect;
  engine::Handle<engine::RectTransform> mRectTransformContainer;
  std::vector<engine::Handle<DynamicInfinityItem>> mList_items;
  std::map<int, DynamicRect> mDict_dRect;
  std::shared_ptr<DataProvider> mDataProviders;
  bool mHasInited = false;
  engine::RoutineHandle m_Coroutine;

  virtual void InitRendererList(CellHandler onSelect, CellHandler onUpdate);
  void SetDataProvider(std::shared_ptr<DataProvider> list);
  template <class T>
  void SetDataProvider(std::vector<T> list) {
    SetDataProvider(MakeDataProvider(std::move(list)));
  }
  void RefreshDataProvider();
  const std::shared_ptr<DataProvider>& GetDataProvider() const { return mDataProviders; }
  virtual void LocateRenderItemAtTarget(const std::any& entry, float duration);
  virtual void LocateRenderItemAtIndex(int index, float duration);
  void UpdateRender();

  // The content's height for n entries: rows times the row pitch.
  float ContentHeightFor(int count) const;

 protected:
  void Awake() override;
  void Update() override;

 private:
  void UpdateDynmicRects(int count);
  void SetListRenderSize(int count);
  void PlaceCell(DynamicInfinityItem& cell, int index) const;
  void ResolveRenderGO();
  engine::Routine TweenMoveToPos(engine::Vector2 from, engine::Vector2 to, float duration);
};

class DynamicInfinityItem : public engine::Behaviour {
  ENGINE_TYPE(DynamicInfinityItem, "DynamicInfinityItem")

  DynamicInfinityItem();
  ~DynamicInfinityItem() override;

  DynamicInfinityListRenderer::CellHandler OnSelectHandler;
  DynamicInfinityListRenderer::CellHandler OnUpdateDataHandler;
  std::unique_ptr<DynamicRect> mDRect;
  std::any mData;

  const DynamicRect* DRect() const { return mDRect.get(); }
  // A rectangle shows the cell's object, none hides it.
  void SetDRect(const DynamicRect* rect);
  // An empty entry is ignored.
  void SetData(std::any data);
  const std::any& GetData() const { return mData; }
  // The entry as T; std::bad_any_cast when it is of another type.
  template <class T>
  T GetData() const {
    return std::any_cast<T>(mData);
  }
  // Calls OnSelectHandler (what a click does).
  void Select();

  virtual void OnRenderer() {}
};

// Registers the list's component types and their template field readers.
void RegisterDynamicInfinityList();

}  // namespace com::korvane::tools
