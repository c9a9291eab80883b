#pragma once
// Turning C++ callables into bound overloads: the signature is read from the
// callable's type, each parameter is checked and converted by Arg<P>, the
// result and the out parameters are pushed back.
//
// Every call runs inside an exception boundary: a std::exception leaving the
// callable becomes a script error with its text once every argument holder is
// destroyed; nothing but std::exception is caught, so a Lua error passing
// through is never swallowed.

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "binding/core.h"
#include "binding/stack.h"

namespace Korvane::Lua {

template <class... T>
struct TypeList {};

// --- Signatures ------------------------------------------------------------

template <class F, class Enable = void>
struct Signature;

template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Params = TypeList<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

// Member functions take the object as their first parameter.
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
  using Result = R;
  using Params = TypeList<C&, A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> {
  using Result = R;
  using Params = TypeList<const C&, A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...) const> {};

namespace detail {
template <class M>
struct CallOperator;
template <class R, class L, class... A>
struct CallOperator<R (L::*)(A...) const> {
  using Result = R;
  using Params = TypeList<A...>;
};
template <class R, class L, class... A>
struct CallOperator<R (L::*)(A...) const noexcept> : CallOperator<R (L::*)(A...) const> {};
}  // namespace detail

// Lambdas and other function objects with one const call operator.
template <class F>
struct Signature<F, std::void_t<decltype(&F::operator())>> : detail::CallOperator<decltype(&F::operator())> {};

namespace detail {

// The object a method is called on: converted as the bound class T and passed
// as whatever the callable declares (a base reference, a pointer).
template <class T, class P>
struct SelfArg {
  static_assert(std::is_lvalue_reference_v<P> || std::is_pointer_v<P>,
                "the first parameter of a method is the object: T&, const T& or T*");
  using C = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;
  static_assert(std::is_base_of_v<C, T>, "the first parameter of a method must be the class or a base of it");
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = false;
  static constexpr bool kOut = false;
  static constexpr bool kSelf = true;
  using Holder = typename BoundStack<T>::Holder;
  static bool Check(const Ctx& c, int idx, bool present) { return present && BoundStack<T>::Check(c, idx); }
  static Holder Get(const Ctx& c, int idx, bool) { return BoundStack<T>::Get(c, idx); }
  static bool Fetch(const Ctx& c, int idx, bool present, Holder& out) {
    return present && BoundStack<T>::Fetch(c, idx, out);
  }
  static P Pass(Holder& h) {
    if constexpr (std::is_pointer_v<P>) {
      return h.ptr;
    } else {
      return *h.ptr;
    }
  }
  static void Name(const Registry& r, std::string& out) { BoundStack<T>::Name(r, out); }
};

template <class A>
constexpr bool IsSelf() {
  if constexpr (requires { A::kSelf; }) {
    return A::kSelf;
  } else {
    return false;
  }
}

// Check and Get in one pass, for the single-overload fast path.
template <class A>
[[gnu::always_inline]] inline bool FetchArg(const Ctx& c, int idx, bool present, typename A::Holder& out) {
  if constexpr (requires { A::Fetch(c, idx, present, out); }) {
    return A::Fetch(c, idx, present, out);
  } else {
    if (!A::Check(c, idx, present)) return false;
    out = A::Get(c, idx, present);
    return true;
  }
}

// Answered by the fast path when the arguments do not fit its overload.
inline constexpr int kNoFit = -2;

template <class Self, class Params>
struct Adapters;
template <class... P>
struct Adapters<void, TypeList<P...>> {
  using type = TypeList<Arg<P>...>;
};
template <class Self, class P0, class... P>
  requires(!std::is_void_v<Self>)
struct Adapters<Self, TypeList<P0, P...>> {
  using type = TypeList<SelfArg<Self, P0>, Arg<P>...>;
};

// Appends ", " between entries.
struct Joiner {
  std::string& out;
  bool first = true;
  void Next() {
    if (!first) out += ", ";
    first = false;
  }
};

void AppendActualList(const Ctx& c, int first, int n, std::string& out);
// Pushes "<where><operation>: <text>" as the error of a failed call.
void PushCallError(lua_State* L, const Method& m, const char* text);
// A bound call must leave exactly its results (or its error) above the stack
// it found; debug builds stop at once when one does not.
void CheckStack(lua_State* L, int expected, const Method& m);
// The whole call through the method's overloads in turn, raising the error of
// one that fails: what a call the fast path did not fit comes to.
int CallOverloads(lua_State* L, const Method& m);

template <class F, class R, class AdList, class ParamList>
struct Binder;

template <class F, class R, class... Ad, class... P>
struct Binder<F, R, TypeList<Ad...>, TypeList<P...>> {
  static constexpr std::size_t kN = sizeof...(Ad);
  static constexpr std::array<int, kN + 1> kOffsets = [] {
    std::array<int, kN + 1> o{};
    constexpr std::array<int, kN + 1> slots{Ad::kSlots..., 0};
    for (std::size_t i = 0; i < kN; ++i) o[i + 1] = o[i] + slots[i];
    return o;
  }();
  // A callable that takes the raw state reads any further arguments itself.
  static constexpr bool kRaw = ((Ad::kSlots == 0) || ...);
  static constexpr int kMax = kRaw ? std::numeric_limits<int>::max() : kOffsets[kN];
  // Every argument up to the last one that may not be left out is needed.
  static constexpr int kMin = [] {
    constexpr std::array<bool, kN + 1> omit{Ad::kOmittable..., true};
    constexpr std::array<int, kN + 1> slots{Ad::kSlots..., 0};
    int m = 0;
    for (std::size_t i = 0; i < kN; ++i) {
      if (!omit[i] && slots[i] > 0) m = kOffsets[i] + slots[i];
    }
    return m;
  }();
  static constexpr bool kHasSelf = (IsSelf<Ad>() || ...);
  static constexpr int kOuts = (0 + ... + (Ad::kOut ? 1 : 0));
  static constexpr int kResults = [] {
    if constexpr (std::is_void_v<R>) {
      return 0;
    } else if constexpr (IsTuple<std::remove_cvref_t<R>>::value) {
      return static_cast<int>(std::tuple_size_v<std::remove_cvref_t<R>>);
    } else {
      return 1;
    }
  }();

  [[gnu::always_inline]] static bool Fits(const Ctx& c, int first, int n) {
    if (n < kMin || n > kMax) return false;
    return CheckAll(c, first, n, std::make_index_sequence<kN>{});
  }

  // Results beyond the space every C function is given need room first.
  [[gnu::always_inline]] static bool RoomForResults([[maybe_unused]] const Ctx& c, [[maybe_unused]] const Method& m) {
    if constexpr (kResults + kOuts + 4 > LUA_MINSTACK) {
      if (!lua_checkstack(c.L, kResults + kOuts + 4)) {
        PushCallError(c.L, m, "too many results");
        return false;
      }
    }
    return true;
  }

  [[gnu::always_inline]] static int Invoke(const Ctx& c, const Method& m, const void* fn, int first, int n) {
    if (!RoomForResults(c, m)) return -1;
    try {
      return Run(c, *static_cast<const F*>(fn), first, n, std::make_index_sequence<kN>{});
    } catch (const NumberError& e) {
      lua_settop(c.L, first + n - 1);
      PushCallError(c.L, m, BadArgumentText(e, first, kHasSelf).c_str());
      return -1;
    } catch (const std::exception& e) {
      // The holders are gone by now; raising is left to the caller.
      PushCallError(c.L, m, e.what());
      return -1;
    }
  }

  // What scripts call: while this is the method's only overload, checks,
  // converts, calls and pushes in one function; anything else (more
  // overloads, arguments that do not fit) goes through Method::Call. A thunk
  // calls Direct (the registry points the thunk at Method::Call once a
  // second overload is added); Entry finds the method in its closure's
  // upvalue.
  static int Direct(lua_State* L, const Method& m) {
    const int n = lua_gettop(L);
    int results = kNoFit;
    if (n >= kMin && n <= kMax) [[likely]] results = Fast(Ctx{L, m.reg}, m, n);
    return Finish(L, m, n, results);
  }
  // What a closure with the method as its upvalue calls.
  static int Entry(lua_State* L) {
    const auto& m = *static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int n = lua_gettop(L);
    int results = kNoFit;
    if (m.overloads.size() == 1 && n >= kMin && n <= kMax) [[likely]] results = Fast(Ctx{L, m.reg}, m, n);
    return Finish(L, m, n, results);
  }

  static void Describe(const Registry& r, std::string& out) {
    out += '(';
    Joiner j{out};
    ((Ad::kSlots > 0 && !IsSelf<Ad>() ? (j.Next(), Ad::Name(r, out), 0) : 0), ...);
    if (kRaw) {
      j.Next();
      out += "...";
    }
    out += ')';
  }

  static void Diagnose(const Ctx& c, const Method&, int first, int n, std::string& out) {
    const int self = kHasSelf ? 1 : 0;
    bool reported = false;
    // A missing or wrong object says more than a wrong count.
    if constexpr (kHasSelf) {
      DiagnoseOne<std::tuple_element_t<0, std::tuple<Ad...>>>(c, first, n > 0, 1, out, reported);
    }
    if (reported) return;
    if (n < kMin || n > kMax) {
      out += "expects ";
      Describe(*c.reg, out);
      out += ", got ";
      AppendActualList(c, first + self, n - self, out);
      return;
    }
    DiagnoseEach(c, first, n, self, out, reported, std::make_index_sequence<kN>{});
  }

 private:
  template <std::size_t... I>
  [[gnu::always_inline]] static bool CheckAll([[maybe_unused]] const Ctx& c, [[maybe_unused]] int first,
                                              [[maybe_unused]] int n, std::index_sequence<I...>) {
    return (Ad::Check(c, first + kOffsets[I], kOffsets[I] < n) && ...);
  }

  template <std::size_t... I>
  static void DiagnoseEach([[maybe_unused]] const Ctx& c, [[maybe_unused]] int first, [[maybe_unused]] int n,
                           [[maybe_unused]] int self, [[maybe_unused]] std::string& out,
                           [[maybe_unused]] bool& reported, std::index_sequence<I...>) {
    (DiagnoseOne<Ad>(c, first + kOffsets[I], kOffsets[I] < n, kOffsets[I] + 1 - self, out, reported), ...);
  }
  template <class A>
  static void DiagnoseOne(const Ctx& c, int idx, bool present, int number, std::string& out, bool& reported) {
    if (reported || A::kSlots == 0 || A::Check(c, idx, present)) return;
    reported = true;
    if constexpr (IsSelf<A>()) {
      if (present && IsDestroyedBox(c.L, idx)) {
        out += "self is a ";
        out += ActualName(c.L, idx, present);
        return;
      }
      const bool object = present && ToBox(c.L, idx) != nullptr;
      out += object ? "self is a " : "self is ";
      out += ActualName(c.L, idx, present);
      out += ", not a ";
      A::Name(*c.reg, out);
      // Anything but an object usually means the method was called with '.'.
      if (!object) out += " (call the method with ':')";
    } else {
      out += "bad argument #" + std::to_string(number) + " (";
      A::Name(*c.reg, out);
      out += " expected, got ";
      out += ActualName(c.L, idx, present);
      out += ')';
    }
  }

  // Results that always fit a script value, with no out parameter after them.
  static constexpr bool kPushCannotThrow =
      kOuts == 0 && (std::is_floating_point_v<std::remove_cvref_t<R>> || std::is_same_v<std::remove_cvref_t<R>, bool>);

  // The overloads in turn when the fast path did not fit; raises the error of
  // a failed call.
  [[gnu::always_inline]] static int Finish(lua_State* L, const Method& m, [[maybe_unused]] int n,
                                           int results) {
    if (results == kNoFit) [[unlikely]] {
#ifndef NDEBUG
      // Conversions that did not fit leave the stack as they found it.
      CheckStack(L, n, m);
#endif
      return CallOverloads(L, m);
    }
#ifndef NDEBUG
    CheckStack(L, n + (results < 0 ? 1 : results), m);
#endif
    if (results < 0) return lua_error(L);
    return results;
  }

  static constexpr bool kFusable =
      ((std::is_default_constructible_v<typename Ad::Holder> && std::is_move_assignable_v<typename Ad::Holder>) &&
       ...);

  // Converts while it checks: each argument is looked at once.
  [[gnu::always_inline]] static int Fast(const Ctx& c, const Method& m, int n) {
    const void* fn = m.overloads.front().callable.get();
    if constexpr (kFusable) {
      if (!RoomForResults(c, m)) return -1;
      try {
        std::tuple<typename Ad::Holder...> h;
        if (!FetchAll(c, n, h, std::make_index_sequence<kN>{})) return kNoFit;
        return CallWith(c, *static_cast<const F*>(fn), h, std::make_index_sequence<kN>{});
      } catch (const NumberError& e) {
        lua_settop(c.L, n);
        PushCallError(c.L, m, BadArgumentText(e, 1, kHasSelf).c_str());
        return -1;
      } catch (const std::exception& e) {
        PushCallError(c.L, m, e.what());
        return -1;
      }
    } else {
      if (!Fits(c, 1, n)) return kNoFit;
      return Invoke(c, m, fn, 1, n);
    }
  }

  template <class Tuple, std::size_t... I>
  [[gnu::always_inline]] static bool FetchAll([[maybe_unused]] const Ctx& c, [[maybe_unused]] int n,
                                              [[maybe_unused]] Tuple& h, std::index_sequence<I...>) {
    return (FetchArg<Ad>(c, 1 + kOffsets[I], kOffsets[I] < n, std::get<I>(h)) && ...);
  }

  template <std::size_t... I>
  [[gnu::always_inline]] static int Run(const Ctx& c, const F& f, [[maybe_unused]] int first, [[maybe_unused]] int n,
                                        std::index_sequence<I...> seq) {
    // Braced initialisation converts the arguments left to right.
    std::tuple<typename Ad::Holder...> h{Ad::Get(c, first + kOffsets[I], kOffsets[I] < n)...};
    return CallWith(c, f, h, seq);
  }

  template <class Tuple, std::size_t... I>
  [[gnu::always_inline]] static int CallWith(const Ctx& c, const F& f, [[maybe_unused]] Tuple& h,
                                             std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      std::invoke(f, Ad::Pass(std::get<I>(h))...);
      return PushOuts(c, h, std::index_sequence<I...>{});
    } else {
      decltype(auto) r = std::invoke(f, Ad::Pass(std::get<I>(h))...);
      if constexpr (kPushCannotThrow) {
        return PushResult(c, std::forward<decltype(r)>(r));
      } else {
        // A result refused half-way (an integer a script number cannot hold)
        // leaves none of the results behind.
        const int top = lua_gettop(c.L);
        try {
          const int count = PushResult(c, std::forward<decltype(r)>(r));
          return count + PushOuts(c, h, std::index_sequence<I...>{});
        } catch (const std::exception&) {
          lua_settop(c.L, top);
          throw;
        }
      }
    }
  }

  template <class Tuple, std::size_t... I>
  static int PushOuts(const Ctx& c, Tuple& h, std::index_sequence<I...>) {
    int count = 0;
    (PushOut<Ad>(c, std::get<I>(h), count), ...);
    return count;
  }
  template <class A, class H>
  static void PushOut(const Ctx& c, H& holder, int& count) {
    if constexpr (A::kOut) {
      A::PushOut(c, holder);
      ++count;
    }
  }
};

}  // namespace detail

// One overload from a callable. Self is the bound class for methods (the
// callable's first parameter is then the object), void otherwise.
template <class Self, class F>
Overload MakeOverload(F&& f) {
  using D = std::decay_t<F>;
  using S = Signature<D>;
  using Ads = typename detail::Adapters<Self, typename S::Params>::type;
  using B = detail::Binder<D, typename S::Result, Ads, typename S::Params>;
  Overload o;
  o.min_args = B::kMin;
  o.max_args = B::kMax;
  o.fits = &B::Fits;
  o.invoke = &B::Invoke;
  o.describe = &B::Describe;
  o.diagnose = &B::Diagnose;
  o.entry = &B::Entry;
  o.direct = &B::Direct;
  o.callable = std::make_shared<const D>(std::forward<F>(f));
  return o;
}

}  // namespace Korvane::Lua
