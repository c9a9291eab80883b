#pragma once
// The data hub of the adventure-map tools: its own locked-down script state
// over the project's script folder, the language tables, every typed table the
// editor needs, and lookups of objects, model paths and localised names.

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "adventure_data/scene_document.h"
#include "adventure_data/table_rows.h"
#include "adventure_data/tools_core.h"

namespace com::korvane::tools {

class DataManager : public Singleton<DataManager> {
 public:
  static constexpr const char* dataPath = "config/dataConfig/{0}.lua";
  static constexpr const char* tableCommand = "config.dataConfig.{0}";
  static constexpr const char* titleCommand = "config.dataConfig.{0}.__title";
  static constexpr const char* containerCommand = "config.dataConfig.{0}.__container";

  // The project folder: "Assets" (the engine's data folder) and
  // "LuaProj/LuaScripts" lie in it. The working directory unless set before
  // the hub is created.
  static inline std::filesystem::path projectFolder = ".";

  // The registration functions of the framework's script-facing classes,
  // bound into the tools' script state when the hub starts; none until set.
  static void SetBinders(std::vector<Korvane::Lua::BindFunction> list) {
    binders() = std::move(list);
  }

  // The tools' script state, made by Init; shared by every hub instance.
  static inline std::unique_ptr<DataScriptLoader> lua;

  XLuaTable<::ModelResource> modelresource;
  XLuaTable<::tpl_creatures_art> creatureArt;
  XLuaTable<tpl_wroldMapView> worldView;
  XLuaTable<tpl_tbs_appearance> tbsAppearance;
  XLuaTable<tpl_scene_config> scenes;
  XLuaTable<tpl_adventure_cell> cells;
  XLuaTable<tpl_adventure_trigger> triggers;
  XLuaTable<tpl_adventure_object_type> objTypes;
  XLuaTable<tpl_adventure_unlock> unlocks;
  XLuaTable<tpl_adventure_creature> creatures;
  XLuaTable<tpl_adventure_collection> collections;
  XLuaTable<tpl_adventure_barracks> barracks;
  XLuaTable<tpl_adventure_big_box> bigBoxes;
  XLuaTable<tpl_adventure_training_hall> trainBases;
  XLuaTable<tpl_adventure_npc> npcs;
  XLuaTable<tpl_adventure_tower> towers;
  XLuaTable<tpl_adventure_obstruction> obstructions;
  XLuaTable<tpl_adventure_portal> protals;
  XLuaTable<tpl_adventure_relic> relics;
  XLuaTable<tpl_adventure_sound3d> sound3ds;
  XLuaTable<tpl_adventure_obelisk> obelisks;
  XLuaTable<tpl_adventure_buff> buffs;
  XLuaTable<::tpl_adventure_treasure> treasures;
  XLuaTable<tpl_adventure_state_object> stateObjs;
  XLuaTable<tpl_adventure_portal_home> portalHomes;
  XLuaTable<tpl_adventure_motion_object> motionObjs;

  std::vector<std::string> triggerList;
  std::vector<std::string> objTypeList;
  std::vector<std::string> unlockList;

  std::unique_ptr<Table> language;
  std::unique_ptr<Table> languageSingle;

  // The script state's search path: the data folder (the project's
  // "Assets") with every "Assets" in it replaced by "LuaProj/LuaScripts/".
  static std::string ScriptSearchPath();
  // Where a script is looked for before it runs: "Assets/../LuaProj/LuaScripts/"
  // and the script's path, below the project folder.
  static std::filesystem::path ScriptCheckPath(const std::string& relative);

  ScriptTableRef GetTable(const std::string& tblName);
  static ScriptTableRef GetTitle(const std::string& tblName);
  static ScriptTableRef GetContainer(const std::string& tblName);
  std::unique_ptr<Table> GetLanguageTable(const std::string& fileName, const std::string& tblName);
  std::string GetString(const std::string& key) const;

  std::shared_ptr<const BTable> GetObjectData(int type, int index) const;
  std::shared_ptr<const BTable> GetObjectDataByTmplId(int type, int tmplId) const;
  std::vector<std::string> GetObjectListByType(int type) const;
  std::string GetResourcePath(int objType, int objId) const;
  // The row at a sorted position of a kind's table as exactly T: null for
  // other kinds or no row, std::bad_cast when the row's class is not T (a
  // base class of it included).
  template <typename T>
  std::shared_ptr<const T> GetObjectListByType(int type, int index) const {
    std::shared_ptr<const BTable> row = GetObjectData(type, index);
    if (!row) return nullptr;
    const BTable& held = *row;
    if (typeid(held) != typeid(T)) throw std::bad_cast();
    return std::static_pointer_cast<const T>(row);
  }

  // The scene configuration row of the current document, or null.
  std::shared_ptr<const tpl_scene_config> scene() const { return scene_; }
  // The document being edited, or null.
  std::shared_ptr<tpl_adventure_point> curSceneNodeFile() const { return curSceneNodeFile_; }
  // A new document for the scene at a sorted position of the scene table
  // (std::out_of_range outside it); it does not become current.
  std::shared_ptr<tpl_adventure_point> NewNodeData(int tmplId, int sceneId,
                                                   const std::string& fileName) const;
  // Makes the document current and sends Editor_LoadScene for its level.
  void SetCurSceneNodeFile(std::shared_ptr<tpl_adventure_point> node);

  // Where SaveData writes documents and the export writes its scripts;
  // set by the editor from its command line.
  static inline std::filesystem::path documentFolder = "Documents";
  static inline std::filesystem::path exportFolder = "Export";
  // Set by the editor: copies its state into a document before a save or an
  // export, and gives a document's stored (JSON) form.
  static inline std::function<void(tpl_adventure_point&)> collectState;
  static inline std::function<std::string(const tpl_adventure_point&)> storedForm;
  // Why a stored form does not read back as a document (empty when it does):
  // a document is written only when it can be opened again.
  static inline std::function<std::string(const std::string&)> readBackProblem;

  // A document or export name: not empty, ".", "..", and without a path
  // separator, colon, NUL or line break, so that it names one file in its
  // folder and fits on the client script's comment line.
  static bool IsSafeName(std::string_view name);
  // Sets the current document's fileName and writes it as name + ".map.json"
  // in documentFolder; false (reported) when nothing was written.
  bool SaveData(const std::string& filename);
  // Writes the client script fileName + ".lua" and the server JSON
  // fileName + ".json" into SaveAs; false (reported) when either failed.
  bool OnExportData(const std::shared_ptr<tpl_adventure_point>& nodeFile,
                    const std::vector<std::shared_ptr<MapAreaData>>& listArea,
                    const std::filesystem::path& SaveAs);
  // The export of the current document, as the export event asks.
  bool ExportCurrent();

  // Writes to a temporary file beside path, then renames it over path, so
  // that a failed write leaves an existing file whole; false (logged) on
  // failure.
  // Writes beside the file and renames over it; with `readBack`, the file
  // written is read again and kept only when readBack finds no problem.
  static bool SaveFile(const std::string& text, const std::filesystem::path& path,
                       const std::function<std::string(const std::string&)>& readBack = {});
  static std::string ReadFile(const std::filesystem::path& path);

  static void DisposeLua() { lua.reset(); }
  void Dispose() override {}

 protected:
  void Init() override;

 private:
  // Reads through the hub's own script folder; the rows' lookups go through ctx_.
  class Source : public DataTableSource {
   public:
    explicit Source(DataManager& hub) : hub_(hub) {}
    ScriptTableRef GetTable(const std::string& name) override { return hub_.GetTable(name); }

   private:
    DataManager& hub_;
  };

  static std::vector<Korvane::Lua::BindFunction>& binders() {
    static std::vector<Korvane::Lua::BindFunction> list;
    return list;
  }

  void Clear() { curSceneNodeFile_.reset(); }

  template <typename F>
  auto WithObjectTable(int type, F&& f) const;

  RowContext ctx_;
  std::shared_ptr<const tpl_scene_config> scene_;
  std::shared_ptr<tpl_adventure_point> curSceneNodeFile_;
};

}  // namespace com::korvane::tools
