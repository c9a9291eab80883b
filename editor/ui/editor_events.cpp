/*
 * Builds the bus payloads; strings and shared pointers are moved in, so a node list event shares
 * its record instead of copying it.
 */
#include "editor/ui/editor_events.h"

namespace com::korvane::tools {

MapNodeEvent::MapNodeEvent(int id_, std::string name_, int nodeType_, int triggerType_)
    : id(id_), name(std::move(name_)), triggerType(triggerType_), nodeType(nodeType_) {}

MapNodeEvent2::MapNodeEvent2(int id_) : id(id_) {}

UINodeListEvent::UINodeListEvent(std::shared_ptr<MapNodeData> data_) : data(std::move(data_)) {}

}  // namespace com::korvane::tools
