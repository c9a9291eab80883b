/*
 * Builds typed rows from data tables. Each row constructor reads its columns by name through
 * RowColumnReader, turns list cells into sub-records, and composes xId from values it has already
 * read. Rows that refer to other tables look them up through RowContext while they are being
 * constructed, so those tables must be filled first: creature art before world map views, and
 * views before creatures and NPCs. A reference that finds nothing is logged and leaves the row
 * without a model, whereas a list element with a missing or unconvertible field raises
 * DataTableError.
 */
#include "adventure_data/table_rows.h"

#include "core/log.h"

namespace com::korvane::tools {

using Korvane::Log;

Text RowContext::Localise(const Text& name) const {
  // An absent name stays absent, and without a lookup function the raw column text is used as it
  // is. Otherwise the column text serves as the key for the lookup.
  if (!name || !getString) return name;
  return getString(*name);
}

// Reads one row's columns by name.
struct RowColumnReader {
  // The reader holds a reference to the table, so it is meant to live only as long as the
  // constructor that creates it.
  int i;
  const Table& t;
  // Column names are plain text that the compiler cannot check, so a misspelt one shows up only
  // when a table is loaded.
  std::int32_t I(const char* n) const { return t.Get<std::int32_t>(i, n); }
  float F(const char* n) const { return t.Get<float>(i, n); }
  bool B(const char* n) const { return t.Get<bool>(i, n); }
  Text S(const char* n) const { return t.Get<Text>(i, n); }

  // The table elements of a list cell, in order; other elements are skipped.
  template <typename R, typename... Extra>
  std::vector<R> List(const char* n, const Extra&... extra) const {
    std::vector<R> out;
    // Holding the reference in a local keeps the cell's table alive while its elements are read. A
    // null cell yields an empty list.
    ScriptTableRef cell = t.Get<ScriptTableRef>(i, n);
    if (!cell) return out;
    try {
      // ListPart ends at the first missing index, so elements after a gap are not read. The extra
      // arguments are handed to every element's constructor, which is how the context reaches
      // records that look up other tables.
      for (const ScriptValue& e : cell->ListPart())
        if (e.IsTable()) out.emplace_back(*e.AsTable(), extra...);
    } catch (const DataTableError& err) {
      // Adds the place to the element's own message. For row 7 and a missing offsetX the text
      // becomes: row 7, column "offsetList": "offsetX": a list element lacks "offsetX".
      throw DataTableError("row " + t.keys()[static_cast<std::size_t>(i)] + ", column \"" + n + "\": " + err.what());
    }
    return out;
  }
};

namespace {

// An absent name counts as empty text, so id 5 with a dash and no name gives "5-".
std::string Join(std::int32_t id, const char* sep, const Text& name) {
  return std::to_string(id) + sep + name.value_or(std::string());
}

// Sub-record fields: the key must be present and convert.
const ScriptValue& Need(const ScriptTable& t, const char* key) {
  // A nil value is treated like a missing key. The returned reference points into the table's
  // entries, so the table must outlive its use.
  const ScriptValue* v = t.Field(key);
  if (v == nullptr || v->IsNil()) throw DataTableError(std::string("a list element lacks \"") + key + "\"");
  return *v;
}
// Converts a required field and puts the key in front of the error, because the conversion itself
// knows only the value and not where it came from.
std::int32_t SubI(const ScriptTable& t, const char* key) {
  try {
    return ToInt32(Need(t, key));
  } catch (const DataTableError& e) {
    throw DataTableError(std::string("\"") + key + "\": " + e.what());
  }
}
float SubF(const ScriptTable& t, const char* key) {
  try {
    return ToFloat(Need(t, key));
  } catch (const DataTableError& e) {
    throw DataTableError(std::string("\"") + key + "\": " + e.what());
  }
}
std::string SubS(const ScriptTable& t, const char* key) {
  const ScriptValue& v = Need(t, key);
  // Tables are refused before TextForm sees them so that the error can name the key. Numbers and
  // booleans are accepted as text; true becomes "True".
  if (v.IsTable()) throw DataTableError(std::string("\"") + key + "\": a table is not text");
  return TextForm(v);
}

// Picks the feature whose race is 1. The loop does not stop at a match, so the last one wins: with
// races 1, 2, 1 the third is returned. No match gives nullopt.
template <typename F>
std::optional<F> MainFeature(const std::vector<F>& features) {
  std::optional<F> main;
  for (const F& f : features)
    if (f.race == 1) main = f;
  return main;
}

// Appearance through a unit appearance row; a missing row is logged and the
// object goes without a model rather than failing the whole load.
std::shared_ptr<const tpl_tbs_appearance> UnitAppearance(const RowContext& ctx, std::int32_t id, const char* table,
                                                         std::int32_t tmplId) {
  // A context without the appearance table is handled like a missing row. The table name and
  // tmplId serve only to make the log entry traceable to the row that asked.
  std::shared_ptr<const tpl_tbs_appearance> row = ctx.tbsAppearance ? ctx.tbsAppearance->GetByTmplId(id) : nullptr;
  if (!row)
    Log::e(std::string(table) + " >> 找不到单位外观数据, tmplid = " + std::to_string(tmplId) +
           ", appearance = " + std::to_string(id));
  return row;
}

}  // namespace

// ---- sub-records --------------------------------------------------------------

tpl_wm_creature_struce::tpl_wm_creature_struce(const ScriptTable& t, const RowContext& ctx)
    : high(SubF(t, "high")),
      offsetX(SubF(t, "offsetX")),
      offsetY(SubF(t, "offsetY")),
      scale(SubF(t, "scale")),
      shadeScale(SubF(t, "shadeScale")),
      unitAppearanceId(SubI(t, "unitAppearanceId")) {
  // The art may stay null, either because the context has no art table or because the id is
  // unknown. Code that takes a creature from a view must check it before use.
  if (ctx.creatureArt) art = ctx.creatureArt->GetByTmplId(unitAppearanceId);
  if (!art) Log::e("数据配置错误, 找不到配置数据, tpl_creatures_art.tmplId = " + std::to_string(unitAppearanceId));
}

tpl_tbs_appearanc_action::tpl_tbs_appearanc_action(const ScriptTable& t)
    : actionId(SubI(t, "actionId")), actionType(SubI(t, "actionType")) {}

// Every field is required: one bone without an id fails the whole list it belongs to.
tpl_tbs_appearance_bone::tpl_tbs_appearance_bone(const ScriptTable& t)
    : desc(SubS(t, "desc")), english(SubS(t, "english")), id(SubI(t, "id")) {}

TblAdventureCellPart::TblAdventureCellPart(const ScriptTable& t)
    : index(SubI(t, "index")), offsetX(SubI(t, "offsetX")), offsetZ(SubI(t, "offsetZ")) {
  // Index 2 with offsets -1 and 3 gives "2--1:3"; the second dash is the minus sign.
  name = std::to_string(index) + "-" + std::to_string(offsetX) + ":" + std::to_string(offsetZ);
}

// The appearance read here is used directly as the model of a tpl_adventure_collection row, unlike
// the one in the NPC feature below.
tpl_adv_colliction_feature::tpl_adv_colliction_feature(const ScriptTable& t)
    : race(SubI(t, "race")),
      appearance(SubI(t, "appearance")),
      environmentSoudId(SubI(t, "environmentSoudId")),
      pickupEffect(SubI(t, "pickupEffect")),
      quality(SubI(t, "quality")),
      radius(SubI(t, "radius")),
      rewardId(SubI(t, "rewardId")),
      subType(SubI(t, "subType")),
      visitSoudId(SubI(t, "visitSoudId")) {}

// The appearance here is the id of a world map view, not of a model: tpl_adventure_npc looks it up
// in the view table.
tpl_adv_npc_feature::tpl_adv_npc_feature(const ScriptTable& t)
    : race(SubI(t, "race")),
      appearance(SubI(t, "appearance")),
      environmentSoudId(SubI(t, "environmentSoudId")),
      radius(SubI(t, "radius")),
      rewardId(SubI(t, "rewardId")),
      visitSoudId(SubI(t, "visitSoudId")) {}

// The value is kept as text whatever its type in the script, so a number or boolean written there
// is turned into its text form and left for the user of the row to interpret.
tpl_adventure_unlock_condition::tpl_adventure_unlock_condition(const ScriptTable& t)
    : name(SubS(t, "name")), type(SubS(t, "type")), value(SubS(t, "value")) {}

// dataType is only stored; the value stays text and is not converted according to it here.
tpl_adventure_motion_object_params::tpl_adventure_motion_object_params(const ScriptTable& t)
    : dataType(SubS(t, "dataType")), key(SubS(t, "key")), value(SubS(t, "value")) {}

// ---- support tables -----------------------------------------------------------

tpl_wroldMapView::tpl_wroldMapView(int index, const Table& t, const RowContext& ctx) : BTable(index, t) {
  RowColumnReader c{index, t};
  name = ctx.Localise(c.S("name"));
  tmplId = c.I("tmplId");
  moveSpeed = c.F("moveSpeed");
  showType = c.S("showType");
  // Each creature is moved into a shared constant object, so rows that copy the list from this
  // view share the creatures instead of duplicating them. The context is passed along because each
  // creature looks up its art.
  for (auto& e : c.List<tpl_wm_creature_struce>("creatureList", ctx))
    creatureList.push_back(std::make_shared<const tpl_wm_creature_struce>(std::move(e)));
  // The comparison is exact and case-sensitive. An absent showType is not equal to the text and
  // therefore means a plain view.
  isLineUp = showType == "lineup";
  xId = std::to_string(tmplId);
}

// Other rows reach this one through UnitAppearance, so the table must be complete before state
// objects and motion objects are built.
tpl_tbs_appearance::tpl_tbs_appearance(int index, const Table& t, const RowContext& ctx) : BTable(index, t) {
  RowColumnReader c{index, t};
  actionList = c.List<tpl_tbs_appearanc_action>("actionList");
  bingdingInfo = c.List<tpl_tbs_appearance_bone>("bingdingInfo");
  castTrigger = c.I("castTrigger");
  corpseId = c.I("corpseId");
  damageTrigger = c.I("damageTrigger");
  fxDamage = c.I("fxDamage");
  hitPoint = c.I("hitPoint");
  modelId = c.I("modelId");
  name = ctx.Localise(c.S("name"));
  rangeTrigger = c.I("rangeTrigger");
  scale = c.I("scale");
  seCast = c.I("seCast");
  seMeleeAttack = c.I("seMeleeAttack");
  seMove = c.I("seMove");
  seRangeAttack = c.I("seRangeAttack");
  seVictory = c.I("seVictory");
  speed = c.I("speed");
  tmplId = c.I("tmplId");
  // Uses the localised name, so the label depends on the lookup function in the context.
  xId = Join(tmplId, "-", name);
  // This copy of the model id is what state objects and motion objects take over as their own
  // appearance.
  appearance = modelId;
}

// The context is not used: the name is stored as written in the table. The signature matches that
// of the other rows.
tpl_scene_config::tpl_scene_config(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  height = c.I("height");
  width = c.I("width");
  tmplId = c.I("tmplId");
  edgeMaxX = c.F("edgeMaxX");
  edgeMaxZ = c.F("edgeMaxZ");
  edgeMinX = c.F("edgeMinX");
  edgeMinZ = c.F("edgeMinZ");
  high = c.F("high");
  low = c.F("low");
  name = c.S("name");
  path = c.S("path");
  resourceId = c.S("resourceId");
  // Built from the resource id and not the name, so id 12 with resource "forest" gives
  // "12-forest".
  xId = Join(tmplId, "-", resourceId);
}

tpl_adventure_scene::tpl_adventure_scene(int index, const Table& t, const RowContext& ctx) : BTable(index, t) {
  RowColumnReader c{index, t};
  born = c.I("born");
  height = c.I("height");
  width = c.I("width");
  roadmap = c.I("roadmap");
  tmplId = c.I("tmplId");
  edgeMaxX = c.F("edgeMaxX");
  edgeMaxZ = c.F("edgeMaxZ");
  edgeMinX = c.F("edgeMinX");
  edgeMinZ = c.F("edgeMinZ");
  high = c.F("high");
  low = c.F("low");
  // The name is localised, but xId below uses the resource id, so the label does not change with
  // the language.
  name = ctx.Localise(c.S("name"));
  resourceId = c.S("resourceId");
  xId = Join(tmplId, "-", resourceId);
}

tpl_adventure_cell::tpl_adventure_cell(int index, const Table& t, const RowContext& ctx) : BTable(index, t) {
  RowColumnReader c{index, t};
  name = ctx.Localise(c.S("name"));
  centerX = c.I("centerX");
  centerZ = c.I("centerZ");
  tmplId = c.I("tmplId");
  // Each part builds its own label from its index and offsets; the cell only keeps the parts in
  // list order.
  offsetList = c.List<TblAdventureCellPart>("offsetList");
  xId = Join(tmplId, "-", name);
}

tpl_adventure_trigger::tpl_adventure_trigger(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  description = c.S("description");
  limit = c.I("limit");
  tmplId = c.I("tmplId");
  name = c.S("name");
  onlyClient = c.B("onlyClient");
  // Built from the raw name, since triggers are not localised.
  xId = Join(tmplId, "-", name);
}

tpl_adventure_object_type::tpl_adventure_object_type(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  name = ctx.Localise(c.S("name"));
  resourceId = c.S("resourceId");
  tmplId = c.I("tmplId");
  // Joined without a separator, so id 3 and the name "Tower" give "3Tower". Code that splits
  // labels at a dash finds none here.
  xId = Join(tmplId, "", name);
}

tpl_adventure_unlock::tpl_adventure_unlock(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  description = c.S("description");
  name = c.S("name");
  logicType = c.I("logicType");
  tmplId = c.I("tmplId");
  // The conditions are kept in list order as text triples; logicType is stored beside them and not
  // evaluated here.
  paramsList = c.List<tpl_adventure_unlock_condition>("paramsList");
  xId = Join(tmplId, "-", name);
}

// ---- object tables --------------------------------------------------------------

tpl_adventure_creature::tpl_adventure_creature(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  attackText = c.S("attackText");
  attacked = c.B("attacked");
  block = c.B("block");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  difficulty = c.I("difficulty");
  letThemGo = c.B("letThemGo");
  name = ctx.Localise(c.S("name"));
  rewardId = c.I("rewardId");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  wildTroop = c.I("wildTroop");
  // Only the id of the view is in the row. The model is found through it below: from the view to
  // its first creature, then to that creature's art.
  wroldmapviewId = c.I("wroldmapviewId");
  xId = Join(tmplId, "-", name);

  // A context without the view table is treated like an unknown id. In both cases the plain
  // columns are already filled, and the row is kept without a model.
  auto view = ctx.worldView ? ctx.worldView->GetByTmplId(wroldmapviewId) : nullptr;
  if (!view) {
    Log::e("tpl_adventure_creature >> 无法获取世界地图外观数据, tmplid = " + std::to_string(tmplId));
    return;
  }
  isMulti = view->isLineUp;
  if (isMulti) {
    // A lineup hands over its whole creature list and stops here, so art and appearance are left
    // unset. Code that draws creatures must therefore test isMulti first.
    appearances = view->creatureList;
    return;
  }
  // A plain view without a creature, or whose creature has no art, leaves the
  // row without a model instead of failing the load.
  if (view->creatureList.empty() || !view->creatureList.front()->art) {
    Log::e("数据配置有误, 无法获取外观数据, worldView tmplId = " + std::to_string(view->tmplId) +
           ", wroldmapviewId = " + std::to_string(wroldmapviewId));
    return;
  }
  art = view->creatureList.front()->art;
  // If the view's first creature has art with model3did 900, the row's appearance becomes 900.
  appearance = art->model3did;
}

tpl_adventure_collection::tpl_adventure_collection(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  name = ctx.Localise(c.S("name"));
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  featureList = c.List<tpl_adv_colliction_feature>("featureList");
  // Copies the main feature out of the list; the list itself keeps all features, the main one
  // included.
  feature = MainFeature(featureList);
  xId = Join(tmplId, "-", name);
  if (feature) {
    // The feature's appearance is taken over as it stands, with no lookup in another table.
    appearance = feature->appearance;
  } else {
    Log::e("tpl_adventure_collection 索引 " + std::to_string(index) + " 找不到种族数据! " + std::to_string(tmplId));
  }
}

// The appearance comes straight from its column, so building this row depends on no other table.
tpl_adventure_barracks::tpl_adventure_barracks(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  attackText = c.S("attackText");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  defender = c.I("defender");
  // Text here and in tpl_adventure_training_hall, but an integer in tpl_adventure_creature; the
  // members are not interchangeable.
  difficulty = c.S("difficulty");
  emptyTips = c.S("emptyTips");
  name = c.S("name");
  recruitTips = c.S("recruitTips");
  rewardId = c.I("rewardId");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  xId = Join(tmplId, "-", name);
}

tpl_adventure_big_box::tpl_adventure_big_box(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  name = c.S("name");
  // This row has a reward count but reads no rewardId column, unlike barracks and training halls.
  rewardCount = c.I("rewardCount");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  xId = Join(tmplId, "-", name);
}

// Reads the same columns as tpl_adventure_barracks, except that trainingTips takes the place of
// recruitTips, and the name is localised here.
tpl_adventure_training_hall::tpl_adventure_training_hall(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  attackText = c.S("attackText");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  defender = c.I("defender");
  difficulty = c.S("difficulty");
  emptyTips = c.S("emptyTips");
  name = ctx.Localise(c.S("name"));
  rewardId = c.I("rewardId");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  trainingTips = c.S("trainingTips");
  type = c.I("type");
  unlockId = c.I("unlockId");
  xId = Join(tmplId, "-", name);
}

// The model is found in three steps: the main feature gives a view id, the view gives its first
// creature, and that creature's art gives the model. A failure at any step is logged and keeps the
// row with what was read so far.
tpl_adventure_npc::tpl_adventure_npc(int index, const Table& t, const RowContext& ctx) : BTable(index, t) {
  RowColumnReader c{index, t};
  featureList = c.List<tpl_adv_npc_feature>("featureList");
  name = c.S("name");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  // Stored as read; the appearance below does not come from this column but from the main
  // feature's view.
  modelId = c.I("modelId");
  feature = MainFeature(featureList);
  xId = Join(tmplId, "-", name);

  if (!feature) {
    Log::e("tpl_adventure_npc 索引 " + std::to_string(index) + " 找不到种族数据! " + std::to_string(tmplId));
    return;
  }
  // Taken from the feature because this table has no view column of its own, whereas
  // tpl_adventure_creature reads one.
  wroldmapviewId = feature->appearance;
  auto view = ctx.worldView ? ctx.worldView->GetByTmplId(wroldmapviewId) : nullptr;
  if (!view) {
    Log::e("tpl_adventure_npc >> 无法获取世界地图外观数据, tmplid = " + std::to_string(tmplId) +
           ", wroldmapviewId = " + std::to_string(wroldmapviewId));
    return;
  }
  isMulti = view->isLineUp;
  // Unlike a creature row, a lineup does not stop here: the NPC gets the shared list and also the
  // art and model of its first creature.
  if (isMulti) appearances = view->creatureList;
  if (view->creatureList.empty()) {
    Log::e("数据配置有误, 外观列表长度为0, tpl_adventure_npc, id = " + std::to_string(tmplId));
    return;
  }
  // May be null, because a creature is kept even when its art was not found; hence the test before
  // the model id is read.
  art = view->creatureList.front()->art;
  if (art) {
    appearance = art->model3did;
  } else {
    Log::e(std::string(view->isLineUp ? "数据配置有误, 无法获取多兵种外观数据, worldView tmplId = "
                                      : "数据配置有误, 无法获取外观数据, worldView tmplId = ") +
           std::to_string(view->tmplId) + ", wroldmapviewId = " + std::to_string(wroldmapviewId));
  }
}

// No unlockId is read here, so a tower row carries no reference to an unlock condition.
tpl_adventure_tower::tpl_adventure_tower(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  name = c.S("name");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  xId = Join(tmplId, "-", name);
}

tpl_adventure_obstruction::tpl_adventure_obstruction(int index, const Table& t, const RowContext&)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  name = c.S("name");
  // A state flag that exists only in this table; it is stored and has no influence on how the row
  // is built.
  open = c.B("open");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  xId = Join(tmplId, "-", name);
}

tpl_adventure_portal::tpl_adventure_portal(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  name = c.S("name");
  ringZoom = c.I("ringZoom");
  score = c.I("score");
  // Read as an integer, as in the relic and motion object tables; the other rows with this column
  // read it as a boolean.
  showIcon = c.I("showIcon");
  // Stored as a bare id. It is not looked up here, so a portal may name one that comes later in
  // the table or does not exist.
  targetPortal = c.I("targetPortal");
  tmplId = c.I("tmplId");
  type = c.I("type");
  xId = Join(tmplId, "-", name);
}

// All references, such as the defender, reward, unlock and sound ids, are kept as plain numbers
// and are not checked against their tables.
tpl_adventure_relic::tpl_adventure_relic(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  bubble = c.S("bubble");
  conversation = c.S("conversation");
  conversationId = c.I("conversationId");
  cost = c.I("cost");
  defender = c.I("defender");
  environmentSoudId = c.I("environmentSoudId");
  icon = c.S("icon");
  interval = c.I("interval");
  name = c.S("name");
  radius = c.I("radius");
  rewardId = c.I("rewardId");
  showIcon = c.I("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  visitSoudId = c.I("visitSoudId");
  xId = Join(tmplId, "-", name);
}

// The smallest row: it has no appearance, and the sound id is not checked against another table.
tpl_adventure_sound3d::tpl_adventure_sound3d(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  name = c.S("name");
  soundId = c.I("soundId");
  tmplId = c.I("tmplId");
  xId = Join(tmplId, "-", name);
}

tpl_adventure_obelisk::tpl_adventure_obelisk(int index, const Table& t, const RowContext&) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  conversation = c.S("conversation");
  effectId = c.I("effectId");
  mapId = c.I("mapId");
  name = c.S("name");
  puzzleId = c.I("puzzleId");
  ringZoom = c.I("ringZoom");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  // No separator here, as in tpl_adventure_object_type and tpl_adventure_buff, while the other
  // named rows in this part use a dash.
  xId = Join(tmplId, "", name);
}

tpl_adventure_buff::tpl_adventure_buff(int index, const Table& t, const RowContext& ctx) : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  conversation = c.S("conversation");
  effectDictId = c.I("effectDictId");
  environmentSoudId = c.I("environmentSoudId");
  memo = c.S("memo");
  // Localised, so the label built from it at the end follows the lookup function too.
  name = ctx.Localise(c.S("name"));
  radius = c.I("radius");
  rewardId = c.I("rewardId");
  ringZoom = c.I("ringZoom");
  showIcon = c.B("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  visitSoudId = c.I("visitSoudId");
  xId = Join(tmplId, "", name);
}

tpl_adventure_state_object::tpl_adventure_state_object(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  action = c.I("action");
  // An integer in this table, while the other rows read their bubble column as text.
  bubble = c.I("bubble");
  bubbleDelay = c.F("bubbleDelay");
  bubbleRadius = c.I("bubbleRadius");
  description = c.S("description");
  environmentSoudId = c.I("environmentSoudId");
  hidden = c.B("hidden");
  name = c.S("name");
  radius = c.I("radius");
  rewardId = c.I("rewardId");
  switchAction = c.I("switchAction");
  switchBubble = c.I("switchBubble");
  type = c.I("type");
  unlockId = c.I("unlockId");
  visitSoudId = c.I("visitSoudId");
  visitedAction = c.I("visitedAction");
  visitedBubble = c.I("visitedBubble");
  zoom = c.F("zoom");
  // The column called appearance holds the id of a unit appearance row, not a model id. It is kept
  // under its own name, and the appearance member is filled from the row that is found.
  tbsAppearanceId = c.I("appearance");
  tmplId = c.I("tmplId");
  xId = Join(tmplId, "-", name);
  // Inside this class the bare name means the member, not the row type of the same name. tmplId
  // must already be read at this point, because the log entry for a missing row contains it.
  tpl_tbs_appearance = UnitAppearance(ctx, tbsAppearanceId, "tpl_adventure_state_object", tmplId);
  if (tpl_tbs_appearance) appearance = tpl_tbs_appearance->appearance;
}

tpl_adventure_portal_home::tpl_adventure_portal_home(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  appearance = c.I("appearance");
  description = c.S("description");
  environmentSoudId = c.I("environmentSoudId");
  name = ctx.Localise(c.S("name"));
  radius = c.I("radius");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  visitSoudId = c.I("visitSoudId");
  // An integer here and in the motion object table, but a float in tpl_adventure_state_object.
  zoom = c.I("zoom");
  xId = Join(tmplId, "-", name);
}

tpl_adventure_motion_object::tpl_adventure_motion_object(int index, const Table& t, const RowContext& ctx)
    : BTable(index, t) {
  RowColumnReader c{index, t};
  // Kept in a local because the column holds a unit appearance id; the appearance member receives
  // the model id only if that row is found.
  const std::int32_t unitAppearanceId = c.I("appearance");
  description = c.S("description");
  environmentSoudId = c.I("environmentSoudId");
  logicType = c.I("logicType");
  name = c.S("name");
  radius = c.I("radius");
  rewardId = c.I("rewardId");
  showIcon = c.I("showIcon");
  tmplId = c.I("tmplId");
  type = c.I("type");
  unlockId = c.I("unlockId");
  visitSoudId = c.I("visitSoudId");
  zoom = c.I("zoom");
  m_params = c.List<tpl_adventure_motion_object_params>("params");
  // The id alone, without the name that most object rows append.
  xId = std::to_string(tmplId);
  // Only the model id is taken over; unlike a state object, this row does not keep the appearance
  // row it came from.
  if (auto row = UnitAppearance(ctx, unitAppearanceId, "tpl_adventure_motion_object", tmplId))
    appearance = row->appearance;
}

}  // namespace com::korvane::tools

namespace tools = com::korvane::tools;

ModelResource::ModelResource(int index, const tools::Table& t, const tools::RowContext&) : BTable(index, t) {
  tools::RowColumnReader c{index, t};
  type = c.I("type");
  path = c.S("path");
  name = c.S("name");
  // This row takes its label and id from the row's key in the table, not from a tmplId column.
  xId = t.keys()[static_cast<std::size_t>(index)];
  // The key is "k" and the id: k101 is model 101.
  std::string digits;
  for (char ch : xId)
    if (ch != 'k') digits += ch;
  try {
    // Going through ToInt32 as text checks the rest of the key for digits and range. The key "k"
    // leaves empty text, and "kx1" leaves "x1"; both are refused.
    tmplId = tools::ToInt32(tools::ScriptValue(digits));
  } catch (const tools::DataTableError&) {
    // Replaces the conversion's message, which would show only the stripped text, with one that
    // shows the whole key.
    throw tools::DataTableError("model row key " + xId + " is not k followed by an id");
  }
}

tpl_creatures_art::tpl_creatures_art(int index, const tools::Table& t, const tools::RowContext& ctx)
    : BTable(index, t) {
  tools::RowColumnReader c{index, t};
  name = ctx.Localise(c.S("name"));
  tmplId = c.I("tmplId");
  // The model id that creature and NPC rows finally receive as their appearance, by way of the
  // world map view's first creature.
  model3did = c.I("model3did");
  xId = std::to_string(tmplId);
}

tpl_adventure_treasure::tpl_adventure_treasure(int index, const tools::Table& t, const tools::RowContext&)
    : BTable(index, t) {
  tools::RowColumnReader c{index, t};
  appearance = c.I("appearance");
  tmplId = c.I("tmplId");
  effect = c.I("effect");
  environmentSoudId = c.I("environmentSoudId");
  isHidden = c.B("isHidden");
  mapId = c.I("mapId");
  name = c.S("name");
  radius = c.I("radius");
  ringZoom = c.I("ringZoom");
  showIcon = c.B("showIcon");
  type = c.I("type");
  unlockId = c.I("unlockId");
  visitSoudId = c.I("visitSoudId");
  // The same form as Join with a dash: id 8 without a name gives "8-".
  xId = std::to_string(tmplId) + "-" + name.value_or(std::string());
}

