/*
 * Drives agents through the engine loop with fixed frame times and compares positions, speeds and
 * headings with values worked out by hand. The fixture's loop runs the frames, and its helpers
 * create an agent at a point and run it until it rests. Some tests install path or sample
 * providers to stand in for a real mesh; the others use the default straight line on an unlimited
 * mesh.
 */
#include "engine/physics/navigation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

class NavigationTest : public ::testing::Test {
 protected:
  Handle<NavMeshAgent> Agent(Vector3 at) {
    auto go = GameObject::Create("unit");
    // Placed before the agent is added, because enabling the agent samples the mesh at the
    // object's position.
    go->transform().set_position(at);
    return go->AddComponent<NavMeshAgent>();
  }

  // Frames of 0.1 s until the agent stops moving (or a limit).
  int RunUntilStopped(const Handle<NavMeshAgent>& agent, int limit = 1000) {
    int frames = 0;
    // Runs at least one frame, since a fresh agent has zero velocity until its first step.
    do {
      loop.RunFrame(0.1f);
      ++frames;
    } while (frames < limit && agent->velocity().sqrMagnitude() > 0.0f);
    return frames;
  }

  EngineLoop loop;
};

TEST_F(NavigationTest, AgentReachesItsDestinationOverFrames) {
  auto agent = Agent({0, 0, 0});
  agent->speed = 2.0f;
  // High enough to reach full speed in the first frame: 100 * 0.5 is far above 2.
  agent->acceleration = 100.0f;
  agent->autoBraking = false;
  ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_FLOAT_EQ(agent->remainingDistance(), 10.0f);

  loop.RunFrame(0.5f);
  EXPECT_NEAR(agent->transform().position().x, 1.0f, 1e-4f) << "2 units a second";
  EXPECT_NEAR(agent->velocity().x, 2.0f, 1e-4f);
  EXPECT_NEAR(agent->remainingDistance(), 9.0f, 1e-4f);
  EXPECT_NEAR(agent->transform().eulerAngles().y, 60.0f, 1e-2f)
      << "turning towards +X at 120 degrees a second";
  // The remaining 30 degrees are less than the 60 the frame allows, so the turn ends at 90 instead
  // of overshooting.
  loop.RunFrame(0.5f);
  EXPECT_NEAR(agent->transform().eulerAngles().y, 90.0f, 1e-2f);

  const int frames = RunUntilStopped(agent);
  EXPECT_NEAR(frames, 40, 1);  // 8 units at 0.2 a frame
  EXPECT_NEAR(agent->transform().position().x, 10.0f, 1e-4f);
  EXPECT_NEAR(agent->remainingDistance(), 0.0f, 1e-4f);
  EXPECT_EQ(agent->velocity(), Vector3::zero);
}

TEST_F(NavigationTest, AgentStopsAtTheStoppingDistance) {
  auto agent = Agent({0, 0, 0});
  agent->stoppingDistance = 1.5f;
  agent->speed = 3.5f;  // default acceleration and braking
  ASSERT_TRUE(agent->SetDestination({0, 0, 8}));
  RunUntilStopped(agent);
  // This is the 8 units of path less the 1.5 stopping distance. The last step is capped at what is
  // left, so the agent does not overshoot.
  EXPECT_NEAR(agent->transform().position().z, 6.5f, 1e-3f);
  EXPECT_NEAR(agent->remainingDistance(), 1.5f, 1e-3f);
  EXPECT_TRUE(agent->hasPath()) << "the path stays until a new one";
  const Vector3 rest = agent->transform().position();
  loop.RunFrame(0.1f);
  EXPECT_EQ(agent->transform().position(), rest);
}

TEST_F(NavigationTest, ProvidedWaypointsAndUnreachableTargets) {
  NavMesh::SetPathProvider([](Vector3 from, Vector3 to, int, NavMeshPath& path) {
    if (to.x > 100) return false;  // off the mesh
    path.SetCorners({from, {5, 0, 0}, to}, NavMeshPathStatus::PathComplete);
    return true;
  });
  auto agent = Agent({0, 0, 0});
  agent->speed = 5.0f;
  agent->acceleration = 1000.0f;
  agent->autoBraking = false;
  ASSERT_TRUE(agent->SetDestination({5, 0, 5}));
  ASSERT_EQ(agent->path().corners().size(), 3u);
  // This is 5 to the middle corner plus 5 on to the target; the first corner is skipped because
  // the agent stands on it.
  EXPECT_FLOAT_EQ(agent->remainingDistance(), 10.0f);
  loop.RunFrame(1.2f);  // 6 units: round the corner
  EXPECT_EQ(agent->transform().position(), Vector3(5, 0, 1));
  EXPECT_EQ(agent->steeringTarget(), Vector3(5, 0, 5));
  RunUntilStopped(agent);
  EXPECT_EQ(agent->transform().position(), Vector3(5, 0, 5));

  // The provider refuses x above 100, and the failed request also drops the path just walked.
  EXPECT_FALSE(agent->SetDestination({500, 0, 0}));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
  loop.RunFrame(0.5f);
  EXPECT_EQ(agent->transform().position(), Vector3(5, 0, 5)) << "no path: no move";

  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {200, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
  NavMesh::SetPathProvider(nullptr);
  EXPECT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {200, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.corners(), (std::vector<Vector3>{{0, 0, 0}, {200, 0, 0}}));
}

TEST_F(NavigationTest, StoppedWarpedAndManualAgents) {
  auto agent = Agent({0, 0, 0});
  agent->SetDestination({10, 0, 0});
  agent->set_isStopped(true);
  loop.RunFrame(1.0f);
  EXPECT_EQ(agent->transform().position(), Vector3::zero);
  agent->set_isStopped(false);
  // The path survived the stop, so clearing the flag is enough to set the agent moving.
  loop.RunFrame(0.5f);
  EXPECT_GT(agent->transform().position().x, 0.0f);

  EXPECT_TRUE(agent->Warp({3, 0, 3}));
  EXPECT_EQ(agent->transform().position(), Vector3(3, 0, 3));
  EXPECT_FALSE(agent->hasPath());

  // The transform sits baseOffset above the agent's place on the mesh.
  agent->baseOffset = 1.0f;
  agent->Warp({0, 0, 0});
  EXPECT_EQ(agent->transform().position(), Vector3(0, 1, 0));
  EXPECT_EQ(agent->nextPosition(), Vector3::zero);

  // Without updatePosition the agent simulates and the object stays.
  agent->updatePosition = false;
  // The simulation starts from the position Warp left, as the transform is no longer read.
  agent->SetDestination({0, 0, 4});
  loop.RunFrame(0.5f);
  EXPECT_EQ(agent->transform().position(), Vector3(0, 1, 0));
  EXPECT_GT(agent->nextPosition().z, 0.0f);
}

TEST_F(NavigationTest, AgentOffTheMeshRefusesDestinations) {
  NavMesh::SetSampleProvider([](Vector3 source, float max_distance, int, NavMeshHit& hit) {
    if (source.y > max_distance) return false;
    hit.position = {source.x, 0, source.z};
    return true;
  });
  LogCapture log;
  // The default height of 2 gives a search distance of 2, so y = 50 is too far, while the second
  // agent's y = 0.5 is within reach.
  auto floating = Agent({0, 50, 0});
  EXPECT_FALSE(floating->isOnNavMesh());
  EXPECT_FALSE(floating->SetDestination({1, 0, 0}));
  // Enabling an agent off the mesh logs a warning; this counts just the error from the refused
  // destination.
  EXPECT_EQ(log.Count(LogType::Error, "placed on the navigation mesh"), 1);

  auto snapped = Agent({2, 0.5f, 2});
  EXPECT_TRUE(snapped->isOnNavMesh());
  EXPECT_EQ(snapped->transform().position(), Vector3(2, 0, 2)) << "moved onto the mesh";
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 9, 0}, hit, 1, NavMesh::AllAreas));
  EXPECT_FALSE(hit.hit);
}

}  // namespace
}  // namespace engine
