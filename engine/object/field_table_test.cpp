/*
 * Exercises field tables end to end, from template JSON to a built component, back to JSON, and on
 * to a cloned tree. The suite registers two component types and their tables once, then each
 * fixture test builds a small object tree and looks at the component's members and the captured
 * log warnings. References are checked both as handles and as the paths or asset names they are
 * written back as. One separate test gives malformed timeline JSON straight to its parser.
 */
#include "engine/object/field_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/animation/timeline.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/format.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/camera.h"
#include "engine/object/instantiate.h"
#include "engine/object/scene.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

// The gap between 0 and 3 means a name has to be matched to its listed value, since its position
// in the list would give 1 for Locked.
enum class Mode : int { Free = 0, Locked = 3 };

// A plain struct with no type registration of its own, read through a nested table. Its handle is
// filled only after the build, through a pointer into the vector, so the list must not be resized
// between reading and resolving.
struct Stop {
  float at = 0;
  Handle<Transform> point;
};

class Probe : public Behaviour {
  ENGINE_TYPE(Probe, "Test.TableProbe")
 public:
  float speed = 1;
  int count = 0;
  // One byte wide, so the reader's limits come from the member's type: 200 fits, while -1 is
  // refused where a bare cast would store 255.
  std::uint8_t small = 0;
  bool on = false;
  std::string label;
  Mode mode = Mode::Free;
  Vector3 offset;
  Color tint;
  Handle<Transform> target;
  Handle<GameObject> holder;
  Handle<Camera> none_camera;  // stays unset: nothing of that type in the tree
  std::vector<Handle<Transform>> points;
  std::vector<float> weights;
  std::vector<Stop> stops;
  Handle<Material> material;
  Handle<TimelineAsset> timeline;
  // What the references were when the component woke.
  bool target_set_at_awake = false;

 protected:
  // Scene paths are resolved after the tree is built but before it wakes. Recording the state here
  // tells that order apart from a reference that arrives later, which would look the same once the
  // build returns.
  void Awake() override { target_set_at_awake = static_cast<bool>(target); }
};

// Its table lists only its own field, so the inherited ones must come through the table registered
// for Probe.
class ProbeChild : public Probe {
  ENGINE_TYPE(ProbeChild, "Test.TableProbeChild")
 public:
  float extra = 0;
};

class FieldTableTest : public ::testing::Test {
 protected:
  // Component types and tables are registered per type and not per fixture object, so once for the
  // suite is enough. The factory entry lets a template's type name create the component; the table
  // lets its fields be applied.
  static void SetUpTestSuite() {
    ComponentFactory::Register<Probe>();
    ComponentFactory::Register<ProbeChild>();
    FieldTable<Probe>()
        .Field("speed", &Probe::speed)
        .Field("count", &Probe::count)
        .Field("small", &Probe::small)
        .Field("on", &Probe::on)
        .Field("label", &Probe::label)
        .Enum("mode", &Probe::mode, {{"Free", 0}, {"Locked", 3}})
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("target", &Probe::target)
        .Field("holder", &Probe::holder)
        .Field("noneCamera", &Probe::none_camera)
        .Field("points", &Probe::points)
        .Field("weights", &Probe::weights)
        .List("stops", &Probe::stops,
              FieldTable<Stop>().Field("at", &Stop::at).Field("point", &Stop::point))
        .Field("material", &Probe::material)
        .Field("timeline", &Probe::timeline)
        .Register();
    FieldTable<ProbeChild>().Field("extra", &ProbeChild::extra).Register();
  }

  // A fatal assertion here only returns from this helper, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void OpenBundle() {
    BundleWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Add("Assets/Fx/Glow.mat.json", AssetKind::Material,
                           R"({"shader":"UI/Default"})", &error))
        << error;
    ASSERT_TRUE(writer.Add("Assets/Fx/Intro.timeline.json", AssetKind::Data,
                           R"({"type":"engine.TimelineAsset","tracks":[
                               {"name":"Hero","clips":[{"displayName":"A","start":1,"duration":2},
                                                      {"start":3,"asset":{"type":"Test.NoSuchClip"}}]},
                               {"name":"Ui","outputType":"Animator","muted":true}]})",
                           &error))
        << error;
    const std::string path = (dir.path() / "fx.pavrel.bytes").string();
    ASSERT_TRUE(writer.Write(path, &error)) << error;
    bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
  }
  void TearDown() override {
    // The handle stays empty in tests that never open the bundle.
    if (bundle) bundle->Unload(true);
  }

  // Builds Root with children A and C, and B under A. The component sits on Root, so paths start
  // there: "A/B" finds B, "C" finds C and "." is Root itself.
  static nlohmann::json Tree(nlohmann::json fields, const char* type = "Test.TableProbe") {
    return {{"name", "Root"},
            {"components", {{{"type", type}, {"fields", std::move(fields)}}}},
            {"children",
             {{{"name", "A"}, {"children", {{{"name", "B"}}}}}, {{"name", "C"}}}}};
  }

  // Members are destroyed in reverse order, so the loop, declared first, outlives the directory
  // and the bundle handle.
  EngineLoop loop;
  Korvane::testing::TempDir dir;
  Handle<AssetBundle> bundle;
};

TEST_F(FieldTableTest, EveryKindIsReadCopiedAndWrittenBack) {
  ASSERT_NO_FATAL_FAILURE(OpenBundle());
  // These values are compared with the written output, so the fractions are ones a float holds
  // exactly, such as 0.25; 0.1 would come back slightly different. noneCamera is left out because
  // an empty handle writes null, and null fields are dropped from the output.
  const nlohmann::json fields = {
      {"speed", 2.5},
      {"count", -7},
      {"small", 200},
      {"on", true},
      {"label", "hi"},
      {"mode", "Locked"},
      {"offset", {1, 2, 3}},
      {"tint", {0.5, 0.25, 1, 0.75}},
      {"target", "A/B"},
      {"holder", "."},
      {"points", {"A", "C", "A/B"}},
      {"weights", {0.5, 1.5}},
      {"stops", {{{"at", 1}, {"point", "C"}}, {{"at", 2}, {"point", "A"}}}},
      {"material", "Assets/Fx/Glow.mat.json"},
      {"timeline", "Assets/Fx/Intro.timeline.json"},
  };
  LogCapture log;
  auto root = BuildTemplateObject(Tree(fields), "Test/Probe.prefab.json");
  ASSERT_TRUE(root);
  auto probe = root->GetComponent<Probe>();
  ASSERT_TRUE(probe);
  // The timeline's deliberately unknown clip is warned about when it loads;
  // no field is.
  EXPECT_EQ(log.Count(LogType::Warning, "Template "), 0);
  EXPECT_TRUE(probe->target_set_at_awake) << "references are set before the tree wakes";
  EXPECT_EQ(probe->target->name(), "B");
  EXPECT_EQ(probe->holder.Get(), root.Get());
  EXPECT_EQ(probe->stops.size(), 2u);
  EXPECT_EQ(probe->stops[0].point->name(), "C");
  ASSERT_TRUE(probe->timeline);
  ASSERT_EQ(probe->timeline->tracks.size(), 2u);
  EXPECT_EQ(probe->timeline->tracks[0]->clips.size(), 2u);
  EXPECT_TRUE(probe->timeline->tracks[1]->muted);
  EXPECT_EQ(probe->timeline->tracks[1]->outputTargetType, "Animator");
  // The first clip ends at 1 + 2 = 3, so reaching 4 depends on the second, which starts at 3 with
  // no duration, counting as 1 long. It also shows that a clip with an unknown asset type keeps
  // its place.
  EXPECT_DOUBLE_EQ(probe->timeline->duration(), 4.0);

  // The written fields are the template's (numbers as floats compare equal).
  EXPECT_EQ(WriteTableFields(*probe.Get()), fields);

  // A copy keeps every value, its references on the copy's own objects.
  auto copy = Instantiate(*root);
  auto copied = copy->GetComponent<Probe>();
  ASSERT_TRUE(copied);
  // Paths are relative to each component's own object, so a correctly mapped copy writes the same
  // text as the source. The parent checks below confirm that the handles point into the new tree.
  EXPECT_EQ(WriteTableFields(*copied.Get()), fields);
  EXPECT_TRUE(copied->target->IsChildOf(copy->transform()));
  EXPECT_TRUE(copied->stops[1].point->IsChildOf(copy->transform()));
  EXPECT_EQ(copied->material.Get(), probe->material.Get()) << "assets are shared";
}

TEST_F(FieldTableTest, BadValuesAreNamedAndTheRestStillApply) {
  struct Case {
    const char* key;
    nlohmann::json value;
    const char* said;
  };
  // Each expected text is a part of the warning. 4294967296 is 2^32, which a plain cast to a
  // 32-bit int would turn into 0. "A" does exist but carries no Camera, so that case fails on the
  // component and not on the path. Nested names are built up on the way down: "stops", then "[0]",
  // then ".at".
  const Case cases[] = {
      {"speed", "fast", "Test.TableProbe.speed: expected a finite number"},
      {"speed", std::numeric_limits<double>::infinity(), "speed: expected a finite number"},
      {"count", 1.5, "count: expected a whole number"},
      {"count", 4294967296LL, "count: expected a whole number"},
      {"small", -1, "small: expected a whole number from 0 to 255"},
      {"mode", "Stuck", "mode: expected one of Free Locked"},
      {"offset", {1, 2}, "offset: expected [x, y, z]"},
      {"target", "A/Nothing", "target: no engine.Transform at \"A/Nothing\""},
      {"noneCamera", "A", "noneCamera: no engine.Camera at \"A\""},
      {"material", "Assets/Fx/Missing.mat.json",
       "material: no engine.Material asset \"Assets/Fx/Missing.mat.json\" is loaded"},
      {"stops", {{{"at", "x"}}}, "stops[0].at: expected a finite number"},
      {"speedy", 3, "Test.TableProbe has no field \"speedy\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh capture for each case keeps the counts below from including warnings of earlier
    // ones.
    LogCapture log;
    auto root = BuildTemplateObject(Tree({{c.key, c.value}, {"label", "kept"}}), "Test/Bad.prefab");
    ASSERT_TRUE(root);
    auto probe = root->GetComponent<Probe>();
    ASSERT_TRUE(probe);
    // Fields are read in table order, not template order. label follows speed, count and small, so
    // those cases show that reading goes on after a refusal; for later fields it shows that a
    // value already applied is kept.
    EXPECT_EQ(probe->label, "kept");
    EXPECT_EQ(log.Count(LogType::Warning, c.said), 1);
    // Exactly one match also means that the bad value caused no second warning for the same
    // object.
    EXPECT_EQ(log.Count(LogType::Warning, "Template Test/Bad.prefab: object Root"), 1)
       ;
    // Removes this case's tree before the next one is built.
    Object::DestroyImmediate(Handle<Object>(root));
  }
}

// speed and target are missing from the child's own table, so the check for unknown keys has to
// accept those of the base as well, or both would be warned about.
TEST_F(FieldTableTest, ASubclassReadsItsBasesFieldsAndItsOwn) {
  LogCapture log;
  auto root = BuildTemplateObject(Tree({{"speed", 4}, {"extra", 9}, {"target", "C"}},
                                       "Test.TableProbeChild"),
                                  "Test/Child.prefab");
  auto child = root->GetComponent<ProbeChild>();
  ASSERT_TRUE(child);
  EXPECT_FLOAT_EQ(child->speed, 4);
  EXPECT_FLOAT_EQ(child->extra, 9);
  EXPECT_EQ(child->target->name(), "C");
  EXPECT_EQ(log.Count(LogType::Warning, ""), 0);
  // Copying must run the copiers of both types: extra is handled by the child's table, speed by
  // the base's.
  auto copy = Instantiate(*root)->GetComponent<ProbeChild>();
  EXPECT_FLOAT_EQ(copy->extra, 9);
  EXPECT_FLOAT_EQ(copy->speed, 4);
}

TEST(TimelineJsonTest, MalformedTimelinesAreRefusedWithTheReason) {
  EngineLoop loop;
  struct Case {
    const char* json;
    const char* said;
  };
  // All of these are valid JSON, so parse succeeds and the refusal has to come from the timeline
  // reader. The third expects the track and clip index in the message, counted from 0.
  const Case cases[] = {
      {R"([1])", "not a JSON object"},
      {R"({"tracks":3})", "\"tracks\" is not a list"},
      {R"({"tracks":[{"clips":[{"start":-1}]}]})", "track 0, clip 0: \"start\""},
      {R"({"tracks":[{"clips":[{"duration":"long"}]}]})", "\"duration\""},
  };
  for (const auto& c : cases) {
    std::string error;
    auto t = TimelineFromJson("T", nlohmann::json::parse(c.json), &error);
    EXPECT_FALSE(t) << c.json;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.json << ": " << error;
  }
  std::string error;
  // JSON text cannot express NaN, so this value is built in code instead of going through parse
  // with the cases above.
  EXPECT_FALSE(TimelineFromJson("T", {{"fixedDuration", std::nan("")}}, &error));
  EXPECT_NE(error.find("fixedDuration"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
