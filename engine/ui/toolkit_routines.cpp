/*
 * Looks up a toolkit routine by class and name and hands it back as a callable with its signature
 * text, unless the pair has been switched off.
 */
#include "engine/ui/toolkit_routines.h"

#include <set>
#include <string>

#include "engine/detail/world.h"
#include "engine/ui/font.h"

namespace engine {
namespace {

// The set outlives a world, so the generation it was filled under is kept beside it and compared
// on every access; a name hidden in one world is visible again in the next.
std::set<std::string>& Absent() {
  static std::set<std::string> absent;
  static int generation = 0;
  if (generation != detail::World::Get().generation) {
    absent.clear();
    generation = detail::World::Get().generation;
  }
  return absent;
}

std::string Key(std::string_view cls, std::string_view name) {
  return std::string(cls) + "." + std::string(name);
}

}  // namespace

ToolkitRoutines::Routine ToolkitRoutines::Find(std::string_view className, std::string_view name) {
  if (Absent().count(Key(className, name)) != 0) return {};
  if (className == "FontUpdateTracker" && name == "RebuildForFont")
    return {[](const Font& f) { FontUpdateTracker::RebuildForFont(f); },
            "Void RebuildForFont(engine.Font)"};
  return {};
}

void ToolkitRoutines::SetAbsent(std::string_view className, std::string_view name, bool absent) {
  if (absent)
    Absent().insert(Key(className, name));
  else
    Absent().erase(Key(className, name));
}

}  // namespace engine
