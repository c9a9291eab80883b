/*
 * Gives five marker components their out-of-line constructors and destructors and registers each
 * with the engine. All are defaulted, so starting values come from the member initialisers in the
 * header; a new marker needs both parts here.
 */
#include "worldmap/scene_markers.h"

namespace Korvane {

NpcInfo::NpcInfo() = default;
NpcInfo::~NpcInfo() = default;
BuildInfo::BuildInfo() = default;
BuildInfo::~BuildInfo() = default;
AdventureStage::AdventureStage() = default;
AdventureStage::~AdventureStage() = default;
UnionFlagObject::UnionFlagObject() = default;
UnionFlagObject::~UnionFlagObject() = default;
WarCurve::WarCurve() = default;
WarCurve::~WarCurve() = default;

ENGINE_REGISTER_COMPONENT(NpcInfo);
ENGINE_REGISTER_COMPONENT(BuildInfo);
ENGINE_REGISTER_COMPONENT(AdventureStage);
ENGINE_REGISTER_COMPONENT(UnionFlagObject);
ENGINE_REGISTER_COMPONENT(WarCurve);

}  // namespace Korvane
