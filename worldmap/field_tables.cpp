/*
 * Tells the template system which members of the world map's components a template may set, with
 * one table per component type. Plain members go through Field; the camera role and the curves
 * need their own read, copy and write functions and go through Custom. In those readers a value of
 * the wrong form ends in Refuse, which warns and leaves the member as it was. A static initializer
 * at the end runs the registration during start-up.
 */
#include "worldmap/field_tables.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/field_table.h"
#include "worldmap/camera_move.h"
#include "worldmap/camera_unit.h"
#include "worldmap/catwalk.h"
#include "worldmap/polygon_components.h"
#include "worldmap/scene_markers.h"
#include "worldmap/vantor_controller.h"
#include "worldmap/world_map_drag.h"

namespace Korvane {
namespace {

using json = nlohmann::json;

// Only reports: the caller has to return without storing anything. The type and field go into the
// warning, as in "Korvane.WarCurve.curveGO", so a designer can find the entry.
void Refuse(const engine::TemplateContext& ctx, std::string_view type, std::string field,
            std::string_view problem) {
  engine::field_detail::Warn({&ctx, type, std::move(field)}, problem);
}

// A role by name, or any number: a camera of an unnamed role is registered
// under its number (and renders no layer).
void ReadCameraType(CameraUnit& unit, const json& v, const engine::TemplateContext& ctx) {
  // Names match exactly, including case. A misspelt one such as "Mian" leaves the role at its
  // earlier value.
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    if (name == "None") {
      unit.CameraType = ECameraType::None;
    } else if (name == "Main") {
      unit.CameraType = ECameraType::Main;
    } else if (name == "UI") {
      unit.CameraType = ECameraType::UI;
    } else {
      Refuse(ctx, CameraUnit::StaticTypeName(), "CameraType",
             "expected one of None Main UI, or a number");
    }
    return;
  }
  // Read as a 64-bit value but limited to the range of int, the type in which WriteCameraType
  // gives the number back. Fractions such as 1.5, and true, are refused here.
  std::int64_t n = 0;
  const std::string err = engine::field_detail::ReadInteger(v, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max(), n);
  if (!err.empty()) {
    Refuse(ctx, CameraUnit::StaticTypeName(), "CameraType",
           "expected one of None Main UI, or a number");
    return;
  }
  unit.CameraType = static_cast<ECameraType>(n);
}

// Mirrors ReadCameraType. A role that was set by number is written by name if it has one.
json WriteCameraType(const CameraUnit& unit) {
  switch (unit.CameraType) {
    case ECameraType::None:
      return "None";
    case ECameraType::Main:
      return "Main";
    case ECameraType::UI:
      return "UI";
  }
  // Reached by values that match no enumerator, such as 5, which go out as the number and can be
  // read again.
  return static_cast<int>(unit.CameraType);
}

// A curve as its keys: [[time, value, inTangent, outTangent], ...], the
// tangents optional (0).
bool ReadCurve(const json& v, engine::AnimationCurve& out, std::string& problem) {
  // Fills out only after the whole list has been read, so one bad key rejects the curve and no
  // partial one is stored: [[0, 1], 3] fails at key 1 and key 0 is dropped with it.
  if (!v.is_array()) {
    problem = "expected a list of keys [time, value, inTangent, outTangent]";
    return false;
  }
  std::vector<engine::Keyframe> keys;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& k = v[i];
    float parts[4] = {0, 0, 0, 0};
    // The upper limit of 4 also keeps the inner loop within parts. Entries that are absent keep
    // their 0, so [1, 10] becomes time 1, value 10 and two flat tangents.
    bool ok = k.is_array() && k.size() >= 2 && k.size() <= 4;
    for (std::size_t j = 0; ok && j < k.size(); ++j)
      ok = engine::field_detail::ReadValue(k[j], parts[j]).empty();
    if (!ok) {
      problem = "key " + std::to_string(i) +
                ": expected [time, value(, inTangent, outTangent)] of finite numbers";
      return false;
    }
    keys.emplace_back(parts[0], parts[1], parts[2], parts[3]);
  }
  out = engine::AnimationCurve(std::move(keys));
  return true;
}

// Writes all four numbers even where the template gave two: [[0, 7]] comes back as [[0, 7, 0, 0]],
// a form ReadCurve accepts.
json WriteCurve(const engine::AnimationCurve& curve) {
  json out = json::array();
  for (const auto& k : curve.keys()) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return out;
}

using CurveMember = std::shared_ptr<engine::AnimationCurve> WarCurve::*;

// Adds one curve member to the table, with the member pointer captured so that both curves share
// the same three functions. The key is captured as a bare pointer and must outlive the table, as a
// string literal does.
engine::FieldTable<WarCurve>& CurveField(engine::FieldTable<WarCurve>& table, const char* key,
                                         CurveMember member) {
  return table.Custom(
      key,
      [key, member](WarCurve& c, const json& v, const engine::TemplateContext& ctx) {
        engine::AnimationCurve curve;
        std::string problem;
        if (!ReadCurve(v, curve, problem)) {
          Refuse(ctx, WarCurve::StaticTypeName(), key, problem);
          return;
        }
        // A new curve: scripts holding the old one keep theirs.
        c.*member = std::make_shared<engine::AnimationCurve>(std::move(curve));
      },
      // A copy owns its curves.
      [member](const WarCurve& from, WarCurve& to, const engine::CopyMap&) {
        // Copies the keys and not the shared pointer, otherwise adding a key to the copy would
        // change the original too. A null source gives an empty curve, so the copied member is not
        // null.
        to.*member = std::make_shared<engine::AnimationCurve>(
            from.*member ? *(from.*member) : engine::AnimationCurve());
      },
      [member](const WarCurve& c) { return c.*member ? WriteCurve(*(c.*member)) : json::array(); });
}

}  // namespace

void RegisterWorldmapFields() {
  // The role matters when the unit wakes, since that is when it registers its camera and sets the
  // culling mask.
  engine::FieldTable<CameraUnit>()
      .Custom(
          "CameraType", ReadCameraType,
          [](const CameraUnit& from, CameraUnit& to, const engine::CopyMap&) {
            to.CameraType = from.CameraType;
          },
          WriteCameraType)
      .Register();

  engine::FieldTable<CameraMove>()
      .Field("ZoomDistance", &CameraMove::ZoomDistance)
      .Field("ZoomAutoReset", &CameraMove::ZoomAutoReset)
      .Field("ZoomSpeed", &CameraMove::ZoomSpeed)
      .Register();
  engine::FieldTable<CameraMoveArea>()
      .Field("left", &CameraMoveArea::left)
      .Field("right", &CameraMoveArea::right)
      .Field("top", &CameraMoveArea::top)
      .Field("bottom", &CameraMoveArea::bottom)
      .Register();
  // No fields: an entry with an empty field list is read without a warning.
  engine::FieldTable<CityCameraConfiger>().Register();

  // A ModelLayer set in a template wins over the layer name, because Awake looks the name up only
  // while the value is -1.
  engine::FieldTable<Catwalk>()
      .Field("Camera", &Catwalk::Camera)
      .Field("Independent", &Catwalk::Independent)
      .Field("ModelRoot", &Catwalk::ModelRoot)
      .Field("AmbientColor", &Catwalk::AmbientColor)
      .Field("CameraPosList", &Catwalk::CameraPosList)
      .Field("ModelLayer", &Catwalk::ModelLayer)
      .Register();

  engine::FieldTable<WorldMapDrag>()
      .Field("canvas", &WorldMapDrag::canvas)
      .Field("imgRect", &WorldMapDrag::imgRect)
      .Register();

  engine::FieldTable<VantorController>()
      .Field("playerCollider", &VantorController::playerCollider)
      .Register();
  engine::FieldTable<NavMeshHelp>().Register();

  engine::FieldTable<NpcInfo>().Field("NpcId", &NpcInfo::NpcId).Register();
  engine::FieldTable<BuildInfo>()
      .Field("buildingIndex", &BuildInfo::buildingIndex)
      .Field("objType", &BuildInfo::objType)
      .Field("state", &BuildInfo::state)
      .Register();
  engine::FieldTable<AdventureStage>()
      .Field("stageType", &AdventureStage::stageType)
      .Field("campaignId", &AdventureStage::campaignId)
      .Field("sceneId", &AdventureStage::sceneId)
      .Field("groupId", &AdventureStage::groupId)
      .Field("stageId", &AdventureStage::stageId)
      .Field("stageObj", &AdventureStage::stageObj)
      .Register();
  engine::FieldTable<UnionFlagObject>()
      .Field("FlagRenderer", &UnionFlagObject::FlagRenderer)
      .Register();
  // A named table, because CurveField takes it by reference; Register comes last, once both curves
  // are in it.
  engine::FieldTable<WarCurve> curves;
  CurveField(curves, "curveGO", &WarCurve::curveGO);
  CurveField(curves, "curveBack", &WarCurve::curveBack);
  curves.Register();

  engine::FieldTable<PolygonDrawer>()
      .Field("material", &PolygonDrawer::material)
      .Field("vertices", &PolygonDrawer::vertices)
      .Register();
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kWorldmapFieldsRegistered = (RegisterWorldmapFields(), true);
}  // namespace

}  // namespace Korvane
