/*
 * Supplies the defaults of a launch step: Init and Update both ask for the next step at once, and
 * the name is derived from the object's type on the first request and then kept in mStepName.
 */
#include "launch/launcher_step.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Korvane::Core::Launch::Runtime {

namespace {

// "Korvane::Core::Launch::Runtime::X" -> "Korvane.Core.Launch.Runtime.X".
std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so free must release it. On failure the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace

std::string LauncherStep::StepName() {
  // LauncherStep is polymorphic, so typeid gives the subclass's type.
  if (mStepName.empty()) mStepName = DottedTypeName(typeid(*this));
  return mStepName;
}

LauncherOperation LauncherStep::Init(bool /*first*/) { return LauncherOperation::NextStep; }

LauncherOperation LauncherStep::Update(int /*frameCount*/, float /*unscaledDeltaTime*/) {
  return LauncherOperation::NextStep;
}

}  // namespace Korvane::Core::Launch::Runtime
