#pragma once
// The toolkit's internal static routines, found by class and name as a
// component would look them up in the toolkit in use. A toolkit generation
// without a routine answers an empty one; tests switch a routine off to play
// such a toolkit.
//
//   auto r = engine::ToolkitRoutines::Find("FontUpdateTracker", "RebuildForFont");
//   if (r) r.fontRoutine(font);     // r.description: "Void RebuildForFont(engine.Font)"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Font;

class ToolkitRoutines {
 public:
  struct Routine {
    std::function<void(const Font&)> fontRoutine;
    std::string description;
    explicit operator bool() const { return static_cast<bool>(fontRoutine); }
  };

  // Known: FontUpdateTracker.RebuildForFont (one font).
  static Routine Find(std::string_view className, std::string_view name);
  // Hides (or shows again) a routine, for the current engine world.
  static void SetAbsent(std::string_view className, std::string_view name, bool absent);
};

}  // namespace engine
