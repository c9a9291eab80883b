#pragma once
// One-text messages to a scene object named by the sender, as a platform's
// native side addresses the game ("KorvaneGameSDK", "SDKInit", "{...}"):
//
//   engine::PostObjectMessage("KorvaneGameSDK", "PlatformLogin", json);  // any thread
//
// The message is delivered on the main thread, at the next drain of the
// main-thread dispatcher, to every behaviour of the first active object of
// that name that registered a handler for the method
// (Behaviour::RegisterMessage). A missing object, or an object without such a
// handler, drops the message with a warning. An exception that leaves a
// handler is logged as an exception; the other handlers still run.

#include <string>

namespace engine {

void PostObjectMessage(std::string object_name, std::string method, std::string text);

// The same delivery at once, on the main thread; false (with the warning)
// when nobody handled it.
bool DeliverObjectMessage(const std::string& object_name, const std::string& method,
                          const std::string& text);

}  // namespace engine
