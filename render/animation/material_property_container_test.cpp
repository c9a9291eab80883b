/*
 * Checks how instances with one origin material share, leave and release containers, reading the
 * results back from the copies they would draw with. The fixture plays the renderer: Set and Share
 * pass an instance's current container to the manager and store the one returned, and Drawn asks
 * that container for its material. The manager is a singleton that outlives a test, so TearDown
 * removes the instance ids the fixture uses. The last test needs no manager and drives a container
 * directly.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/animation/material_property_container.h"

namespace Korvane::Animation::Runtime::MeshAnimation {
namespace {

// The manager as the baked-mesh renderer calls it, for the parts of several
// instances that share one origin material.
class MaterialSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    origin = engine::Object::Create<engine::Material>("Body");
    // White and 1.0 differ from the values the tests set, so a value that leaked from another
    // instance, or into the origin, shows up.
    engine::SetMaterialColor(*origin, color, engine::Color::white);
    engine::SetMaterialFloat(*origin, fade, 1.0f);
  }
  void TearDown() override {
    // Covers every id, used or not: Remove does nothing for an instance that was never counted or
    // is already gone.
    for (int i = 0; i < kInstances; ++i) manager().Remove(mat(), i);
  }

  static MeshAnimationManager& manager() { return MeshAnimationManager::Instance(); }
  int mat() const { return origin.InstanceId(); }
  // Dereferences the lookup, so it may be called only while at least one instance is counted for
  // the material.
  MaterialPropertyContainerBuffers& buffers() const { return *manager().Buffers(mat()); }

  // One instance's part: it keeps its current container as the renderer does.
  template <class T>
  const ContainerPtr& Set(int instance, int property, const T& value) {
    // A reference to the array slot, which is also what Set returns. A later Set on the same
    // instance changes what the caller sees through it.
    auto& current = current_[instance];
    current =
        manager().GetMaterialPropertyContainer(mat(), instance, property, value, origin, current);
    return current;
  }
  template <class T>
  const ContainerPtr& Share(int instance, int property, const T& value) {
    auto& current = current_[instance];
    current = manager().ModifyMaterialPropertyContainer(mat(), instance, property, value, current);
    return current;
  }
  engine::Handle<engine::Material> Drawn(int instance) {
    // An instance that has set nothing draws with the origin itself.
    return current_[instance] ? current_[instance]->GetMaterial() : origin;
  }
  std::set<const MaterialPropertyContainer*> Distinct(int count) const {
    std::set<const MaterialPropertyContainer*> all;
    for (int i = 0; i < count; ++i) all.insert(current_[i].get());
    return all;
  }

  static constexpr int kInstances = 10;
  engine::EngineLoop loop;
  engine::LogCapture log;
  engine::Handle<engine::Material> origin;
  const int color = engine::PropertyToID("_Color");
  const int fade = engine::PropertyToID("_Fade");
  ContainerPtr current_[kInstances];
};

TEST_F(MaterialSharingTest, EqualValuesShareOneContainerAndOneCopy) {
  // The first call makes a container. The other nine get the same red unit, and its list offers a
  // container of size 1, which is the size expected without a current container.
  for (int i = 0; i < kInstances; ++i) Set(i, color, engine::Color::red);
  EXPECT_EQ(Distinct(kInstances).size(), 1u);
  EXPECT_EQ(buffers().AllContainers().size(), 1u);
  EXPECT_EQ(buffers().ReferenceCount(), kInstances) << "one count per instance";
  const auto copy = Drawn(0);
  for (int i = 1; i < kInstances; ++i) EXPECT_EQ(Drawn(i), copy);
  EXPECT_EQ(engine::GetMaterialColor(*copy, color), engine::Color::red);
  EXPECT_EQ(engine::GetMaterialColor(*origin, color), engine::Color::white);

  // Another colour: a second container; the other nine keep theirs.
  const ContainerPtr first = current_[0];
  Set(4, color, engine::Color::blue);
  EXPECT_NE(current_[4], first);
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(4), color), engine::Color::blue);
  for (int i = 0; i < kInstances; ++i)
    if (i != 4) {
      EXPECT_EQ(current_[i], first);
    }
  // The same colour again: the same container back.
  EXPECT_EQ(Set(0, color, engine::Color::red), first);
  // Instance 4 now holds only blue. Red replaces it, the expected size stays 1, and the search
  // under the red unit returns the first container.
  EXPECT_EQ(Set(4, color, engine::Color::red), first);
  EXPECT_EQ(buffers().AllContainers().size(), 2u) << "containers stay until the buffers clear";
  EXPECT_EQ(buffers().ReferenceCount(), kInstances);
}

TEST_F(MaterialSharingTest, ASharedChangeReachesEveryInstanceOfItsContainerUntilOneMoves) {
  for (int i = 0; i < 3; ++i) Set(i, color, engine::Color::red);
  for (int i = 0; i < 3; ++i) Drawn(i);  // copies up to date with red
  // The container is taken off the red list, given the green unit and filed under green. That
  // queues the colour again, so the existing copy is rewritten on the next draw.
  Share(1, color, engine::Color::green);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(engine::GetMaterialColor(*Drawn(i), color), engine::Color::green);
  // A per-instance change on one moves only that one.
  Set(2, color, engine::Color::blue);
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(2), color), engine::Color::blue);
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(0), color), engine::Color::green);
  EXPECT_EQ(current_[0], current_[1]);
  // A fourth instance asking for green finds the changed container.
  EXPECT_EQ(Set(3, color, engine::Color::green), current_[0]);

  // Without a current container the call returns before it reaches Targeted, so instance 9 is not
  // counted.
  EXPECT_EQ(manager().ModifyMaterialPropertyContainer(mat(), 9, color, engine::Color::red, nullptr),
            nullptr);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Current container is null!"), 1);
}

TEST_F(MaterialSharingTest, EachValueKindIsWrittenAsItsKind) {
  const int matrix = engine::PropertyToID("_Bones");
  const int tex = engine::PropertyToID("_MainTex");
  const int offset = engine::PropertyToID("_Offset");
  auto texture = engine::Object::Create<engine::Texture2D>("Skin", 4, 4);
  engine::Matrix4x4 m = engine::Matrix4x4::identity;
  // One entry off the identity shows that the matrix itself arrived.
  m.m03 = 7;
  // Each of the five calls makes a container that takes over the units of the one before, so the
  // sizes run from 1 to 5. Only the last is drawn, and it must write all five kinds.
  Set(0, color, engine::Color::red);
  Set(0, fade, 0.25f);
  Set(0, matrix, m);
  // The handle is converted so that T becomes TextureValue; a handle to Texture2D is not one of
  // the value kinds and would not compile.
  Set(0, tex, engine::Handle<engine::Object>(texture));
  Set(0, offset, engine::Vector4(1, 2, 3, 4));
  const auto copy = Drawn(0);
  EXPECT_EQ(engine::GetMaterialColor(*copy, color), engine::Color::red);
  EXPECT_EQ(engine::GetMaterialFloat(*copy, fade), 0.25f);
  EXPECT_EQ(engine::GetMaterialMatrix(*copy, matrix).m03, 7.0f);
  EXPECT_EQ(engine::GetMaterialTexture(*copy, "_MainTex"), engine::Handle<engine::Object>(texture));
  EXPECT_EQ(engine::GetMaterialVector(*copy, offset), engine::Vector4(1, 2, 3, 4));
  const auto kinds = current_[0]->GetAllPropertyBase();
  // GetAllPropertyBase returns no list for an empty container, so this must hold before the loop
  // dereferences it.
  ASSERT_TRUE(kinds);
  std::set<EMaterialPropertyType> seen;
  for (const auto* unit : *kinds) seen.insert(unit->MaterialPropertyType);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(engine::GetMaterialFloat(*origin, fade), 1.0f) << "the origin is left alone";
}

TEST_F(MaterialSharingTest, AnInstanceKeepsItsOtherValuesAndGetsNoOneElses) {
  Set(0, color, engine::Color::red);
  Set(0, fade, 0.5f);  // colour, then float: the colour stays
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(0), color), engine::Color::red);
  EXPECT_EQ(engine::GetMaterialFloat(*Drawn(0), fade), 0.5f);
  // Setting only that float: not the container that also carries red.
  Set(1, fade, 0.5f);
  // The list for 0.5 offered the container with red and 0.5, but its size is 2 and a lone float
  // expects 1, so a new container was made.
  EXPECT_NE(current_[1], current_[0]);
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(1), color), engine::Color::white);
  EXPECT_EQ(engine::GetMaterialFloat(*Drawn(1), fade), 0.5f);
  // Adding red to it leads to the container of the same two values.
  EXPECT_EQ(Set(1, color, engine::Color::red), current_[0]);
  // And a third instance setting red alone gets neither.
  Set(2, color, engine::Color::red);
  // Under red there are now two containers, red alone and red with 0.5. The expected size is 1, so
  // the instance gets the one made by the first call of this test.
  EXPECT_NE(current_[2], current_[0]);
  EXPECT_EQ(engine::GetMaterialFloat(*Drawn(2), fade), 1.0f);
}

TEST_F(MaterialSharingTest, AValueWrittenIntoOneCopyStillReachesTheOthers) {
  Set(0, color, engine::Color::red);
  Drawn(0);  // the red unit is now written (and read) once
  Set(1, fade, 0.5f);
  Drawn(1);
  // Count is 0, so the single draw above already set the red unit's Dirty to None. The value
  // arrives only because the new container queues the units it takes over.
  Set(1, color, engine::Color::red);  // a new container taking up the written unit
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(1), color), engine::Color::red);
  Set(2, fade, 0.25f);
  Drawn(2);
  // Instance 2 had no colour, so there is no old unit to unfile. Its copy already exists, and just
  // the colour is queued for it.
  Share(2, color, engine::Color::red);  // a shared change to the written unit
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(2), color), engine::Color::red);
  EXPECT_EQ(engine::GetMaterialFloat(*Drawn(2), fade), 0.25f);

  // An up-to-date copy is answered as it is, with nothing written.
  const auto copy = Drawn(0);
  // Painting the copy behind the container's back makes a needless write visible: if GetMaterial
  // wrote red again, the last check would not find black.
  engine::SetMaterialColor(*copy, color, engine::Color::black);
  EXPECT_TRUE(current_[0]->Pending().empty());
  EXPECT_EQ(Drawn(0), copy);
  EXPECT_EQ(engine::GetMaterialColor(*copy, color), engine::Color::black);
}

TEST_F(MaterialSharingTest, TheLastReleaseReleasesEachContainerOnceAndDestroysEveryCopy) {
  Set(0, color, engine::Color::red);
  Set(0, fade, 0.5f);  // filed under two units
  Set(1, color, engine::Color::red);
  Set(2, color, engine::Color::blue);
  // These shared pointers keep the containers alive after the buffers let go of them, so their
  // counts can still be read.
  std::vector<ContainerPtr> kept(buffers().AllContainers().begin(),
                                 buffers().AllContainers().end());
  std::vector<engine::Handle<engine::Material>> copies;
  for (const auto& c : kept) copies.push_back(c->GetMaterial());
  // The three are red alone, red with 0.5, and blue; instance 1 reused the first.
  ASSERT_EQ(kept.size(), 3u);

  manager().Remove(mat(), 0);
  manager().Remove(mat(), 0);  // a second removal of one instance changes nothing
  manager().Remove(mat(), 1);
  ASSERT_NE(manager().Buffers(mat()), nullptr);
  // Instances 0 and 1 are gone and only 2 is left. Had the repeated removal counted, the buffers
  // would already have been cleared.
  EXPECT_EQ(buffers().ReferenceCount(), 1);
  manager().Remove(mat(), 2);
  EXPECT_EQ(manager().Buffers(mat()), nullptr);
  // A container's own count starts at 0 and nothing here raises it, so one release gives -1 and a
  // second would give -2.
  for (const auto& c : kept) EXPECT_EQ(c->ReferenceCount(), -1) << "released exactly once";
  // Clear asks for a deferred destruction, so a frame has to run before the handles test as empty.
  loop.RunFrame(0.02f);  // the copies' deferred destruction
  for (const auto& m : copies) EXPECT_FALSE(m);
  EXPECT_TRUE(origin);

  // The next value starts from scratch.
  for (auto& c : current_) c.reset();
  // The buffers were erased with the last instance, so this call builds new ones with a new unit,
  // container and copy.
  Set(5, color, engine::Color::red);
  EXPECT_EQ(buffers().AllContainers().size(), 1u);
  EXPECT_NE(Drawn(5), copies[0]);
}

TEST_F(MaterialSharingTest, ValuesAreKeyedByTheirExactBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto& a = Set(0, fade, nan);
  // NaN is unequal to itself under ==, so keys compared that way would make another unit and
  // container here. Comparing the bits finds the first one.
  EXPECT_EQ(Set(1, fade, nan), a) << "a NaN finds its own unit again";
  EXPECT_EQ(buffers().AllContainers().size(), 1u);
  // Near 0.5 neighbouring floats are about 6e-8 apart, so adding 1e-7 gives a different bit
  // pattern and therefore a different unit.
  Set(2, fade, 0.5f + 1e-7f);
  Set(3, fade, 0.5f);
  EXPECT_NE(current_[2], current_[3]);
}

TEST_F(MaterialSharingTest, OnePropertySetAsTwoKindsKeepsBothKindsApart) {
  Set(0, fade, 0.5f);
  Set(1, fade, 0.5f);
  // The property's collection holds floats, so it is retired and a colour collection takes its
  // place. Instance 0 still holds the float unit through its container.
  Set(1, fade, engine::Color::red);
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(1), fade), engine::Color::red);
  EXPECT_EQ(engine::GetMaterialFloat(*Drawn(0), fade), 0.5f) << "the float's units stay";
  // Here the kinds switch back: the colour collection is retired in turn and a new float
  // collection is started, while instance 1 keeps its colour unit.
  Set(2, fade, 0.25f);
  EXPECT_EQ(engine::GetMaterialFloat(*Drawn(2), fade), 0.25f);
  EXPECT_EQ(engine::GetMaterialColor(*Drawn(1), fade), engine::Color::red);
}

TEST(PropertyContainerBase, SetValueWritesTheUnitOfItsKindOnly) {
  engine::LogCapture log;
  // Has no origin material, which SetValue does not need; only GetMaterial does.
  MaterialPropertyContainer container{nullptr};
  container.SetValue<float>(3, 0.5f, EMaterialPropertyType::Float);
  EXPECT_EQ(container.Dirty, EDirtyType::Add);
  container.SetValue<float>(3, 0.75f, EMaterialPropertyType::Float);
  EXPECT_EQ(container.Dirty, EDirtyType::Modify);
  EXPECT_EQ(container.GetValue<float>(3), 0.75f);
  // The property already has a float unit, so the cast to a colour unit fails. The mismatch is
  // logged and the stored 0.75 is not touched.
  container.SetValue<engine::Color>(3, engine::Color::red, EMaterialPropertyType::Color);
  EXPECT_EQ(log.Count(engine::LogType::Error, "3 单元重写失败!"), 1);
  EXPECT_EQ(container.GetValue<float>(3), 0.75f);
  // Reading as the wrong kind gives a default-constructed value, the same as for a property that
  // has no unit.
  EXPECT_EQ(container.GetValue<engine::Color>(3), engine::Color());
  EXPECT_FALSE(container.GetMaterial()) << "no origin, no copy";
}

}  // namespace
}  // namespace Korvane::Animation::Runtime::MeshAnimation
