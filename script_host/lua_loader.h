#pragma once
// Script files: where the script runtime reads them from.
//
// LuaFileReader is the runtime's one file reader: the start script, every file
// a script runs (dofile, loadfile) and every module a script requires are read
// through the reader made last. LuaLoader, the framework's reader, reads them
// only from asset bundles, in every build:
//
//   script name     "VantorStart.lua"   (".lua" appended when missing)
//   asset path      "Lua/" + the name with its last extension replaced by
//                   ".lua.bytes"          -> "Lua/VantorStart.lua.bytes"
//   asset name      "Assets/" + asset path (letter case unchanged)
//   bundle          the asset path's folder, lower-cased, + ".pavrel.bytes"
//                                         -> "lua.pavrel.bytes"
//
// A module required by a dotted name has its dots turned into folders first:
// require "ui.login.LoginPanel" reads "Assets/Lua/ui/login/LoginPanel.lua.bytes"
// from "lua/ui/login.pavrel.bytes", one bundle per script folder.
//
// ScriptFiles connects a script state to the reader. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "binding/state.h"

namespace Korvane {

class LuaFileReader {
 public:
  virtual ~LuaFileReader();
  LuaFileReader(const LuaFileReader&) = delete;
  LuaFileReader& operator=(const LuaFileReader&) = delete;

  // The reader the runtime asks, or null.
  static LuaFileReader* Instance() { return instance_; }

  // The bytes of a script file, or nothing when it cannot be supplied.
  virtual std::optional<std::string> ReadFile(std::string_view fileName);
  // Appended to "cannot open ..." for a missing file: the places searched.
  virtual std::string FindFileError(std::string_view fileName) const;
  // The bundle read, used while beZip is set.
  virtual std::optional<std::string> ReadZipFile(std::string_view fileName) = 0;

  bool beZip() const { return beZip_; }

 protected:
  // Makes this the runtime's reader, replacing any earlier one.
  LuaFileReader();
  bool beZip_ = false;

 private:
  static inline LuaFileReader* instance_ = nullptr;
};

class LuaLoader final : public LuaFileReader {
 public:
  // "Assets/", the prefix of asset names inside bundles.
  static constexpr std::string_view LuaPathFormat = "Assets/";

  LuaLoader();
  ~LuaLoader() override;

  std::optional<std::string> ReadFile(std::string_view fileName) override;
  std::string FindFileError(std::string_view fileName) const override;
  std::optional<std::string> ReadZipFile(std::string_view fileName) override;

  // "Lua/" + fileName with its last extension replaced by ".lua.bytes".
  static std::string AssetPathOf(std::string_view fileName);
  // The bundle that holds an asset path: its lower-cased folder + ".pavrel.bytes".
  static std::string BundleNameOf(std::string_view assetPath);
};

// The runtime's side of script files.
class ScriptFiles {
 public:
  // Makes require, dofile and loadfile of the state read through the current
  // reader, and nothing else: no script is read from the file system.
  static void Install(Lua::State& state);
  // Reads fileName through the current reader and runs it (its text first
  // goes to the plain log channel in debug builds). A file the reader cannot
  // supply throws Lua::ScriptError "cannot open {0}: No such file or
  // directory" followed by the places searched; a script error throws
  // Lua::ScriptError with its traceback.
  static void Run(Lua::State& state, std::string_view fileName);
};

}  // namespace Korvane
