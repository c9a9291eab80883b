#pragma once
// Shared per-instance material values for baked-mesh models. Instances whose
// parts carry the same set of values draw with one copy of their origin
// material; copies are found again by value.
//
// For one origin material, one property and one value there is exactly one
// value record (a property unit), so two containers holding the same unit
// hold the same value and units compare by identity.
//
//   auto& manager = MeshAnimation::MeshAnimationManager::Instance();
//   auto c = manager.GetMaterialPropertyContainer(origin->InstanceId(), player, colorId,
//                                                 engine::Color::red, origin, current);
//   renderer->set_sharedMaterial(c->GetMaterial());   // one copy per distinct value set
//   manager.Remove(origin->InstanceId(), player);      // when the instance goes
//
// A container is filed under every unit it holds, and a search accepts only
// a container that holds exactly the values the instance would have after
// the change, so an instance never picks up a value it did not set. Each
// container keeps the properties its own copy still lacks: a unit that one
// container wrote into its copy still reaches every other container's copy.
//
// Main thread only; no locks.

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/countor.h"
#include "core/dirty_type.h"
#include "core/singleton.h"
#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/object.h"

namespace Korvane::Animation::Runtime {

using Core::Runtime::EDirtyType;

enum class EMaterialPropertyType : int {
  Color = 0,
  Float = 1,
  Matrix = 2,
  Texture = 3,
  Vector = 4
};

// A texture value: compared and hashed by the texture's identity.
using TextureValue = engine::Handle<engine::Object>;

template <class T>
constexpr EMaterialPropertyType MaterialPropertyTypeOf() {
  if constexpr (std::is_same_v<T, engine::Color>)
    return EMaterialPropertyType::Color;
  else if constexpr (std::is_same_v<T, float>)
    return EMaterialPropertyType::Float;
  else if constexpr (std::is_same_v<T, engine::Matrix4x4>)
    return EMaterialPropertyType::Matrix;
  else if constexpr (std::is_same_v<T, TextureValue>)
    return EMaterialPropertyType::Texture;
  else {
    static_assert(std::is_same_v<T, engine::Vector4>, "not a material value kind");
    return EMaterialPropertyType::Vector;
  }
}

// One value of one property.
class PropertyUnitBase {
 public:
  PropertyUnitBase(int propertyId, EMaterialPropertyType type)
      : PropertyId(propertyId), MaterialPropertyType(type) {}
  virtual ~PropertyUnitBase() = default;
  PropertyUnitBase(const PropertyUnitBase&) = delete;
  PropertyUnitBase& operator=(const PropertyUnitBase&) = delete;

  EDirtyType Dirty = EDirtyType::None;
  // Reads a change needs before it counts as applied.
  int Count = 0;
  int Readed = 0;
  int PropertyId;
  EMaterialPropertyType MaterialPropertyType;

  // A type other than None starts a change; None counts one read.
  void Change(EDirtyType type, bool force = false);
  // Writes the value into a material under the unit's property, as its kind.
  virtual void WriteTo(engine::Material& material) const = 0;
};

template <class T>
class PropertyUnit final : public PropertyUnitBase {
 public:
  PropertyUnit(int propertyId, const T& value, EMaterialPropertyType type)
      : PropertyUnitBase(propertyId, type) {
    set_Value(value);
  }

  const T& Value() const { return mValue; }
  void set_Value(const T& value) {
    mValue = value;
    Change(EDirtyType::Modify);
  }
  void WriteTo(engine::Material& material) const override;

 private:
  T mValue{};
};

// A set of units, one per property.
class PropertyContainerBase : public Core::Runtime::Countor {
 public:
  using UnitPtr = std::shared_ptr<PropertyUnitBase>;

  EDirtyType Dirty = EDirtyType::None;
  int Count = 0;
  int Readed = 0;
  // Property id to unit, in property id order.
  std::map<int, UnitPtr> MaterialPropertys;

  void Change(EDirtyType type, bool force = false);
  // Puts the unit in under its property id, replacing a unit of that property.
  void SetPropertyUnit(UnitPtr unit);
  PropertyUnitBase* GetPropertyUnit(int propertyId) const;
  // Every unit in map order; none when the container holds none.
  std::optional<std::vector<PropertyUnitBase*>> GetAllPropertyBase() const;

  // Direct access to a unit's value. SetValue writes into the property's
  // unit, which other containers may share.
  template <class T>
  void SetValue(int propertyId, const T& value, EMaterialPropertyType type);
  template <class T>
  T GetValue(int propertyId) const;

 protected:
  // A unit was put in or changed; the copy of a material container needs it.
  virtual void OnUnitChanged(int /*propertyId*/) {}
};

// A pair of an origin material and a material made from it; the made one is
// destroyed when the count drops to zero.
class MaterialContainer : public Core::Runtime::Countor {
 public:
  MaterialContainer(engine::Handle<engine::Material> origin, engine::Handle<engine::Material> mat)
      : OriginMat(std::move(origin)), Mat(std::move(mat)) {}
  ~MaterialContainer() override;

  engine::Handle<engine::Material> OriginMat;
  engine::Handle<engine::Material> Mat;

 protected:
  void Clear() override;
};

namespace MeshAnimation {

// Exact equality and hashing of value keys: floats by their bits, so that a
// NaN finds its own unit again instead of making a new one on every set.
template <class T>
struct ValueKey {
  static constexpr size_t kFloats = sizeof(T) / sizeof(float);
  static_assert(sizeof(T) == kFloats * sizeof(float), "a value of plain floats");
  size_t operator()(const T& v) const {
    uint32_t bits[kFloats];
    std::memcpy(bits, &v, sizeof(T));
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < kFloats; ++i) {
      h ^= bits[i];
      h *= 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
  }
  bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) == 0; }
};

template <>
struct ValueKey<float> {
  size_t operator()(float v) const { return std::hash<uint32_t>()(std::bit_cast<uint32_t>(v)); }
  bool operator()(float a, float b) const {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  }
};

template <>
struct ValueKey<TextureValue> {
  size_t operator()(const TextureValue& v) const { return std::hash<int>()(v.InstanceId()); }
  bool operator()(const TextureValue& a, const TextureValue& b) const {
    return a.InstanceId() == b.InstanceId();
  }
};

class PropertyUnitsCollectionBase {
 public:
  PropertyUnitsCollectionBase(int propertyId, EMaterialPropertyType type)
      : PropertyId(propertyId), Type(type) {}
  virtual ~PropertyUnitsCollectionBase() = default;
  int PropertyId;
  // The kind of the units it holds.
  EMaterialPropertyType Type;
};

template <class T>
class PropertyUnitCollection final : public PropertyUnitsCollectionBase {
 public:
  explicit PropertyUnitCollection(int propertyId)
      : PropertyUnitsCollectionBase(propertyId, MaterialPropertyTypeOf<T>()) {
    PropertyUnitDict.reserve(10);
  }
  std::unordered_map<T, std::shared_ptr<PropertyUnit<T>>, ValueKey<T>, ValueKey<T>>
      PropertyUnitDict;
};

// A set of values and the copy of the origin material that shows them.
class MaterialPropertyContainer final
    : public PropertyContainerBase,
      public std::enable_shared_from_this<MaterialPropertyContainer> {
 public:
  explicit MaterialPropertyContainer(engine::Handle<engine::Material> originMaterial);
  ~MaterialPropertyContainer() override;

  // The copy, made on the first call and brought up to date: only the values
  // it lacks are written.
  engine::Handle<engine::Material> GetMaterial();
  // The copy as it is (null before the first GetMaterial).
  const engine::Handle<engine::Material>& Material() const { return mMaterial; }
  const engine::Handle<engine::Material>& OriginMaterial() const { return mOriginMaterial; }
  // Properties whose values the copy still lacks.
  const std::vector<int>& Pending() const { return mPending; }

 protected:
  void OnUnitChanged(int propertyId) override;
  // Destroys the copy (deferred), once.
  void Clear() override;

 private:
  engine::Handle<engine::Material> mMaterial;
  engine::Handle<engine::Material> mOriginMaterial;
  std::vector<int> mPending;
};

using ContainerPtr = std::shared_ptr<MaterialPropertyContainer>;

// Every shared value of one origin material: its units, its containers and
// the instances that use them. The count is the number of instances.
class MaterialPropertyContainerBuffers final : public Core::Runtime::Countor {
 public:
  MaterialPropertyContainerBuffers();
  ~MaterialPropertyContainerBuffers() override;

  std::unordered_map<int, std::unique_ptr<PropertyUnitsCollectionBase>> PropertyUnitCollections;
  // Unit to the containers that hold it (each at most once).
  std::unordered_map<const PropertyUnitBase*, std::vector<MaterialPropertyContainer*>> Containers;

  bool AddTarget(int instanceId);
  bool RemoveTarget(int instanceId);
  int TargetCount() const { return static_cast<int>(mTargets.size()); }
  // Every container made for this material, in order of making.
  const std::vector<ContainerPtr>& AllContainers() const { return mAll; }

  // The unit of the value, made on first request.
  template <class T>
  const std::shared_ptr<PropertyUnit<T>>& Unit(int propertyId, const T& value);
  // A new container, owned by the buffers.
  MaterialPropertyContainer* Make(engine::Handle<engine::Material> originMaterial);
  void File(const PropertyUnitBase* unit, MaterialPropertyContainer* container);
  void Unfile(const PropertyUnitBase* unit, MaterialPropertyContainer* container);
  static ContainerPtr Share(MaterialPropertyContainer* container) {
    return container->shared_from_this();
  }

 protected:
  // Drops every unit and list and releases every container once.
  void Clear() override;

 private:
  std::unordered_set<int> mTargets;
  std::vector<ContainerPtr> mAll;
  std::vector<std::unique_ptr<PropertyUnitsCollectionBase>> mRetired;
};

class MeshAnimationManager final : public Core::Runtime::Singleton<MeshAnimationManager> {
 public:
  MeshAnimationManager();
  ~MeshAnimationManager();

  // The container of the instance's values with this property at this value.
  template <class T>
  ContainerPtr GetMaterialPropertyContainer(int matInstanceId, int instanceId, int propertyId,
                                            const T& value,
                                            const engine::Handle<engine::Material>& originMaterial,
                                            const ContainerPtr& currentContainer);
  // Changes the value inside the current container, for every instance that
  // shares it; none (logged) without a current container.
  template <class T>
  ContainerPtr ModifyMaterialPropertyContainer(int matInstanceId, int instanceId, int propertyId,
                                               const T& value,
                                               const ContainerPtr& currentContainer);
  // The instance no longer uses the origin material.
  void Remove(int matInstanceId, int instanceId);
  // A container of the list that holds exactly the current container's units
  // with mainCondition in place of the unit of its property (without a
  // current container: mainCondition alone); none when there is none.
  static void LogCurrentContainerNull();
  static MaterialPropertyContainer* findContainer(
      const std::vector<MaterialPropertyContainer*>& containers,
      const MaterialPropertyContainer* currentContainer, const PropertyUnitBase* mainCondition);

  // The buffers of a material; null when it has none.
  MaterialPropertyContainerBuffers* Buffers(int matInstanceId) const;
  int BufferCount() const { return static_cast<int>(mBuffers.size()); }

 private:
  MaterialPropertyContainerBuffers& Targeted(int matInstanceId, int instanceId);

  std::unordered_map<int, std::unique_ptr<MaterialPropertyContainerBuffers>> mBuffers;
};

// ---- templates ----

template <class T>
const std::shared_ptr<PropertyUnit<T>>& MaterialPropertyContainerBuffers::Unit(int propertyId,
                                                                               const T& value) {
  auto& slot = PropertyUnitCollections[propertyId];
  if (!slot) slot = std::make_unique<PropertyUnitCollection<T>>(propertyId);
  if (slot->Type != MaterialPropertyTypeOf<T>()) {
    // One property set as two kinds: the later kind starts a collection of
    // its own (the units of the earlier one stay with their containers).
    mRetired.push_back(std::move(slot));
    slot = std::make_unique<PropertyUnitCollection<T>>(propertyId);
  }
  auto* collection = static_cast<PropertyUnitCollection<T>*>(slot.get());
  auto& unit = collection->PropertyUnitDict[value];
  if (!unit) {
    unit = std::make_shared<PropertyUnit<T>>(propertyId, value, MaterialPropertyTypeOf<T>());
    unit->Change(EDirtyType::Modify);
  }
  return unit;
}

template <class T>
ContainerPtr MeshAnimationManager::GetMaterialPropertyContainer(
    int matInstanceId, int instanceId, int propertyId, const T& value,
    const engine::Handle<engine::Material>& originMaterial, const ContainerPtr& currentContainer) {
  MaterialPropertyContainerBuffers& buffers = Targeted(matInstanceId, instanceId);
  const auto& unit = buffers.Unit(propertyId, value);
  auto& list = buffers.Containers[unit.get()];
  if (MaterialPropertyContainer* found = findContainer(list, currentContainer.get(), unit.get()))
    return buffers.Share(found);
  MaterialPropertyContainer* made = buffers.Make(originMaterial);
  // The instance keeps the values it set on the other properties.
  if (currentContainer) {
    for (const auto& [id, held] : currentContainer->MaterialPropertys)
      if (id != propertyId && held) made->SetPropertyUnit(held);
  }
  made->SetPropertyUnit(unit);
  for (const auto& [id, held] : made->MaterialPropertys) buffers.File(held.get(), made);
  return buffers.Share(made);
}

template <class T>
ContainerPtr MeshAnimationManager::ModifyMaterialPropertyContainer(
    int matInstanceId, int instanceId, int propertyId, const T& value,
    const ContainerPtr& currentContainer) {
  if (!currentContainer) {
    LogCurrentContainerNull();
    return nullptr;
  }
  MaterialPropertyContainerBuffers& buffers = Targeted(matInstanceId, instanceId);
  if (PropertyUnitBase* old = currentContainer->GetPropertyUnit(propertyId))
    buffers.Unfile(old, currentContainer.get());
  const auto& unit = buffers.Unit(propertyId, value);
  currentContainer->SetPropertyUnit(unit);
  buffers.File(unit.get(), currentContainer.get());
  return currentContainer;
}

}  // namespace MeshAnimation

void LogUnitRewriteFailed(int propertyId);

template <class T>
void PropertyContainerBase::SetValue(int propertyId, const T& value, EMaterialPropertyType type) {
  PropertyUnitBase* held = GetPropertyUnit(propertyId);
  if (held != nullptr) {
    Change(EDirtyType::Modify);
  } else {
    auto unit = std::make_shared<PropertyUnit<T>>(propertyId, value, type);
    unit->Count = Count;
    unit->Change(EDirtyType::Modify);
    held = unit.get();
    MaterialPropertys[propertyId] = std::move(unit);
    Change(EDirtyType::Add);
  }
  if (auto* typed = dynamic_cast<PropertyUnit<T>*>(held)) {
    typed->set_Value(value);
    OnUnitChanged(propertyId);
  } else {
    LogUnitRewriteFailed(propertyId);
  }
}

template <class T>
T PropertyContainerBase::GetValue(int propertyId) const {
  if (auto* unit = dynamic_cast<PropertyUnit<T>*>(GetPropertyUnit(propertyId)))
    return unit->Value();
  return T{};
}

}  // namespace Korvane::Animation::Runtime
