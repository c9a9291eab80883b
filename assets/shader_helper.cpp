/*
 * Keeps one static map from shader name to handle, which Init or the first AddShader makes, Find
 * reads and Destroy drops; misuse is logged and leaves the map as it was.
 */
#include "assets/shader_helper.h"

#include "core/logman.h"

namespace Korvane::Asset::Runtime {

void ShaderHelper::Init(int capacity) {
  if (mShaderMap) {
    Logman::LogError("ShaderHelper 已经被初始化！");
    return;
  }
  mShaderMap = std::make_unique<std::unordered_map<std::string, engine::Handle<engine::Shader>>>();
  // A negative capacity would turn into a huge size_t in the cast, hence the check.
  if (capacity > 0) mShaderMap->reserve(static_cast<std::size_t>(capacity));
}

void ShaderHelper::AddShader(const engine::Handle<engine::Shader>& shader) {
  if (!shader) {
    Logman::LogError("添加shader失败，shader为空！");
    return;
  }
  if (!mShaderMap) Init(50);
  const std::string& name = shader->name();
  if (mShaderMap->contains(name)) {
    Logman::LogErrorFormat("添加shader失败，已经包含名为 {0} 的shader！", {name});
    return;
  }
  mShaderMap->emplace(name, shader);
}

engine::Handle<engine::Shader> ShaderHelper::Find(std::string_view shaderName) {
  if (shaderName.empty()) {
    Logman::LogError("查找shader失败，shader名为空！");
    return {};
  }
  if (!mShaderMap) {
    Logman::LogError("查找shader失败，ShaderHelper未被初始化！");
    return {};
  }
  auto it = mShaderMap->find(std::string(shaderName));
  // A handle whose shader is gone tests false, so its entry falls through to the same error as an
  // unknown name.
  if (it != mShaderMap->end() && it->second) return it->second;
  Logman::LogErrorFormat("未找到名为 {0} 的shader", {shaderName});
  return {};
}

void ShaderHelper::Clear() {
  if (mShaderMap) mShaderMap->clear();
}

void ShaderHelper::Destroy() { mShaderMap.reset(); }

}  // namespace Korvane::Asset::Runtime
