#pragma once
// The UI components' name for the engine's UTF-8 / UTF-16 conversion.

#include "engine/ui/utf16.h"

namespace Korvane {
namespace Utf16 = ::engine::Utf16;
}  // namespace Korvane
