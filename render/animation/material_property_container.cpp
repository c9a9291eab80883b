/*
 * Holds the sets of material values that model instances use and turns a set into a lazily made
 * copy of its origin material. A container queues the ids of the properties its copy lacks, and
 * GetMaterial drains that queue through the units' WriteTo. For one origin material, a buffers
 * object owns the containers, indexes them by unit and counts the instances that use them; the
 * manager maps material ids to those buffers. Reuse rests on comparing unit pointers, not values.
 * An instance is counted once through Targeted, and removing the last one releases the containers
 * and their copies.
 */
#include "render/animation/material_property_container.h"

#include <algorithm>
#include <string>

#include "core/logman.h"
#include "engine/graphics/graphics.h"

namespace Korvane::Animation::Runtime {

namespace {

// The change rule shared by units and containers.
void ApplyChange(EDirtyType type, EDirtyType& dirty, int& readed, int count) {
  // Starting a change restarts the count, so reads made before it don't count towards it. With
  // count 2, the first read after a change leaves dirty set (1 < 2) and the second clears it; with
  // count 0 a single read is enough.
  if (type != EDirtyType::None) {
    readed = 0;
    dirty = type;
    return;
  }
  ++readed;
  if (readed >= count) dirty = EDirtyType::None;
}

}  // namespace

void PropertyUnitBase::Change(EDirtyType type, bool) { ApplyChange(type, Dirty, Readed, Count); }

// Each kind of value needs its own engine setter, so WriteTo has no general body: a further T
// needs a specialization here, or its virtual function has no definition to link.
template <>
void PropertyUnit<engine::Color>::WriteTo(engine::Material& m) const {
  engine::SetMaterialColor(m, PropertyId, mValue);
}
template <>
void PropertyUnit<float>::WriteTo(engine::Material& m) const {
  engine::SetMaterialFloat(m, PropertyId, mValue);
}
template <>
void PropertyUnit<engine::Matrix4x4>::WriteTo(engine::Material& m) const {
  engine::SetMaterialMatrix(m, PropertyId, mValue);
}
template <>
void PropertyUnit<TextureValue>::WriteTo(engine::Material& m) const {
  engine::SetMaterialTexture(m, PropertyId, mValue);
}
template <>
void PropertyUnit<engine::Vector4>::WriteTo(engine::Material& m) const {
  engine::SetMaterialVector(m, PropertyId, mValue);
}

void PropertyContainerBase::Change(EDirtyType type, bool) {
  ApplyChange(type, Dirty, Readed, Count);
}

void PropertyContainerBase::SetPropertyUnit(UnitPtr unit) {
  if (!unit) return;
  // The id is read before the move below, which leaves the pointer empty.
  const int id = unit->PropertyId;
  auto& slot = MaterialPropertys[id];
  // Add or Modify must be chosen while the slot still shows whether the property had a unit;
  // indexing the map has just created an empty slot if it had none.
  Dirty = slot ? EDirtyType::Modify : EDirtyType::Add;
  Readed = 0;
  slot = std::move(unit);
  OnUnitChanged(id);
}

PropertyUnitBase* PropertyContainerBase::GetPropertyUnit(int propertyId) const {
  // Uses find because indexing would insert an empty unit, and the size of the map matters to
  // findContainer.
  auto it = MaterialPropertys.find(propertyId);
  return it == MaterialPropertys.end() ? nullptr : it->second.get();
}

// The pointers are borrowed: they last only as long as something still holds the units.
std::optional<std::vector<PropertyUnitBase*>> PropertyContainerBase::GetAllPropertyBase() const {
  if (MaterialPropertys.empty()) return std::nullopt;
  std::vector<PropertyUnitBase*> units;
  units.reserve(MaterialPropertys.size());
  for (const auto& [id, unit] : MaterialPropertys) units.push_back(unit.get());
  return units;
}

// The test matches this text exactly, with the property id in place of {0}.
void LogUnitRewriteFailed(int propertyId) {
  Logman::LogErrorFormat("{0} 单元重写失败!", {propertyId});
}

MaterialContainer::~MaterialContainer() = default;

void MaterialContainer::Clear() {
  // Destroys the made material at once, while MaterialPropertyContainer::Clear defers it.
  // OriginMat is left alone.
  if (Mat) engine::Object::DestroyImmediate(Mat);
  Mat = nullptr;
}

namespace MeshAnimation {

// ---- MaterialPropertyContainer ----

MaterialPropertyContainer::MaterialPropertyContainer(engine::Handle<engine::Material> origin)
    : mOriginMaterial(std::move(origin)) {}

MaterialPropertyContainer::~MaterialPropertyContainer() = default;

void MaterialPropertyContainer::OnUnitChanged(int propertyId) {
  // An id is queued once however often its unit changes; a second entry would write the value
  // twice and count two reads.
  if (std::find(mPending.begin(), mPending.end(), propertyId) == mPending.end())
    mPending.push_back(propertyId);
}

engine::Handle<engine::Material> MaterialPropertyContainer::GetMaterial() {
  if (mMaterial && mPending.empty()) return mMaterial;
  if (!mMaterial) {
    const engine::Material* origin = mOriginMaterial.Get();
    // The queue is left as it is on this path, so no pending value is lost when there is no origin
    // to copy.
    if (origin == nullptr) return nullptr;
    mMaterial = engine::CopyMaterial(*origin, origin->name() + " (Instance)");
    // A fresh copy needs every value of the container.
    mPending.clear();
    // The queue alone would not do here: it may name just the last change, while a copy of the
    // origin has none of the container's other values either.
    for (const auto& [id, unit] : MaterialPropertys) mPending.push_back(id);
  }
  engine::Material& copy = *mMaterial;
  for (int id : mPending) {
    auto it = MaterialPropertys.find(id);
    if (it == MaterialPropertys.end() || !it->second) continue;
    // The queue decides what is written, not the unit's Dirty flag. A shared unit may already have
    // been read clean by another container while this copy still lacks its value.
    it->second->WriteTo(copy);
    it->second->Change(EDirtyType::None);
  }
  mPending.clear();
  Change(EDirtyType::None);
  return mMaterial;
}

void MaterialPropertyContainer::Clear() {
  // The units stay in place, so a later GetMaterial would make a new copy and queue them all
  // again.
  if (mMaterial) engine::Object::Destroy(mMaterial);
  mMaterial = nullptr;
  mPending.clear();
}

// ---- MaterialPropertyContainerBuffers ----

MaterialPropertyContainerBuffers::MaterialPropertyContainerBuffers() {
  PropertyUnitCollections.reserve(10);
  Containers.reserve(50);
  mTargets.reserve(100);
}

MaterialPropertyContainerBuffers::~MaterialPropertyContainerBuffers() = default;

// True only for an instance not yet present, which lets Targeted add one count per instance rather
// than one per call.
bool MaterialPropertyContainerBuffers::AddTarget(int instanceId) {
  return mTargets.insert(instanceId).second;
}

bool MaterialPropertyContainerBuffers::RemoveTarget(int instanceId) {
  return mTargets.erase(instanceId) != 0;
}

MaterialPropertyContainer* MaterialPropertyContainerBuffers::Make(
    engine::Handle<engine::Material> originMaterial) {
  mAll.push_back(std::make_shared<MaterialPropertyContainer>(std::move(originMaterial)));
  // The raw pointer stays valid when mAll grows, since the vector moves the shared pointers and
  // not the containers.
  return mAll.back().get();
}

void MaterialPropertyContainerBuffers::File(const PropertyUnitBase* unit,
                                            MaterialPropertyContainer* container) {
  auto& list = Containers[unit];
  if (std::find(list.begin(), list.end(), container) == list.end()) list.push_back(container);
}

// A unit without a list is no error. The list stays in the map even when its last container is
// taken out.
void MaterialPropertyContainerBuffers::Unfile(const PropertyUnitBase* unit,
                                              MaterialPropertyContainer* container) {
  auto it = Containers.find(unit);
  if (it == Containers.end()) return;
  std::erase(it->second, container);
}

void MaterialPropertyContainerBuffers::Clear() {
  PropertyUnitCollections.clear();
  mRetired.clear();
  Containers.clear();
  // Each container once, however many units it was filed under.
  auto all = std::move(mAll);
  mAll.clear();
  for (const auto& container : all) container->Release();
}

// ---- MeshAnimationManager ----

MeshAnimationManager::MeshAnimationManager() { mBuffers.reserve(40); }
MeshAnimationManager::~MeshAnimationManager() = default;

void MeshAnimationManager::LogCurrentContainerNull() {
  Logman::LogError("Current container is null!");
}

MaterialPropertyContainerBuffers& MeshAnimationManager::Targeted(int matInstanceId,
                                                                 int instanceId) {
  auto& slot = mBuffers[matInstanceId];
  if (!slot) slot = std::make_unique<MaterialPropertyContainerBuffers>();
  // Reference must depend on AddTarget: an instance that sets three properties comes through here
  // three times but counts once.
  if (slot->AddTarget(instanceId)) slot->Reference();
  return *slot;
}

MaterialPropertyContainerBuffers* MeshAnimationManager::Buffers(int matInstanceId) const {
  auto it = mBuffers.find(matInstanceId);
  return it == mBuffers.end() ? nullptr : it->second.get();
}

void MeshAnimationManager::Remove(int matInstanceId, int instanceId) {
  auto it = mBuffers.find(matInstanceId);
  // A repeated removal stops here; going on to Release would take away the count of another
  // instance.
  if (it == mBuffers.end() || !it->second->RemoveTarget(instanceId)) return;
  // Erasing comes last because it destroys the buffers object that Release has just worked on.
  if (it->second->Release()) mBuffers.erase(it);
}

MaterialPropertyContainer* MeshAnimationManager::findContainer(
    const std::vector<MaterialPropertyContainer*>& containers,
    const MaterialPropertyContainer* currentContainer, const PropertyUnitBase* mainCondition) {
  if (mainCondition == nullptr) return nullptr;
  const int mainId = mainCondition->PropertyId;
  // An empty current container is treated like a missing one, so the search is then for
  // mainCondition alone.
  const auto* current = currentContainer != nullptr && !currentContainer->MaterialPropertys.empty()
                            ? &currentContainer->MaterialPropertys
                            : nullptr;
  // The set the instance would hold: its current units with the main
  // condition in place of the unit of that property.
  size_t expected = 1;
  // With current units for colour and fade, a new colour gives 2 + 0 = 2, while a value for a
  // third property gives 2 + 1 = 3.
  if (current != nullptr) expected = current->size() + (current->count(mainId) != 0 ? 0 : 1);
  for (MaterialPropertyContainer* candidate : containers) {
    if (candidate == nullptr) continue;
    const auto& held = candidate->MaterialPropertys;
    if (candidate->GetPropertyUnit(mainId) != mainCondition) continue;
    // The size check rules out extra values. Without it, a container of red and 0.5 would pass for
    // an instance that set only 0.5.
    if (held.size() != expected) continue;
    if (current == nullptr) return candidate;
    bool same = true;
    for (const auto& [id, unit] : *current) {
      // The current unit of this property is the one being replaced, so a candidate is not
      // expected to hold it.
      if (id == mainId) continue;
      if (candidate->GetPropertyUnit(id) != unit.get()) {
        same = false;
        break;
      }
    }
    if (same) return candidate;
  }
  return nullptr;
}

}  // namespace MeshAnimation

}  // namespace Korvane::Animation::Runtime
