// The FOW singleton and pool bases.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/fow_class_obj_pool.h"
#include "core/fow_singleton.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"

namespace {

// Construction, Init and Dispose are logged here in order, so a test can also prove that a call
// did not happen.
std::vector<std::string> g_calls;

class Registry : public FOW::Singleton<Registry> {
 public:
  Registry() { g_calls.push_back("construct"); }
  void Init() override {
    g_calls.push_back("init");
    // Asking for the instance from Init gives this one, not a second.
    self = instance().get();
  }
  void Dispose() override { g_calls.push_back("dispose"); }
  Registry* self = nullptr;
};

TEST(FowSingletonTest, BuiltOnceWithInitAndReleasedWithoutDispose) {
  g_calls.clear();
  auto first = Registry::instance();
  ASSERT_TRUE(first);
  // Init ran while the instance was already stored; had it not been, the call inside Init would
  // have built another object.
  EXPECT_EQ(first->self, first.get());
  EXPECT_EQ(Registry::instance(), first);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"construct", "init"}));

  Registry::Release();
  EXPECT_EQ(g_calls.size(), 2u) << "released without Dispose";
  EXPECT_EQ(first->self, first.get()) << "a holder of the old instance keeps it";
  auto second = Registry::instance();
  // The old object is still held by first, so its address cannot have been reused and the
  // inequality really means a new object.
  EXPECT_NE(second, first);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"construct", "init", "construct", "init"}));
  // Leaves no instance behind for code that runs later in the process.
  Registry::Release();
}

// Counts Init and Dispose in static members, because the counts must survive the destruction of
// the component they describe.
class View : public FOW::MonoSingleton<View> {
  ENGINE_TYPE(View, "FOW.Tests.View")
 public:
  static inline int inits = 0;
  static inline int disposals = 0;
  void Init() override { ++inits; }
  void Dispose() override { ++disposals; }
};

class FowMonoSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered so that a test can load it by its short name, "Other".
    engine::SceneManager::RegisterScene("Assets/Scenes/Other.scene");
    View::inits = 0;
    View::disposals = 0;
  }
  void TearDown() override {
    // A View left alive would be picked up as the instance by the next test.
    for (const auto& v : engine::FindObjectsOfType<View>(true))
      engine::Object::DestroyImmediate(v->gameObject());
  }
  engine::EngineLoop loop;
};

TEST_F(FowMonoSingletonTest, CreatesAnObjectNamedByTheShortTypeNameUnderBootOrAtTheRoot) {
  // One pass has no "Boot" object and the view must survive scene loads as a root; the other has
  // one and the view must become its child.
  for (const bool withBoot : {false, true}) {
    SCOPED_TRACE(withBoot ? "with Boot" : "without Boot");
    View::inits = 0;
    engine::Handle<engine::GameObject> boot;
    if (withBoot) boot = engine::GameObject::Create("Boot");
    auto view = View::instance();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->gameObject()->name(), "View");
    EXPECT_EQ(View::inits, 1);
    EXPECT_TRUE(View::instance() == view);
    engine::Transform* parent = view->gameObject()->transform().parent();
    if (withBoot) {
      ASSERT_NE(parent, nullptr);
      EXPECT_TRUE(parent->gameObject() == boot);
    } else {
      EXPECT_EQ(parent, nullptr);
      EXPECT_EQ(view->gameObject()->scene().name(), "DontDestroyOnLoad");
      ASSERT_TRUE(engine::SceneManager::LoadScene("Other"));
      // Runs a frame after the load request, so the checks below see the view after the scene
      // change.
      loop.RunFrame(0.02f);
      EXPECT_TRUE(view) << "kept across scene loads";
      EXPECT_TRUE(View::instance() == view);
    }

    // Read just before DestroySelf, so the check holds whatever the earlier pass added to the
    // counter.
    const int disposals = View::disposals;
    view->DestroySelf();
    // Dispose has run before DestroySelf returns, while the handle is checked as empty only after
    // the next frame.
    EXPECT_EQ(View::disposals, disposals + 1);
    loop.RunFrame(0.02f);
    EXPECT_FALSE(view);
    if (boot) engine::Object::DestroyImmediate(boot);
  }
}

TEST_F(FowMonoSingletonTest, TheFirstToWakeIsTheInstanceAndALaterOneIsLeftAlone) {
  // Nobody has asked for the instance yet: adding the component is enough to make it the instance
  // and run Init. It keeps the name "Placed" and is not renamed to "View".
  auto placed = engine::GameObject::Create("Placed")->AddComponent<View>();
  EXPECT_EQ(View::inits, 1);
  EXPECT_TRUE(View::instance() == placed);
  EXPECT_EQ(placed->gameObject()->name(), "Placed");
  EXPECT_EQ(placed->gameObject()->scene().name(), "DontDestroyOnLoad");

  auto second = engine::GameObject::Create("Second")->AddComponent<View>();
  // The second component gets no Init, is not moved to the persistent scene and is not destroyed.
  EXPECT_EQ(View::inits, 1);
  EXPECT_NE(second->gameObject()->scene().name(), "DontDestroyOnLoad");
  EXPECT_TRUE(View::instance() == placed);

  // Once the instance is gone, the one left in the scene is taken as it is.
  placed->DestroySelf();
  loop.RunFrame(0.02f);
  EXPECT_TRUE(View::instance() == second);
  // Still 1, so the second view became the instance without an Init of its own.
  EXPECT_EQ(View::inits, 1);
  // One view in total shows that the existing one was taken and no new object was created.
  EXPECT_EQ(engine::FindObjectsOfType<View>().size(), 1u);
}

// Pool callbacks log here with the object's id, which shows both the order and the object
// concerned.
std::vector<std::string> g_events;

// Takes its id from a running count of constructions, so a reused object keeps its old id and a
// new one stands out. The count is not reset, so the literal ids in the test below depend on no
// Cell having been made earlier in the process.
class Cell : public FOW::PooledClassObject {
 public:
  static inline int made = 0;
  Cell() : id(++made) {}
  void OnInit() override { g_events.push_back("init " + std::to_string(id)); }
  void OnRelease() override { g_events.push_back("release " + std::to_string(id)); }
  void Dispose() override { g_events.push_back("dispose " + std::to_string(id)); }
  const int id;
};

class Marker : public FOW::PooledClassObject {
 public:
  void OnInit() override {}
  void OnRelease() override { g_events.push_back("release marker"); }
  void Dispose() override { g_events.push_back("dispose marker"); }
};

TEST(FowClassObjPoolTest, HandsOutTheOldestGivenBackNumbersEachAndDisposesWhatItHolds) {
  g_events.clear();
  auto a = FOW::ClassObjPool<Cell>::Get();
  auto b = FOW::ClassObjPool<Cell>::Get();
  auto c = FOW::ClassObjPool<Cell>::Get();
  // Read after the first Get, since the pool is created there and would be null before it.
  auto pool = FOW::ClassObjPool<Cell>::Instance();
  ASSERT_TRUE(pool);
  ASSERT_EQ(FOW::ClassObjPoolBase::InstanceList().size(), 1u);
  EXPECT_EQ(FOW::ClassObjPoolBase::InstanceList()[0], pool);
  EXPECT_EQ(a->usingSeq, 1u);
  EXPECT_EQ(b->usingSeq, 2u);
  EXPECT_EQ(c->usingSeq, 3u);
  EXPECT_TRUE(a->bChkReset);
  EXPECT_EQ(a->holder.lock(), pool);

  // Given back in the order b, a, so the queue differs from the order of creation and the test can
  // tell oldest given back from oldest made.
  b->Release();
  a->Release();
  EXPECT_EQ(a->usingSeq, 0u);
  EXPECT_EQ(pool->Count(), 2u);
  // First in, first out: b went back first.
  auto d = FOW::ClassObjPool<Cell>::Get();
  EXPECT_EQ(d, b);
  // A reused object gets a fresh number: b was 2 before and is 4 now.
  EXPECT_EQ(d->usingSeq, 4u);
  auto e = FOW::ClassObjPool<Cell>::Get();
  EXPECT_EQ(e, a);
  auto f = FOW::ClassObjPool<Cell>::Get();
  EXPECT_EQ(f->id, 4) << "a new one once the queue is empty";
  EXPECT_EQ(pool->ReqSeq(), 6u);
  // Each Get ends in OnInit, for reused objects too, so ids 2 and 1 are initialized twice; id 4
  // appears when the queue has run dry.
  EXPECT_EQ(g_events, (std::vector<std::string>{"init 1", "init 2", "init 3", "release 2", "release 1",
                                                "init 2", "init 1", "init 4"}));

  // A second pool lists itself after the first; disposing goes in list order
  // and empties the list.
  auto m = FOW::ClassObjPool<Marker>::Get();
  m->Release();
  // Cells 3 and 4 go back, in that order. Cells 2 and 1 are still held by d and e, so the pool has
  // no reference to them and Dispose does not reach them.
  c->Release();
  f->Release();
  // Drops the release entries just logged, leaving only what Dispose causes.
  g_events.clear();
  FOW::ClassObjPoolBase::Dispose();
  EXPECT_EQ(g_events, (std::vector<std::string>{"dispose 3", "dispose 4", "dispose marker"}));
  EXPECT_TRUE(FOW::ClassObjPoolBase::InstanceList().empty());
  EXPECT_EQ(pool->Count(), 0u);

  // An object made outside any pool has nowhere to go back to.
  g_events.clear();
  // Made directly, so its holder is empty and Release stops after OnRelease. The expected text
  // uses the object's own id instead of a fixed number.
  auto loose = std::make_shared<Cell>();
  loose->Release();
  EXPECT_EQ(g_events, (std::vector<std::string>{"release " + std::to_string(loose->id)}));
  EXPECT_EQ(pool->Count(), 0u);
}

}  // namespace
