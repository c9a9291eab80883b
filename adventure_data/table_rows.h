/*
 * Gives script data rows their typed C++ form: XLuaTable builds each row from an index, the row's
 * table and a RowContext, and the row fills its own fields plus those inherited from BTable. List
 * cells become vectors of sub-records, which take a ScriptTable instead. Models are resolved while
 * a row is built: creature and NPC rows go through a world view to a creature art row, state and
 * motion objects through a unit appearance row. The tables therefore have to load in dependency
 * order, art before views and views or unit appearances before objects, with RowContext pointing
 * at each finished table.
 */
#pragma once
// Row classes of the adventure-map tools' data tables and their sub-records.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adventure_data/data_table.h"

namespace com::korvane::tools {

using Text = std::optional<std::string>;

// Forward declarations are enough here, because RowContext holds only pointers to tables of these
// rows.
class tpl_wroldMapView;
class tpl_tbs_appearance;

}  // namespace com::korvane::tools

// Declared at global scope on purpose: the class is defined outside the namespace, and the leading
// :: in the uses below refers to this declaration.
class tpl_creatures_art;

namespace com::korvane::tools {

// What rows look up while they are built: localised names and the tables they
// refer to. Tables not loaded yet are null; rows then log and go without.
struct RowContext {
  // Must be set before a row localises a name, since calling an empty std::function throws
  // std::bad_function_call.
  std::function<std::string(const std::string&)> getString;
  // The three table pointers do not own their tables. Each is read while rows are built, so
  // setting one later does not repair rows that already exist.
  const XLuaTable<::tpl_creatures_art>* creatureArt = nullptr;
  const XLuaTable<tpl_wroldMapView>* worldView = nullptr;
  const XLuaTable<tpl_tbs_appearance>* tbsAppearance = nullptr;

  // Const because row constructors receive the context by const reference. The result is optional
  // too, so a caller has to handle an empty one.
  Text Localise(const Text& name) const;
};

// The values are written out so that reordering the enumerators cannot change them. The underlying
// type is fixed, so casting an integer outside 0 to 17 is legal but yields a value no enumerator
// names; a switch needs a default for it.
enum class ObjType : std::int32_t {
  eNull = 0,
  eCreature = 1,
  eColliction = 2,
  eBarracks = 3,
  eBigBox = 4,
  eTrainBase = 5,
  eNpc = 6,
  eWatchTower = 7,
  eObstacle = 8,
  ePortal = 9,
  eRelic = 10,
  eSound3D = 11,
  eObelisk = 12,
  eBuff = 13,
  eTreasure = 14,
  eStateObj = 15,
  ePortalHome = 16,
  eMotionObj = 17,
};

// ---- sub-records: one element of a list cell; every key is required --------

class tpl_wm_creature_struce {
 public:
  // Looks up unitAppearanceId as a tmplId in the creature art table. Id 100 finds the row with
  // model3did 555; id 999 finds none, which leaves art null and keeps the record.
  tpl_wm_creature_struce(const ScriptTable& t, const RowContext& ctx);
  // Unlike the row classes, the sub-records give their numbers no default, so a number the
  // constructor fails to set would be indeterminate.
  float high, offsetX, offsetY, scale, shadeScale;
  std::int32_t unitAppearanceId;
  // Shared ownership keeps the art row alive even if its table is destroyed first. Check for null
  // before use.
  std::shared_ptr<const ::tpl_creatures_art> art;
};

class tpl_tbs_appearanc_action {
 public:
  explicit tpl_tbs_appearanc_action(const ScriptTable& t);
  std::int32_t actionId, actionType;
};

class tpl_tbs_appearance_bone {
 public:
  explicit tpl_tbs_appearance_bone(const ScriptTable& t);
  std::string desc, english;
  std::int32_t id;
};

class TblAdventureCellPart {
 public:
  // A missing key, a non-numeric string or a table in place of a number makes the whole table load
  // fail with DataTableError.
  explicit TblAdventureCellPart(const ScriptTable& t);
  std::int32_t index, offsetX, offsetZ;
  // Derived from the three numbers rather than read from the script: index 2, offsetX 1 and
  // offsetZ -1 give "2-1:-1".
  std::string name;
};

class tpl_adv_colliction_feature {
 public:
  explicit tpl_adv_colliction_feature(const ScriptTable& t);
  // race decides which feature of a collection becomes its main one.
  std::int32_t race, appearance, environmentSoudId, pickupEffect, quality, radius, rewardId, subType, visitSoudId;
};

class tpl_adv_npc_feature {
 public:
  explicit tpl_adv_npc_feature(const ScriptTable& t);
  // appearance is not a model number here but the tmplId of a world view: 2 leads to view 2, then
  // to its creature's art and that art's model3did.
  std::int32_t race, appearance, environmentSoudId, radius, rewardId, visitSoudId;
};

class tpl_adventure_unlock_condition {
 public:
  explicit tpl_adventure_unlock_condition(const ScriptTable& t);
  std::string name, type, value;
};

class tpl_adventure_motion_object_params {
 public:
  explicit tpl_adventure_motion_object_params(const ScriptTable& t);
  // value is held as text even when the script gives a number: value=3 is stored as "3", so
  // callers convert it themselves.
  std::string dataType, key, value;
};

// ---- support tables -------------------------------------------------------

class tpl_wroldMapView : public BTable {
 public:
  // Needs ctx.creatureArt to be set already, because the art of each listed creature is looked up
  // during construction.
  tpl_wroldMapView(int index, const Table& t, const RowContext& ctx);
  Text name;
  float moveSpeed = 0;
  Text showType;
  // True for the exact showType "lineup". The comparison is case-sensitive, so "Lineup" counts as
  // a single view.
  bool isLineUp = false;
  // May be empty, so check before calling front(). An object whose single view has no creatures is
  // kept with appearance 0.
  std::vector<std::shared_ptr<const tpl_wm_creature_struce>> creatureList;
};

class tpl_tbs_appearance : public BTable {
 public:
  tpl_tbs_appearance(int index, const Table& t, const RowContext& ctx);
  std::vector<tpl_tbs_appearanc_action> actionList;
  std::vector<tpl_tbs_appearance_bone> bingdingInfo;
  // modelId is what state and motion objects take over as their appearance: unit row 40 with
  // modelId 321 gives them 321.
  std::int32_t castTrigger = 0, corpseId = 0, damageTrigger = 0, fxDamage = 0, hitPoint = 0, modelId = 0;
  Text name;
  // scale is an integer here but a float in tpl_wm_creature_struce, so the two cannot be swapped
  // without a conversion.
  std::int32_t rangeTrigger = 0, scale = 0, seCast = 0, seMeleeAttack = 0, seMove = 0, seRangeAttack = 0,
               seVictory = 0, speed = 0;
};

class tpl_scene_config : public BTable {
 public:
  tpl_scene_config(int index, const Table& t, const RowContext& ctx);
  std::int32_t height = 0, width = 0;
  float edgeMaxX = 0, edgeMaxZ = 0, edgeMinX = 0, edgeMinZ = 0, high = 0, low = 0;
  Text name, path, resourceId;
};

class tpl_adventure_scene : public BTable {
 public:
  tpl_adventure_scene(int index, const Table& t, const RowContext& ctx);
  std::int32_t born = 0, height = 0, width = 0, roadmap = 0;
  float edgeMaxX = 0, edgeMaxZ = 0, edgeMinX = 0, edgeMinZ = 0, high = 0, low = 0;
  Text name, resourceId;
};

class tpl_adventure_cell : public BTable {
 public:
  tpl_adventure_cell(int index, const Table& t, const RowContext& ctx);
  Text name;
  std::int32_t centerX = 0, centerZ = 0;
  // Elements that are not tables are skipped: a list of part, 42, part yields two entries, so a
  // position here need not match the script's. A cell that is not a list at all, such as a string,
  // fails the load.
  std::vector<TblAdventureCellPart> offsetList;
};

class tpl_adventure_trigger : public BTable {
 public:
  tpl_adventure_trigger(int index, const Table& t, const RowContext& ctx);
  Text description;
  std::int32_t limit = 0;
  Text name;
  bool onlyClient = false;
};

class tpl_adventure_object_type : public BTable {
 public:
  tpl_adventure_object_type(int index, const Table& t, const RowContext& ctx);
  Text name, resourceId;
};

class tpl_adventure_unlock : public BTable {
 public:
  tpl_adventure_unlock(int index, const Table& t, const RowContext& ctx);
  Text description, name;
  std::int32_t logicType = 0;
  std::vector<tpl_adventure_unlock_condition> paramsList;
};

// ---- object tables ----------------------------------------------------------

class tpl_adventure_creature : public BTable {
 public:
  tpl_adventure_creature(int index, const Table& t, const RowContext& ctx);
  Text attackText;
  bool attacked = false, block = false;
  Text bubble, conversation;
  std::int32_t conversationId = 0, difficulty = 0;
  bool letThemGo = false;
  Text name;
  std::int32_t rewardId = 0, ringZoom = 0, score = 0;
  bool showIcon = false;
  // wroldmapviewId selects the look. A line-up view sets isMulti, fills appearances and leaves
  // appearance 0, while a single view copies its creature's model3did, such as 555. With an
  // unknown view, an empty list or missing art the row stays, with appearance 0 and no art.
  std::int32_t type = 0, unlockId = 0, wildTroop = 0, wroldmapviewId = 0;
};

class tpl_adventure_collection : public BTable {
 public:
  tpl_adventure_collection(int index, const Table& t, const RowContext& ctx);
  Text name;
  std::int32_t score = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0;
  // Order matters for the choice of feature: with races 2, 1, 1 and rewardId 1, 2, 3, the third
  // entry wins, so rewardId() returns 3. The row's appearance comes from that same entry.
  std::vector<tpl_adv_colliction_feature> featureList;
  // The last feature of race 1; absent when there is none.
  std::optional<tpl_adv_colliction_feature> feature;

  // These accessors return 0 when there is no main feature, which looks the same as a stored 0.
  // Test feature itself where the difference matters.
  std::int32_t environmentSoudId() const { return feature ? feature->environmentSoudId : 0; }
  std::int32_t pickupEffect() const { return feature ? feature->pickupEffect : 0; }
  std::int32_t quality() const { return feature ? feature->quality : 0; }
  // Gives 1 whenever a main feature exists, since no other race qualifies, and 0 otherwise.
  std::int32_t race() const { return feature ? feature->race : 0; }
  std::int32_t radius() const { return feature ? feature->radius : 0; }
  std::int32_t rewardId() const { return feature ? feature->rewardId : 0; }
  std::int32_t subType() const { return feature ? feature->subType : 0; }
  std::int32_t visitSoudId() const { return feature ? feature->visitSoudId : 0; }
};

class tpl_adventure_barracks : public BTable {
 public:
  // The key joins tmplId and the unlocalised name with a hyphen: 5 and "Camp" give "5-Camp", and
  // an absent name gives "6-".
  tpl_adventure_barracks(int index, const Table& t, const RowContext& ctx);
  Text attackText, bubble, conversation;
  std::int32_t conversationId = 0, defender = 0;
  // difficulty is text here and in tpl_adventure_training_hall, but an integer in
  // tpl_adventure_creature.
  Text difficulty, emptyTips, name, recruitTips;
  std::int32_t rewardId = 0, ringZoom = 0, score = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0;
};

class tpl_adventure_big_box : public BTable {
 public:
  tpl_adventure_big_box(int index, const Table& t, const RowContext& ctx);
  Text bubble, conversation;
  std::int32_t conversationId = 0;
  Text name;
  std::int32_t rewardCount = 0, ringZoom = 0, score = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0;
};

class tpl_adventure_training_hall : public BTable {
 public:
  tpl_adventure_training_hall(int index, const Table& t, const RowContext& ctx);
  Text attackText, bubble, conversation;
  std::int32_t conversationId = 0, defender = 0;
  Text difficulty, emptyTips, name;
  std::int32_t rewardId = 0, ringZoom = 0, score = 0;
  bool showIcon = false;
  Text trainingTips;
  std::int32_t type = 0, unlockId = 0;
};

class tpl_adventure_npc : public BTable {
 public:
  tpl_adventure_npc(int index, const Table& t, const RowContext& ctx);
  std::vector<tpl_adv_npc_feature> featureList;
  std::optional<tpl_adv_npc_feature> feature;
  Text name;
  bool showIcon = false;
  // wroldmapviewId is taken from the main feature's appearance. An NPC whose only feature has race
  // 2 gets no model, and its appearance stays 0.
  std::int32_t type = 0, modelId = 0, wroldmapviewId = 0;
};

class tpl_adventure_tower : public BTable {
 public:
  tpl_adventure_tower(int index, const Table& t, const RowContext& ctx);
  Text bubble, conversation;
  std::int32_t conversationId = 0;
  Text name;
  std::int32_t ringZoom = 0, score = 0;
  bool showIcon = false;
  std::int32_t type = 0;
};

class tpl_adventure_obstruction : public BTable {
 public:
  tpl_adventure_obstruction(int index, const Table& t, const RowContext& ctx);
  Text bubble, conversation;
  std::int32_t conversationId = 0;
  Text name;
  bool open = false;
  std::int32_t ringZoom = 0, score = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0;
};

class tpl_adventure_portal : public BTable {
 public:
  tpl_adventure_portal(int index, const Table& t, const RowContext& ctx);
  Text bubble, conversation;
  std::int32_t conversationId = 0;
  Text name;
  // showIcon is an integer in this row, as in the relic and motion object rows, while the other
  // object rows that have it use bool. Compare it with zero rather than with true.
  std::int32_t ringZoom = 0, score = 0, showIcon = 0, targetPortal = 0, type = 0;
};

class tpl_adventure_relic : public BTable {
 public:
  tpl_adventure_relic(int index, const Table& t, const RowContext& ctx);
  Text bubble, conversation;
  std::int32_t conversationId = 0, cost = 0, defender = 0, environmentSoudId = 0;
  Text icon;
  std::int32_t interval = 0;
  Text name;
  std::int32_t radius = 0, rewardId = 0, showIcon = 0, type = 0, unlockId = 0, visitSoudId = 0;
};

class tpl_adventure_sound3d : public BTable {
 public:
  tpl_adventure_sound3d(int index, const Table& t, const RowContext& ctx);
  Text name;
  std::int32_t soundId = 0;
};

class tpl_adventure_obelisk : public BTable {
 public:
  tpl_adventure_obelisk(int index, const Table& t, const RowContext& ctx);
  Text conversation;
  std::int32_t effectId = 0, mapId = 0;
  Text name;
  std::int32_t puzzleId = 0, ringZoom = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0;
};

class tpl_adventure_buff : public BTable {
 public:
  // The key joins tmplId and localised name without a separator: 5 and "Shield" give "5Shield",
  // and an empty text leaves "6". appearance comes straight from its column, with no table lookup.
  tpl_adventure_buff(int index, const Table& t, const RowContext& ctx);
  Text conversation;
  std::int32_t effectDictId = 0, environmentSoudId = 0;
  Text memo, name;
  std::int32_t radius = 0, rewardId = 0, ringZoom = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0, visitSoudId = 0;
};

class tpl_adventure_state_object : public BTable {
 public:
  tpl_adventure_state_object(int index, const Table& t, const RowContext& ctx);
  // bubble is a number here, whereas other object rows hold it as text.
  std::int32_t action = 0, bubble = 0;
  float bubbleDelay = 0;
  std::int32_t bubbleRadius = 0;
  Text description;
  std::int32_t environmentSoudId = 0;
  bool hidden = false;
  Text name;
  std::int32_t radius = 0, rewardId = 0, switchAction = 0, switchBubble = 0, type = 0, unlockId = 0,
               visitSoudId = 0, visitedAction = 0, visitedBubble = 0;
  float zoom = 0;
  // Holds the value of the "appearance" column, such as 40, while the inherited appearance
  // receives the modelId found through it, such as 321. If no unit row matches, appearance is 0.
  std::int32_t tbsAppearanceId = 0;
  // The unit appearance row the "appearance" column refers to.
  std::shared_ptr<const com::korvane::tools::tpl_tbs_appearance> tpl_tbs_appearance;
};

class tpl_adventure_portal_home : public BTable {
 public:
  tpl_adventure_portal_home(int index, const Table& t, const RowContext& ctx);
  Text description;
  std::int32_t environmentSoudId = 0;
  Text name;
  // zoom is an integer here and in tpl_adventure_motion_object, but a float in
  // tpl_adventure_state_object.
  std::int32_t radius = 0, type = 0, unlockId = 0, visitSoudId = 0, zoom = 0;
};

class tpl_adventure_motion_object : public BTable {
 public:
  // Resolves its model through ctx.tbsAppearance as state objects do. The key is tmplId alone, for
  // example "7".
  tpl_adventure_motion_object(int index, const Table& t, const RowContext& ctx);
  Text description;
  std::int32_t environmentSoudId = 0, logicType = 0;
  Text name;
  std::int32_t radius = 0, rewardId = 0, showIcon = 0, type = 0, unlockId = 0, visitSoudId = 0, zoom = 0;
  // Filled from the column named "params".
  std::vector<tpl_adventure_motion_object_params> m_params;
};

}  // namespace com::korvane::tools

// These three live outside the tools' namespace.

class ModelResource : public com::korvane::tools::BTable {
 public:
  // tmplId comes from the row key, not from a column: "k101" becomes xId "k101" and tmplId 101. A
  // key with another prefix, such as "x12", fails the load with DataTableError.
  ModelResource(int index, const com::korvane::tools::Table& t, const com::korvane::tools::RowContext& ctx);
  std::int32_t type = 0;
  com::korvane::tools::Text path, name;
};

class tpl_creatures_art : public com::korvane::tools::BTable {
 public:
  tpl_creatures_art(int index, const com::korvane::tools::Table& t, const com::korvane::tools::RowContext& ctx);
  com::korvane::tools::Text name;
  // The model number that creature and NPC rows end up with as their appearance.
  std::int32_t model3did = 0;
};

class tpl_adventure_treasure : public com::korvane::tools::BTable {
 public:
  tpl_adventure_treasure(int index, const com::korvane::tools::Table& t, const com::korvane::tools::RowContext& ctx);
  std::int32_t effect = 0, environmentSoudId = 0;
  bool isHidden = false;
  std::int32_t mapId = 0;
  com::korvane::tools::Text name;
  std::int32_t radius = 0, ringZoom = 0;
  bool showIcon = false;
  std::int32_t type = 0, unlockId = 0, visitSoudId = 0;
};
