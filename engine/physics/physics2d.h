#pragma once
// 2D colliders as plain data: shapes in the object's x-y plane that answer
// whether a world point lies inside them.
//
//   auto box = go->AddComponent<engine::BoxCollider2D>();
//   box->size = {100, 40};
//   bool inside = box->OverlapPoint({10, 5});
//
// The point is taken into the object's local space (its position, rotation
// and scale) and tested there; z is ignored. Main thread only.

#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

class Collider2D : public Behaviour {
  ENGINE_TYPE(Collider2D, "engine.Collider2D")

  ~Collider2D() override;

  Vector2 offset;
  bool isTrigger = false;

  // Whether the world point lies inside the shape (the edge counts); a
  // disabled collider or one on an inactive object contains nothing.
  bool OverlapPoint(Vector2 point) const;

 protected:
  Collider2D();
  // The point in the collider's own space (offset already removed).
  virtual bool ContainsLocal(Vector2 local) const = 0;
};

class BoxCollider2D final : public Collider2D {
  ENGINE_TYPE(BoxCollider2D, "engine.BoxCollider2D")

  BoxCollider2D();
  ~BoxCollider2D() override;

  Vector2 size{1.0f, 1.0f};

 protected:
  bool ContainsLocal(Vector2 local) const override;
};

class CircleCollider2D final : public Collider2D {
  ENGINE_TYPE(CircleCollider2D, "engine.CircleCollider2D")

  CircleCollider2D();
  ~CircleCollider2D() override;

  float radius = 0.5f;

 protected:
  bool ContainsLocal(Vector2 local) const override;
};

// A closed polygon (even-odd rule).
class PolygonCollider2D final : public Collider2D {
  ENGINE_TYPE(PolygonCollider2D, "engine.PolygonCollider2D")

  PolygonCollider2D();
  ~PolygonCollider2D() override;

  std::vector<Vector2> points;

 protected:
  bool ContainsLocal(Vector2 local) const override;
};

}  // namespace engine
