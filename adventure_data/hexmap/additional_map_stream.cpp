/*
 * Keeps one hex map component in step with its size set, its two node containers and its overlay
 * projector. A size set enters through UseSizeSet, which swaps in a new layout and pushes it to
 * the containers. The nodes are then read back from the children (RedrawMapByCube) or replaced
 * from records (RedrawMapByData), and the projector is refreshed last. The layout, the containers,
 * the road child and the texture are made on first use, so a plain accessor call can create
 * objects. mapSizeSet and the held layout must describe the same map, because the projector step
 * reads both.
 */
#include "adventure_data/hexmap/additional_map_stream.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "adventure_data/hexmap/hex_util.h"
#include "core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"

namespace VirEraZiduvo {

using engine::Handle;
using engine::Vector3;
using Korvane::Log;

a_AdditionalMapStream::a_AdditionalMapStream() = default;

a_AdditionalMapStream::~a_AdditionalMapStream() = default;

ENGINE_REGISTER_COMPONENT(a_AdditionalMapStream);

// A named struct at namespace scope, because the component befriends it by this name; a free
// function or lambda could not take the address of the private _roadParent.
struct HexMapFieldAccess {
  static void Register() {
    engine::FieldTable<a_MapSizeSet> sizeSet;
    sizeSet.Field("mapSize", &a_MapSizeSet::mapSize)
        .Field("offset", &a_MapSizeSet::offset)
        .Field("origin", &a_MapSizeSet::origin)
        .Field("size", &a_MapSizeSet::size)
        .Field("flat", &a_MapSizeSet::flat)
        .Field("rowCol", &a_MapSizeSet::rowCol);
    engine::FieldTable<a_AdditionalMapStream>()
        .Struct("mapSizeSet", &a_AdditionalMapStream::mapSizeSet, std::move(sizeSet))
        .Field("Player", &a_AdditionalMapStream::Player)
        .Field("projector", &a_AdditionalMapStream::projector)
        .Field("dot", &a_AdditionalMapStream::dot)
        .Field("ShowModel", &a_AdditionalMapStream::ShowModel)
        .Field("showHex", &a_AdditionalMapStream::showHex)
        .Field("index", &a_AdditionalMapStream::index)
        .Field("sceneID", &a_AdditionalMapStream::sceneID)
        .Field("sceneName", &a_AdditionalMapStream::sceneName)
        .Field("defaultUnlockArea", &a_AdditionalMapStream::defaultUnlockArea)
        .Field("_roadParent", &a_AdditionalMapStream::_roadParent)
        .Field("road", &a_AdditionalMapStream::road)
        .Register();
  }
};

namespace {
// Before main: the executables link every folder library whole. The layout,
// the overlay texture and the containers are not copied: a copy rebuilds them
// from its own children before its first frame.
[[maybe_unused]] const bool kMapStreamFieldsRegistered = (HexMapFieldAccess::Register(), true);
}  // namespace

// Looks in three places in turn: the cached handle, a direct child named "road", then a new
// object. A reloaded or copied map therefore takes up its existing road child and does not grow a
// second one.
engine::Transform& a_AdditionalMapStream::roadParent() {
  if (_roadParent) return *_roadParent;
  engine::Transform& self = transform();
  for (int i = 0; i < self.childCount(); ++i)
    if (self.GetChild(i).name() == "road") {
      _roadParent = Handle<engine::Transform>(&self.GetChild(i));
      return *_roadParent;
    }
  auto go = engine::GameObject::Create("road");
  go->AddComponent<MapNode>();
  go->transform().SetParent(&self, false);
  go->transform().set_localPosition(Vector3::zero);
  _roadParent = Handle<engine::Transform>(&go->transform());
  return *_roadParent;
}

// Goes through set_Layout so that a container which already exists receives the same layout
// object.
std::shared_ptr<a_Layout> a_AdditionalMapStream::Layout() {
  if (!_layout) set_Layout(std::make_shared<a_Layout>(mapSizeSet));
  return _layout;
}

// The containers may not exist yet, hence the two tests; one made later takes its layout from
// Layout() in its constructor call.
void a_AdditionalMapStream::set_Layout(std::shared_ptr<a_Layout> layout) {
  _layout = std::move(layout);
  if (_interaction) _interaction->set_Layout(_layout);
  if (_unlock) _unlock->set_Layout(_layout);
}

Handle<engine::Texture2D> a_AdditionalMapStream::Tex() {
  if (!_tex) _tex = CreatTex(Layout()->Rect());
  return _tex;
}

// ShowModel is read here just once, when the container is made; later changes have to go through
// SetModleVisible to reach it.
a_MapDataContainer& a_AdditionalMapStream::Interaction() {
  if (!_interaction)
    _interaction = std::make_unique<a_MapDataContainer>(
        Layout(), Handle<engine::Transform>(&transform()), "Interaction", ShowModel);
  return *_interaction;
}

a_MapDataContainer& a_AdditionalMapStream::Unlock() {
  if (!_unlock)
    _unlock = std::make_unique<a_MapDataContainer>(
        Layout(), Handle<engine::Transform>(&transform()), "Unlock", ShowModel);
  return *_unlock;
}

// Does not store the set in mapSizeSet. A caller that passes another set must assign that field
// too, or the layout and the projector values would describe different maps.
bool a_AdditionalMapStream::UseSizeSet(const a_MapSizeSet& set) {
  if (!set.IsUsable()) {
    Log::e("hex map size set refused: size {0}, mapSize {1}", set.size, set.mapSize);
    return false;
  }
  set_Layout(std::make_shared<a_Layout>(set));
  return true;
}

void a_AdditionalMapStream::RedrawMapByCube() {
  // An unusable set stops the redraw here, with the old layout, nodes and overlay still in place.
  if (!UseSizeSet(mapSizeSet)) return;
  ReFreshChild();
  ReFreshProjector();
}

// Call it after the layout is settled, since the containers rebuild their nodes against the layout
// they hold.
void a_AdditionalMapStream::ReFreshChild() {
  Interaction().ReFreshChild();
  Unlock().ReFreshChild();
  road = roadParent().gameObject()->GetComponent<MapNode>();
}

void a_AdditionalMapStream::ResetMapData() {
  Interaction().Clear();
  Unlock().Clear();
  a_Util::ClearChild(roadParent());
  auto roadObject = roadParent().gameObject();
  road = roadObject->GetComponent<MapNode>();
  if (!road) road = roadObject->AddComponent<MapNode>();
  // An empty list, not an absent one: objArea is optional, and SetUnlockArea treats a node without
  // a value differently.
  road->data.objArea = CellList{};
}

void a_AdditionalMapStream::RedrawMapByData(const std::string& name, std::int32_t mapIndex,
                                            std::int32_t id, std::int32_t unlockArea,
                                            const a_MapSizeSet& set, const CellList& roadCells,
                                            const std::vector<a_MapNode>& unlockNodes,
                                            const std::vector<a_MapNode>& childNodes) {
  // Tested before the first assignment, so that a refused call leaves the old map whole.
  if (!set.IsUsable()) {
    Log::e("hex map size set refused: size {0}, mapSize {1}", set.size, set.mapSize);
    return;
  }
  index = mapIndex;
  sceneID = id;
  sceneName = name;
  defaultUnlockArea = unlockArea;
  mapSizeSet = set;
  // The new layout has to be in both containers before records are added, and before cells are
  // tested against the map below.
  UseSizeSet(set);
  ResetMapData();
  road->data.objArea = roadCells;
  auto layout = Layout();
  for (const a_MapNode& record : unlockNodes) {
    a_MapNode copy = record;
    if (layout->IsHexInMap(copy.pos))
      copy.height = a_Util::GetMapCollidPos(layout->CubeToCenter(copy.pos), 0.0f).y;
    copy.scale = 1.0f;
    Unlock().Add(copy);
  }
  for (const a_MapNode& record : childNodes) Interaction().Add(record);
  ReFreshProjector();
}

void a_AdditionalMapStream::ReFreshProjector() {
  // The old texture is held until the material points at the new one, and destroyed last.
  Handle<engine::Texture2D> old = _tex;
  _tex = CreatTex(Layout()->Rect());
  if (!projector) {
    Log::e("hex map {0} has no projector for its overlay", name());
  } else {
    const a_MapSizeSet& s = mapSizeSet;
    // Half the side, as an orthographic size measures from the centre to the edge. With origin
    // (-2, -2) and mapSize 4 the size is 2 and the projector stands over (0, 0).
    projector->orthographicSize = s.mapSize * 0.5f;
    projector->transform().set_position(
        {s.origin.x + s.mapSize / 2.0f, 50.0f, s.origin.y + s.mapSize / 2.0f});
    if (auto material = projector->material) {
      material->SetVector("_HexVector", {s.size, 0.0f, s.mapSize, 0.0f});
      engine::SetMaterialTexture(*material, "_MainTex", _tex);
    } else {
      Log::e("the projector of hex map {0} has no material", name());
    }
  }
  if (old && old != _tex) engine::Object::DestroyImmediate(old);
}

Handle<engine::Texture2D> a_AdditionalMapStream::CreatTex(const engine::RectInt& bounds) {
  // Summed in 64 bits, so that a large position plus a large extent cannot overflow int.
  std::int64_t m =
      std::max(std::int64_t{bounds.x} + bounds.width, std::int64_t{bounds.y} + bounds.height);
  int n = 0;
  // The exponent of the smallest power of two that holds m: 5 gives log2 of about 2.32, rounded up
  // to 3, so a side of 8. A maximum of 1 or less keeps n at 0 and the side at 1.
  if (m > 1) n = static_cast<int>(std::ceil(std::log2(static_cast<float>(m)))) % 32;
  if (n > 12) {
    Log::e("hex map bounds {0} x {1} need an overlay side above {2}", bounds.width, bounds.height,
           kMaxTextureSide);
    return {};
  }
  int side = 1 << n;
  auto tex = engine::Object::Create<engine::Texture2D>("HexMap", side, side);
  tex->filterMode = engine::FilterMode::Point;
  tex->SetPixels(
      std::vector<engine::Color>(static_cast<std::size_t>(side) * side, engine::Color(0, 1, 0, 0)));
  tex->Apply();
  return tex;
}

void a_AdditionalMapStream::SetUnlockArea(int nodeIndex, const CellList& area) {
  a_MapDataContainer& unlock = Unlock();
  auto selected = unlock.GetNodeByIndex(nodeIndex);
  if (!selected) {
    Log::e("SetUnlockArea: no unlock node at index {0}", nodeIndex);
    return;
  }
  // Duplicates in the request are dropped once here, before the list is shared out.
  CellList cells;
  for (const auto& c : area) AddUnique(cells, c);
  engine::Vector3Int p = selected->data.pos;
  std::int32_t id = selected->data.id;
  for (const auto& n : unlock.GetAllNode()) {
    if (!n) continue;
    // Nodes are matched by id, so each node with the selected id receives the list and gives up
    // none of its cells.
    if (n->data.id == id) {
      n->data.objArea = cells;
      continue;
    }
    // A node without an area holds no cells to give up.
    if (!n->data.objArea) continue;
    CellList kept;
    for (const auto& c : *n->data.objArea) AddUnique(kept, c);
    // Areas are offsets from their own node, so a + p is the map cell and subtracting the other
    // node's pos turns it into that node's offset. With p (0, 0, 0), a (1, -1, 0) and the other
    // node at (1, -1, 0), the offset to erase is (0, 0, 0).
    for (const auto& a : cells) std::erase(kept, a + (p - n->data.pos));
    n->data.objArea = std::move(kept);
  }
}

void a_AdditionalMapStream::SetModleVisible(bool visible) {
  // Set before the accessors run, so that a container first made by this call already starts with
  // the new value.
  ShowModel = visible;
  Unlock().SetRenderEnable(visible);
  Interaction().SetRenderEnable(visible);
}

void a_AdditionalMapStream::SetPorjectVisible(bool visible) {
  showHex = visible;
  if (projector) projector->set_enabled(visible);
}

}  // namespace VirEraZiduvo
