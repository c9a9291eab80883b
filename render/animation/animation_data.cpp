/*
 * Turns stored JSON into attach-track and clip-bounds records, then indexes them by name for
 * lookup while a clip plays. The readers fill optional lists, leaving a list unset when its key is
 * absent or null, and the Init methods later build maps from the lists that are set. The attach
 * maps hold pointers into those lists, so a list must not grow or be replaced once Init has run.
 * Registration ties each manifest reader to its asset type under the class's static type name.
 */
#include "render/animation/animation_data.h"

#include <stdexcept>

#include "core/logman.h"
#include "engine/graphics/data_assets.h"

namespace Korvane::Animation::Runtime {

namespace {

using nlohmann::json;

// An absent key and a null value both give an empty string; a value of another kind makes get
// throw. On a non-object, find reports nothing found, so a null alias reads as two empty names.
std::string Text(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? std::string() : it->get<std::string>();
}

engine::Vector3 Vec3(const json& a) {
  if (!a.is_array() || a.size() != 3) throw std::runtime_error("a 3-vector is 3 numbers");
  return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

engine::Quaternion Quat(const json& a) {
  if (!a.is_array() || a.size() != 4)
    throw std::runtime_error("a rotation is 4 numbers (x, y, z, w)");
  return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
}

// An absent or null key is an absent list.
const json* List(const json& j, const char* key) {
  // The pointer leads into j and is good as long as j is. Null and a pointer to an empty array
  // differ: the callers leave their optional unset for the first and make an empty list for the
  // second.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  return &*it;
}

}  // namespace

Alias ReadAlias(const json& j) { return Alias{Text(j, "AliasName"), Text(j, "Name")}; }

std::vector<Alias> ReadAliasList(const json& j) {
  if (!j.is_array()) throw std::runtime_error("an alias list is a list");
  std::vector<Alias> out;
  out.reserve(j.size());
  for (const auto& e : j) out.push_back(ReadAlias(e));
  return out;
}

void ReadAnimationMetadata(const json& j, AnimationMetadataBase& out) {
  out.AnimationName = Text(j, "AnimationName");
  // The current field value is the fallback, so a missing key keeps it. A key that is present with
  // null is not missing: value tries to convert it and throws.
  out.Loop = j.value("Loop", out.Loop);
  out.TotalFrame = j.value("TotalFrame", out.TotalFrame);
  out.FrameRate = j.value("FrameRate", out.FrameRate);
  out.Length = j.value("Length", out.Length);
  out.FrameStep = j.value("FrameStep", out.FrameStep);
}

engine::Bounds ReadBounds(const json& j) {
  engine::Bounds b;
  if (auto c = j.find("center"); c != j.end()) b.center = Vec3(*c);
  if (auto e = j.find("extents"); e != j.end()) b.extents = Vec3(*e);
  // The size is applied after the extents, so a record with both has its size set last. A null
  // here does not count as an absent key; Vec3 rejects it.
  if (auto s = j.find("size"); s != j.end()) b.SetSize(Vec3(*s));
  return b;
}

void ReadAttachManifest(const json& j, AttachManifest& out) {
  const json* points = List(j, "AttachMetadatas");
  if (points == nullptr) return;
  auto& list = out.AttachMetadatas.emplace();
  list.reserve(points->size());
  for (const auto& p : *points) {
    if (p.is_null()) {
      // A null slot still takes its place, so later points keep their stored index.
      list.emplace_back();
      continue;
    }
    AttachMetadata m;
    if (auto a = p.find("AttachAlias"); a != p.end()) m.AttachAlias = ReadAlias(*a);
    if (const json* tracks = List(p, "AnimationMetadatas")) {
      auto& ts = m.AnimationMetadatas.emplace();
      ts.reserve(tracks->size());
      for (const auto& t : *tracks) {
        AttachAnimationMetadata track;
        track.AnimationName = Text(t, "AnimationName");
        if (const json* ps = List(t, "Positions")) {
          auto& v = track.Positions.emplace();
          v.reserve(ps->size());
          for (const auto& e : *ps) v.push_back(Vec3(e));
        }
        if (const json* rs = List(t, "Rotations")) {
          auto& v = track.Rotations.emplace();
          v.reserve(rs->size());
          for (const auto& e : *rs) v.push_back(Quat(e));
        }
        ts.push_back(std::move(track));
      }
    }
    // AttachMetadata owns its map through a unique_ptr and so can be moved but not copied.
    list.emplace_back(std::move(m));
  }
}

void ReadAnimationBoundsManifest(const json& j, AnimationBoundsManifest& out) {
  const json* records = List(j, "AnimationBoundsMetadatas");
  if (records == nullptr) return;
  auto& list = out.AnimationBoundsMetadatas.emplace();
  list.reserve(records->size());
  for (const auto& r : *records) {
    AnimationBoundsMetadata m;
    m.AnimationName = Text(r, "AnimationName");
    if (auto b = r.find("ModelBounds"); b != r.end()) m.ModelBounds = ReadBounds(*b);
    list.push_back(std::move(m));
  }
}

// ---- run-time maps ----

void AttachMetadata::Init() {
  if (!AnimationMetadatas) return;
  AnimationMetadatDict =
      std::make_unique<std::map<std::string, const AttachAnimationMetadata*, std::less<>>>();
  for (const auto& track : *AnimationMetadatas) {
    if (!track.Positions && !track.Rotations)
      Logman::LogErrorFormat("{0} 位置数据不匹配!", {AttachAlias.AliasName});
    // emplace keeps the first of equal clip names. The map stores the address of the element in
    // AnimationMetadatas, not a copy.
    AnimationMetadatDict->emplace(track.AnimationName, &track);
  }
}

AttachManifest::AttachManifest() = default;
AttachManifest::~AttachManifest() = default;

void AttachManifest::Init() {
  if (!AttachMetadatas || AttachMetadataDict) return;
  AttachMetadataDict = std::make_unique<std::map<std::string, AttachMetadata*, std::less<>>>();
  for (auto& entry : *AttachMetadatas) {
    if (!entry) continue;
    entry->Init();
    AttachMetadataDict->emplace(entry->AttachAlias.AliasName, &*entry);
  }
}

AnimationBoundsManifest::AnimationBoundsManifest() = default;
AnimationBoundsManifest::~AnimationBoundsManifest() = default;

void AnimationBoundsManifest::Init() {
  if (!AnimationBoundsMetadatas || AnimationBoundsMetadataDict) return;
  AnimationBoundsMetadataDict =
      std::make_unique<std::map<std::string, AnimationBoundsMetadata, std::less<>>>();
  // Unlike the attach maps, this one holds copies, so later edits to the list do not reach
  // lookups.
  for (const auto& record : *AnimationBoundsMetadatas)
    AnimationBoundsMetadataDict->emplace(record.AnimationName, record);
}

namespace {

// A data asset decoded by `read` into a new T; a half-read asset is not
// handed out.
template <class T>
void RegisterDataAsset(void (*read)(const json&, T&)) {
  engine::DataAssetTypes::Register(
      std::string(T::StaticTypeName()),
      [read](std::string name, const json& data, std::string*) -> engine::Handle<engine::Object> {
        auto asset = engine::Object::Create<T>();
        asset->set_name(std::move(name));
        try {
          read(data, *asset);
        } catch (...) {
          engine::Object::DestroyImmediate(asset);
          throw;
        }
        return asset;
      });
}

}  // namespace

void RegisterAnimationAssets() {
  RegisterDataAsset<AttachManifest>(&ReadAttachManifest);
  RegisterDataAsset<AnimationBoundsManifest>(&ReadAnimationBoundsManifest);
}

}  // namespace Korvane::Animation::Runtime
