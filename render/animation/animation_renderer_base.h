#pragma once
// AnimationRendererBase: the base of the animation renderers, a component on
// a child object of the model's root (the object with the AnimationPlayer).
// It keeps the renderer components that draw the model, answers whether all
// of them are on screen, shares one clip manifest per identity between every
// renderer of that identity, looks clips up by name and sets per-instance or
// shared material values.
//
// A model template gives the base's fields as
//   {"type":"...the renderer kind...", "fields":{"ForceVisible":true,
//    "Renderers":["Body", "Body/Weapon"]}}
// where each entry of "Renderers" is a path of object names from the
// renderer's own object ("" or "." for the object itself); the paths are
// resolved when the renderer wakes or is first initialised.
//
// Main thread only; the manifest cache and the scratch property block are
// class-wide and used without locks.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/singleton.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "render/animation/animation_data.h"

namespace Korvane::Animation::Runtime {

class AnimationRendererBase : public engine::Behaviour {
  ENGINE_TYPE(AnimationRendererBase, "Korvane.Animation.Runtime.AnimationRendererBase")

  ~AnimationRendererBase() override;

  // The player's SetVisible switch; false holds the player's clock.
  bool ForceVisible() const { return force_visible_; }
  void set_ForceVisible(bool visible);

  // The components that draw the model; empty handles are skipped.
  using RendererList = std::vector<engine::Handle<engine::Renderer>>;
  const std::optional<RendererList>& Renderers() const { return renderers_; }
  void set_Renderers(std::optional<RendererList> renderers);

  std::string Identity;
  int InstanceId = -1;

  // Stores both, takes the cached manifest of the identity when there is one
  // and answers whether it was found.
  virtual bool Init(const std::string& identity, int instanceId);
  // The clip record, or none (logged) when the clip is not known.
  virtual std::shared_ptr<const AnimationMetadataBase> PlayAnimation(
      const std::string& animationName);
  virtual void PlayAnimationFrame(int frame);
  virtual std::shared_ptr<const AnimationMetadataBase> GetCurrentAnimationMetadata();
  virtual void Release() {}
  virtual void SetPlaySpeed(float /*speed*/) {}
  virtual void SetColor(int propertyId, engine::Color color, bool share);
  virtual void SetFloat(int propertyId, float value, bool share);
  virtual void SetMatrix(int propertyId, const engine::Matrix4x4& matrix, bool share);
  virtual void SetTexture(int propertyId, const engine::Handle<engine::Object>& texture,
                          bool share);
  virtual void SetVector(int propertyId, engine::Vector4 vector, bool share);

  // The name forms turn the name into the shader property id on each call.
  void SetColor(std::string_view name, engine::Color color, bool share);
  void SetFloat(std::string_view name, float value, bool share);
  void SetMatrix(std::string_view name, const engine::Matrix4x4& matrix, bool share);
  void SetTexture(std::string_view name, const engine::Handle<engine::Object>& texture, bool share);
  void SetVector(std::string_view name, engine::Vector4 vector, bool share);

  // Every listed renderer was seen by a camera in the last visibility pass
  // (and ForceVisible is set); false without a list. The answer changes only
  // with the engine's state epoch: the two setters above move it too, so a
  // caller may keep the answer while the epoch stands.
  bool Visible() const;
  // One scratch block shared by every renderer of every model.
  static engine::MaterialPropertyBlock& PropertyBlock();

  std::shared_ptr<const AnimationMetadataBase> GetAnimationMetadataByName(
      std::string_view animationName) const;
  // The clip's TotalFrame; -1 when it is not found.
  int GetAnimationFrameCount(std::string_view animationName) const;
  // A pooled list of every clip record, in the map's order; none without a
  // manifest or clip map. The caller owns it.
  std::optional<std::vector<std::shared_ptr<AnimationMetadataBase>>> GetAllAnimationMetadata()
      const;
  // Puts a new manifest into the cache, or holds the cached one (logged)
  // when the identity already has one; counts one reference either way.
  void SetAnimationManifest(const std::string& identity,
                            std::optional<AnimationMetadataMap> animationMetadatas);

  // The manifest this renderer holds; null before Init found or made one.
  const std::shared_ptr<AnimationManifest>& Manifest() const { return mManifest; }
  // The cached manifest of an identity; null when none is cached.
  static std::shared_ptr<AnimationManifest> CachedManifest(const std::string& identity);

  // Reads the base's template fields (for the readers of the renderer kinds).
  void ReadBaseFields(const nlohmann::json& fields);
  // The renderer list in the template's form: the paths not yet looked up,
  // else the paths from this object to the renderers found (null for an
  // empty entry); null without a list.
  nlohmann::json RendererPaths() const;
  // Takes over the list of `from` (renderers mapped onto the copy's tree)
  // or its paths not yet looked up.
  void CopyRenderers(const AnimationRendererBase& from, const engine::CopyMap& map);

 protected:
  AnimationRendererBase();
  void Awake() override;
  void OnDestroy() override;
  // The name of the model's root (the parent object), for the log.
  std::string OwnerName() const;

 protected:
  // Turns the template's renderer paths into handles, once.
  void ResolveRendererPaths();

 private:
  bool force_visible_ = true;
  std::optional<RendererList> renderers_;
  std::shared_ptr<AnimationManifest> mManifest;
  std::optional<std::vector<std::optional<std::string>>> renderer_paths_;
};

// A small device query.
class AnimationUtil final : public Core::Runtime::Singleton<AnimationUtil> {
 public:
  // Asked once, logged once; later reads answer the stored value.
  bool SupportGPUInstancing();

 private:
  bool mInstancingInit = false;
  bool mSupportGPUInstancing = false;
};

}  // namespace Korvane::Animation::Runtime
