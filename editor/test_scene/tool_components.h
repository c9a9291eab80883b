#pragma once
// Small components of the map tools that stand on their own: the labels and
// colour of one grid cell, the labelled 2 x 2 safe-grid display with its data
// record, the formation values of the soldier tool and an empty map-object
// hook. Their references (labels, renderers, materials, templates) come from
// the templates that carry them.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "editor/test_scene/template_refs.h"
#include "engine/animation/animation.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/text_mesh.h"
#include "engine/object/game_object.h"
#include "engine/object/template.h"

// One cell's labels: its index (red on an obstacle, else green), terrain and
// surface, and a material from a list for the renderer on its object.
class GridController final : public engine::Behaviour {
  ENGINE_TYPE(GridController, "GridController")

  GridController();
  ~GridController() override;

  engine::Handle<engine::TextMesh> terrainText;
  engine::Handle<engine::TextMesh> surfaceText;
  engine::Handle<engine::TextMesh> indexText;
  std::vector<engine::Handle<engine::Material>> materials;

  void SetIndex(const std::string& text, bool isObstacle);
  void SetTerrain(const std::string& text, engine::Color color);
  void SetSurface(const std::string& text, engine::Color color);
  // An index outside the list (negative ones too) changes nothing.
  void SetColor(int index);

  DeferredRefs templateRefs;

 protected:
  void Awake() override { templateRefs.Resolve(); }
};

struct SafeGridData {
  SafeGridData(std::vector<engine::Vector3> gridIndex, std::vector<bool> canBuilds)
      : gridIndex(std::move(gridIndex)), canBuilds(std::move(canBuilds)) {}
  // Cell positions, and whether each cell can be built on.
  std::vector<engine::Vector3> gridIndex;
  std::vector<bool> canBuilds;
};

// Four cells, each labelled with its x and z and shown with the buildable
// (materials[0]) or the blocked (materials[1]) material.
class SafeGridController final : public engine::Behaviour {
  ENGINE_TYPE(SafeGridController, "SafeGridController")

  static constexpr int kCells = 4;

  SafeGridController();
  ~SafeGridController() override;

  std::vector<engine::Handle<engine::Material>> materials{2};
  std::vector<engine::Handle<engine::TextMesh>> textArray{kCells};
  std::vector<engine::Handle<engine::Renderer>> renderers{kCells};
  std::shared_ptr<SafeGridData> data;

  // Cells beyond what any of the arrays holds are left as they are: a
  // label needs its position, a renderer its flag and the material.
  void OnInit(std::shared_ptr<SafeGridData> data);

  // "(x:3_y5)" for a cell at (3, 0, 5).
  static std::string CellLabel(engine::Vector3 cell);

  DeferredRefs templateRefs;

 protected:
  void Awake() override { templateRefs.Resolve(); }
};

// Formation values for the soldier tool; nothing reads them.
class SoldierToolData final : public engine::Behaviour {
  ENGINE_TYPE(SoldierToolData, "SoldierToolData")

  SoldierToolData();
  ~SoldierToolData() override;

  int hang = 0;
  int lie = 0;
  float sizeX = 0.0f;
  float sizeZ = 0.0f;
  float scale = 0.0f;
  float gapX = 0.0f;
  float gapZ = 0.0f;
  engine::Handle<engine::Template> obj;
  engine::Handle<engine::RuntimeAnimatorController> objAni;
};

// A hook for map objects that does nothing yet.
class MapObjectEvent final : public engine::Behaviour {
  ENGINE_TYPE(MapObjectEvent, "MapObjectEvent")

  MapObjectEvent();
  ~MapObjectEvent() override;
};
