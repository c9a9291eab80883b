#pragma once
// The registration API: ClassBuilder and the registration templates of
// Registry. See binding/binding.h for how a binding file uses them.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/function.h"
#include "binding/registry.h"
#include "binding/stack.h"

namespace Korvane::Lua {

namespace detail {
template <class E>
std::vector<std::pair<std::string, double>> EnumValues(
    std::initializer_list<std::pair<std::string_view, E>> values) {
  static_assert(std::is_enum_v<E> || std::is_arithmetic_v<E>, "enumerations hold enum or number values");
  std::vector<std::pair<std::string, double>> out;
  out.reserve(values.size());
  for (const auto& [name, value] : values) {
    if constexpr (std::is_enum_v<E>) {
      out.emplace_back(std::string(name), static_cast<double>(static_cast<std::underlying_type_t<E>>(value)));
    } else {
      out.emplace_back(std::string(name), static_cast<double>(value));
    }
  }
  return out;
}
}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(Registry& reg, ClassInfo& cls) : reg_(reg), cls_(cls) {}

  // Called with '.': Class.Name(...). A second registration under the same
  // name adds an overload; overloads are tried in registration order.
  template <class F>
  ClassBuilder& Static(std::string_view name, F&& f) {
    reg_.AddFunction(&cls_, name, false, MakeOverload<void>(std::forward<F>(f)));
    return *this;
  }

  // Called with ':': obj:Name(...). A member function of T (or of a base), or
  // a callable whose first parameter is the object (T&, const T& or T*).
  template <class F>
  ClassBuilder& Method(std::string_view name, F&& f) {
    reg_.AddFunction(&cls_, name, true, MakeOverload<T>(std::forward<F>(f)));
    return *this;
  }

  // Called with ':' like Method, but the object is taken as it comes: the
  // callable's first parameter is an ordinary nullable one (engine::Handle<T>,
  // T*, Lua::StackValue), so the method also answers on a destroyed engine
  // object (obj:Equals(nil)).
  template <class F>
  ClassBuilder& NullableMethod(std::string_view name, F&& f) {
    reg_.AddFunction(&cls_, name, true, MakeOverload<void>(std::forward<F>(f)));
    return *this;
  }

  // Read as obj.Name, written as obj.Name = v. The getter takes the object;
  // each setter takes the object and the value (several setters are
  // overloads by the value's type). Without a setter the property is
  // read-only.
  template <class G, class... S>
  ClassBuilder& Property(std::string_view name, G&& getter, S&&... setters) {
    Overload get = MakeOverload<T>(std::forward<G>(getter));
    std::vector<Overload> sets;
    (sets.push_back(MakeOverload<T>(std::forward<S>(setters))), ...);
    reg_.AddProperty(cls_, name, false, &get, std::move(sets));
    return *this;
  }

  // A data member as a property; a const member is read-only.
  template <class M, class C>
    requires(!std::is_function_v<M>)
  ClassBuilder& Field(std::string_view name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the field must belong to the class or a base of it");
    auto get = [member](const T& self) -> const M& { return self.*member; };
    if constexpr (std::is_const_v<M>) {
      return Property(name, get);
    } else {
      return Property(name, get, [member](T& self, M value) { self.*member = std::move(value); });
    }
  }

  // Read as Class.Name, written as Class.Name = v; the getter takes nothing,
  // each setter the value.
  template <class G, class... S>
  ClassBuilder& StaticProperty(std::string_view name, G&& getter, S&&... setters) {
    Overload get = MakeOverload<void>(std::forward<G>(getter));
    std::vector<Overload> sets;
    (sets.push_back(MakeOverload<void>(std::forward<S>(setters))), ...);
    reg_.AddProperty(cls_, name, true, &get, std::move(sets));
    return *this;
  }

  // A static variable as a static property.
  template <class V>
  ClassBuilder& StaticField(std::string_view name, V* variable) {
    auto get = [variable]() -> const V& { return *variable; };
    if constexpr (std::is_const_v<V>) {
      return StaticProperty(name, get);
    } else {
      return StaticProperty(name, get, [variable](V value) { *variable = std::move(value); });
    }
  }

  // Class.New(a...) makes a T owned by the script; several constructors are
  // overloads. Engine objects are made by their own factories (a Static "New").
  template <class... A>
  ClassBuilder& Constructor() {
    static_assert(!detail::kIsEngine<T>, "engine objects are made by the engine: bind a Static(\"New\", ...)");
    static_assert(std::is_constructible_v<T, A...>, "T has no such constructor");
    return Static("New", [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); });
  }

  // Class.Name.Value: a read-only table of named numbers.
  template <class E>
  ClassBuilder& Enum(std::string_view name, std::initializer_list<std::pair<std::string_view, E>> values) {
    reg_.AddEnum(&cls_, name, detail::EnumValues(values));
    return *this;
  }

  // Class.Name: a value stored in the class table.
  template <class V>
  ClassBuilder& Constant(std::string_view name, V&& value) {
    PushValue(Ctx{reg_.MainThread(), &reg_}, std::forward<V>(value));
    reg_.PopInto(&cls_, name);
    return *this;
  }

  // An instance metamethod ("__call", "__add", "__len", "__tostring", ...),
  // inherited by derived classes bound afterwards. The callable's parameters
  // are the metamethod's operands as Lua passes them.
  template <class F>
  ClassBuilder& Meta(std::string_view metamethod, F&& f) {
    reg_.AddMeta(cls_, metamethod, MakeOverload<void>(std::forward<F>(f)));
    return *this;
  }

  const ClassInfo& Info() const { return cls_; }

 private:
  Registry& reg_;
  ClassInfo& cls_;
};

template <class T, class Base>
ClassBuilder<T> Registry::Class(std::string_view full_name) {
  static_assert(std::is_class_v<T>, "only classes are bound");
  // One class has one binder: a second one would silently change what the
  // first gave scripts.
  if (const ClassInfo* existing = Find(TypeId<T>())) {
    throw std::logic_error(existing->full_name == full_name
                               ? existing->full_name + " is bound twice"
                               : existing->full_name + " cannot be bound again as " + std::string(full_name));
  }
  ClassOptions options{TypeId<T>(), typeid(T), full_name};
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
    options.base = Find<Base>();
    if (options.base == nullptr) {
      throw std::logic_error("bind " + NameOf(TypeId<Base>(), typeid(Base)) + " before " + std::string(full_name));
    }
    options.to_base = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
  }
  if constexpr (detail::kIsEngine<T>) {
    options.engine = true;
    options.from_engine = [](engine::Object* o) -> void* { return static_cast<T*>(o); };
    options.engine_is = [](const engine::Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
  }
  ClassInfo& c = AddClass(options);
  return ClassBuilder<T>(*this, c);
}

template <class T, class Base>
ClassBuilder<T> Registry::Class() {
  static_assert(detail::kIsEngine<T>, "only engine classes name themselves");
  return Class<T, Base>(T::StaticTypeName());
}

template <class E>
void Registry::Enum(std::string_view full_name, std::initializer_list<std::pair<std::string_view, E>> values) {
  AddEnum(nullptr, full_name, detail::EnumValues(values));
}

template <class F>
void Registry::Function(std::string_view full_name, F&& f) {
  AddFunction(nullptr, full_name, false, MakeOverload<void>(std::forward<F>(f)));
}

template <class V>
void Registry::Constant(std::string_view full_name, V&& value) {
  PushValue(Ctx{L_, this}, std::forward<V>(value));
  PopInto(nullptr, full_name);
}

}  // namespace Korvane::Lua
