/*
 * Registers the two language components and the string fields of LanguageText by name, once before
 * main through a constant's initialiser and again whenever PrefabString::Init calls the same
 * function.
 */
#include "assets/language_text.h"

#include "assets/sprite_language_manager.h"
#include "engine/object/field_table.h"

namespace Korvane {

void RegisterLanguageComponents() {
  engine::ComponentFactory::Register<LanguageText>();
  engine::ComponentFactory::Register<imageLanguageChange>();
  engine::FieldTable<LanguageText>()
      .Field("type1", &LanguageText::type1)
      .Field("type2", &LanguageText::type2)
      .Field("maxLimit", &LanguageText::maxLimit)
      .Field("notes", &LanguageText::notes)
      .Register();
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kLanguageComponentsRegistered = (RegisterLanguageComponents(), true);
}  // namespace

}  // namespace Korvane
