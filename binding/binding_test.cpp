// The class binding from the script's side: calls, conversions, overloads,
// errors, properties, enumerations, constructors, inheritance and typeof.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/math/math.h"
#include "testing/lua_state.h"

namespace Korvane::Lua {
namespace {

using testing::LuaTest;

// Counts constructions and destructions of every instance, copies included.
struct Tracked {
  // Counts the instances that exist now. It is shared by the whole process, so it means something
  // only relative to the reset in SetUp.
  static inline int alive = 0;
  static inline int destroyed = 0;
  int value = 0;
  Tracked() { ++alive; }
  explicit Tracked(int v) : value(v) { ++alive; }
  // Declaring the copy constructor suppresses the implicit move constructor, so a move also comes
  // through here and is counted. Without this increment a copy would lower the count on
  // destruction without ever having raised it.
  Tracked(const Tracked& o) : value(o.value) { ++alive; }
  ~Tracked() {
    --alive;
    ++destroyed;
  }
  int Value() const { return value; }
};

// The virtual functions make Shape polymorphic, so the real class behind a Shape pointer can be
// found at run time. The inheritance test relies on that when Make returns a Circle as a
// shared_ptr<Shape>.
class Shape {
 public:
  virtual ~Shape() = default;
  virtual std::string Kind() const { return "shape"; }
  std::string label = "unnamed";
  // Not virtual itself, but it goes through the virtual Area, so a Circle of radius 1 scaled by 2
  // gives 3 * 1 * 1 * 2 = 6 through the method bound on Shape.
  double Scaled(double f) const { return Area() * f; }
  virtual double Area() const { return 0; }
};

class Circle : public Shape {
 public:
  explicit Circle(double r) : radius(r) {}
  std::string Kind() const override { return "circle"; }
  // The factor is a plain 3.0, which keeps results exact enough for scripts to compare with ==:
  // radius 2 gives 12 and radius 3 gives 27.
  double Area() const override { return 3.0 * radius * radius; }
  double radius;
};

// The gap before 3 tells a value from a position: BottomRight is the third name, but it must reach
// scripts as 3, not 2.
enum class Corner { TopLeft = 0, TopRight = 1, BottomRight = 3 };

// The static variables carry results between the bound lambdas and the C++ side of a test. SetUp
// does not reset them, so a test has to write or trigger them before it reads them.
struct Geometry {
  // Holds the parameter count of the DrawLine overload that ran last, 5 or 6, which is how the
  // overload test knows which one was chosen.
  static inline double last_line = 0;
  static inline std::string last_color;
  static inline int counter = 0;
  static inline std::int64_t wide = 0;
  static inline std::uint64_t uwide = 0;

  // With a void result the three outs become the script's only results, in the order x, y, z.
  static void GetPosition(const engine::Vector3& p, Out<float>& x, Out<float>& y, Out<float>& z) {
    x = p.x;
    y = p.y;
    z = p.z;
  }
  // A result, an out parameter in the middle, then more inputs.
  static bool Raycast(double origin, Out<engine::Vector3>& hit, double maxDistance, int mask) {
    // Returns without touching hit, so the script still gets two results: false and a default
    // vector.
    if (origin > maxDistance) return false;
    // Each component records a different input, so a shifted argument shows up. Raycast(2, nil,
    // 10, 5) must give (2, 10, 5), which proves that the inputs after the out slot keep their
    // places.
    hit = engine::Vector3(static_cast<float>(origin), static_cast<float>(maxDistance),
                          static_cast<float>(mask));
    return true;
  }
  // Mixes a string result with outs of two types: Describe(21) yields "ok", 42 and "n21".
  static std::string Describe(int a, Out<int>& doubled, Out<std::string>& text) {
    doubled = a * 2;
    text = "n" + std::to_string(a);
    return "ok";
  }
};

class BindingTest : public LuaTest {
 protected:
  void SetUp() override {
    // The counters outlive a single test, so they restart here before the test makes its first
    // object.
    Tracked::alive = 0;
    Tracked::destroyed = 0;
    Registry& r = state.registry();
    // Both constructors register a static named New, so Test.Tracked.New() and Test.Tracked.New(7)
    // are two overloads of one function.
    r.Class<Tracked>("Test.Tracked")
        .Constructor<>()
        .Constructor<int>()
        .Method("Value", &Tracked::Value)
        .Method("Add", [](Tracked& t, int by) { t.value += by; })
        .Field("value", &Tracked::value);
    // Shape has to be bound before Circle, because Class looks up the base and throws
    // std::logic_error when it is not registered yet. The area property gets no setter and is
    // therefore read-only.
    r.Class<Shape>("Test.Shape")
        .Method("Kind", &Shape::Kind)
        .Method("Scaled", &Shape::Scaled)
        .Field("label", &Shape::label)
        .Property("area", &Shape::Area)
        .Static("Make", [](double r) -> std::shared_ptr<Shape> {
          // A positive radius hides a Circle behind the Shape pointer, while zero or less gives a
          // plain Shape. Tests use Make(1) and Make(0) to get one of each.
          if (r > 0) return std::make_shared<Circle>(r);
          return std::make_shared<Shape>();
        });
    r.Class<Circle, Shape>("Test.Circle").Constructor<double>().Field("radius", &Circle::radius);
    // Repeating a name in Static adds an overload instead of replacing the first, which is how
    // DrawLine and SetColor get two forms each.
    r.Class<Geometry>("Test.Geometry")
        .Static("GetPosition", &Geometry::GetPosition)
        .Static("Raycast", &Geometry::Raycast)
        .Static("Describe", &Geometry::Describe)
        .Static("DrawLine", [](double, double, double, double, double) { Geometry::last_line = 5; })
        .Static("DrawLine",
                [](double, double, double, double, double, double) { Geometry::last_line = 6; })
        .Static("SetColor", [](std::string name, double, double,
                               double) { Geometry::last_color = "name " + name; })
        .Static("SetColor", [](int id, double, double,
                               double) { Geometry::last_color = "id " + std::to_string(id); })
        .Static("Area", [](const Shape& s) { return s.Area(); })
        .Static("Label",
                [](const Shape* s) { return s != nullptr ? s->label : std::string("none"); })
        .Static("Grow", [](Circle& c, double by) { c.radius += by; })
        .Static("Explode",
                [](Tracked copy) -> int {
                  // A second instance beside the by-value parameter, so the throw below has to
                  // unwind both. The exception test counts on at least these two destructions.
                  Tracked local(copy.value);
                  throw std::runtime_error("boom " + std::to_string(local.value));
                })
        .StaticProperty(
            "Counter", [] { return Geometry::counter; }, [](int v) { Geometry::counter = v; })
        .StaticProperty("Version", [] { return std::string("1.2"); })
        .Constant("Answer", 42)
        .Enum<Corner>("Corner", {{"TopLeft", Corner::TopLeft},
                                 {"TopRight", Corner::TopRight},
                                 {"BottomRight", Corner::BottomRight}})
        .Static("CornerIndex", [](Corner c) { return static_cast<int>(c); })
        .Static("Sum",
                [](const std::vector<int>& v) {
                  int s = 0;
                  for (int i : v) s += i;
                  return s;
                })
        .Static("Split",
                [](std::string_view s) {
                  std::vector<std::string> out;
                  // Builds a one-character string per byte, so "ab" becomes {"a", "b"}. The number
                  // 12 passed by a script arrives as the text "12" and gives "1" and "2".
                  for (char ch : s) out.emplace_back(1, ch);
                  return out;
                })
        .Static("Keys",
                [](const std::map<std::string, int>& m) {
                  std::string keys;
                  // std::map iterates in key order, so the text does not depend on the order in
                  // which Lua walks the table: {b = 2, a = 1} gives "a=1;b=2;".
                  for (const auto& [k, v] : m) keys += k + "=" + std::to_string(v) + ";";
                  return keys;
                })
        .Static("Maybe", [](std::optional<int> v) { return v ? *v * 10 : -1; })
        .Static("Pair", [](int a) { return std::make_tuple(a, a + 1, std::string("x")); })
        .Static("Move", [](engine::Vector3 v, engine::Vector3 by) { return v + by; })
        .Static("Tint", [](engine::Color c) { return c; })
        .Static("Wide", [] { return Geometry::wide; })
        .Static("UWide", [] { return Geometry::uwide; })
        .Static("Echo", [](std::int64_t v) { return v; })
        .Static("UEcho", [](std::uint64_t v) { return v; })
        .Static("Byte", [](std::uint8_t v) { return static_cast<int>(v); })
        .Static("WidePair", [] { return std::make_tuple(std::string("first"), Geometry::wide); })
        .Static("Args", [](lua_State* L) {
          // Taking the lua_State gives the callable the raw stack, whose height on entry is the
          // number of script arguments. Pushed{1} then reports that one value was left there as
          // the result.
          lua_pushinteger(L, lua_gettop(L));
          return Pushed{1};
        });
  }
};

// The tuple from Pair spreads into three Lua results, yet an == comparison keeps just the first,
// which is why Pair("4") == 4 holds. An optional parameter treats nil and a missing argument
// alike, so both forms of Maybe give -1.
TEST_F(BindingTest, StaticAndInstanceCallsConvertArgumentsAndResults) {
  Run(R"lua(
    local t = Test.Tracked.New(7)
    assert(t:Value() == 7 and t.value == 7)
    local a, b, c = Test.Geometry.Pair(4)
    assert(a == 4 and b == 5 and c == "x")
    assert(Test.Geometry.Sum({1, 2, 3}) == 6)
    local parts = Test.Geometry.Split("ab")
    assert(#parts == 2 and parts[1] == "a" and parts[2] == "b")
    assert(Test.Geometry.Keys({b = 2, a = 1}) == "a=1;b=2;")
    assert(Test.Geometry.Maybe(3) == 30 and Test.Geometry.Maybe(nil) == -1 and Test.Geometry.Maybe() == -1)
    assert(Test.Geometry.Pair("4") == 4 and Test.Geometry.Split(12)[2] == "2", "Lua's coercions")
    assert(Test.Geometry.Args(1, 2, 3) == 3)
    -- Bound calls work from inside a coroutine, on its own thread.
    local co = coroutine.wrap(function() return Test.Geometry.Pair(1) end)
    assert(co() == 1)
  )lua");
}

TEST_F(BindingTest, A64BitIntegerCrossesToScriptsExactly) {
  // Up to 2^53 a script number holds it; beyond, a LuaJIT 64-bit integer
  // does, which compares, computes, prints and comes back without loss.
  constexpr std::int64_t k53 = std::int64_t{1} << 53;
  struct Case {
    std::int64_t value;
    const char* type;
  };
  // The type depends on the range, not on whether the particular value would fit: 2^60 is an exact
  // double, but it is still expected as cdata because it lies beyond 2^53.
  const Case cases[] = {
      {0, "number"},
      {k53, "number"},
      {-k53, "number"},
      {k53 + 1, "cdata"},
      {-k53 - 1, "cdata"},
      {std::int64_t{1} << 60, "cdata"},
      {(std::int64_t{1} << 62) + 1, "cdata"},
      {133515648000000001, "cdata"},  // a file time
      {std::numeric_limits<std::int64_t>::max(), "cdata"},
      {std::numeric_limits<std::int64_t>::min(), "cdata"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Wide and WidePair return this variable, so it must be set before the script runs.
    Geometry::wide = c.value;
    const std::string text = std::to_string(c.value);
    // WidePair checks that a 64-bit value also survives as a later result of a tuple. The results
    // go into globals so that the C++ side can read them after the chunk has ended.
    Run(R"lua(
      local v = Test.Geometry.Wide()
      local first, again = Test.Geometry.WidePair()
      kind = type(v)
      text = string.format("%d", v)
      back = Test.Geometry.Echo(v) == v and again == v and first == "first"
      ordered = (v >= 0) == (v > -1) and v + 1 > v - 1 and (v - v) == 0
    )lua");
    EXPECT_EQ(state.Get<std::string>("kind"), c.type);
    EXPECT_EQ(state.Get<std::string>("text"), text);
    EXPECT_TRUE(state.Get<bool>("back"));
    // At the two extremes v + 1 or v - 1 wraps around. For the maximum, v + 1 becomes the minimum
    // and v + 1 > v - 1 is false, so the ordering check applies only to the other values.
    if (c.value != std::numeric_limits<std::int64_t>::max() && c.value != std::numeric_limits<std::int64_t>::min()) {
      EXPECT_TRUE(state.Get<bool>("ordered"));
    }
    EXPECT_EQ(Eval<std::int64_t>("Test.Geometry.Wide()"), c.value) << "and back into C++";
  }
  // The largest unsigned value would come out as -1 if it were treated as signed at some point.
  // The ULL suffix in the text shows that it stayed unsigned.
  Geometry::uwide = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(Eval<std::string>("tostring(Test.Geometry.UWide())"), "18446744073709551615ULL");
  EXPECT_EQ(Eval<std::uint64_t>("Test.Geometry.UEcho(Test.Geometry.UWide())"),
            std::numeric_limits<std::uint64_t>::max());
  Geometry::uwide = std::uint64_t{1} << 53;
  EXPECT_EQ(Eval<double>("Test.Geometry.UWide()"), 9007199254740992.0);
  // Scripts write their own 64-bit integers as LuaJIT literals.
  EXPECT_EQ(Eval<std::int64_t>("Test.Geometry.Echo(9007199254740993LL)"), k53 + 1);
  EXPECT_EQ(Eval<std::int64_t>("Test.Geometry.Echo(-9223372036854775808LL)"),
            std::numeric_limits<std::int64_t>::min());
}

TEST_F(BindingTest, AnIntegerParameterTakesOnlyAWholeNumberInItsRange) {
  struct Case {
    const char* code;
    const char* error;  // empty: the call succeeds
  };
  // The accepted cases sit on the edges. 2^63 - 2^10 is the largest double below 2^63, since
  // doubles are 1024 apart there. CornerIndex(2) passes although no enumerator is 2, because only
  // the integer range is checked. Among the refused, fractions and NaN are reported as not being
  // integers, infinities as being out of range.
  const Case cases[] = {
      {"Test.Geometry.CornerIndex(2)", ""},
      {"Test.Geometry.CornerIndex(-2^31)", ""},
      {"Test.Geometry.CornerIndex('3')", ""},
      {"Test.Geometry.CornerIndex(3LL)", ""},
      {"Test.Geometry.Byte(255)", ""},
      {"Test.Geometry.Echo(2^63 - 2^10)", ""},
      {"Test.Geometry.UEcho(18446744073709551615ULL)", ""},
      {"Test.Geometry.CornerIndex(7.5)",
       "test:1: Test.Geometry.CornerIndex: bad argument #1 (integer expected, got 7.5)"},
      {"Test.Geometry.CornerIndex(-0.25)", "bad argument #1 (integer expected, got -0.25)"},
      {"Test.Geometry.CornerIndex(0/0)", "bad argument #1 (integer expected, got nan)"},
      {"Test.Geometry.CornerIndex(math.huge)",
       "bad argument #1 (integer from -2147483648 to 2147483647 expected, got inf)"},
      {"Test.Geometry.CornerIndex(-math.huge)", "expected, got -inf)"},
      {"Test.Geometry.CornerIndex(2^31)",
       "bad argument #1 (integer from -2147483648 to 2147483647 expected, got 2147483648)"},
      {"Test.Geometry.CornerIndex(1e20)", "expected, got 1e+20)"},
      {"Test.Geometry.CornerIndex('7.5')", "bad argument #1 (integer expected, got 7.5)"},
      {"Test.Geometry.CornerIndex(2^40 * 1LL)",
       "bad argument #1 (integer from -2147483648 to 2147483647 expected, got 1099511627776LL)"},
      {"Test.Geometry.Byte(256)", "Byte: bad argument #1 (integer from 0 to 255 expected, got 256)"},
      {"Test.Geometry.Byte(-1)", "Byte: bad argument #1 (integer from 0 to 255 expected, got -1)"},
      {"Test.Geometry.Echo(2^63)",
       "Echo: bad argument #1 (integer from -9223372036854775808 to 9223372036854775807 expected, got "
       "9.223372036854776e+18)"},
      {"Test.Geometry.Echo(9223372036854775808ULL)", "expected, got 9223372036854775808ULL)"},
      {"Test.Geometry.UEcho(-1LL)", "UEcho: bad argument #1 (integer from 0 to 18446744073709551615 expected, got -1LL)"},
      // The overload is chosen by type as before; its integer then refuses the fraction.
      {"Test.Geometry.SetColor(7.5, 1, 0, 0)", "Test.Geometry.SetColor: bad argument #1 (integer expected, got 7.5)"},
      {"Test.Geometry.Sum({1, 2.5})", "Test.Geometry.Sum: bad argument #1 (element 2: integer expected, got 2.5)"},
      {"Test.Tracked.New(1):Add(0.5)", "Test.Tracked.Add: bad argument #1 (integer expected, got 0.5)"},
      {"Test.Tracked.New(0.5)", "Test.Tracked.New: bad argument #1 (integer expected, got 0.5)"},
      {"Test.Tracked.New(1).value = 1.5", "value: bad argument #1 (integer expected, got 1.5)"},
      {"Test.Geometry.Counter = 2^40", "Counter: bad argument #1 (integer from -2147483648 to 2147483647"},
      {"Test.Geometry.Byte(true)", "Byte: bad argument #1 (number expected, got boolean)"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.code);
    // Success needs its own comparison: searching for an empty string finds it at position 0 of
    // any text, so the check below would pass even if the call had failed.
    if (*c.error == '\0') {
      EXPECT_EQ(error, "") << c.code;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n got: " << error;
    }
  }
}

TEST_F(BindingTest, OutParametersComeBackAfterTheResultInDeclarationOrder) {
  // Out parameters still take a slot in the argument list. Raycast needs a placeholder for hit,
  // here nil or a vector, so that 10 and 5 land on maxDistance and mask, while GetPosition may
  // drop its placeholders because nothing follows them.
  Run(R"lua(
    local x, y, z = Test.Geometry.GetPosition(Vector3.New(1, 2, 3), 0, 0, 0)
    assert(x == 1 and y == 2 and z == 3, "void with three outs")
    x, y, z = Test.Geometry.GetPosition({x = 4, y = 5, z = 6})
    assert(x == 4 and y == 5 and z == 6, "trailing placeholders may be left out")

    local ok, hit = Test.Geometry.Raycast(2, nil, 10, 5)
    assert(ok == true and hit.x == 2 and hit.y == 10 and hit.z == 5, "result first, then the out")
    ok, hit = Test.Geometry.Raycast(20, Vector3.zero, 10, 5)
    assert(ok == false and hit.x == 0, "an out left unset comes back as its default")

    local s, doubled, text = Test.Geometry.Describe(21, 0, "")
    assert(s == "ok" and doubled == 42 and text == "n21")
  )lua");
}

TEST_F(BindingTest, OverloadsAreChosenByCountAndType) {
  struct Case {
    const char* call;
    const char* check;
  };
  // SetColor('7', ...) picks the string overload although '7' could become an integer.
  // DrawLine('1', ...) has no exact match, so coercion applies and the argument count selects the
  // form with five numbers.
  const Case cases[] = {
      {"Test.Geometry.DrawLine(1, 2, 3, 4, 5)", "return Geometry_last == 5"},
      {"Test.Geometry.DrawLine(1, 2, 3, 4, 5, 6)", "return Geometry_last == 6"},
      {"Test.Geometry.SetColor('red', 1, 0, 0)", "return Geometry_color == 'name red'"},
      {"Test.Geometry.SetColor(7, 1, 0, 0)", "return Geometry_color == 'id 7'"},
      {"t = Test.Tracked.New()", "return t.value == 0"},
      {"t = Test.Tracked.New(9)", "return t.value == 9"},
      // Exact types win; Lua's own coercions apply only when nothing fits exactly.
      {"Test.Geometry.SetColor('7', 1, 0, 0)", "return Geometry_color == 'name 7'"},
      {"Test.Geometry.DrawLine('1', 2, 3, 4, 5)", "return Geometry_last == 5"},
      {"t = Test.Tracked.New('12')", "return t.value == 12"},
  };
  for (const Case& c : cases) {
    // The snippets assign t as a global because the check is loaded as a separate chunk and could
    // not see a local.
    Run(c.call);
    // Scripts cannot see the C++ statics, so their values are copied into globals after each call
    // and before the check reads them.
    state.Set("Geometry_last", Geometry::last_line);
    state.Set("Geometry_color", Geometry::last_color);
    EXPECT_TRUE(state.Load(c.check).Call<bool>()) << c.call;
  }
}

TEST_F(BindingTest, ACallThatFitsNoOverloadIsAScriptErrorSayingWhy) {
  struct Case {
    const char* code;
    const char* message;
  };
  // A function with several overloads lists what it takes, while one with a single form names the
  // bad argument or the wrong count. The last cases pass foreign userdata: a file handle, a proxy
  // without a metatable and cjson's null, a light userdata. The type check has to refuse them
  // without reading them as bound objects.
  const Case cases[] = {
      {"Test.Geometry.DrawLine(1, 'x')",
       "test:1: Test.Geometry.DrawLine: no overload takes (number, string); it takes (number, "
       "number, number, "
       "number, number) or (number, number, number, number, number, number)"},
      {"Test.Geometry.SetColor(true, 1, 0, 0)",
       "Test.Geometry.SetColor: no overload takes (boolean, number, number, number)"},
      {"Test.Geometry.Sum(5)",
       "Test.Geometry.Sum: bad argument #1 (number[] expected, got number)"},
      {"Test.Geometry.Sum({1, 'two'})",
       "Test.Geometry.Sum: bad argument #1 (number[] expected, got table)"},
      {"Test.Geometry.Move({x = 1}, Vector3.one)",
       "Test.Geometry.Move: bad argument #1 (Vector3 expected, got table)"},
      {"Test.Geometry.Pair()", "Test.Geometry.Pair: expects (number), got ()"},
      {"Test.Geometry.Pair(1, 2)", "Test.Geometry.Pair: expects (number), got (number, number)"},
      {"Test.Geometry.CornerIndex(true)",
       "Test.Geometry.CornerIndex: bad argument #1 (number expected, got boolean)"},
      {"Test.Geometry.Area(Test.Tracked.New())",
       "Test.Geometry.Area: bad argument #1 (Shape expected, got Tracked)"},
      {"Test.Geometry.Grow(Test.Shape.Make(0), 1)",
       "Test.Geometry.Grow: bad argument #1 (Circle expected, got Shape)"},
      {"local t = Test.Tracked.New(); t.Value()",
       "Test.Tracked.Value: self is no value, not a Tracked (call the method with ':')"},
      {"local t = Test.Tracked.New(); t.Value(5)",
       "Test.Tracked.Value: self is number, not a Tracked (call the method with ':')"},
      {"Test.Geometry.Area(io.stdout)", "bad argument #1 (Shape expected, got userdata)"},
      {"Test.Geometry.Area(newproxy())", "bad argument #1 (Shape expected, got userdata)"},
      {"Test.Geometry.Area(require('cjson').null)",
       "bad argument #1 (Shape expected, got userdata)"},
  };
  for (const Case& c : cases) {
    // The streamed text is evaluated only when the check fails, and it runs the snippet a second
    // time, so a snippet must give the same error when repeated.
    EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos)
        << c.code << "\n got: " << ErrorOf(c.code);
  }
}

TEST_F(BindingTest, AnExceptionBecomesAScriptErrorAfterTheCallsObjectsAreDestroyed) {
  Run(R"lua(
    local t = Test.Tracked.New(5)
    local ok, err = pcall(function() local r = Test.Geometry.Explode(t); return r end)
    assert(not ok)
    message = err
    t = nil
  )lua");
  EXPECT_NE(state.Get<std::string>("message").find("test:3: Test.Geometry.Explode: boom 5"),
            std::string::npos)
      << state.Get<std::string>("message");
  // The argument's copies and the local were destroyed before the error was
  // raised; only the script's own object is left until it is collected.
  EXPECT_GE(Tracked::destroyed, 2);
  EXPECT_EQ(Tracked::alive, 1);
  // The first collection runs the finalizers, the second frees the userdata themselves and
  // whatever only they still held.
  Run("collectgarbage() collectgarbage()");
  EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(BindingTest, PropertiesFieldsAndStaticMembersReadAndWriteAsFields) {
  // The area is computed on each read, so changing the radius from 2 to 3 moves it from 12 to 27.
  // The label belongs to Shape but is written through a Circle. A missing static reads as nil,
  // whereas a missing member of an object raises an error, as the cases below show.
  Run(R"lua(
    local c = Test.Circle.New(2)
    assert(c.radius == 2 and c.area == 12)
    c.radius = 3
    assert(c.area == 27)
    c.label = "big"
    assert(Test.Geometry.Label(c) == "big" and Test.Geometry.Label(nil) == "none")
    Test.Geometry.Counter = 5
    assert(Test.Geometry.Counter == 5)
    assert(Test.Geometry.Version == "1.2" and Test.Geometry.Answer == 42)
    assert(Test.Geometry.NoSuchStatic == nil)
  )lua");
  // Shows that the script's assignment went through the setter to the C++ variable and did not
  // just store a value in the class table.
  EXPECT_EQ(Geometry::counter, 5);
  // The reading case starts with return because a bare expression is not a Lua statement. An
  // assignment needs no such prefix.
  const struct {
    const char* code;
    const char* message;
  } errors[] = {
      {"Test.Circle.New(1).area = 3", "test:1: Circle.area is read-only"},
      {"Test.Geometry.Version = 'x'", "Test.Geometry.Version is read-only"},
      {"return Test.Circle.New(1).nothing", "test:1: Circle has no member 'nothing'"},
      {"Test.Circle.New(1).nothing = 1", "Circle has no property 'nothing'"},
      {"Test.Circle.New(1).Kind = 1", "Circle.Kind is a method and cannot be assigned"},
      {"Test.Circle.New(1).radius = 'wide'",
       "Test.Circle.radius: bad argument #1 (number expected, got string)"},
  };
  for (const auto& e : errors) {
    EXPECT_NE(ErrorOf(e.code).find(e.message), std::string::npos)
        << e.code << "\n got: " << ErrorOf(e.code);
  }
}

TEST_F(BindingTest, EnumerationsAreReadOnlyTablesOfNamedValues) {
  // Counting with pairs shows that the table exposes exactly its three names and no helper
  // entries, even though it refuses writes.
  Run(R"lua(
    local C = Test.Geometry.Corner
    assert(C.TopLeft == 0 and C.TopRight == 1 and C.BottomRight == 3)
    assert(Test.Geometry.CornerIndex(C.BottomRight) == 3)
    local n = 0
    for _ in pairs(C) do n = n + 1 end
    assert(n == 3)
  )lua");
  // An unknown enumerator raises an error instead of giving nil, so a misspelt name does not slip
  // into a later call unnoticed.
  EXPECT_NE(ErrorOf("return Test.Geometry.Corner.Middle")
                .find("Test.Geometry.Corner has no value 'Middle'"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Test.Geometry.Corner.Middle = 2").find("Test.Geometry.Corner is read-only"),
            std::string::npos);
}

TEST_F(BindingTest, PlainObjectsAreOwnedByTheScriptAndCollected) {
  // Both locals end with the chunk. The global held keeps the first object reachable, so a
  // collection may take only the second.
  Run(R"lua(
    local a = Test.Tracked.New(1)
    local b = Test.Tracked.New(2)
    held = a
  )lua");
  EXPECT_EQ(Tracked::alive, 2);
  Run("collectgarbage() collectgarbage()");
  EXPECT_EQ(Tracked::alive, 1);
  Run("held = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(Tracked::alive, 0);

  // One object pushed twice gives two userdata that still compare equal.
  auto shared = std::make_shared<Tracked>(3);
  state.registry().Function("Test.Same", [shared] { return shared; });
  Run("assert(Test.Same() == Test.Same() and Test.Same() ~= Test.Tracked.New(3))");

  // An object that outlives the state crosses without being owned.
  static Tracked forever(8);
  state.registry().Function("Test.Forever", [] { return Unowned(forever); });
  Run("assert(Test.Forever().value == 8) collectgarbage() collectgarbage()");
  EXPECT_EQ(forever.value, 8);
}

TEST_F(BindingTest, DerivedClassesSeeBaseMembersAndPassWhereTheBaseIsExpected) {
  // Circle binds only its constructor and radius; Kind, Scaled, label and area come from Shape.
  // Grow takes a Circle by reference, so the change from radius 1 to 2 is visible in the script's
  // own object.
  Run(R"lua(
    local c = Test.Circle.New(1)
    assert(c:Kind() == "circle" and c:Scaled(2) == 6 and c.label == "unnamed")
    assert(Test.Geometry.Area(c) == 3)
    Test.Geometry.Grow(c, 1)
    assert(c.radius == 2)
    -- A base pointer to a bound derived object arrives as the derived class.
    local made = Test.Shape.Make(1)
    assert(made.radius == 1 and made:Kind() == "circle")
    assert(Test.Shape.Make(0):Kind() == "shape")
    -- Statics of the base read through the derived class table.
    assert(Test.Circle.Make(2).radius == 2)
  )lua");
  // Circle is already bound, and the new name makes no difference. The extra parentheses keep the
  // macro from splitting its argument at the comma between the template arguments.
  EXPECT_THROW((state.registry().Class<Circle, Shape>("Test.Again")), std::logic_error);
  struct Unbound {};
  struct Child : Unbound {};
  // Fails because Unbound was never registered: Class looks up the base before it adds the derived
  // class.
  EXPECT_THROW((state.registry().Class<Child, Unbound>("Test.Child")), std::logic_error);
}

// One class has one binder: binding it again, under its own name or another,
// is refused and leaves what scripts see as it was.
TEST_F(BindingTest, BindingAClassAgainIsAnError) {
  Registry& r = state.registry();
  // Pairs each full message with the attempt that must cause it. In the first, Class throws before
  // it returns a builder, so the property named twice is never added.
  const std::vector<std::pair<std::string, std::function<void()>>> again = {
      {"Test.Shape is bound twice",
       [&] { r.Class<Shape>("Test.Shape").Property("twice", [](const Shape&) { return 2; }); }},
      {"Test.Shape cannot be bound again as Test.Other", [&] { r.Class<Shape>("Test.Other"); }},
      {"Test.Circle is bound twice", [&] { r.Class<Circle, Shape>("Test.Circle"); }},
  };
  for (const auto& [message, bind] : again) {
    try {
      bind();
      // Reached only when the second binding was accepted. It records the failure and lets the
      // loop go on to the remaining attempts.
      ADD_FAILURE() << "no error for: " << message;
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // Reading c.twice must raise an error, since a Circle would inherit the property if the refused
  // binding had added it to Shape. The area of 12 shows that the first binding still works.
  Run(R"lua(
    local c = Test.Circle.New(2)
    assert(Test.Other == nil)
    assert(not pcall(function() return c.twice end))
    assert(c.area == 12 and c.label == "unnamed")
  )lua");
}

TEST_F(BindingTest, TypeofGivesTypeObjectsThatCrossToCpp) {
  // These two functions exist only in this test's state. They take TypeObject parameters to show
  // that the value typeof returns can be passed back into C++.
  state.registry().Function("Test.IsCircle", [](const TypeObject& t) { return t.Is<Circle>(); });
  state.registry().Function("Test.Derives", [](const TypeObject& t, const TypeObject& base) {
    return t.IsSubclassOf(base);
  });
  // typeof accepts a class table or an instance, and both give equal type objects. Name is the
  // last part of FullName, and the subclass test runs one way only: Circle derives from Shape, not
  // the reverse.
  Run(R"lua(
    local t = typeof(Test.Circle)
    assert(t.Name == "Circle" and t.FullName == "Test.Circle" and tostring(t) == "Test.Circle")
    assert(t == typeof(Test.Circle) and t == typeof(Test.Circle.New(1)))
    assert(Test.IsCircle(t) and not Test.IsCircle(typeof(Test.Shape)))
    assert(Test.Derives(t, typeof(Test.Shape)) and not Test.Derives(typeof(Test.Shape), t))
    assert(t:IsSubclassOf(typeof(Test.Shape)))
  )lua");
  EXPECT_NE(ErrorOf("typeof({})").find("typeof: a bound class expected, got table"),
            std::string::npos);
  // Test is a table that holds classes but is not one itself, so it is refused just like an empty
  // table.
  EXPECT_NE(ErrorOf("typeof(Test)").find("typeof: a bound class expected"), std::string::npos);
}

TEST_F(BindingTest, VectorsAndColoursCrossAsTablesWithArithmetic) {
  // Plain tables go in, but results come back with the Vector3 or Color metatable, which is what
  // makes the operators work: (2, 3, 4) + (2, 2, 2) - (0, 0, 4) = (4, 5, 2). Missing parts are
  // filled in, z with 0 and alpha with 1. Writing to Vector3.zero raises no error, but the next
  // read still gives 0.
  Run(R"lua(
    local v = Test.Geometry.Move(Vector3.New(1, 2, 3), {x = 1, y = 1, z = 1})
    assert(getmetatable(v) == Vector3 and v.x == 2 and v.y == 3 and v.z == 4)
    local w = v + Vector3.one * 2 - Vector3.New(0, 0, 4)
    assert(w == Vector3.New(4, 5, 2) and tostring(w) == "(4.0, 5.0, 2.0)")
    assert(Vector3.Cross(Vector3.right, Vector3.up) == Vector3.forward)
    local moved2 = Test.Geometry.Move({x = 1, y = 2}, Vector3.zero)
    assert(moved2.z == 0, "a 2D vector passes as a 3D one")
    local c = Test.Geometry.Tint({r = 1, g = 0.5, b = 0})
    assert(getmetatable(c) == Color and c.a == 1 and c.g == 0.5)
    assert((Quaternion.Euler(0, 90, 0) * Vector3.forward) == Vector3.right)
    Vector3.zero.x = 5
    assert(Vector3.zero.x == 0, "shared constants cannot be changed")
  )lua");
}

TEST_F(BindingTest, ScriptsCannotBreakObjectsThroughTheirMetatables) {
  // A metamethod called by hand on a foreign value or twice on the same
  // object is refused or harmless, never a crash.
  Run(R"lua(
    local t = Test.Tracked.New(1)
    local mt = getmetatable(t)
    assert(not pcall(mt.__index(io.stdout, "Value"), io.stdout))
    assert(not pcall(mt.__index, io.stdout, "value"))
    assert(not pcall(mt.__index, io.stdout, "nothing"))
    assert(not pcall(mt.__newindex, newproxy(), "value", 1))
    mt.__gc(t)
    mt.__gc(t)
    local ok, err = pcall(function() return t:Value() end)
    assert(not ok and err:find("self is userdata, not a Tracked"), err)
    assert(not pcall(Test.Geometry.Area, t))
  )lua");
  // The object must be destroyed exactly once: if the second __gc destroyed it again, the count
  // would be -1.
  EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
}  // namespace Korvane::Lua
