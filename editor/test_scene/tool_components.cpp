/*
 * Shows grid state through text meshes, renderers and materials that come from the templates.
 * GridController sets one cell piece by piece, while SafeGridController::OnInit fills its whole
 * display from one SafeGridData. Both call templateRefs.Resolve() before they touch a reference,
 * so a call does not depend on Awake having run. An empty handle or a short array skips just the
 * part that needs it.
 */
#include "editor/test_scene/tool_components.h"

#include "core/text_format.h"

GridController::GridController() = default;
GridController::~GridController() = default;

void GridController::SetIndex(const std::string& text, bool isObstacle) {
  templateRefs.Resolve();
  if (!indexText) return;
  indexText->text = text;
  indexText->color = isObstacle ? engine::Color(1, 0, 0, 1) : engine::Color(0, 1, 0, 1);
}

void GridController::SetTerrain(const std::string& text, engine::Color color) {
  templateRefs.Resolve();
  if (!terrainText) return;
  terrainText->color = color;
  terrainText->text = "地形:" + text;
}

void GridController::SetSurface(const std::string& text, engine::Color color) {
  templateRefs.Resolve();
  if (!surfaceText) return;
  surfaceText->color = color;
  surfaceText->text = "地表:" + text;
}

void GridController::SetColor(int index) {
  templateRefs.Resolve();
  if (index < 0 || index >= static_cast<int>(materials.size())) return;
  if (auto renderer = GetComponent<engine::Renderer>())
    renderer->set_sharedMaterial(materials[static_cast<std::size_t>(index)]);
}

SafeGridController::SafeGridController() = default;
SafeGridController::~SafeGridController() = default;

// The number after "y" is the cell's z, because the grid lies in the x/z plane; the height is left
// out, so (-0.25, 7, 100) gives "(x:-0.25_y100)".
std::string SafeGridController::CellLabel(engine::Vector3 cell) {
  return "(x:" + Korvane::NumberToString(cell.x) + "_y" + Korvane::NumberToString(cell.z) + ")";
}

void SafeGridController::OnInit(std::shared_ptr<SafeGridData> d) {
  templateRefs.Resolve();
  data = std::move(d);
  // Null data replaces the stored record but leaves labels and materials as they were.
  if (!data) return;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kCells); ++i) {
    if (i < textArray.size() && textArray[i] && i < data->gridIndex.size())
      textArray[i]->text = CellLabel(data->gridIndex[i]);
    if (i < renderers.size() && renderers[i] && i < data->canBuilds.size()) {
      const std::size_t material = data->canBuilds[i] ? 0 : 1;
      if (material < materials.size()) renderers[i]->set_sharedMaterial(materials[material]);
    }
  }
}

SoldierToolData::SoldierToolData() = default;
SoldierToolData::~SoldierToolData() = default;

MapObjectEvent::MapObjectEvent() = default;
MapObjectEvent::~MapObjectEvent() = default;
