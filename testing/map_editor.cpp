/*
 * Prepares input for the map editor, runs it to its end and gives back what it printed.
 * RunMapEditor keeps the whole output as text and also parses its JSON lines into dumps; the
 * counting and lookup helpers then work on either form.
 */
#include "testing/map_editor.h"

#include <chrono>
#include <sstream>

#include "testing/child_process.h"
#include "testing/executables.h"
#include "testing/files.h"

namespace Korvane::testing {

bool EditorRun::Logged(const std::string& part) const {
  return text.find(part) != std::string::npos;
}

int EditorRun::Count(const std::string& part) const {
  int n = 0;
  // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

int CountEvents(const nlohmann::json& events, const std::string& name) {
  int n = 0;
  // Each element must be an object with an "event" key, as a const lookup can't add one.
  for (const auto& e : events) n += e["event"] == name;
  return n;
}

const nlohmann::json& NodeById(const nlohmann::json& shown, int id) {
  // Static, so the returned reference outlives the call. A found node is a reference into `shown`
  // and lasts only as long as that does.
  static const nlohmann::json none;
  if (!shown.contains("nodes")) return none;
  for (const auto& n : shown["nodes"])
    if (n["tmplId"] == id) return n;
  return none;
}

void StoreTestLevelDocument(const std::filesystem::path& folder, const std::string& name,
                            const nlohmann::json& extra) {
  nlohmann::json doc = {{"tmplId", 4},        {"fileName", name}, {"sceneName", "edit20x10"},
                        {"sceneConfigId", 1}, {"width", 20},      {"height", 10}};
  // Applied last so that extra wins: {"width": 30} gives a 30 x 10 document.
  for (const auto& [k, v] : extra.items()) doc[k] = v;
  std::filesystem::create_directories(folder);
  WriteFile(folder / (name + ".map.json"), doc.dump());
}

std::filesystem::path MapEditorTestProject() {
  return std::filesystem::path(VANTOR_SOURCE_DIR) / "editor/testdata/project";
}

EditorRun RunMapEditor(const std::filesystem::path& commandFile, const std::string& commands,
                       const std::vector<std::string>& extraArguments,
                       const std::filesystem::path& project) {
  WriteFile(commandFile, commands);
  std::vector<std::string> arguments{"--project", project.string(), "--commands",
                                     commandFile.string()};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  ChildOptions options;
  options.error = ErrorOutput::Merge;
  ChildProcess child(ExecutablePath("vantor-map-editor"), arguments, options);
  EditorRun run;
  // Output is read before the wait, since a child blocked on output that nobody takes would not
  // exit.
  run.text = child.ReadAll(std::chrono::seconds(60)).out;
  run.status = child.Wait(std::chrono::seconds(10)).value_or(-1);
  std::istringstream lines(run.text);
  // A line that starts with a brace or bracket must be complete JSON, or parse throws. "null" is
  // kept as a dump too, so later dumps keep their place in the order.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && (line[0] == '{' || line[0] == '[' || line == "null"))
      run.dumps.push_back(nlohmann::json::parse(line));
  return run;
}

}  // namespace Korvane::testing
