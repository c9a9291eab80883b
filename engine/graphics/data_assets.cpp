/*
 * Keeps a process-wide table from type names to decoders and finds the decoder that a JSON
 * object's "type" string names.
 */
#include "engine/graphics/data_assets.h"

#include <map>

namespace engine {
namespace {

std::map<std::string, DataAssetTypes::Decoder, std::less<>>& Decoders() {
  // Built on first use, so registrations made during static initialisation find it ready.
  static std::map<std::string, DataAssetTypes::Decoder, std::less<>> decoders;
  return decoders;
}

}  // namespace

void DataAssetTypes::Register(std::string full_type_name, Decoder decoder) {
  Decoders()[std::move(full_type_name)] = std::move(decoder);
}

bool DataAssetTypes::Has(std::string_view full_type_name) {
  return Decoders().find(full_type_name) != Decoders().end();
}

const DataAssetTypes::Decoder* DataAssetTypes::Find(const nlohmann::json& data) {
  if (!data.is_object()) return nullptr;
  auto type = data.find("type");
  if (type == data.end() || !type->is_string()) return nullptr;
  auto it = Decoders().find(type->get_ref<const std::string&>());
  // An empty std::function counts as no decoder, though Has reports its name.
  if (it == Decoders().end() || !it->second) return nullptr;
  return &it->second;
}

}  // namespace engine
