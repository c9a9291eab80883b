#pragma once
// Copy rules of the recycling lists and the scroll-view helpers, so that a
// copy of a panel (Object.Instantiate) keeps their settings; their object
// settings point at the copy's own cells, arrows and scroll views. What the
// components find for themselves when they wake or start is not copied.

namespace Korvane {

// Also registers the engine's UI copy rules (the scroll view's before its
// subclasses'). Once per process; later calls do nothing.
void RegisterListCopiers();

}  // namespace Korvane
