#include "render/tween/tween_controller.h"

#include <gtest/gtest.h>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/rect_transform.h"

namespace Korvane::Tween {
namespace {

using engine::GameObject;
using engine::Vector3;

class TweenControllerTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(TweenControllerTest, AScaleRecordFollowsTheCurveAfterItsDelayAndEndsAtItsTarget) {
  auto host = GameObject::Create("Host");
  auto tween = host->AddComponent<TweenController>();
  tween->time = 1.0f;
  tween->delayTime = 0.5f;
  tween->fromPos = {10, 20, 0};
  tween->scaleCurve.keys = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
  auto item = GameObject::Create("Item");
  auto rect = item->AddComponent<engine::RectTransform>();
  tween->StartScale(item, {1, 1, 1}, {3, 3, 3}, true);
  EXPECT_EQ(item->transform().parent(), &host->transform()) << "placed under the controller";
  EXPECT_EQ(rect->anchoredPosition(), engine::Vector2(10, 20));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  loop.RunFrame(0.5f);
  EXPECT_EQ(item->transform().localScale(), Vector3(1, 1, 1)) << "still in its delay";
  loop.RunFrame(0.5f);
  EXPECT_NEAR(item->transform().localScale().x, 1 + 2 * 0.8f, 1e-4) << "the curve at half the time";
  loop.RunFrame(0.6f);
  EXPECT_EQ(item->transform().localScale(), Vector3(3, 3, 3));
  EXPECT_TRUE(tween->objAttributeList.empty());
}

TEST_F(TweenControllerTest, ANeverActiveControllerLogsAndStillStartsAndItsOwnObjectStaysInPlace) {
  auto parent = GameObject::Create("Parent");
  auto host = GameObject::Create("Host");
  host->transform().SetParent(&parent->transform(), false);
  host->SetActive(false);
  auto tween = host->AddComponent<TweenController>();
  tween->StartScale(host, {1, 1, 1}, {0.9f, 0.9f, 0.9f}, true);
  tween->StartScale(parent, {1, 1, 1}, {0.9f, 0.9f, 0.9f}, false);
  EXPECT_EQ(log.Count(engine::LogType::Error, "This GameObject(Host) is not activated"), 2);
  EXPECT_EQ(host->transform().parent(), &parent->transform()) << "never below itself";
  EXPECT_EQ(parent->transform().parent(), nullptr);
  ASSERT_EQ(tween->objAttributeList.size(), 2u);
  EXPECT_EQ(tween->objAttributeList[1].scaleType, TweenType::None) << "the controller's channels";
  tween->DisposeAll();
  EXPECT_TRUE(tween->objAttributeList.empty());
}

}  // namespace
}  // namespace Korvane::Tween
