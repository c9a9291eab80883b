#pragma once
// Value types that cross to scripts as tables of named number fields.

#include <string_view>
#include <tuple>

namespace Korvane::Lua {

// A number field of a value type. A required field must be present; an
// optional one takes its fallback when missing (Color's alpha).
template <class T, class M>
struct ValueField {
  const char* name;
  M T::*member;
  bool required;
  M fallback;
};
template <class T, class M>
constexpr ValueField<T, M> Required(const char* name, M T::*member) {
  return {name, member, true, M{}};
}
template <class T, class M>
constexpr ValueField<T, M> Defaulted(const char* name, M T::*member, M fallback) {
  return {name, member, false, fallback};
}

// Specialise for a type that crosses as a table:
//   template <> struct ValueTraits<engine::Vector3> {
//     static constexpr std::string_view kName = "Vector3";
//     static constexpr auto kFields = std::make_tuple(
//         Required("x", &engine::Vector3::x), Required("y", &engine::Vector3::y),
//         Required("z", &engine::Vector3::z));
//   };
// kName names the metatable the tables carry (Vector2, Vector3, Vector4,
// Quaternion and Color are defined by the state).
template <class T>
struct ValueTraits;

template <class T>
concept HasValueTraits = requires {
  ValueTraits<T>::kName;
  ValueTraits<T>::kFields;
};

}  // namespace Korvane::Lua
