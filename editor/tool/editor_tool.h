#pragma once
// The headless map editor: boots a project's start scene and runs commands,
// one a line (frames, scripted mouse and wheel, widget actions by object
// path, bus events, JSON dumps of the editor's state). Commands live in a
// registry by name, so each part of the editor adds its own.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class EngineLoop;
}

namespace com::korvane::tools {

class EditorTool {
 public:
  using Args = std::vector<std::string>;
  using Handler = std::function<void(EditorTool&, const Args&)>;
  struct Command {
    std::string usage;
    std::string help;
    Handler run;
  };

  // Output (dumps and log lines) goes to out.
  explicit EditorTool(std::ostream& out);
  ~EditorTool();

  // Adds a command; a name already taken throws std::logic_error.
  void Register(const std::string& name, std::string usage, std::string help, Handler run);
  const std::map<std::string, Command>& commands() const { return commands_; }

  // Sets up the engine over the project and loads its start scene; false
  // (reported) when the project has none.
  bool Boot(const std::filesystem::path& project);
  // One command line; blank lines and lines beginning "#" do nothing. An
  // unknown command or one that fails is reported and the run goes on.
  void RunLine(const std::string& line);
  // Every line of the file; false when it cannot be read.
  bool RunFile(const std::filesystem::path& file);
  bool quitRequested() const { return quit_; }

  void Frames(int count, float dt);
  // One JSON line on the output.
  void Emit(const nlohmann::json& value);
  void Report(const std::string& text);
  std::ostream& out() { return out_; }
  nlohmann::json& events() { return events_; }
  void RequestQuit() { quit_ = true; }

  // Splits a line into words; double quotes group words.
  static Args Split(const std::string& line);
  // Argument i as a whole number, a number or a word; std::invalid_argument
  // when it is missing or not of that kind.
  static int IntArg(const Args& a, std::size_t i);
  static float NumArg(const Args& a, std::size_t i);
  static const std::string& WordArg(const Args& a, std::size_t i);

 private:
  void RegisterBuiltins();
  std::ostream& out_;
  std::map<std::string, Command> commands_;
  std::unique_ptr<engine::EngineLoop> loop_;
  nlohmann::json events_ = nlohmann::json::array();
  int logListener_ = 0;
  bool quit_ = false;
  std::filesystem::path project_;
};

// The event's name as the bus numbers it.
std::string EventName(int id);

}  // namespace com::korvane::tools
