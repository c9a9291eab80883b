#pragma once
// Shaders by name: launch step 7 registers every shader of the shader bundle
// here, and components look shaders up by name. Names compare exactly (letter
// case counts). The registry holds handles: a shader whose bundle was closed
// counts as absent. Main thread only.
//
//   ShaderHelper::Init(static_cast<int>(shaders.size()));
//   for (auto& s : shaders) ShaderHelper::AddShader(s);
//   engine::Handle<engine::Shader> ui = ShaderHelper::Find("Korvane/UI/Default");

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/graphics/assets.h"

namespace Korvane::Asset::Runtime {

class ShaderHelper {
 public:
  // Makes the registry; a second call logs "ShaderHelper 已经被初始化！" and
  // keeps the registry with its contents.
  static void Init(int capacity);
  // Registers the shader under its own name; the first shader of a name stays.
  static void AddShader(const engine::Handle<engine::Shader>& shader);
  // The registered shader, or null (logged).
  static engine::Handle<engine::Shader> Find(std::string_view shaderName);
  // Empties the registry.
  static void Clear();
  // Forgets the registry itself, as before the first Init (a new engine world).
  static void Destroy();

  static bool IsInitialized() { return mShaderMap != nullptr; }
  static std::size_t Count() { return mShaderMap ? mShaderMap->size() : 0; }

 private:
  static inline std::unique_ptr<std::unordered_map<std::string, engine::Handle<engine::Shader>>> mShaderMap;
};

}  // namespace Korvane::Asset::Runtime
