// The engine's box and matrix values for scripts, copied in and out:
//
//   local b = engine.Bounds.New(Vector3(0, 1, 0), Vector3(2, 2, 2))
//   local size = b.size
//   local m = engine.Matrix4x4.TRS(Vector3(1, 2, 3), Quaternion.identity, Vector3.one)
//   m:SetValue(0, 3, 5)

#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "engine/math/math.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {

namespace {

// Guards both cell accessors. The indexes are signed and come from a script, so each is tested at
// both ends: row 3, column 3 passes, while row 4 or column -1 throws with both numbers in the
// message.
void CheckCell(int row, int col) {
  if (row < 0 || row > 3 || col < 0 || col > 3)
    throw std::out_of_range("a matrix cell is row and column 0 to 3, not " + std::to_string(row) +
                            ", " + std::to_string(col));
}

}  // namespace

void BindMath(Lua::Registry& r) {
  using engine::Bounds;
  using engine::Matrix4x4;
  using engine::Vector3;
  // center, extents and size can be assigned, size through SetSize. min and max get no setter, so
  // a script moves them by changing one of the other three.
  r.Class<Bounds>("engine.Bounds")
      .Static("New", [](Vector3 center, Vector3 size) { return Bounds(center, size); })
      .Property(
          "center", [](const Bounds& b) { return b.center; },
          [](Bounds& b, Vector3 v) { b.center = v; })
      .Property(
          "extents", [](const Bounds& b) { return b.extents; },
          [](Bounds& b, Vector3 v) { b.extents = v; })
      .Property("size", &Bounds::size, &Bounds::SetSize)
      .Property("min", &Bounds::min)
      .Property("max", &Bounds::max)
      .Method("Contains", &Bounds::Contains)
      .Method("Intersects", [](const Bounds& a, const Bounds& b) { return a.Intersects(b); })
      .Method("ToString", [](const Bounds& b) { return b.ToString(); });
  // The two constants are returned by value, so SetValue on a fetched identity changes that copy
  // and not the engine's own matrix.
  r.Class<Matrix4x4>("engine.Matrix4x4")
      .StaticProperty("identity", [] { return Matrix4x4::identity; })
      .StaticProperty("zero", [] { return Matrix4x4::zero; })
      .Static("TRS", &Matrix4x4::TRS)
      .Method("GetValue",
              [](const Matrix4x4& m, int row, int col) {
                // Must come before the read, because the indexes go on to the matrix unchanged.
                CheckCell(row, col);
                return m(row, col);
              })
      .Method("SetValue",
              [](Matrix4x4& m, int row, int col, float v) {
                // A bad cell throws here, before the assignment, so the matrix keeps its old
                // values.
                CheckCell(row, col);
                m(row, col) = v;
              })
      .Method("GetPosition", [](const Matrix4x4& m) { return m.GetPosition(); });
}

}  // namespace Korvane::EngineBind
