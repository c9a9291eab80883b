#pragma once
// The template fields of the world map's components: readers, copiers and
// the writers that answer their current values.

namespace Korvane {

// Registers the field tables of the camera units, camera controllers, the
// model showcase, the map drag, the unit walker, the scene markers and the
// polygon drawer. Runs before main in the executables; calling again is
// harmless.
void RegisterWorldmapFields();

}  // namespace Korvane
