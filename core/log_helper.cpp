/*
 * Checks a shared atomic flag on each call before forwarding plain messages to the engine log,
 * while exceptions skip the check.
 */
#include "core/log_helper.h"

#include "engine/runtime/log.h"

namespace Korvane {

void LogHelper::OnLog(std::string_view msg) {
  if (sLogFlag) engine::Debug::Log(msg);
}
void LogHelper::OnLogWarning(std::string_view msg) {
  if (sLogFlag) engine::Debug::LogWarning(msg);
}
void LogHelper::OnLogError(std::string_view msg) {
  if (sLogFlag) engine::Debug::LogError(msg);
}
void LogHelper::OnLogException(const std::exception& ex) { engine::Debug::LogException(ex); }

}  // namespace Korvane
