// The designers' scene markers for scripts:
//
//   local stage = go:GetComponent(typeof(Korvane.AdventureStage))
//   print(stage.campaignId, stage.stageObj)
//   local y = go:GetComponent(typeof(Korvane.WarCurve)).curveGO:Evaluate(t)

#include <memory>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/scene_markers.h"

namespace Korvane {

// Class is given no script name here; each type carries its own in ENGINE_TYPE, such as
// "Korvane.NpcInfo". The second type is the base that the markers derive from in the header.
void BindSceneMarkers(Lua::Registry& r) {
  r.Class<NpcInfo, engine::Behaviour>().Field("NpcId", &NpcInfo::NpcId);
  r.Class<BuildInfo, engine::Behaviour>()
      .Field("buildingIndex", &BuildInfo::buildingIndex)
      .Field("objType", &BuildInfo::objType)
      .Field("state", &BuildInfo::state);
  // The strings are what scripts use and are separate from the C++ members: a member can be
  // renamed freely, but changing a string breaks the scripts that read it.
  r.Class<AdventureStage, engine::Behaviour>()
      .Field("stageType", &AdventureStage::stageType)
      .Field("campaignId", &AdventureStage::campaignId)
      .Field("sceneId", &AdventureStage::sceneId)
      .Field("groupId", &AdventureStage::groupId)
      .Field("stageId", &AdventureStage::stageId)
      .Field("stageObj", &AdventureStage::stageObj);
  r.Class<UnionFlagObject, engine::Behaviour>().Field("FlagRenderer",
                                                      &UnionFlagObject::FlagRenderer);
  r.Class<WarCurve, engine::Behaviour>()
      .Field("curveGO", &WarCurve::curveGO)
      .Field("curveBack", &WarCurve::curveBack);
}

}  // namespace Korvane
