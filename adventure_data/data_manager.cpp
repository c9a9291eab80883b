/*
 * Loads the adventure map tools' script tables at start-up, answers lookups on them, and saves and
 * exports the document being edited. Init works in a fixed order: script state, language tables,
 * then row tables, with ctx_ gaining each lookup before the tables that are built after it. Object
 * lookups by kind go through WithObjectTable, which picks the table and hands it to a small
 * functor. SetCurSceneNodeFile makes a document current; SaveData and ExportCurrent then work on
 * that one, after collectState has refreshed it. Both write through SaveFile, which swaps in
 * finished files.
 */
#include "adventure_data/data_manager.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "core/log.h"
#include "engine/runtime/json_text.h"

namespace com::korvane::tools {

using Korvane::Log;

void DataManager::Init() {
  // The event carries no data that matters here: the export always takes the current document, and
  // its result is dropped because the failure has been logged by then.
  EventManager::I().AddListener(Events::Editor_Export_Data, [this](IEvent*) { ExportCurrent(); });
  lua = std::make_unique<DataScriptLoader>(ScriptSearchPath(), binders());
  // The project's class helpers come before the data, which may use them.
  for (const char* script : {"utils/ClassUtil.lua", "System/class.lua", "gamepackage.lua"})
    lua->RunFile(script);

  // Both language tables must be in place before any row table is built, since rows may ask for
  // localised names while they are built and GetString gives an empty text without them. A missing
  // language file leaves a null pointer and start-up goes on.
  languageSingle = GetLanguageTable("config/data/language/Chinese/tpl_languageSingle1.lua",
                                    "config.dataConfig.tpl_languageSingle");
  language =
      GetLanguageTable("config/languageConfig/tpl_language1.lua", "config.dataConfig.tpl_language");

  ctx_.getString = [this](const std::string& key) { return GetString(key); };
  // The adapter lets each table fetch its script data by name through GetTable, so building a
  // table also runs its file.
  Source src(*this);
  // Ordered so that rows find the tables they look up while they are built.
  modelresource = XLuaTable<::ModelResource>(TableNames::ModelResource, src, ctx_);
  creatureArt = XLuaTable<::tpl_creatures_art>(TableNames::tpl_creatures_art, src, ctx_);
  // ctx_ keeps the address of the member, not a copy, so the tables assigned below see the filled
  // table. Moving this line below a table that needs the lookup would leave that table's rows
  // without it.
  ctx_.creatureArt = &creatureArt;
  worldView = XLuaTable<tpl_wroldMapView>(TableNames::tpl_wroldMapView, src, ctx_);
  ctx_.worldView = &worldView;
  tbsAppearance = XLuaTable<tpl_tbs_appearance>(TableNames::tpl_tbs_appearance, src, ctx_);
  ctx_.tbsAppearance = &tbsAppearance;
  scenes = XLuaTable<tpl_scene_config>(TableNames::Tbl_Scene_Config, src, ctx_);
  cells = XLuaTable<tpl_adventure_cell>(TableNames::Tbl_Adventure_Cell, src, ctx_);
  triggers = XLuaTable<tpl_adventure_trigger>(TableNames::Tbl_Adventure_Trigger, src, ctx_);
  // The blank first entry stands for no trigger, so entry i of the list belongs to row i - 1 of
  // the table. objTypeList is shifted in the same way, while unlockList has no blank and matches
  // its rows directly.
  triggerList = {""};
  triggerList.insert(triggerList.end(), triggers.keys().begin(), triggers.keys().end());
  objTypes = XLuaTable<tpl_adventure_object_type>(TableNames::Tbl_Adventure_ObjType, src, ctx_);
  objTypeList = {""};
  objTypeList.insert(objTypeList.end(), objTypes.keys().begin(), objTypes.keys().end());
  unlocks = XLuaTable<tpl_adventure_unlock>(TableNames::tpl_adventure_unlock, src, ctx_);
  unlockList = unlocks.keys();
  barracks = XLuaTable<tpl_adventure_barracks>(TableNames::tpl_adventure_barracks, src, ctx_);
  bigBoxes = XLuaTable<tpl_adventure_big_box>(TableNames::tpl_adventure_big_box, src, ctx_);
  collections =
      XLuaTable<tpl_adventure_collection>(TableNames::tpl_adventure_collection, src, ctx_);
  creatures = XLuaTable<tpl_adventure_creature>(TableNames::tpl_adventure_creature, src, ctx_);
  npcs = XLuaTable<tpl_adventure_npc>(TableNames::tpl_adventure_npc, src, ctx_);
  obstructions =
      XLuaTable<tpl_adventure_obstruction>(TableNames::tpl_adventure_obstruction, src, ctx_);
  protals = XLuaTable<tpl_adventure_portal>(TableNames::tpl_adventure_portal, src, ctx_);
  towers = XLuaTable<tpl_adventure_tower>(TableNames::tpl_adventure_tower, src, ctx_);
  trainBases =
      XLuaTable<tpl_adventure_training_hall>(TableNames::tpl_adventure_training_hall, src, ctx_);
  relics = XLuaTable<tpl_adventure_relic>(TableNames::tpl_adventure_relic, src, ctx_);
  sound3ds = XLuaTable<tpl_adventure_sound3d>(TableNames::tpl_adventure_sound3d, src, ctx_);
  obelisks = XLuaTable<tpl_adventure_obelisk>(TableNames::tpl_adventure_obelisk, src, ctx_);
  buffs = XLuaTable<tpl_adventure_buff>(TableNames::tpl_adventure_buff, src, ctx_);
  treasures = XLuaTable<::tpl_adventure_treasure>(TableNames::tpl_adventure_treasure, src, ctx_);
  stateObjs =
      XLuaTable<tpl_adventure_state_object>(TableNames::tpl_adventure_state_object, src, ctx_);
  portalHomes =
      XLuaTable<tpl_adventure_portal_home>(TableNames::tpl_adventure_portal_home, src, ctx_);
  motionObjs =
      XLuaTable<tpl_adventure_motion_object>(TableNames::tpl_adventure_motion_object, src, ctx_);
}

std::string DataManager::ScriptSearchPath() {
  std::string path = (projectFolder / "Assets").string();
  const std::string from = "Assets", to = "LuaProj/LuaScripts/";
  // The search resumes behind the inserted text, so each occurrence is replaced once. A project
  // folder "P" gives "P/Assets" and then "P/LuaProj/LuaScripts/"; an "Assets" inside a longer
  // folder name is replaced too.
  for (std::size_t at = path.find(from); at != std::string::npos;
       at = path.find(from, at + to.size()))
    path.replace(at, from.size(), to);
  return path;
}

std::filesystem::path DataManager::ScriptCheckPath(const std::string& relative) {
  // Lexically: the check must not depend on an "Assets" folder being there.
  return (projectFolder / ("Assets/../LuaProj/LuaScripts/" + relative)).lexically_normal();
}

// Runs the table's file on each call and then reads the global it has set. The existence test uses
// ScriptCheckPath, whereas RunFile gets the relative path and finds it by the search path, so the
// two must lead to the same folder.
ScriptTableRef DataManager::GetTable(const std::string& tblName) {
  const std::string path = "config/dataConfig/" + tblName + ".lua";
  // With an error code the test does not throw: a path that cannot be examined counts as a missing
  // file.
  std::error_code ec;
  if (!lua || !std::filesystem::exists(ScriptCheckPath(path), ec)) {
    Log::t(path + "文件不存在!!!");
    return nullptr;
  }
  lua->RunFile(path);
  return lua->GetGlobal("config.dataConfig." + tblName);
}

// Only reads what an earlier GetTable has loaded; it does not run the file itself. Without a
// script state the result is null.
ScriptTableRef DataManager::GetTitle(const std::string& tblName) {
  return lua ? lua->GetGlobal("config.dataConfig." + tblName + ".__title") : nullptr;
}

ScriptTableRef DataManager::GetContainer(const std::string& tblName) {
  return lua ? lua->GetGlobal("config.dataConfig." + tblName + ".__container") : nullptr;
}

// A missing file or global is logged and gives null, which GetString copes with later. A table
// that is there but malformed throws instead and so stops start-up.
std::unique_ptr<Table> DataManager::GetLanguageTable(const std::string& fileName,
                                                     const std::string& tblName) {
  std::error_code ec;
  if (!lua || !std::filesystem::exists(ScriptCheckPath(fileName), ec)) {
    Log::t(fileName + "文件不存在!!!");
    return nullptr;
  }
  lua->RunFile(fileName);
  ScriptTableRef table = lua->GetGlobal(tblName);
  if (!table) {
    Log::t("获取Lua Table失败！" + tblName);
    return nullptr;
  }
  try {
    return std::make_unique<Table>(table, 0);
  } catch (const DataTableError& e) {
    // Rethrown with the table's name in front, because the inner message alone need not tell which
    // language table was at fault.
    throw DataTableError("language table " + tblName + ": " + e.what());
  }
}

// Resolves a name in two steps: language maps the key to a text id, and languageSingle maps that
// id to the text. Both tables store their keys with a leading "k", so "n_gone" is sought as
// "kn_gone"; if that holds "s_gone", the text is sought as "ks_gone". A miss in either step is
// logged and gives an empty string.
std::string DataManager::GetString(const std::string& key) const {
  if (!language || !languageSingle) {
    Log::e("language表未初始化");
    return "";
  }
  const std::string k1 = "k" + key;
  auto it = language->keyValues.find(k1);
  if (it == language->keyValues.end()) {
    Log::e("language表中不存在key值，" + k1);
    return "";
  }
  const std::string k2 = "k" + it->second;
  auto text = languageSingle->keyValues.find(k2);
  if (text == languageSingle->keyValues.end()) {
    Log::e("languageSingle不存在key值" + k2);
    return "";
  }
  return text->second;
}

// Calls f with the table of the given kind. The tables have different row types, so f needs a
// templated call operator, and it must return the same type for each of them, or the deduced
// return type fails to compile.
template <typename F>
auto DataManager::WithObjectTable(int type, F&& f) const {
  switch (static_cast<ObjType>(type)) {
    case ObjType::eCreature:
      return f(creatures);
    case ObjType::eColliction:
      return f(collections);
    case ObjType::eBarracks:
      return f(barracks);
    case ObjType::eBigBox:
      return f(bigBoxes);
    case ObjType::eTrainBase:
      return f(trainBases);
    case ObjType::eNpc:
      return f(npcs);
    case ObjType::eWatchTower:
      return f(towers);
    case ObjType::eObstacle:
      return f(obstructions);
    case ObjType::ePortal:
      return f(protals);
    case ObjType::eRelic:
      return f(relics);
    case ObjType::eSound3D:
      return f(sound3ds);
    case ObjType::eObelisk:
      return f(obelisks);
    case ObjType::eBuff:
      return f(buffs);
    case ObjType::eTreasure:
      return f(treasures);
    case ObjType::eStateObj:
      return f(stateObjs);
    case ObjType::ePortalHome:
      return f(portalHomes);
    case ObjType::eMotionObj:
      return f(motionObjs);
    default:
      // An unknown kind still has to produce a value of f's return type. The creature table only
      // serves to pick an instantiation; the false flag tells f to ignore it and return null or an
      // empty list.
      return f(creatures, false);
  }
}

namespace {

// The three functors below are the operations passed to WithObjectTable. They return the common
// base row or plain strings, never a table's own row type, so that the switch has one return type.
struct RowAt {
  int index;
  template <typename T>
  std::shared_ptr<const BTable> operator()(const XLuaTable<T>& t, bool valid = true) const {
    return valid ? std::shared_ptr<const BTable>(t.Get(index)) : nullptr;
  }
};

struct RowById {
  int id;
  template <typename T>
  std::shared_ptr<const BTable> operator()(const XLuaTable<T>& t, bool valid = true) const {
    return valid ? std::shared_ptr<const BTable>(t.GetByTmplId(id)) : nullptr;
  }
};

struct KeysOf {
  template <typename T>
  std::vector<std::string> operator()(const XLuaTable<T>& t, bool valid = true) const {
    return valid ? t.keys() : std::vector<std::string>{};
  }
};

}  // namespace

// The index is a position in the table's sorted order, matching the entries of GetObjectListByType
// for the same kind; it is not a template id.
std::shared_ptr<const BTable> DataManager::GetObjectData(int type, int index) const {
  return WithObjectTable(type, RowAt{index});
}

std::shared_ptr<const BTable> DataManager::GetObjectDataByTmplId(int type, int tmplId) const {
  return WithObjectTable(type, RowById{tmplId});
}

std::vector<std::string> DataManager::GetObjectListByType(int type) const {
  return WithObjectTable(type, KeysOf{});
}

// Goes from the object's row to its appearance id and from there to the model's path. An empty
// result has three causes: no such row, no model for the appearance, or a model without a path.
// Only the first two are logged.
std::string DataManager::GetResourcePath(int objType, int objId) const {
  auto row = GetObjectDataByTmplId(objType, objId);
  if (!row) {
    Log::f("找不到交互物数据 type = {0}, id = {1}", objType, objId);
    return "";
  }
  if (auto model = modelresource.GetByTmplId(row->appearance))
    return model->path.value_or(std::string());
  // The kind only selects the wording of the message; the lookup above is the same for all kinds.
  const bool unit = objType == 1 || objType == 6;
  Log::f(unit ? "生物 - 找不到资源id为 {0} 的数据, type = {1}, id = {2}"
              : "建筑 - 找不到资源id为 {0} 的数据, type = {1}, id = {2}",
         row->appearance, objType, row->tmplId);
  return "";
}

std::shared_ptr<tpl_adventure_point> DataManager::NewNodeData(int tmplId, int sceneId,
                                                              const std::string& fileName) const {
  // Despite its name, sceneId is a position in the scene table. The document stores the row's
  // template id instead, which SetCurSceneNodeFile uses to find the scene again.
  auto row = scenes.Get(sceneId);
  if (!row)
    throw std::out_of_range("scene position " + std::to_string(sceneId) +
                            " is outside the scene table's " +
                            std::to_string(scenes.keys().size()) + " rows");
  auto doc = std::make_shared<tpl_adventure_point>();
  doc->tmplId = tmplId;
  doc->sceneConfigId = row->tmplId;
  doc->sceneName = row->resourceId.value_or(std::string());
  // Template id 12 with the name "forest" gives "12-forest". SaveData later replaces this with the
  // name it is given.
  doc->fileName = std::to_string(tmplId) + "-" + fileName;
  doc->width = row->width;
  doc->height = row->height;
  return doc;
}

// Passing null clears the document and its scene row together and sends no event.
void DataManager::SetCurSceneNodeFile(std::shared_ptr<tpl_adventure_point> node) {
  curSceneNodeFile_ = std::move(node);
  if (!curSceneNodeFile_) {
    scene_.reset();
    return;
  }
  // The document and its scene row are set before the event goes out, so that a listener asking
  // the hub sees the new pair. An unknown scene id leaves scene_ null, yet the event is still
  // sent.
  scene_ = scenes.GetByTmplId(curSceneNodeFile_->sceneConfigId);
  // The event lives on the stack and ends with this call, so a listener must not keep its pointer.
  LoadEvent load(curSceneNodeFile_->sceneName);
  EventManager::I().Dispatch(Events::Editor_LoadScene, &load);
}

bool DataManager::SaveFile(const std::string& text, const std::filesystem::path& path,
                           const std::function<std::string(const std::string&)>& readBack) {
  // The temporary file lies in the same folder as the target, which keeps the rename within one
  // file system.
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    // The enclosing block closes the stream before the file is read back and renamed.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      Log::e("cannot write " + path.string());
      return false;
    }
    out << text;
    // Buffered text may fail only when it reaches the disk; flushing brings such an error into the
    // stream state before it is tested.
    out.flush();
    if (!out) {
      // Closed first because some systems refuse to remove an open file.
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      Log::e("cannot write " + path.string());
      return false;
    }
  }
  if (readBack) {
    // What was written, as the next open will read it.
    std::string problem = readBack(ReadFile(temp));
    if (!problem.empty()) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      Log::e("refused to write " + path.string() + ", which would not read back (" + problem +
             "); the previous file is kept");
      return false;
    }
  }
  std::error_code ec;
  // Renaming replaces an existing target. Up to this line the previous file has not been touched.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    Log::e("cannot write " + path.string());
    return false;
  }
  return true;
}

bool DataManager::IsSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length of 6 is given explicitly because the set contains a NUL, which would otherwise end
  // it after the colon and let line breaks through.
  return name.find_first_of(std::string_view("/\\:\0\r\n", 6)) == std::string_view::npos;
}

namespace {
// Succeeds when the folder already exists. The return value of create_directories is not used, as
// it is false in that case too; the error code and the directory test decide.
bool EnsureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    Log::e("no folder " + folder.string());
    return false;
  }
  return true;
}
}  // namespace

bool DataManager::SaveData(const std::string& filename) {
  if (!curSceneNodeFile_) {
    Log::t("没有可供保存的数据, 请先创建它!!!");
    return false;
  }
  if (!IsSafeName(filename)) {
    Log::e("refused to save under the name \"" + filename +
           "\": a name is one file name, without a path separator, colon, NUL or line break");
    return false;
  }
  // Collected only after the name has been accepted, so a refused name leaves the document's
  // contents alone.
  if (collectState) collectState(*curSceneNodeFile_);
  // The stored form carries the name; a refused save keeps the name before.
  std::string previousName = std::exchange(curSceneNodeFile_->fileName, filename);
  if (!storedForm) {
    Log::e("no stored form of documents: nothing saved");
    return false;
  }
  const std::filesystem::path path = documentFolder / (filename + ".map.json");
  // The folder comes first: if it cannot be made, the document is not turned into text at all.
  if (!EnsureFolder(documentFolder) ||
      !SaveFile(storedForm(*curSceneNodeFile_), path, readBackProblem)) {
    curSceneNodeFile_->fileName = std::move(previousName);
    Log::e("the document " + filename + " was not saved");
    return false;
  }
  Log::i("saved " + path.string());
  return true;
}

// Checks everything before it writes: the name, the stored form and the server text must pass
// before the folder is made, so a refusal leaves earlier exports as they were.
bool DataManager::OnExportData(const std::shared_ptr<tpl_adventure_point>& nodeFile,
                               const std::vector<std::shared_ptr<MapAreaData>>& listArea,
                               const std::filesystem::path& SaveAs) {
  if (!nodeFile) {
    Log::e("nothing to export: no document");
    return false;
  }
  const std::string& name = nodeFile->fileName;
  if (!IsSafeName(name)) {
    Log::e("refused to export under the name \"" + name +
           "\": save the document under a name first");
    return false;
  }
  ServerSceneData server;
  server.defaultUnlockArea = nodeFile->defaultUnlockArea;
  server.name = name;
  server.tmplId = nodeFile->tmplId;
  // Nodes are optional in the document; without them the server data keeps its own initial value.
  if (nodeFile->nodes) server.nodes = *nodeFile->nodes;
  server.areas = listArea;
  // Both forms are written from the document: one that would not read back
  // (a number that is not finite, say) is not exported at all.
  if (storedForm && readBackProblem) {
    if (const std::string problem = readBackProblem(storedForm(*nodeFile)); !problem.empty()) {
      Log::e("refused to export " + name + ": the document would not read back (" + problem + ")");
      return false;
    }
  }
  const std::string serverText = server.ToJson();
  // Parsing the generated text catches values that JSON cannot express, such as a NaN offset in a
  // node.
  if (std::string why; engine::ParseJson(serverText, &why).is_discarded()) {
    Log::e("refused to export " + name + ": the server data is not JSON (" + why + ")");
    return false;
  }
  if (!EnsureFolder(SaveAs)) return false;
  // Both writes are attempted even if the first fails, and success needs both.
  const bool client = SaveFile(nodeFile->ToLua(), SaveAs / (name + ".lua"));
  const bool json = SaveFile(serverText, SaveAs / (name + ".json"));
  if (!client || !json) {
    Log::e("the export of " + name + " failed");
    return false;
  }
  Log::i("exported " + name + " to " + SaveAs.string());
  return true;
}

bool DataManager::ExportCurrent() {
  if (!curSceneNodeFile_) {
    Log::e("nothing to export: no document");
    return false;
  }
  if (collectState) collectState(*curSceneNodeFile_);
  // Stands in for absent areas. As a named object it lets the conditional below yield a reference,
  // so the document's list is not copied.
  static const std::vector<std::shared_ptr<MapAreaData>> none;
  return OnExportData(curSceneNodeFile_,
                      curSceneNodeFile_->areas ? *curSceneNodeFile_->areas : none, exportFolder);
}

// A file that cannot be opened gives an empty text and a warning, so callers cannot tell it from
// an empty file by the result alone.
std::string DataManager::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::w("File not exist path is " + path.string());
    return "";
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  // Drops a UTF-8 byte order mark, three bytes, but only at the very start of the text.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace com::korvane::tools
