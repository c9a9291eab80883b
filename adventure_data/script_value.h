#pragma once
// Plain values read out of a data script, detached from the script state that
// produced them, and the loader that runs data scripts in a locked-down state.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "binding/registry.h"

namespace Korvane::Lua {
class State;
}

namespace com::korvane::tools {

// Every problem with a data table: a script that does not run, a missing
// field, a value of the wrong type, a duplicate key.
class DataTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptTable;
using ScriptTableRef = std::shared_ptr<const ScriptTable>;

class ScriptValue {
 public:
  ScriptValue() = default;
  explicit ScriptValue(bool b) : v_(b) {}
  explicit ScriptValue(double d) : v_(d) {}
  explicit ScriptValue(std::string s) : v_(std::move(s)) {}
  explicit ScriptValue(ScriptTableRef t) : v_(std::move(t)) {}

  bool IsNil() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsNumber() const { return std::holds_alternative<double>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsTable() const { return std::holds_alternative<ScriptTableRef>(v_); }
  bool AsBool() const { return std::get<bool>(v_); }
  double AsNumber() const { return std::get<double>(v_); }
  const std::string& AsString() const { return std::get<std::string>(v_); }
  const ScriptTableRef& AsTable() const { return std::get<ScriptTableRef>(v_); }
  const char* TypeName() const;

 private:
  std::variant<std::monostate, bool, double, std::string, ScriptTableRef> v_;
};

// A script table's entries in the order the runtime enumerated them.
struct ScriptTable {
  std::vector<std::pair<ScriptValue, ScriptValue>> entries;

  // The value under a text key, or null.
  const ScriptValue* Field(std::string_view key) const;
  // Elements 1..n up to the first missing index.
  std::vector<ScriptValue> ListPart() const;
};

// Text form of a key or cell: numbers in general form, booleans True/False.
// Tables have no text form and raise DataTableError.
std::string TextForm(const ScriptValue& v);

// Cell conversions; a failed one raises DataTableError naming the problem.
std::int32_t ToInt32(const ScriptValue& v);
float ToFloat(const ScriptValue& v);
bool ToBool(const ScriptValue& v);
ScriptTableRef ToTable(const ScriptValue& v);

// Where typed tables get their script tables from.
class DataTableSource {
 public:
  virtual ~DataTableSource() = default;
  // The global table of data table `name`, or null when its script or its
  // global is missing. A script that fails raises DataTableError.
  virtual ScriptTableRef GetTable(const std::string& name) = 0;
};

// The tools' own script state over a script folder: the framework's classes
// are bound into it, and it runs the project's scripts and data scripts read
// from that folder only. It has no io or os library, no dofile or loadfile,
// no native modules and no precompiled chunks; require finds source modules
// below the folder. Runaway scripts are stopped.
class DataScriptLoader : public DataTableSource {
 public:
  explicit DataScriptLoader(std::filesystem::path scriptRoot,
                            std::span<const Korvane::Lua::BindFunction> binders = {});
  ~DataScriptLoader() override;
  DataScriptLoader(const DataScriptLoader&) = delete;
  DataScriptLoader& operator=(const DataScriptLoader&) = delete;

  // Runs "config/dataConfig/<name>.lua" and reads "config.dataConfig.<name>";
  // null when the file or the global is missing.
  ScriptTableRef GetTable(const std::string& name) override;
  // Runs a script by its path below the script folder; a missing or failing
  // script raises DataTableError.
  void RunFile(const std::string& relativePath);
  // A global reached by a dotted path ("config.dataConfig.x.__title"), or null.
  ScriptTableRef GetGlobal(const std::string& dottedPath);

  const std::filesystem::path& root() const { return root_; }
  Korvane::Lua::State& state() { return *state_; }

  static constexpr std::int64_t kInstructionLimit = 20'000'000;

 private:
  void Run(const std::filesystem::path& file, const std::string& what);
  std::filesystem::path root_;
  std::unique_ptr<Korvane::Lua::State> state_;
};

}  // namespace com::korvane::tools
