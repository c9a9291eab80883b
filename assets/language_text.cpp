#include "assets/language_text.h"

#include "assets/sprite_language_manager.h"
#include "engine/object/template.h"

namespace Korvane {

void RegisterLanguageComponents() {
  engine::ComponentFactory::Register<LanguageText>();
  engine::ComponentFactory::Register<imageLanguageChange>();
  engine::TemplateFieldReaders::Register<LanguageText>(
      [](LanguageText& t, const nlohmann::json& f, const engine::TemplateContext&) {
        if (!f.is_object()) return;
        auto text = [&](const char* key, std::string& out) {
          if (auto it = f.find(key); it != f.end() && it->is_string()) out = it->get<std::string>();
        };
        text("type1", t.type1);
        text("type2", t.type2);
        text("maxLimit", t.maxLimit);
        text("notes", t.notes);
      });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kLanguageComponentsRegistered = (RegisterLanguageComponents(), true);
}  // namespace

}  // namespace Korvane
