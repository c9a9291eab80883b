#pragma once
// The registry of one script state: every bound class, function, property
// and enumeration, and the tables scripts see them through.
//
// Registration goes through the templates in class.h (Registry::Class and
// friends); the members below them are what those templates and the
// conversions call.

#include <lua.hpp>

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binding/core.h"

namespace Korvane::Lua {

template <class T>
class ClassBuilder;

// The script's view of a bound class: what `typeof(Class)` answers, and what
// a C++ parameter of type `const TypeObject&` receives.
class TypeObject {
 public:
  explicit TypeObject(const ClassInfo* cls) : cls_(cls) {}
  const std::string& Name() const { return cls_->name; }
  const std::string& FullName() const { return cls_->full_name; }
  std::type_index CppType() const { return cls_->type; }
  // True for the class itself and every class derived from it.
  bool IsSubclassOf(const TypeObject& other) const { return cls_->IsA(other.cls_); }
  template <class T>
  bool Is() const {
    return cls_->type == std::type_index(typeid(T));
  }
  const ClassInfo* Info() const { return cls_; }

 private:
  const ClassInfo* cls_;
};

class Registry {
 public:
  Registry(lua_State* L, std::shared_ptr<StateCore> core);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // --- Registration (class.h) ---

  // Binds T under its dotted name ("Korvane.Net.SocketConnection"; a name
  // without dots is a global). Base, when given, must be bound already; T then
  // sees Base's members and passes where a Base is expected. Each class is
  // bound once: calling Class again for a bound T throws std::logic_error.
  template <class T, class Base = void>
  ClassBuilder<T> Class(std::string_view full_name);
  // Engine classes may take the name they give themselves.
  template <class T, class Base = void>
  ClassBuilder<T> Class();

  // A table of named values at a dotted name.
  template <class E>
  void Enum(std::string_view full_name,
            std::initializer_list<std::pair<std::string_view, E>> values);
  // A function at a dotted name; a second call with the same name adds an overload.
  template <class F>
  void Function(std::string_view full_name, F&& f);
  // A value at a dotted name.
  template <class V>
  void Constant(std::string_view full_name, V&& value);

  // --- Lookup ---

  const ClassInfo* Find(std::size_t type_id) const {
    return type_id < by_type_.size() ? by_type_[type_id] : nullptr;
  }
  template <class T>
  const ClassInfo* Find() const {
    return Find(TypeId<T>());
  }
  const ClassInfo* FindDynamic(const std::type_info& type) const;
  const ClassInfo* ById(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < classes_.size()
               ? classes_[static_cast<std::size_t>(id)].get()
               : nullptr;
  }
  const std::shared_ptr<StateCore>& Core() const { return core_; }
  lua_State* MainThread() const { return L_; }

  // The registry of the state that `L` (any of its threads) belongs to.
  static Registry* From(lua_State* L);

  // The class's name when bound, else the C++ type's readable name.
  std::string NameOf(std::size_t type_id, const std::type_info& type) const;

  // --- Used by the conversions ---

  // Pushes a plain object (nil for null); throws when the class is not bound.
  void PushPlain(lua_State* L, const ClassInfo* cls, void* ptr, std::shared_ptr<void> owner,
                 std::size_t type_id, const std::type_info& type);
  // Pushes an engine object by weak handle as its most derived bound class;
  // nil for null, destroyed or engine-less objects. One object is one userdata
  // while scripts hold it, so `==` compares identity.
  void PushEngine(lua_State* L, const ClassInfo* cls, engine::Object* obj, std::size_t type_id,
                  const std::type_info& type);
  // Pushes the metatable that value tables of this name carry, or nil.
  void PushValueMetatable(lua_State* L, std::size_t type_id, std::string_view name);
  // Makes the table at `idx` the metatable of value tables named `name`.
  void SetValueMetatable(lua_State* L, std::string_view name, int idx);
  // Pushes the type object of a class.
  void PushTypeObject(lua_State* L, const ClassInfo* cls);
  // The class whose class table is at `idx`, or null.
  const ClassInfo* ClassOfTable(lua_State* L, int idx) const;

  // --- Used by the builder ---

  // What a new class is: its identity, its name, its base and how a pointer
  // converts to it, and for engine classes how an engine object converts.
  struct ClassOptions {
    std::size_t type_id;
    std::type_index type;
    std::string_view full_name;
    const ClassInfo* base = nullptr;
    void* (*to_base)(void*) = nullptr;
    bool engine = false;
    void* (*from_engine)(engine::Object*) = nullptr;
    bool (*engine_is)(const engine::Object*) = nullptr;
    // False for classes that scripts reach only through values (no table at
    // the name).
    bool exposed = true;
  };
  ClassInfo& AddClass(const ClassOptions& options);
  // An instance method (into the members), a static one (into the class
  // table) or, without a class, a function at a dotted name.
  void AddFunction(ClassInfo* cls, std::string_view name, bool instance, Overload overload);
  void AddProperty(ClassInfo& cls, std::string_view name, bool is_static, Overload* getter,
                   std::vector<Overload> setters);
  void AddEnum(ClassInfo* cls, std::string_view name,
               const std::vector<std::pair<std::string, double>>& values);
  // A metamethod of the instances (and of instances of derived classes).
  void AddMeta(ClassInfo& cls, std::string_view metamethod, Overload overload);
  // Pops the value on top of the stack into the class table or a dotted name.
  void PopInto(ClassInfo* cls, std::string_view name);

 private:
  Method& NewMethod(std::string name, bool instance, Overload overload);
  void PushFunction(Method& m);
  const ClassInfo* DynamicEngineClass(const ClassInfo* cls, const engine::Object* obj) const;
  // Pops the value on top of the stack into one of the class's instance
  // tables under `name`, and into every derived class that inherited the
  // entry it replaces.
  void SetMember(ClassInfo& c, int ClassInfo::*table, std::string_view name);
  void StoreMember(const ClassInfo& c, int ClassInfo::*table, std::string_view name, int old,
                   int value, bool own);
  // Switches the class and its derived classes to the __index that knows
  // properties.
  void UseGetters(ClassInfo& c);
  // Pushes the table at a dotted name's parent, creating namespace tables, and
  // answers the last segment.
  std::string_view PushParent(std::string_view full_name);
  void BindBuiltins();

  lua_State* L_;
  std::shared_ptr<StateCore> core_;
  std::deque<std::unique_ptr<ClassInfo>> classes_;
  std::vector<ClassInfo*> by_type_;
  std::unordered_map<std::type_index, const ClassInfo*> by_dynamic_;
  mutable std::unordered_map<std::type_index, const ClassInfo*> derived_cache_;
  std::deque<Method> methods_;
  std::deque<Property> properties_;
  std::deque<TypeObject> types_;
  // Methods by owner and name, so that a second registration adds an overload.
  std::unordered_map<std::string, Method*> named_;
  std::vector<int> value_meta_refs_;
  int cache_ref_ = LUA_NOREF;          // instance id -> userdata, weak values
  int class_ids_ref_ = LUA_NOREF;      // class table -> class id
  int values_ref_ = LUA_NOREF;         // value type name -> metatable
  int member_access_ref_ = LUA_NOREF;  // makes a class's __index and __newindex
  int gc_ref_ = LUA_NOREF;
  int tostring_ref_ = LUA_NOREF;
  int eq_ref_ = LUA_NOREF;

  friend class State;
};

// A binding file's registration function: `void BindLogman(Lua::Registry&)`.
using BindFunction = void (*)(Registry&);

}  // namespace Korvane::Lua
