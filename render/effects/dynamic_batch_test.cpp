// The particle batcher as scripts drive it: a real script state bound as the
// client binds it, over a real frame loop.

#include "render/effects/dynamic_batch.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/object/scene.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "render/bind.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

using engine::Color32;
using engine::LogType;
using engine::Particle;
using engine::Vector3;

// Each test gets its own script state, frame loop and log capture, and drives the batcher mostly
// through script while checking the results from C++.
class DynamicBatchTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    state.Bind({&BindEngine, &BindRender});
    // The script global batch set here is what the later script snippets call.
    Run("batch = Korvane.DynamicBatch.Instance");
  }
  void TearDown() override {
    // The time source is shared by the whole process. Without this reset, the fixed clock of the
    // creation time test would carry over into later tests.
    engine::Time::SetRealtimeSource(nullptr);
    LuaTest::TearDown();
  }

  // A particle template of that capacity, the script global of its name.
  engine::Handle<engine::GameObject> Template(const std::string& name, int capacity = 1000) {
    auto go = engine::GameObject::Create(name);
    auto ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.maxParticles = capacity;
    // The speed of 4 and the position (5, 5, 5) differ from what InitParticleSystem sets, so a
    // clone that kept the template's values would fail the checks.
    ps->main.startSpeed = 4;
    go->transform().set_position({5, 5, 5});
    state.Set(name, go);
    return go;
  }

  // Gives an empty handle for an unknown id, so a test can assert on it before using it.
  static engine::Handle<engine::ParticleSystem> System(int id) {
    const ParticleSystemObj* system = DynamicBatch::Instance()->Find(id);
    return system != nullptr ? system->m_ps : engine::Handle<engine::ParticleSystem>{};
  }
  // Returns 0 both for an unknown id and for a system without records; use Find to tell the two
  // apart.
  static std::size_t Records(int id) {
    const ParticleSystemObj* system = DynamicBatch::Instance()->Find(id);
    return system != nullptr ? system->m_allObj.size() : 0;
  }
  // Returns a copy of the live particles, unaffected by later frames. The id must be registered,
  // because the handle is used without a check.
  static std::vector<Particle> Live(int id) {
    auto ps = System(id);
    std::vector<Particle> out(static_cast<std::size_t>(ps->particleCount()));
    ps->GetParticles(out);
    return out;
  }
  // One frame of 0.02 seconds runs the batcher's Update, and with it one Step; setter changes show
  // in the particles only after this.
  void Frame() { loop.RunFrame(0.02f); }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(DynamicBatchTest, TheInstanceIsOneKeptObject) {
  auto batch = DynamicBatch::Instance();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->gameObject()->name(), "DynamicBatch");
  EXPECT_EQ(batch->gameObject()->scene().name(), "DontDestroyOnLoad");
  EXPECT_TRUE(Eval<bool>("Korvane.DynamicBatch.Instance == batch"));
}

// Follows one object from its default record through a position alone to a full set of values,
// with a frame between each change and its check.
TEST_F(DynamicBatchTest, ANewObjectIsInvisibleUntilItIsSized) {
  auto tpl = Template("tree");
  Run(R"lua(
    batch:InitParticleSystem(tree, 1)
    batch:AddParticleObj(1, 10)
  )lua");
  auto ps = System(1);
  ASSERT_TRUE(ps);
  EXPECT_NE(ps->gameObject(), tpl) << "the system is a clone";
  EXPECT_FALSE(ps->main.loop);
  EXPECT_FALSE(ps->main.playOnAwake);
  EXPECT_FLOAT_EQ(ps->main.startSpeed, 0.0f);
  EXPECT_EQ(ps->gameObject()->transform().position(), Vector3::zero);
  Frame();
  ASSERT_EQ(Live(1).size(), 1u);
  EXPECT_EQ(Live(1)[0].startSize3D, Vector3::zero);
  EXPECT_EQ(Live(1)[0].position, Vector3::zero);

  Run("batch:SetPosition(1, 10, Vector3(1, 2, 3))");
  Frame();
  EXPECT_EQ(Live(1)[0].position, Vector3(1, 2, 3));
  EXPECT_EQ(Live(1)[0].startSize3D, Vector3::zero) << "a position alone keeps it invisible";

  Run(R"lua(
    batch:SetPositionRotationScale(1, 10, Vector3(3, 0, 4), Vector3(0, 90, 45), 1.5)
    batch:SetColor(1, 10, Color(1, 0, 0.5, 1))
    -- Unknown systems and objects are ignored.
    batch:SetColor(1, 99, Color(0, 0, 0, 0)); batch:SetPosition(7, 10, Vector3(9, 9, 9))
    batch:SetPositionRotationScale(7, 1, Vector3(9, 9, 9), Vector3(0, 0, 0), 9)
    batch:RemoveParticle(7); batch:RemoveParticleObj(7, 1); batch:RemoveParticleObj(1, 99)
  )lua");
  Frame();
  const Particle p = Live(1)[0];
  EXPECT_EQ(p.position, Vector3(3, 0, 4));
  EXPECT_EQ(p.rotation3D, Vector3(0, 90, 45));
  EXPECT_EQ(p.startSize3D, Vector3(1.5f, 1.5f, 1.5f));
  // The green 0 and blue 0.5 set above arrive as 0 and 127, the latter because 127.5 is truncated.
  EXPECT_EQ(p.startColor, (Color32{255, 0, 127, 255}));
  EXPECT_EQ(log.Entries().size(), 0u) << "nothing is logged for unknown ids";
}

// Three adds emit three particles, but the repeated id 1 yields only two records. Removing id 2
// leaves one record, and the particle count drops from 3 straight to 1.
TEST_F(DynamicBatchTest, ADuplicateIdLeavesOneParticleMoreUntilARemovalCutsTheCount) {
  Template("rock");
  Run(R"lua(
    batch:InitParticleSystem(rock, 2)
    batch:AddParticleObj(2, 1); batch:AddParticleObj(2, 2); batch:AddParticleObj(2, 1)
    batch:SetPositionRotationScale(2, 1, Vector3(1, 0, 0), Vector3(0, 0, 0), 1)
  )lua");
  EXPECT_EQ(log.Count(LogType::Error,
                      "fatal error !! AddParticleObj---idParticleSystem=2--idParticleObj already "
                      "exist=1"),
            1);
  EXPECT_EQ(Records(2), 2u);
  EXPECT_EQ(System(2)->particleCount(), 3);
  Frame();
  EXPECT_EQ(Live(2)[0].position, Vector3(1, 0, 0)) << "the first record is kept";
  Run("batch:RemoveParticleObj(2, 2)");
  EXPECT_EQ(Records(2), 1u);
  EXPECT_EQ(System(2)->particleCount(), 1);
  EXPECT_EQ(Live(2)[0].position, Vector3(1, 0, 0));
}

// The first removal empties the system and keeps it; the second, on the empty system, forgets it.
// The id can then be registered again, with a new clone beside the old one.
TEST_F(DynamicBatchTest, ASystemWithoutRecordsIsForgottenAndItsCloneStays) {
  Template("flag");
  Run(R"lua(
    batch:InitParticleSystem(flag, 3)
    batch:AddParticleObj(3, 1)
    batch:RemoveParticleObj(3, 1)
  )lua");
  ASSERT_TRUE(System(3)) << "removing the last record keeps the system";
  EXPECT_EQ(System(3)->particleCount(), 0);
  auto clone = System(3)->gameObject();

  Run("batch:RemoveParticleObj(3, 1)");
  EXPECT_EQ(DynamicBatch::Instance()->Find(3), nullptr);
  EXPECT_TRUE(clone) << "the clone is left in the scene";
  Run("batch:AddParticleObj(3, 1)");
  EXPECT_EQ(log.Count(LogType::Error, "3----- not find  !!!"), 1);

  Run("batch:InitParticleSystem(flag, 3)");
  ASSERT_TRUE(System(3));
  EXPECT_NE(System(3)->gameObject(), clone);
  EXPECT_TRUE(clone);
  Run("batch:InitParticleSystem(flag, 3)");
  EXPECT_EQ(log.Count(LogType::Error, "fatal error !!! InitParticleSystem id 3 already exist "), 1);
  Frame();
}

// Six ids with one repeated give five records, while the template's capacity holds the system to
// three particles.
TEST_F(DynamicBatchTest, ListsAddInOneEmissionAndTheCapacityBoundsWhatIsDrawn) {
  Template("house", 3);
  Run(R"lua(
    batch:AddParticleObjs(42, {})
    batch:InitParticleSystem(house, 4)
    batch:AddParticleObjs(4, {})
  )lua");
  EXPECT_EQ(log.Entries().size(), 0u) << "an empty list does nothing, even for an unknown id";
  Run("batch:AddParticleObjs(42, {1})");
  EXPECT_EQ(log.Count(LogType::Error, "42----- not find  !!!"), 1);

  Run(R"lua(
    batch:AddParticleObjs(4, {1, 2, 2, 3, 4, 5})
    for i = 1, 5 do batch:SetPositionRotationScale(4, i, Vector3(i, 0, 0), Vector3(0, 0, 0), 1) end
  )lua");
  EXPECT_EQ(log.Count(LogType::Error, "idParticleSystem=4--idParticleObj already exist=2"), 1);
  EXPECT_EQ(Records(4), 5u);
  EXPECT_EQ(System(4)->particleCount(), 3) << "the template's capacity";
  Frame();
  const auto live = Live(4);
  ASSERT_EQ(live.size(), 3u);
  // Record i sits at position i - 1, so the three particles show ids 1, 2 and 3 at x = 1, 2 and 3.
  // Ids 4 and 5 keep their records undrawn.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(live[static_cast<std::size_t>(i)].position.x, i + 1);

  auto clone = System(4)->gameObject();
  Run("batch:RemoveParticle(4)");
  // The handle turns false without a frame in between, which shows that the destruction is
  // immediate.
  EXPECT_FALSE(clone) << "destroyed at once";
  EXPECT_EQ(DynamicBatch::Instance()->Find(4), nullptr);
}

TEST_F(DynamicBatchTest, TheTextureAnimationColourCarriesTheCreationTime) {
  EXPECT_EQ(DynamicBatch::EncodeTime(1234.5), (Color32{0, 59, 127, 255}));
  EXPECT_EQ(DynamicBatch::EncodeTime(0.0), (Color32{0, 0, 0, 255}));
  // At 1000999.999 red is 1000 / 1000, stored as 255, green is 0.999 * 255 = 254.7, stored as 254,
  // and blue likewise gives 254.
  EXPECT_EQ(DynamicBatch::EncodeTime(1000999.999), (Color32{255, 254, 254, 255}));

  engine::Time::SetRealtimeSource([] { return 1234.5; });
  engine::Random::InitState(7);
  Template("glow");
  Run(R"lua(
    batch:InitParticleSystem(glow, 5)
    batch:AddParticleObj_TextureAnimation(5, 1)
  )lua");
  // Moving the clock shows that the colour is fixed at creation. Encoded afresh, 5000.25 would
  // give 1, 0, 63 instead of 0, 59, 127.
  engine::Time::SetRealtimeSource([] { return 5000.25; });
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    const auto live = Live(5);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].startColor, (Color32{0, 59, 127, 255})) << "frame " << frame;
  }
}

// The two systems get different velocities, lifetimes and colours, so particles leaking from one
// to the other through the shared array would be noticed.
TEST_F(DynamicBatchTest, RemovingFromOneSystemLeavesAnotherSystemsParticlesAlone) {
  Template("a");
  Template("b");
  Run(R"lua(
    batch:InitParticleSystem(a, 1)
    batch:InitParticleSystem(b, 2)
    batch:AddParticleObjs(1, {1, 2, 3})
    local p = engine.ParticleSystem.EmitParams.New()
    p.velocity = Vector3(1, 2, 3); p.startLifetime = 100; p.startColor = Color(0, 1, 0, 1)
    batch:AddParticleObj(2, 1, p)
    batch:AddParticleObj(2, 2, p)
  )lua");
  ASSERT_EQ(Records(2), 2u);
  EXPECT_EQ(DynamicBatch::Instance()->Find(2)->m_allObj[0].color, engine::Color(0, 1, 0, 1));
  // Systems are walked in ascending id order, so the array ends up holding system 2 just before a
  // removal from system 1.
  Frame();  // the shared array now holds the system walked last
  const auto before = Live(2);
  Run("batch:RemoveParticleObj(1, 2)");
  const auto first = Live(1);
  ASSERT_EQ(first.size(), 2u);
  for (const Particle& p : first) {
    EXPECT_EQ(p.velocity, Vector3::zero);
    // System 1's clone emits with the largest float as its lifetime, while particles from system 2
    // would have at most 100 seconds left.
    EXPECT_GT(p.remainingLifetime, 1e30f);
  }
  const auto after = Live(2);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].velocity, Vector3(1, 2, 3));
    // No frame runs between the two readings, so the remaining lifetimes can be compared for exact
    // equality.
    EXPECT_EQ(after[i].remainingLifetime, before[i].remainingLifetime);
    EXPECT_EQ(after[i].startColor, (Color32{0, 255, 0, 255}));
  }
}

// Three frames run after the clone is gone, yet one error is expected, because the first Step also
// drops the entry. System 2 must still be drawn.
TEST_F(DynamicBatchTest, ACloneDestroyedFromOutsideIsDroppedOnceWithAnError) {
  Template("a");
  Template("b");
  Run(R"lua(
    batch:InitParticleSystem(a, 1); batch:InitParticleSystem(b, 2)
    batch:AddParticleObj(1, 1); batch:AddParticleObj(2, 1)
  )lua");
  engine::Object::DestroyImmediate(System(1)->gameObject());
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(log.Count(LogType::Error, "was destroyed without RemoveParticle"), 1);
  EXPECT_EQ(DynamicBatch::Instance()->SystemCount(), 1u);
  // Adding to the dropped id logs an error, while setting a position on it is silent, so the count
  // below stays at one.
  Run("batch:AddParticleObj(1, 2); batch:SetPosition(1, 1, Vector3(1, 1, 1))");
  EXPECT_EQ(log.Count(LogType::Error, "1----- not find  !!!"), 1);
  EXPECT_EQ(Live(2).size(), 1u);
}

// Covers a template without a particle system, which logs an error and registers nothing, and
// script calls with wrong or missing arguments, which must raise a script error.
TEST_F(DynamicBatchTest, BadInputIsRefusedOrLogged) {
  auto bare = engine::GameObject::Create("bare");
  state.Set("bare", bare);
  Run("batch:InitParticleSystem(bare, 9)");
  EXPECT_EQ(
      log.Count(LogType::Error, "AddParticleSystem fatal error !!   can't find particle system"),
      1);
  EXPECT_EQ(DynamicBatch::Instance()->Find(9), nullptr);
  EXPECT_TRUE(engine::GameObject::Find("bare(Clone)")) << "the clone stays in the scene";

  for (const char* call : {"batch:AddParticleObj('x', 1)", "batch:AddParticleObjs(1, 'ids')",
                           "batch:SetPosition(1, 1, 'here')", "batch:InitParticleSystem(nil, 1)",
                           "batch:SetColor(1, 1)"}) {
    const std::string error = ErrorOf(call);
    // Cuts out the method name, which the error text must contain. The prefix before it is 6
    // characters long; in the SetColor call the bracket is at 14, so 8 characters are taken.
    const std::string name = std::string(call).substr(6, std::string(call).find('(') - 6);
    EXPECT_NE(error.find(name), std::string::npos) << call << ": " << error;
  }
}

}  // namespace
}  // namespace Korvane
