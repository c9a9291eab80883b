#pragma once
// `Korvane.LuaUtil`: the helper library that scripts call so that one call does
// what would otherwise take several crossings between the script state and the
// engine. The operations live in area headers (lua_util_*.h) as static members
// of one struct per area; each area's binder adds them to this one script class.

namespace Korvane {

class LuaUtil {
 public:
  LuaUtil() = default;
};

}  // namespace Korvane
