// Engine objects from the script's side: held weakly, one userdata per
// object, absent once destroyed, and seen as their most derived bound class.

#include <gtest/gtest.h>

#include <string>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "testing/lua_state.h"

namespace Korvane::Lua {
namespace {

using testing::LuaTest;

// Registered below without a name argument; scripts reach it as Test.Probe, the string given to
// ENGINE_TYPE.
class Probe : public engine::Behaviour {
  ENGINE_TYPE(Probe, "Test.Probe")
 public:
  int hits = 0;
  // Answers the running total, not the step: Hit(5) on a new probe gives 5, and a following Hit(2)
  // would give 7.
  int Hit(int by) { return hits += by; }
  // Destroys its own object while it runs and then still reads its members.
  int SelfDestruct() {
    engine::Object::DestroyImmediate(gameObject());
    // The 100 marks this return path: 5 hits give 105, so a lost or reset count would show.
    return hits + 100;
  }
};

// Not bound itself: scripts see it as the nearest bound base.
class QuietProbe : public Probe {
  ENGINE_TYPE(QuietProbe, "Test.QuietProbe")
};

// Each test gets a new fixture, so the registrations and `kept` start afresh every time.
class EngineObjectTest : public LuaTest {
 protected:
  void SetUp() override {
    Registry& r = state.registry();
    r.Class<engine::Object>("Engine.Object")
        .Property(
            "name", [](const engine::Object& o) -> const std::string& { return o.name(); },
            [](engine::Object& o, std::string n) { o.set_name(std::move(n)); })
        .Method("GetInstanceID", &engine::Object::GetInstanceID);
    r.Class<engine::GameObject, engine::Object>("Engine.GameObject")
        .Static("Create",
                [](std::string name) { return engine::GameObject::Create(std::move(name)); })
        .Method("AddProbe", [](engine::GameObject& go) { return go.AddComponent<Probe>(); })
        .Method("AddQuietProbe",
                [](engine::GameObject& go) { return go.AddComponent<QuietProbe>(); })
        .Method("FirstComponent", [](engine::GameObject& go) -> engine::Component* {
          // The declared return type hides the component's real class, so the push has to find it.
          // back() needs a non-empty list; the test adds a probe first.
          return go.GetAllComponents().back().Get();
        });
    r.Class<engine::Component, engine::Object>("Engine.Component")
        .Property("gameObject", &engine::Component::gameObject);
    r.Class<engine::Behaviour, engine::Component>("Engine.Behaviour");
    r.Class<Probe, engine::Behaviour>()
        .Method("Hit", &Probe::Hit)
        .Method("SelfDestruct", &Probe::SelfDestruct)
        .Field("hits", &Probe::hits);
    // Taking a reference makes a destroyed object a bad argument, where the pointer parameter of
    // Test.NameOf accepts it as null.
    r.Function("Test.Destroy", [](engine::Object& o) {
      engine::Object::DestroyImmediate(engine::Handle<engine::Object>(&o));
    });
    // The lambdas capture the fixture, so they may run only while it exists.
    r.Function("Test.Keep", [this](engine::Handle<engine::Object> h) { kept = std::move(h); });
    r.Function("Test.Kept", [this] { return kept; });
    r.Function("Test.NameOf", [](const engine::Object* o) {
      return o != nullptr ? o->name() : std::string("none");
    });
  }

  engine::EngineLoop loop;
  // A weak handle outside Lua: it keeps neither the object nor its userdata alive, which the
  // destruction and collection tests rely on.
  engine::Handle<engine::Object> kept;
};

TEST_F(EngineObjectTest, OneObjectIsOneUserdataWhileScriptsHoldIt) {
  // rawequal bypasses any __eq metamethod, so it proves one userdata rather than two that compare
  // equal. The object comes back by two routes, a property getter and a handle stored in C++.
  Run(R"lua(
    local go = Engine.GameObject.Create("box")
    local p = go:AddProbe()
    assert(rawequal(p.gameObject, go), "the same object pushed twice is the same value")
    assert(p.gameObject == go and p.name == "box")
    Test.Keep(p)
    assert(rawequal(Test.Kept(), p))
    assert(tostring(go) == "box (Engine.GameObject)")
    go.name = "crate"
    assert(p.name == "crate" and Test.NameOf(p) == "crate" and Test.NameOf(nil) == "none")
  )lua");
}

TEST_F(EngineObjectTest, ObjectsArriveAsTheirMostDerivedBoundClass) {
  Run(R"lua(
    local go = Engine.GameObject.Create("a")
    go:AddProbe()
    local c = go:FirstComponent()          -- returned as a Component*
    assert(c:Hit(2) == 2 and c.hits == 2)
    assert(typeof(c) == typeof(Test.Probe))
    local q = go:AddQuietProbe()           -- an unbound subclass of Probe
    assert(typeof(q) == typeof(Test.Probe) and q:Hit(1) == 1)
  )lua");
}

TEST_F(EngineObjectTest, ADestroyedObjectIsAbsent) {
  // `go` and `probe` are globals here because the chunks in `errors` run separately and could not
  // see locals.
  Run(R"lua(
    go = Engine.GameObject.Create("doomed")
    probe = go:AddProbe()
    Test.Keep(go)
    assert(not IsNull(go) and IsNull(nil) and not IsNull(probe))
    Test.Destroy(go)
    assert(IsNull(go) and IsNull(probe), "the object and its components are gone")
    assert(Test.Kept() == nil, "C++ handing back a destroyed object gives nil")
    assert(Test.NameOf(go) == "none", "a nullable parameter receives null")
    assert(tostring(go) == "null")
  )lua");
  // An error names the class that declares the member but describes the object by its own class:
  // `name` is bound on Engine.Object, yet self is a GameObject.
  const struct {
    const char* code;
    const char* message;
  } errors[] = {
      {"probe:Hit(1)", "test:1: Test.Probe.Hit: self is a destroyed Probe"},
      {"return go.name", "Engine.Object.name: self is a destroyed GameObject"},
      {"Test.Destroy(go)",
       "Test.Destroy: bad argument #1 (Object expected, got destroyed GameObject)"},
  };
  for (const auto& e : errors) {
    // The expected text is searched for as a substring, so a position prefix may precede it.
    EXPECT_NE(ErrorOf(e.code).find(e.message), std::string::npos)
        << e.code << "\n got: " << ErrorOf(e.code);
  }
}

TEST_F(EngineObjectTest, AnObjectDestroyedDuringItsOwnCallStaysValidUntilTheCallEnds) {
  Run(R"lua(
    local go = Engine.GameObject.Create("self")
    local p = go:AddProbe()
    p:Hit(5)
    assert(p:SelfDestruct() == 105)
    assert(IsNull(p) and IsNull(go))
  )lua");
}

TEST_F(EngineObjectTest, TheCacheHoldsNothingAlive) {
  // After `go = nil` no script value refers to the object. The first collection may just run a
  // userdata's finalizer, and the second frees its memory. Instance ids are compared because the
  // old userdata is no longer there to compare with.
  Run(R"lua(
    local go = Engine.GameObject.Create("temp")
    Test.Keep(go)
    id = go:GetInstanceID()
    go = nil
    collectgarbage() collectgarbage()
    local again = Test.Kept()
    assert(again ~= nil and again:GetInstanceID() == id, "a collected userdata is made anew")
  )lua");
}

}  // namespace
}  // namespace Korvane::Lua
