#pragma once
// Test components of the territory outlines. Draw builds the rounded strip
// of one tall rectangle and traces its vertices with editor debug lines;
// PolygonDrawer triangulates the polygon its transforms outline and shows it
// with its material, rebuilt every frame.

#include <vector>

#include "engine/graphics/assets.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"

namespace Korvane {

class Draw : public engine::Behaviour {
  ENGINE_TYPE(Draw, "Korvane.Draw")

  Draw();
  ~Draw() override;

  engine::Handle<engine::Mesh> mesh;
  engine::Handle<engine::MeshFilter> mf;
  engine::Handle<engine::MeshRenderer> mr;

 protected:
  void Start() override;
  void Update() override;
};

class PolygonDrawer : public engine::Behaviour {
  ENGINE_TYPE(PolygonDrawer, "Korvane.PolygonDrawer")

  PolygonDrawer();
  ~PolygonDrawer() override;

  engine::Handle<engine::Material> material;
  std::vector<engine::Handle<engine::Transform>> vertices;

  void DrawPolygon();

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Handle<engine::MeshRenderer> mRenderer;
  engine::Handle<engine::MeshFilter> mFilter;
  // The mesh of the last frame, let go when the next one replaces it.
  engine::Handle<engine::Mesh> mMesh;
};

}  // namespace Korvane
