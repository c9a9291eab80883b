// vantor-map-editor: the adventure-map editor, headless. Boots the project's
// start scene and runs commands, one a line, from a file or standard input;
// dumps and log lines go to standard output.
//
// Exit status: 0 after the commands ran, 1 when the project cannot be
// booted or the command file read, 2 when the command line is wrong.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "adventure_data/data_manager.h"
#include "editor/tool/editor_tool.h"
#include "script_api/script_api.h"

namespace {
constexpr std::string_view kUsage =
    "usage: vantor-map-editor --project DIR [--commands FILE]\n"
    "  --project DIR    the project: Assets/ (start scene Assets/Scenes/AdventureMapEditor.scene.json,\n"
    "                   levels, templates) and LuaProj/LuaScripts/ (data tables)\n"
    "  --commands FILE  the commands, one a line (default: standard input)\n"
    "  --documents DIR  where save and open keep documents (default: PROJECT/Documents)\n"
    "  --export DIR     where export writes the client script and server JSON\n"
    "                   (default: PROJECT/Export)\n";
}  // namespace

int main(int argc, char** argv) {
  std::string project, commands, documents, exports;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--project" && i + 1 < argc) {
      project = argv[++i];
    } else if (arg == "--commands" && i + 1 < argc) {
      commands = argv[++i];
    } else if (arg == "--documents" && i + 1 < argc) {
      documents = argv[++i];
    } else if (arg == "--export" && i + 1 < argc) {
      exports = argv[++i];
    } else if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (project.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  using com::korvane::tools::DataManager;
  // The data scripts' state sees the framework's script-facing classes, as
  // the client's scripts do.
  DataManager::SetBinders(Korvane::AllBinders());
  DataManager::documentFolder =
      documents.empty() ? std::filesystem::path(project) / "Documents" : std::filesystem::path(documents);
  DataManager::exportFolder =
      exports.empty() ? std::filesystem::path(project) / "Export" : std::filesystem::path(exports);
  if (!commands.empty()) {
    // Refused before the project boots: a run without its commands would
    // look like a run whose commands all passed.
    std::error_code ec;
    if (std::filesystem::is_directory(commands, ec)) {
      std::cerr << "cannot read the command file " << commands << ": it is a folder\n";
      return 1;
    }
    if (!std::ifstream(commands)) {
      std::cerr << "cannot read the command file " << commands << "\n";
      return 1;
    }
  }
  com::korvane::tools::EditorTool tool(std::cout);
  if (!tool.Boot(std::filesystem::path(project))) return 1;
  if (commands.empty()) {
    std::string line;
    while (!tool.quitRequested() && std::getline(std::cin, line)) tool.RunLine(line);
  } else if (!tool.RunFile(commands)) {
    std::cerr << "cannot read the command file " << commands << "\n";
    return 1;
  }
  return 0;
}
