/*
 * Two components that show polygons at run time. Draw builds one fixed strip in Start and traces
 * its vertices with red debug lines on each update. PolygonDrawer triangulates the positions of
 * its listed transforms afresh in Start and on each update, so moving a transform reshapes the
 * mesh.
 */
#include "worldmap/polygon_components.h"

#include "core/logman.h"
#include "engine/graphics/triangulator.h"
#include "engine/runtime/debug_lines.h"
#include "worldmap/polygon.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(Draw);
ENGINE_REGISTER_COMPONENT(PolygonDrawer);

Draw::Draw() = default;
Draw::~Draw() = default;

void Draw::Start() {
  mf = gameObject()->AddComponent<engine::MeshFilter>();
  mr = gameObject()->AddComponent<engine::MeshRenderer>();
  mesh = Polygon::CurveMeshCreate({URect({50, 50}, {100, 400})}, 3, 2, 5);
  mf->set_sharedMesh(mesh);
  const engine::Vector3 turned = engine::Quaternion::Euler(0, 90, 0) * engine::Vector3(1, 0, 0);
  if (Logman::LogEnable) Logman::Log("=================================" + turned.ToString());
}

void Draw::Update() {
  if (!mesh || mesh->vertices.empty()) return;
  const auto& v = mesh->vertices;
  // The line colour is shared, so it is put back after drawing.
  const engine::Color previous = engine::DebugLines::color();
  engine::DebugLines::set_color(engine::Color(1, 0, 0, 1));
  // The trace follows the inner row, crosses to the outer row, and the modulo joins the last
  // vertex to the first.
  for (size_t i = 0; i < v.size(); ++i) engine::DebugLines::DrawLine(v[i], v[(i + 1) % v.size()]);
  engine::DebugLines::set_color(previous);
}

PolygonDrawer::PolygonDrawer() = default;
PolygonDrawer::~PolygonDrawer() = default;

void PolygonDrawer::Start() { DrawPolygon(); }
void PolygonDrawer::Update() { DrawPolygon(); }

void PolygonDrawer::DrawPolygon() {
  std::vector<engine::Vector2> outline;
  std::vector<engine::Vector3> positions;
  for (const auto& t : vertices) {
    // Skipping a missing transform for both lists keeps triangle indices matched to positions.
    if (!t) continue;
    const engine::Vector3 p = t->localPosition();
    outline.emplace_back(p.x, p.y);
    positions.push_back(p);
  }
  if (!mRenderer) mRenderer = gameObject()->GetComponent<engine::MeshRenderer>();
  if (!mFilter) mFilter = gameObject()->GetComponent<engine::MeshFilter>();
  auto mesh = engine::Object::Create<engine::Mesh>("PolygonDrawer");
  mesh->vertices = std::move(positions);
  mesh->triangles = engine::Triangulator::Triangulate(outline);
  if (mRenderer) mRenderer->set_sharedMaterial(material);
  if (mFilter) mFilter->set_mesh(mesh);
  // Each call makes a new mesh, so the previous one is destroyed, after the filter has been given
  // its replacement.
  if (mMesh) engine::Object::Destroy(mMesh);
  mMesh = mesh;
}

}  // namespace Korvane
