#pragma once
// Values that designers set on scene and template objects so that scripts
// know what an object stands for; no behaviour of their own.
//
//   local info = go:GetComponent(typeof(Korvane.BuildInfo))
//   if info.objType == 3 then ... end

#include <memory>

#include "engine/animation/animation_curve.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"

namespace Korvane {

class NpcInfo : public engine::Behaviour {
  ENGINE_TYPE(NpcInfo, "Korvane.NpcInfo")

 public:
  NpcInfo();
  ~NpcInfo() override;
  int NpcId = 0;
};

class BuildInfo : public engine::Behaviour {
  ENGINE_TYPE(BuildInfo, "Korvane.BuildInfo")

 public:
  BuildInfo();
  ~BuildInfo() override;
  int buildingIndex = 0;
  int objType = 0;
  int state = 0;
};

class AdventureStage : public engine::Behaviour {
  ENGINE_TYPE(AdventureStage, "Korvane.AdventureStage")

 public:
  AdventureStage();
  ~AdventureStage() override;
  int stageType = 0;
  int campaignId = 0;
  int sceneId = 0;
  int groupId = 0;
  int stageId = 0;
  engine::Handle<engine::GameObject> stageObj;
};

class UnionFlagObject : public engine::Behaviour {
  ENGINE_TYPE(UnionFlagObject, "Korvane.UnionFlagObject")

 public:
  UnionFlagObject();
  ~UnionFlagObject() override;
  engine::Handle<engine::Renderer> FlagRenderer;
};

// Two curves that scripts evaluate; each starts as an empty curve and is
// shared with every script that reads it.
class WarCurve : public engine::Behaviour {
  ENGINE_TYPE(WarCurve, "Korvane.WarCurve")

 public:
  WarCurve();
  ~WarCurve() override;
  std::shared_ptr<engine::AnimationCurve> curveGO = std::make_shared<engine::AnimationCurve>();
  std::shared_ptr<engine::AnimationCurve> curveBack = std::make_shared<engine::AnimationCurve>();
};

// An event record carrying one ray-cast hit.
struct CollisionInfo {
  engine::RaycastHit Hit;
};

}  // namespace Korvane
