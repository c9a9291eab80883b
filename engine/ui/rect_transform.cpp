/*
 * Turns anchors, pivot, anchored position and size delta into rectangles and keeps each element's
 * Transform in step with them. Getters first call Sync, which takes over a position written
 * straight on the Transform. Setters do the same, then change the stored values and call Changed,
 * which writes the Transform and walks down to the children. A root canvas outside world space
 * goes through DriveByCanvas instead, which overwrites its stored values. The hit tests at the end
 * meet a line of sight with the element's plane and need the ancestors' Transforms up to date
 * first.
 */
#include "engine/ui/rect_transform.h"

#include <vector>

#include "engine/graphics/camera.h"
#include "engine/runtime/application.h"
#include "engine/ui/canvas.h"

namespace engine {

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

RectTransform* RectTransform::parentRectTransform() const {
  Transform* parent = transform().parent();
  if (parent == nullptr) return nullptr;
  auto go = parent->gameObject();
  if (!go) return nullptr;
  return go->GetComponent<RectTransform>().Get();
}

// A nested or world-space canvas gives null, so its element is laid out from its anchors like any
// other.
Canvas* RectTransform::drivingCanvas() const {
  auto go = gameObject();
  if (!go) return nullptr;
  Canvas* canvas = go->GetComponent<Canvas>().Get();
  if (canvas == nullptr || canvas->renderMode == RenderMode::WorldSpace || !canvas->isRootCanvas())
    return nullptr;
  return canvas;
}

namespace {

// Also null for a camera-space canvas with no camera set, which is then sized from the screen and
// placed like an overlay.
Camera* CameraOf(const Canvas& canvas) {
  return canvas.renderMode == RenderMode::ScreenSpaceCamera ? canvas.worldCamera().Get() : nullptr;
}

Vector2 PixelsOf(const Camera* camera) {
  if (camera != nullptr) return camera->pixelRect().size();
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

}  // namespace

// For example, 1920 x 1080 pixels at a scale factor of 2 give 960 x 540 canvas units.
Vector2 RectTransform::DrivenSize(const Canvas& canvas) const {
  return PixelsOf(CameraOf(canvas)) / canvas.scaleFactor();
}

// Runs on every sync of a driven canvas and replaces anchors, pivot, size and position, so values
// given to the setters do not last there. It is const because getters reach it too; the stored
// values are mutable.
void RectTransform::DriveByCanvas(const Canvas& canvas, const Rect& parent) const {
  const float scale = canvas.scaleFactor();
  Camera* camera = CameraOf(canvas);
  const Vector2 pixels = PixelsOf(camera);
  anchor_min_ = Vector2::zero;
  anchor_max_ = Vector2::zero;
  pivot_ = {0.5f, 0.5f};
  size_delta_ = pixels / scale;

  Vector3 position(pixels.x * 0.5f, pixels.y * 0.5f, 0.0f);
  Quaternion rotation = Quaternion::identity;
  float world_scale = scale;
  if (camera != nullptr) {
    const Transform& ct = camera->transform();
    const float distance = canvas.planeDistance;
    position = ct.position() + ct.forward() * distance;
    rotation = ct.rotation();
    // The height of the camera's view at that distance, over the canvas's
    // height in canvas units.
    const float view_height =
        camera->orthographic()
            ? 2.0f * camera->orthographicSize()
            : 2.0f * distance * Mathf::Tan(camera->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    // An orthographic size of 5 shows a height of 10, so a canvas 500 units high gets the scale 10
    // / 500 = 0.02. A canvas without height falls back to 1 to avoid dividing by zero.
    world_scale = size_delta_.y > 0.0f ? view_height / size_delta_.y : 1.0f;
  }

  Transform& t = transform();
  Vector3 local_scale(world_scale, world_scale, world_scale);
  // The scale wanted is a world scale, so the parent's is divided out: 1 under a parent scaled by
  // 2 becomes 0.5. If a parent axis is 0 the division is skipped and the world scale is used as
  // the local one.
  if (Transform* parent = t.parent()) {
    const Vector3 ps = parent->lossyScale();
    if (ps.x != 0.0f && ps.y != 0.0f && ps.z != 0.0f)
      local_scale = {world_scale / ps.x, world_scale / ps.y, world_scale / ps.z};
  }
  // This also runs on plain reads, so the Transform is written only where it differs.
  if (!t.localScale().ExactlyEquals(local_scale)) t.set_localScale(local_scale);
  if (!(t.rotation() == rotation)) t.set_rotation(rotation);
  if (!(t.position() == position)) t.set_position(position);
  // The pivot sits where the canvas put it; the anchored position follows.
  const Vector3 local = t.localPosition();
  // Both anchors are zero, so the reference is the lower-left corner of the parent's rectangle.
  // For an overlay with no parent on a 1280 x 720 screen the anchored position becomes (640, 360).
  anchored_position_ = Vector2(local) - AnchorReferenceIn(parent);
  written_local_ = local;
  has_written_ = true;
}

// A driven canvas takes its size fresh from the canvas, not from size_delta_, which may date from
// the last sync. For other elements, anchors 0 and 1 in a parent 300 wide with a size delta of -20
// give a width of 280, from x = -140 at a pivot of 0.5.
Rect RectTransform::RectInParent(const Rect& parent) const {
  if (Canvas* canvas = drivingCanvas()) {
    const Vector2 size = DrivenSize(*canvas);
    return Rect(size * -0.5f, size);
  }
  const Vector2 size = parent.size() * (anchor_max_ - anchor_min_) + size_delta_;
  return Rect(-pivot_ * size, size);
}

// Climbs through the parents' ComputedRect until one has no RectTransform above it. The walks down
// the tree pass the rectangle along instead of repeating this climb at every element.
Rect RectTransform::ParentRect() const {
  if (RectTransform* parent = parentRectTransform()) return parent->ComputedRect();
  return Rect();
}

Rect RectTransform::ComputedRect() const { return RectInParent(ParentRect()); }

// The result is in the parent's local space. With anchors 0.25 and 0.75 and a pivot of 0.5 the
// fraction is 0.5; in a parent 300 wide whose rectangle starts at -150, that is x = 0.
Vector2 RectTransform::AnchorReferenceIn(const Rect& parent) const {
  const Vector2 fraction = anchor_min_ + (anchor_max_ - anchor_min_) * pivot_;
  return parent.position() + parent.size() * fraction;
}

void RectTransform::SyncIn(const Rect& parent) const {
  if (Canvas* canvas = drivingCanvas()) {
    DriveByCanvas(*canvas, parent);
    return;
  }
  const Vector3 local = transform().localPosition();
  // A local x or y other than the one last written came from outside, and so does the position
  // found on the first sync. It must become the anchored position before WriteLocalIn, which would
  // otherwise put the old place back. If nothing else wrote it, the anchored position stays and
  // the element follows its parent's rectangle.
  if (!has_written_ || local.x != written_local_.x || local.y != written_local_.y)
    anchored_position_ = Vector2(local) - AnchorReferenceIn(parent);
  WriteLocalIn(parent);
}

void RectTransform::Sync() const { SyncIn(ParentRect()); }

void RectTransform::WriteLocalIn(const Rect& parent) const {
  Transform& t = transform();
  const Vector2 want = AnchorReferenceIn(parent) + anchored_position_;
  Vector3 local = t.localPosition();
  if (local.x != want.x || local.y != want.y) {
    local.x = want.x;
    local.y = want.y;
    t.set_localPosition(local);
  }
  // Recorded even when nothing was written, so that the next sync does not mistake this position
  // for an outside one.
  written_local_ = local;
  has_written_ = true;
}

// Each child is synced before its own children, which receive its rectangle. A child without a
// RectTransform ends the walk on its branch: elements below it see an empty parent rectangle, so a
// new size up here does not alter theirs.
void RectTransform::PropagateToChildren(const Rect& own) const {
  Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) {
    auto go = t.GetChild(i).gameObject();
    if (!go) continue;
    if (RectTransform* child = go->GetComponent<RectTransform>().Get()) {
      child->SyncIn(own);
      child->PropagateToChildren(child->RectInParent(own));
    }
  }
}

// Expects Sync to have run before the values were changed; otherwise WriteLocalIn would overwrite
// a position set on the Transform.
void RectTransform::Changed() {
  const Rect parent = ParentRect();
  if (Canvas* canvas = drivingCanvas()) {
    DriveByCanvas(*canvas, parent);
  } else {
    WriteLocalIn(parent);
  }
  PropagateToChildren(RectInParent(parent));
}

// Collects the chain from this element upwards and walks it backwards, so each element is synced
// with the rectangle just worked out for its parent. The topmost starts from an empty one.
void RectTransform::SyncChain() const {
  std::vector<const RectTransform*> chain;
  for (const RectTransform* r = this; r != nullptr; r = r->parentRectTransform())
    chain.push_back(r);
  Rect parent;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->SyncIn(parent);
    parent = (*it)->RectInParent(parent);
  }
}

Vector2 RectTransform::anchorMin() const {
  Sync();
  return anchor_min_;
}
void RectTransform::set_anchorMin(Vector2 v) {
  // Sync comes first here and in the other setters, so that an outside position is converted with
  // the old values. The anchored position then stays: moving anchor x from 0.5 to 0 in a parent
  // 300 wide, with the other anchor and the pivot at 0.5, adds 150 to the width and shifts the
  // pivot 75 to the left.
  Sync();
  anchor_min_ = v;
  Changed();
}
Vector2 RectTransform::anchorMax() const {
  Sync();
  return anchor_max_;
}
void RectTransform::set_anchorMax(Vector2 v) {
  Sync();
  anchor_max_ = v;
  Changed();
}
Vector2 RectTransform::pivot() const {
  Sync();
  return pivot_;
}
void RectTransform::set_pivot(Vector2 v) {
  Sync();
  pivot_ = v;
  Changed();
}
Vector2 RectTransform::anchoredPosition() const {
  Sync();
  return anchored_position_;
}
void RectTransform::set_anchoredPosition(Vector2 v) {
  Sync();
  anchored_position_ = v;
  Changed();
}
Vector3 RectTransform::anchoredPosition3D() const {
  Sync();
  return Vector3(anchored_position_, transform().localPosition().z);
}
void RectTransform::set_anchoredPosition3D(Vector3 v) {
  Sync();
  Transform& t = transform();
  Vector3 local = t.localPosition();
  local.z = v.z;
  // Changed writes only x and y for an ordinary element, so z goes to the Transform here.
  t.set_localPosition(local);
  written_local_.z = v.z;
  anchored_position_ = Vector2(v);
  Changed();
}
Vector2 RectTransform::sizeDelta() const {
  Sync();
  return size_delta_;
}
void RectTransform::set_sizeDelta(Vector2 v) {
  Sync();
  size_delta_ = v;
  Changed();
}
Vector2 RectTransform::offsetMin() const {
  Sync();
  return anchored_position_ - size_delta_ * pivot_;
}
void RectTransform::set_offsetMin(Vector2 v) {
  Sync();
  // With size 100, pivot 0.5 and anchored position 0, the offsets are -50 and 50. Setting the
  // lower one to -30 is a shift of 20: the size becomes 80 and the position 10, and the upper
  // offset is still 10 + 40 = 50.
  const Vector2 shift = v - (anchored_position_ - size_delta_ * pivot_);
  size_delta_ -= shift;
  anchored_position_ += shift * (Vector2::one - pivot_);
  Changed();
}
Vector2 RectTransform::offsetMax() const {
  Sync();
  return anchored_position_ + size_delta_ * (Vector2::one - pivot_);
}
void RectTransform::set_offsetMax(Vector2 v) {
  Sync();
  const Vector2 shift = v - (anchored_position_ + size_delta_ * (Vector2::one - pivot_));
  size_delta_ += shift;
  // Growing towards the upper right moves the pivot point by its own fraction of the shift, which
  // keeps the lower-left corner still.
  anchored_position_ += shift * pivot_;
  Changed();
}

Rect RectTransform::rect() const {
  Sync();
  return ComputedRect();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Sync();
  const int i = static_cast<int>(axis);
  // The part spanned by the anchors is taken off: 270 wanted in a parent 300 wide with anchors 0
  // and 1 stores -30.
  size_delta_[i] = size - ParentRect().size()[i] * (anchor_max_[i] - anchor_min_[i]);
  Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  Sync();
  const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool far_edge = edge == Edge::Top || edge == Edge::Right;
  const float anchor = far_edge ? 1.0f : 0.0f;
  anchor_min_[i] = anchor;
  anchor_max_[i] = anchor;
  size_delta_[i] = size;
  // The inset is measured to the element's edge but stored for its pivot. With inset 10, size 50
  // and pivot 0.5 this gives 35 from the left edge and -35 from the right.
  anchored_position_[i] = far_edge ? -inset - size * (1.0f - pivot_[i]) : inset + size * pivot_[i];
  Changed();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f),
          Vector3(r.xMax(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  // GetLocalCorners syncs only this element, while TransformPoint goes through the ancestors'
  // Transforms as well.
  SyncChain();
  auto corners = GetLocalCorners();
  const Transform& t = transform();
  for (auto& c : corners) c = t.TransformPoint(c);
  return corners;
}

void RectTransform::ForceUpdateRectTransforms() {
  SyncChain();
  PropagateToChildren(ComputedRect());
}

// ---------------------------------------------------------------------------
// RectTransformUtility

namespace {

// Where the line of sight through the screen point meets the element's plane
// (the Transform is taken as it is).
bool LineOfSightHit(const RectTransform& rect, Vector2 screen_point, const Camera* camera,
                    Vector3* world_point, float* distance) {
  const Transform& t = rect.transform();
  const Vector3 normal = t.rotation() * Vector3::back;
  const Vector3 on_plane = t.position();
  Vector3 origin(screen_point, 0.0f);
  Vector3 direction = Vector3::forward;
  if (camera != nullptr) {
    const Ray ray = camera->ScreenPointToRay(Vector3(screen_point, 0.0f));
    origin = ray.origin;
    direction = ray.direction;
  }
  const float facing = Vector3::Dot(normal, direction);
  // The plane is almost parallel to the line of sight, and the division below would blow up.
  if (Mathf::Abs(facing) < 1e-6f) return false;
  // The normal's sign cancels out, so elements can be hit from either side. For an unrotated
  // overlay element at z = 50 this is -50 / -1 = 50.
  const float along = Vector3::Dot(normal, on_plane - origin) / facing;
  // An overlay's line of sight has no start: elements in front of or behind
  // the screen plane are on it alike. A camera sees only what is ahead.
  if (camera != nullptr && along < 0.0f) return false;
  if (world_point != nullptr) *world_point = origin + direction * along;
  if (distance != nullptr) *distance = along;
  return true;
}

bool InsideRect(const RectTransform& rect, const Rect& r, Vector3 world_point) {
  const Vector2 local(rect.transform().InverseTransformPoint(world_point));
  // Written as a negated comparison so that NaN sizes are refused along with zero and negative
  // ones.
  if (!(r.width > 0.0f) || !(r.height > 0.0f)) return false;
  // Closed on every edge, so that neighbours that touch leave no gap.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen_point,
                                                              const Camera* camera,
                                                              Vector3* world_point,
                                                              float* distance) {
  rect.SyncChain();
  return LineOfSightHit(rect, screen_point, camera, world_point, distance);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen_point,
                                                              const Camera* camera,
                                                              Vector2* local_point) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screen_point, camera, &world)) return false;
  if (local_point != nullptr) *local_point = Vector2(rect.transform().InverseTransformPoint(world));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        Vector2 screen_point,
                                                        const Camera* camera) {
  // The plane is read from the Transform as it stands, so the chain must be current before the hit
  // test.
  rect.SyncChain();
  Vector3 world;
  return LineOfSightHit(rect, screen_point, camera, &world, nullptr) &&
         InsideRect(rect, rect.rect(), world);
}

bool detail::RectHitInUpdatedTree(const RectTransform& rect, const Rect& local_rect,
                                  Vector2 screen_point, const Camera* camera, Vector3* world_point,
                                  float* distance) {
  Vector3 world;
  // The distance is stored as soon as the plane is hit, so it can change even when the result is
  // false; world_point is set only on a hit inside the rectangle.
  if (!LineOfSightHit(rect, screen_point, camera, &world, distance) ||
      !InsideRect(rect, local_rect, world))
    return false;
  if (world_point != nullptr) *world_point = world;
  return true;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world_point) {
  if (camera != nullptr) return Vector2(camera->WorldToScreenPoint(world_point));
  return Vector2(world_point);
}

ENGINE_REGISTER_COMPONENT(RectTransform);

}  // namespace engine
