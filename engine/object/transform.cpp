/*
 * Keeps a scene object's place in the hierarchy and converts between its local values and world
 * space. Only the local position, rotation and scale are stored; world values are recomputed on
 * demand by walking parent() up to the root, so nothing has to be invalidated when an ancestor
 * moves. The links themselves sit on the owning GameObject as weak pointers, so the walks over
 * children skip entries that are expired or no longer alive. SetParent ties both halves together:
 * it reads the world placement, relinks the object, then solves for the local values under the new
 * parent.
 */
#include "engine/object/transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/detail/world.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

GameObject& Owner(const Transform& t) { return detail::OwnerOf(t); }

// A parent scaled to zero on an axis has no inverse there, so the local scale becomes 0 instead of
// infinity or NaN.
float SafeDiv(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

}  // namespace

Transform::Transform() = default;
Transform::~Transform() = default;

// ---- hierarchy ----

Transform* Transform::parent() const {
  // A parent that is still in memory but no longer alive counts as none, so its child then reads
  // as a root.
  auto p = Owner(*this).parent_.lock();
  return p && p->IsAlive() ? &p->transform() : nullptr;
}

Handle<Transform> Transform::parentHandle() const {
  Transform* p = parent();
  return p != nullptr ? Handle<Transform>(p) : Handle<Transform>();
}

Transform& Transform::root() const {
  const Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return const_cast<Transform&>(*t);
}

int Transform::childCount() const {
  int n = 0;
  for (const auto& w : Owner(*this).children_)
    if (auto c = w.lock(); c && c->IsAlive()) ++n;
  return n;
}

std::vector<std::shared_ptr<GameObject>> Transform::LiveChildren() const {
  std::vector<std::shared_ptr<GameObject>> out;
  for (const auto& w : Owner(*this).children_)
    if (auto c = w.lock(); c && c->IsAlive()) out.push_back(std::move(c));
  return out;
}

Transform& Transform::GetChild(int index) const {
  int i = 0;
  for (const auto& w : Owner(*this).children_) {
    auto c = w.lock();
    if (!c || !c->IsAlive()) continue;
    // Only live children advance i, so an index means the same here as in childCount(). A negative
    // index never matches and ends in the throw.
    if (i++ == index) return c->transform();
  }
  throw std::out_of_range("Transform child index " + std::to_string(index) + " out of range");
}

bool Transform::IsChildOf(const Transform& parent) const {
  // Starts at this transform, which is why it also answers true for itself; SetParent relies on
  // that to refuse both itself and its descendants with one test.
  for (const Transform* t = this; t != nullptr; t = t->parent())
    if (t == &parent) return true;
  return false;
}

void Transform::SetParent(Transform* new_parent, bool world_position_stays) {
  GameObject& go = Owner(*this);
  if (!go.IsAlive()) return;
  // Setting the same parent again changes nothing, not even the sibling order.
  if (new_parent == parent()) return;
  if (new_parent != nullptr) {
    if (new_parent->IsChildOf(*this)) {
      Debug::LogError("Cannot make '" + go.name() + "' a child of itself or of its own child '" +
                      new_parent->name() + "'");
      return;
    }
    if (!new_parent->IsAlive() || !new_parent->gameObject()) return;
  }
  // Read while the old links are still in place: these getters and activeInHierarchy() depend on
  // the ancestors, so after relinking they would give the new placement.
  const Vector3 world_position = position();
  const Quaternion world_rotation = rotation();
  const Vector3 world_scale = lossyScale();
  const bool was_active = go.activeInHierarchy();
  auto& world = detail::World::Get();
  auto self = std::static_pointer_cast<GameObject>(go.shared_from_this());

  // Leave the old place; a root stays in its scene when it becomes a root again.
  const int scene_handle = go.scene().handle();
  // Uses the raw link and not parent(), so the object also leaves the list of a parent that is no
  // longer alive. Expired entries are dropped in the same pass.
  if (auto old_parent = go.parent_.lock()) {
    std::erase_if(old_parent->children_, [&](const std::weak_ptr<GameObject>& w) {
      auto p = w.lock();
      return !p || p == self;
    });
  } else {
    world.RemoveRoot(go);
  }
  if (new_parent != nullptr) {
    GameObject& parent_go = Owner(*new_parent);
    go.parent_ = std::static_pointer_cast<GameObject>(parent_go.shared_from_this());
    parent_go.children_.push_back(self);
  } else {
    go.parent_.reset();
    world.AddRoot(go, scene_handle);
  }

  // The new link must already be set, because set_position and set_rotation solve against the
  // current parent. For example, a world scale of 1 under a parent of world scale 2 is stored as a
  // local scale of 0.5. Without this step the local values stay and the world placement follows
  // the new parent.
  if (world_position_stays) {
    set_position(world_position);
    set_rotation(world_rotation);
    const Vector3 parent_scale = new_parent != nullptr ? new_parent->lossyScale() : Vector3::one;
    local_scale_ = {SafeDiv(world_scale.x, parent_scale.x), SafeDiv(world_scale.y, parent_scale.y),
                    SafeDiv(world_scale.z, parent_scale.z)};
  }
  const bool now_active = go.activeInHierarchy();
  // Reported only when the move changed the effective state, for example when an active object
  // goes under an inactive parent.
  if (was_active != now_active) world.OnActiveChanged(go, now_active);
}

namespace {
// The list a transform sits in: its parent's children or its scene's roots.
std::vector<std::weak_ptr<GameObject>>* SiblingList(GameObject& go,
                                                    std::shared_ptr<GameObject>& parent_pin) {
  // The caller holds parent_pin for as long as it uses the returned list, since the list belongs
  // to the parent object.
  parent_pin =
      go.transform().parentHandle() ? go.transform().parent()->gameObject().Lock() : nullptr;
  if (parent_pin) return &detail::World::ChildrenOf(*parent_pin);
  if (detail::SceneData* s = detail::World::Get().SceneByHandle(go.scene().handle()))
    return &s->roots;
  return nullptr;
}
}  // namespace

int Transform::GetSiblingIndex() const {
  GameObject& go = Owner(*this);
  std::shared_ptr<GameObject> pin;
  const auto* list = SiblingList(go, pin);
  if (list == nullptr) return 0;
  int i = 0;
  for (const auto& w : *list) {
    auto c = w.lock();
    if (!c || !c->IsAlive()) continue;
    if (c.get() == &go) return i;
    ++i;
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  GameObject& go = Owner(*this);
  std::shared_ptr<GameObject> pin;
  auto* list = SiblingList(go, pin);
  if (list == nullptr) return;
  // With dead entries gone, a position in the list equals a live sibling index, so the index can
  // be used directly for the insert.
  std::erase_if(*list, [](const std::weak_ptr<GameObject>& w) {
    auto c = w.lock();
    return !c || !c->IsAlive();
  });
  auto self = std::static_pointer_cast<GameObject>(go.shared_from_this());
  std::erase_if(*list, [&](const std::weak_ptr<GameObject>& w) { return w.lock() == self; });
  // The object is already out of the list, so the index is its final place: moving A to 1 in A, B,
  // C gives B, A, C. Clamping to the size allows the end position, which SetAsLastSibling reaches
  // with its huge index.
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, self);
}

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Transform* Transform::FindRelative(std::string_view path) {
  Transform* at = this;
  while (at != nullptr && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    // The last part leaves the path empty, which ends the loop. "../B" first steps to the parent
    // with "B" left over, then looks for B among the parent's children.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->parent();
      continue;
    }
    Transform* next = nullptr;
    // Among children with equal names the first in sibling order wins.
    for (int i = 0; i < at->childCount() && next == nullptr; ++i)
      if (at->GetChild(i).name() == part) next = &at->GetChild(i);
    at = next;
  }
  return at;
}

Transform* Transform::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  const Transform* t = this;
  size_t start = 0;
  // For "Panel/Button", 12 characters long, start goes 0, 6, 13 and the loop ends. Unlike in
  // FindRelative, "", "." and ".." have no special meaning here and are compared as names.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    const Transform* next = nullptr;
    for (int i = 0; i < t->childCount(); ++i) {
      Transform& c = t->GetChild(i);
      if (c.name() == part) {
        next = &c;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    t = next;
    start = slash + 1;
  }
  return const_cast<Transform*>(t);
}

// Each SetParent takes the first child out of the list, so the count falls until none is left. The
// children become roots and keep their world placement.
void Transform::DetachChildren() {
  while (childCount() > 0) GetChild(0).SetParent(nullptr, true);
}

// ---- world values ----

Matrix4x4 Transform::localToWorldMatrix() const {
  // The parent's matrix goes on the left, so a point is first placed by the local values and then
  // by each ancestor in turn. The recursion costs one step per level on every call.
  const Matrix4x4 local = Matrix4x4::TRS(local_position_, local_rotation_, local_scale_);
  if (const Transform* p = parent()) return p->localToWorldMatrix() * local;
  return local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::position() const {
  // Only the parent's matrix is needed, as an object's own rotation and scale do not move its
  // origin.
  if (const Transform* p = parent())
    return p->localToWorldMatrix().MultiplyPoint3x4(local_position_);
  return local_position_;
}

void Transform::set_position(Vector3 p) {
  if (const Transform* parent_t = parent())
    local_position_ = parent_t->worldToLocalMatrix().MultiplyPoint3x4(p);
  else
    local_position_ = p;
}

Quaternion Transform::rotation() const {
  if (const Transform* p = parent()) return (p->rotation() * local_rotation_).normalized();
  return local_rotation_;
}

void Transform::set_rotation(Quaternion q) {
  if (const Transform* p = parent())
    local_rotation_ = (Quaternion::Inverse(p->rotation()) * q).normalized();
  else
    local_rotation_ = q.normalized();
}

Vector3 Transform::lossyScale() const {
  Vector3 s = local_scale_;
  // Multiplies the scales axis by axis and leaves out the rotations between the levels.
  for (const Transform* p = parent(); p != nullptr; p = p->parent())
    s = Vector3::Scale(s, p->local_scale_);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  return localToWorldMatrix().MultiplyPoint3x4(p);
}
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  return worldToLocalMatrix().MultiplyPoint3x4(p);
}
Vector3 Transform::TransformDirection(Vector3 d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(Vector3 d) const {
  return Quaternion::Inverse(rotation()) * d;
}
Vector3 Transform::TransformVector(Vector3 v) const {
  return localToWorldMatrix().MultiplyVector(v);
}
Vector3 Transform::InverseTransformVector(Vector3 v) const {
  return worldToLocalMatrix().MultiplyVector(v);
}

void Transform::Translate(Vector3 delta, bool in_world_space) {
  // A local delta is turned by the rotation but not scaled, so moving by 1 covers one world unit
  // even on an object scaled by 2.
  set_position(position() + (in_world_space ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 euler_degrees, bool in_world_space) {
  const Quaternion q = Quaternion::Euler(euler_degrees);
  // Multiplying on the left turns about the world axes, on the right about the object's own axes.
  if (in_world_space)
    set_rotation(q * rotation());
  else
    local_rotation_ = (local_rotation_ * q).normalized();
}

void Transform::LookAt(Vector3 target, Vector3 world_up) {
  const Vector3 forward = target - position();
  // A target at the object's own position gives no direction to face, so the rotation is kept.
  if (forward.sqrMagnitude() == 0.0f) return;
  set_rotation(Quaternion::LookRotation(forward, world_up));
}

void Transform::LookAt(const Transform& target, Vector3 world_up) {
  LookAt(target.position(), world_up);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  set_position(p);
  set_rotation(q);
}

}  // namespace engine
