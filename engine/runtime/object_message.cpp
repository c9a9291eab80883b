/*
 * Takes a message from any thread to a named object: PostObjectMessage queues it for the main
 * thread, where the queued call runs DeliverObjectMessage, which looks the object up and warns if
 * the object or its handler is missing.
 */
#include "engine/runtime/object_message.h"

#include <utility>

#include "engine/object/game_object.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"

namespace engine {

void PostObjectMessage(std::string object_name, std::string method, std::string text) {
  // The closure owns the texts, as it runs after the sender has moved on; the name is looked up
  // only then.
  MainThreadDispatcher::Post(
      [object_name = std::move(object_name), method = std::move(method), text = std::move(text)] {
        DeliverObjectMessage(object_name, method, text);
      });
}

bool DeliverObjectMessage(const std::string& object_name, const std::string& method,
                          const std::string& text) {
  auto receiver = GameObject::Find(object_name);
  if (!receiver) {
    Debug::LogWarning("SendMessage " + method + ": there is no object named '" + object_name + "'");
    return false;
  }
  if (!receiver->SendMessage(method, text)) {
    Debug::LogWarning("SendMessage " + method + " has no receiver on '" + object_name + "'");
    return false;
  }
  return true;
}

}  // namespace engine
