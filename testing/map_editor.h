#pragma once
// One run of the headless map editor (app/vantor-map-editor) over a project
// and a command file, with its printed lines split into JSON dumps and text.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Korvane::testing {

struct EditorRun {
  std::string text;                   // everything printed, error output merged
  std::vector<nlohmann::json> dumps;  // the JSON lines, in order
  int status = -1;                    // exit status, -1 when it did not end
  bool Logged(const std::string& part) const;
  int Count(const std::string& part) const;
};

// How many events of that name a `dump events` line holds.
int CountEvents(const nlohmann::json& events, const std::string& name);
// The node with that id in a `show nodes` line; null JSON when there is none.
const nlohmann::json& NodeById(const nlohmann::json& shown, int id);

// Writes <folder>/<name>.map.json: a document over the test project's 20 x 10
// level, with the keys of `extra` ("nodes", "areas", "width", ...) added or
// replacing the defaults.
void StoreTestLevelDocument(const std::filesystem::path& folder, const std::string& name,
                            const nlohmann::json& extra);

// The editor's test project in the source tree (editor/testdata/project).
std::filesystem::path MapEditorTestProject();

// Writes commands to commandFile and runs the tool with --project project,
// --commands commandFile and the extra arguments (--documents, --export ...).
EditorRun RunMapEditor(const std::filesystem::path& commandFile, const std::string& commands,
                       const std::vector<std::string>& extraArguments = {},
                       const std::filesystem::path& project = MapEditorTestProject());

}  // namespace Korvane::testing
