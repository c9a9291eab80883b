#pragma once
// EDirtyType: what a change did to a value, for code that applies changes
// lazily (None: nothing to apply).

namespace Korvane::Core::Runtime {

enum class EDirtyType : int { None = 0, Add = 1, Modify = 2, Delete = 3 };

}  // namespace Korvane::Core::Runtime
