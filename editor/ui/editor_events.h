#pragma once
// Payloads of the tools' bus for node changes and the node-id list.

#include <memory>
#include <string>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"

namespace com::korvane::tools {

class MapNodeEvent final : public IEvent {
 public:
  // The last two come in the other order than the fields.
  MapNodeEvent(int id, std::string name, int nodeType, int triggerType);
  int id = 0;
  std::string name;
  int triggerType = 0;
  int nodeType = 0;
};

class MapNodeEvent2 final : public IEvent {
 public:
  explicit MapNodeEvent2(int id);
  int id = 0;
};

class UINodeListEvent final : public IEvent {
 public:
  explicit UINodeListEvent(std::shared_ptr<MapNodeData> data);
  std::shared_ptr<MapNodeData> data;
};

}  // namespace com::korvane::tools
