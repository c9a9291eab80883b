#pragma once
// Shows 3-D models in a UI picture: the showcase sits far from the world, the
// models attached below it move onto the layer "ShowModel", and the
// showcase's own camera looks at them from one of its preset positions into a
// temporary render texture that scripts put into an image.
//
//   auto show = stage->AddComponent<Korvane::Catwalk>();
//   show->Camera = stageCamera;
//   show->CameraPosList = {near, far};
//   auto rt = show->InitRenderTarget(512, 512, 24, 1);   // "Catwalk"
//   show->AttachModel(hero);
//
// With `Independent` set, each renderer of an attached model gets the
// per-renderer values "_Catwalk" = 1 and "_CatwalkAmbientColor" = the
// showcase's ambient colour, without touching its shared materials. Main
// thread only.

#include <string_view>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane {

class Catwalk : public engine::Behaviour {
  ENGINE_TYPE(Catwalk, "Korvane.Catwalk")

 public:
  static constexpr std::string_view ModelLayerName = "ShowModel";

  struct ShaderIds {
    static int AmbientColorId();
    static int CatwalkId();
  };

  Catwalk();
  ~Catwalk() override;

  engine::Handle<engine::Camera> Camera;
  bool Independent = false;
  engine::Handle<engine::Transform> ModelRoot;
  engine::Color AmbientColor;
  std::vector<engine::Handle<engine::Transform>> CameraPosList;
  int ModelLayer = -1;

  // A null model logs "Model is null!" on the error channel.
  void AttachModel(const engine::Handle<engine::GameObject>& model);
  void AttachModel(const engine::Handle<engine::GameObject>& model,
                   const engine::Handle<engine::Transform>& parent);
  // Sizes below 1 become 1024. Gives the previous target back first.
  engine::Handle<engine::RenderTexture> InitRenderTarget(int width, int height, int depth,
                                                         int antiAliasing);
  // An index at or beyond the presets uses preset 0; a negative one throws.
  void SetCameraPositonIndex(int index);

  const engine::Handle<engine::RenderTexture>& renderTexture() const { return mRenderTexture; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ReleaseRenderTarget();

  engine::Handle<engine::RenderTexture> mRenderTexture;
};

}  // namespace Korvane
