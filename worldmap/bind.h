#pragma once
// Registration functions of the world map's script-facing classes. Each takes
// the registry of one script state.

#include "binding/registry.h"

namespace Korvane {

// Korvane.URect: the two constructors, the four corners and ToString.
void BindURect(Lua::Registry& r);
// Korvane.MapMeshHelpler: the world map's mesh builders.
void BindMapMeshHelpler(Lua::Registry& r);
// Korvane.Polygon: territory outlines from lists of URect.
void BindPolygon(Lua::Registry& r);
// Korvane.ECameraType and Korvane.CameraManager: roles, the live camera per
// role, the ignore layer and the main camera's frustum planes.
void BindCameraManager(Lua::Registry& r);
// Korvane.Core.QuadTree.Runtime.Quad (a value type) and .QuadTreeManager.
void BindQuadTreeManager(Lua::Registry& r);
// Korvane.Node and Korvane.AStar: grid path finding.
void BindNode(Lua::Registry& r);
void BindAStar(Lua::Registry& r);

// Korvane.CameraMove, .CameraMoveArea, .CityCameraConfiger: camera
// controllers' settings.
void BindCameraMove(Lua::Registry& r);
// Korvane.WorldMapDrag: the map image drag's rectangles and press callback.
void BindWorldMapDrag(Lua::Registry& r);
// Korvane.Catwalk: the model showcase.
void BindCatwalk(Lua::Registry& r);
// Korvane.VantorController and Korvane.NavMeshHelp: unit movement.
void BindVantorController(Lua::Registry& r);
// Korvane.IInputSystem and Korvane.InputSystem: the input poller.
void BindInputSystem(Lua::Registry& r);
// Korvane.NpcInfo, .BuildInfo, .AdventureStage, .UnionFlagObject, .WarCurve
// (engine.AnimationCurve is the engine's).
void BindSceneMarkers(Lua::Registry& r);

// Everything above, in order.
void BindWorldmap(Lua::Registry& r);

}  // namespace Korvane
