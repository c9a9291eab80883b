#pragma once
// Copy rules made from a list of what a component type copies:
//
//   CopyFields<CanvasGroup>(Member(&CanvasGroup::alpha),
//                           Member(&CanvasGroup::interactable));
//   CopyFields<RectTransform>(Property(&RectTransform::pivot, &RectTransform::set_pivot));
//
// Each entry is applied in list order. A member or property holding a handle
// (or a list of handles) is pointed through the CopyMap, so references into
// the copied tree land on the copy's objects. Any callable taking
// (const T& from, T& to, const CopyMap&) can stand in the list for a value
// that needs its own rule.

#include <type_traits>
#include <utility>
#include <vector>

#include "engine/object/instantiate.h"

namespace engine {

namespace copy_detail {

template <class V>
V Mapped(const V& value, const CopyMap&) {
  return value;
}
template <class T>
Handle<T> Mapped(const Handle<T>& value, const CopyMap& map) {
  return map.Map(value);
}
template <class T>
std::vector<Handle<T>> Mapped(const std::vector<Handle<T>>& value, const CopyMap& map) {
  std::vector<Handle<T>> out;
  out.reserve(value.size());
  for (const auto& h : value) out.push_back(map.Map(h));
  return out;
}

}  // namespace copy_detail

// A data member copied as it is (handles mapped).
template <class C, class M>
auto Member(M C::*member) {
  return [member](const C& from, C& to, const CopyMap& map) {
    to.*member = copy_detail::Mapped(from.*member, map);
  };
}

// A value read through a getter and written through a setter (handles mapped).
template <class C, class G, class S>
auto Property(G (C::*get)() const, void (C::*set)(S)) {
  return [get, set](const C& from, C& to, const CopyMap& map) {
    (to.*set)(copy_detail::Mapped((from.*get)(), map));
  };
}

// Registers T's copier from the list (replacing any copier of T).
template <class T, class... Fields>
void CopyFields(Fields... fields) {
  ComponentCopiers::Register<T>(
      [fields...](const T& from, T& to, const CopyMap& map) { (fields(from, to, map), ...); });
}

}  // namespace engine
