#pragma once
// Out parameters of script-facing operations. The script passes any
// placeholder in the parameter's place; the value the operation leaves in it
// comes back to the script as an extra result after the return value, in
// declaration order:
//
//   void GetPosition(GameObject& obj, Out<float>& x, Out<float>& y, Out<float>& z);
//   -- Lua: local x, y, z = LuaUtil.GetPosition(obj, 0, 0, 0)
//
// Free of Lua headers so that module logic may declare script-shaped
// signatures without depending on the script host.

#include <utility>

namespace Korvane::Lua {

template <class T>
class Out {
 public:
  Out() = default;
  explicit Out(T initial) : value_(std::move(initial)) {}

  Out& operator=(const T& v) {
    value_ = v;
    return *this;
  }
  Out& operator=(T&& v) {
    value_ = std::move(v);
    return *this;
  }

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  T& value() { return value_; }
  const T& value() const { return value_; }

 private:
  T value_{};
};

}  // namespace Korvane::Lua
