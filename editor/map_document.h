#pragma once
// The editor's documents: the copy of the editor's state into the current
// document before a save or an export, the stored JSON form of the nodes and
// areas, loading a saved document by name, and the tool's commands for new,
// open, save, export and the model's editing steps.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "adventure_data/scene_document.h"

namespace com::korvane::tools {

class EditorTool;

// Fills nodes, paths, areas, areaShapes, defaultUnlockArea, rows and cols
// from the grid, node and area managers.
void CollectEditorState(tpl_adventure_point& doc);
// Sets the data hub's hooks for saving and exporting; run by the editor's boot.
void ConnectEditorDocuments();

// Every field of the nodes and areas in and out of a document's JSON object.
void WriteDocumentRecords(const tpl_adventure_point& doc, nlohmann::json& j);
// Throws (nlohmann or std::invalid_argument) on a field of the wrong kind.
void ReadDocumentRecords(const nlohmann::json& j, tpl_adventure_point& doc);

// Reads name + ".map.json" from the document folder, checks it and makes it
// current; null (logged) for a refused name or a file that is not a
// document, and the current document stays.
std::shared_ptr<tpl_adventure_point> LoadData(const std::string& name);

void RegisterModelCommands(EditorTool& tool);

}  // namespace com::korvane::tools
