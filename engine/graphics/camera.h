#pragma once
// Cameras: projection maths between world, viewport and screen, and a
// headless render step that runs a camera's callbacks and command buffers.
//
//   auto go = engine::GameObject::Create("Main Camera");
//   go->set_tag("MainCamera");
//   auto cam = go->AddComponent<engine::Camera>();
//   go->transform().set_position({0, 10, -10});
//   go->transform().set_eulerAngles({45, 0, 0});
//   engine::Vector3 screen = cam->WorldToScreenPoint({0, 0, 0});
//   engine::Ray ray = cam->ScreenPointToRay({640, 360, 0});
//
// Screen positions are in pixels from the lower-left corner of the camera's
// target (the screen, or its target texture); a z given with a screen or
// viewport point is the distance in front of the camera along its view
// direction. Viewport positions are fractions of the camera's pixel rectangle.
//
// View space follows the clip convention of engine/math/math.h: the camera looks down -Z
// of its view space, so worldToCameraMatrix = Scale(1, 1, -1) * inverse of the
// camera's placement (position and rotation, scale ignored).
//
// Rendering draws nothing. Render() runs, in order: the pre-cull callbacks,
// culling (marks the renderers in view as seen, see Renderer::isVisible, and
// calls their will-render callbacks), the pre-render callbacks, the clear of
// the camera's target (the background colour, for Skybox and SolidColor), the
// command buffers of each camera event in the order the forward path reaches
// them, then the post-render callbacks. While it renders, the camera's target
// is the active render texture. Headless, "the camera's image" is its target's
// content: the background colour unless a command buffer copies something
// else in.
//
// The frame loop should call RenderAllCameras() once per frame after the late
// updates, before the end-of-frame routines: it updates trail renderers,
// renders every enabled camera (those with a target texture first, each group
// by depth), raises the visibility changes of renderers and collects idle
// temporary render textures.

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/quality_settings.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/event.h"

namespace engine {

class Renderer;

// Numbered as the original engine numbers them (Color is SolidColor).
enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

enum class DepthTextureMode : int { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };

enum class RenderingPath : int {
  UsePlayerSettings = -1,
  VertexLit = 0,
  Forward = 1,
  DeferredLighting = 2,
  DeferredShading = 3
};

// Points in a camera's frame where command buffers run, numbered as the
// original engine numbers them.
enum class CameraEvent : int {
  BeforeDepthTexture = 0,
  AfterDepthTexture = 1,
  BeforeDepthNormalsTexture = 2,
  AfterDepthNormalsTexture = 3,
  BeforeGBuffer = 4,
  AfterGBuffer = 5,
  BeforeLighting = 6,
  AfterLighting = 7,
  BeforeFinalPass = 8,
  AfterFinalPass = 9,
  BeforeForwardOpaque = 10,
  AfterForwardOpaque = 11,
  BeforeImageEffectsOpaque = 12,
  AfterImageEffectsOpaque = 13,
  BeforeSkybox = 14,
  AfterSkybox = 15,
  BeforeForwardAlpha = 16,
  AfterForwardAlpha = 17,
  BeforeImageEffects = 18,
  AfterImageEffects = 19,
  AfterEverything = 20,
  BeforeReflections = 21,
  AfterReflections = 22,
  BeforeHaloAndLensFlares = 23,
  AfterHaloAndLensFlares = 24,
};

// The order a camera reaches its events in; the deferred-only events are
// reached only with the deferred shading path.
const std::vector<CameraEvent>& CameraEventOrder(RenderingPath path = RenderingPath::Forward);

enum class BuiltinRenderTextureType : int {
  None = 0,
  CurrentActive = 1,  // the render target active at that moment
  CameraTarget = 2,   // the target of the camera that runs the buffer
  Depth = 3,
  DepthNormals = 4,
};

// Names a render target inside a command buffer: a built-in target, a
// temporary target or global texture by property id, or a render texture.
struct RenderTargetIdentifier {
  enum class Kind : int { Builtin = 0, PropertyId = 1, Texture = 2 };

  Kind kind = Kind::Builtin;
  BuiltinRenderTextureType builtin = BuiltinRenderTextureType::CurrentActive;
  int nameId = 0;
  Handle<RenderTexture> texture;

  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(BuiltinRenderTextureType type) : kind(Kind::Builtin), builtin(type) {}
  RenderTargetIdentifier(int property_id) : kind(Kind::PropertyId), nameId(property_id) {}
  RenderTargetIdentifier(std::string_view property_name)
      : kind(Kind::PropertyId), nameId(PropertyToID(property_name)) {}
  RenderTargetIdentifier(const char* property_name)
      : RenderTargetIdentifier(std::string_view(property_name)) {}
  RenderTargetIdentifier(const Handle<RenderTexture>& rt) : kind(Kind::Texture), texture(rt) {}
};

// One recorded command of a command buffer.
struct RenderCommand {
  enum class Type : int {
    GetTemporaryRT,
    ReleaseTemporaryRT,
    Blit,
    SetRenderTarget,
    ClearRenderTarget,
    SetGlobalTexture,
    SetGlobalFloat,
    SetGlobalVector,
    SetGlobalMatrix,
    EnableShaderKeyword,
    DisableShaderKeyword,
    DrawMesh,
    DrawRenderer,
  };
  Type type = Type::Blit;
  int nameId = 0;
  // GetTemporaryRT: a negative width or height -n means the camera's pixel
  // width or height divided by n.
  RenderTextureDescriptor descriptor;
  FilterMode filter = FilterMode::Point;
  RenderTargetIdentifier source;
  RenderTargetIdentifier destination;
  Handle<Material> material;
  int pass = -1;
  int submesh = 0;
  Handle<Mesh> mesh;
  Handle<Component> renderer;
  Matrix4x4 matrix = Matrix4x4::identity;
  bool clearDepth = false;
  bool clearColor = false;
  Color color;
  float depth = 1.0f;
  float floatValue = 0.0f;
  Vector4 vectorValue;
  std::string keyword;
};

// A list of rendering commands that a camera runs at one of its events.
// Headless, the copies and clears act on render-target pixels, the global
// setters set global shader values, and the draws are recorded only. Shared
// between the code that builds it and the cameras that run it.
class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::string buffer_name) : name(std::move(buffer_name)) {}

  std::string name;

  const std::vector<RenderCommand>& commands() const { return commands_; }
  int sizeInBytes() const { return static_cast<int>(commands_.size() * sizeof(RenderCommand)); }
  // How many times cameras have run it.
  int executionCount() const { return executions_; }

  void Clear() { commands_.clear(); }
  // A disposed buffer holds no commands; adding commands to it is logged as
  // an error and ignored, and cameras skip it.
  void Dispose();
  bool disposed() const { return disposed_; }

  void GetTemporaryRT(int nameId, int width, int height, int depthBuffer = 0,
                      FilterMode filter = FilterMode::Point,
                      RenderTextureFormat format = RenderTextureFormat::Default,
                      RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default,
                      int antiAliasing = 1);
  void GetTemporaryRT(int nameId, const RenderTextureDescriptor& desc,
                      FilterMode filter = FilterMode::Point);
  void ReleaseTemporaryRT(int nameId);
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
            const Handle<Material>& material = nullptr, int pass = -1);
  void SetRenderTarget(const RenderTargetIdentifier& target);
  void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor,
                         float depth = 1.0f);
  void SetGlobalTexture(int nameId, const RenderTargetIdentifier& value);
  void SetGlobalFloat(int nameId, float value);
  void SetGlobalVector(int nameId, Vector4 value);
  void SetGlobalColor(int nameId, Color value) {
    SetGlobalVector(nameId, Vector4(value.r, value.g, value.b, value.a));
  }
  void SetGlobalMatrix(int nameId, const Matrix4x4& value);
  void EnableShaderKeyword(std::string keyword);
  void DisableShaderKeyword(std::string keyword);
  void DrawMesh(const Handle<Mesh>& mesh, const Matrix4x4& matrix, const Handle<Material>& material,
                int submesh = 0, int pass = -1);
  void DrawRenderer(const Handle<Component>& renderer, const Handle<Material>& material,
                    int submesh = 0, int pass = -1);

 private:
  friend class Camera;
  bool Accepting();
  std::vector<RenderCommand> commands_;
  int executions_ = 0;
  bool disposed_ = false;
};

using CommandBufferPtr = std::shared_ptr<CommandBuffer>;

class Camera : public Behaviour {
  ENGINE_TYPE(Camera, "engine.Camera")

  Camera();
  ~Camera() override;

  // ---- projection ----
  // Degrees, vertical; clamped to [1e-5, 179].
  float fieldOfView() const { return field_of_view_; }
  void set_fieldOfView(float degrees);
  float nearClipPlane() const { return near_; }
  void set_nearClipPlane(float d) { near_ = d; }
  float farClipPlane() const { return far_; }
  void set_farClipPlane(float d) { far_ = d; }
  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool on) { orthographic_ = on; }
  // Half the vertical size of the view volume, in world units.
  float orthographicSize() const { return orthographic_size_; }
  void set_orthographicSize(float size) { orthographic_size_ = size; }
  // Width over height: the pixel rectangle's unless set; ResetAspect returns
  // to the pixel rectangle's.
  float aspect() const;
  void set_aspect(float aspect);
  void ResetAspect() { aspect_set_ = false; }

  // The viewport in fractions of the target, clamped to [0, 1].
  Rect rect() const { return rect_; }
  void set_rect(const Rect& r);
  // The viewport in pixels of the target (the screen or the target texture).
  Rect pixelRect() const;
  void set_pixelRect(const Rect& r);
  int pixelWidth() const;
  int pixelHeight() const;
  // The size of the whole target in pixels.
  Vector2Int targetSize() const;

  Matrix4x4 worldToCameraMatrix() const;
  // Overrides the matrix derived from the transform until
  // ResetWorldToCameraMatrix.
  void set_worldToCameraMatrix(const Matrix4x4& m);
  void ResetWorldToCameraMatrix() { world_to_camera_set_ = false; }
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  Matrix4x4 projectionMatrix() const;
  void set_projectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix() { projection_set_ = false; }
  Matrix4x4 nonJitteredProjectionMatrix() const { return projectionMatrix(); }
  // Projection × world-to-camera.
  Matrix4x4 worldToClipMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  // ---- points and rays ----
  // A point in the camera's plane of a perspective camera has no projection:
  // the Try forms answer false, the others answer the zero vector. Points
  // behind the camera project mirrored, with a negative z.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  bool TryWorldToViewportPoint(Vector3 world, Vector3& viewport) const;
  bool TryWorldToScreenPoint(Vector3 world, Vector3& screen) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // From the near plane through the point (z of the argument is ignored).
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;
  // The six planes of the view volume (left, right, bottom, top, near, far),
  // normals inwards.
  std::array<Plane, 6> frustumPlanes() const;

  // ---- what and how it renders ----
  float depth = 0.0f;
  int cullingMask = -1;
  int eventMask = -1;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  DepthTextureMode depthTextureMode = DepthTextureMode::None;
  RenderingPath renderingPath = RenderingPath::UsePlayerSettings;
  bool allowHDR = true;
  bool allowMSAA = true;
  bool useOcclusionCulling = true;
  // Rendering into an intermediate texture even without image effects; the
  // camera registry switches it on while it has command buffers attached.
  bool forceIntoRenderTexture = false;
  int targetDisplay = 0;
  // Per layer; 0 is the far plane.
  std::array<float, 32> layerCullDistances{};
  bool layerCullSpherical = false;

  Handle<RenderTexture> targetTexture() const { return target_texture_; }
  void set_targetTexture(const Handle<RenderTexture>& rt) { target_texture_ = rt; }
  // The pixels the camera renders into: its target texture's or the screen's.
  detail::RenderSurface& targetSurface() const;

  void SetReplacementShader(const Handle<Shader>& shader, std::string_view replacementTag);
  void ResetReplacementShader();
  Handle<Shader> replacementShader() const { return replacement_shader_; }
  const std::string& replacementTag() const { return replacement_tag_; }

  // ---- rendering ----
  // Renders now, enabled or not (a disabled camera renders only on request).
  void Render();
  // Renders once with the replacement shader, then restores the previous one.
  void RenderWithShader(const Handle<Shader>& shader, std::string_view replacementTag);
  int renderCount() const { return render_count_; }
  // The frame (Time::frameCount) of the last render; 0 before the first.
  int lastRenderFrame() const { return last_render_frame_; }
  // The renderers seen by the last render.
  const std::vector<Handle<Renderer>>& lastVisibleRenderers() const { return last_visible_; }

  // What one render drew with, taken after the pre-render callbacks: the
  // state a real draw would have used.
  struct RenderRecord {
    int frame = 0;
    int cullingMask = -1;
    Handle<RenderTexture> target;
    Matrix4x4 worldToCamera = Matrix4x4::identity;
    Matrix4x4 projection = Matrix4x4::identity;
    Vector3 position;
    Vector3 eulerAngles;
    bool orthographic = false;
    // GL::invertCulling at the time: the reflection renders of mirrors and water.
    bool invertCulling = false;
    Handle<Shader> replacementShader;
    std::string replacementTag;
    int pixelLightCount = 0;
    ShadowQuality shadows = ShadowQuality::All;
  };
  static constexpr std::size_t kRenderLogSize = 16;
  // The last kRenderLogSize renders, oldest first; nested renders come before
  // the render they ran in.
  const std::deque<RenderRecord>& renderLog() const { return render_log_; }

  // Callbacks of this camera's frame. A listener that captures an object must
  // be removed before that object goes.
  Event<Camera&>& preCullCallbacks() { return pre_cull_; }
  Event<Camera&>& preRenderCallbacks() { return pre_render_; }
  Event<Camera&>& postRenderCallbacks() { return post_render_; }
  // The same points for every camera, after the camera's own callbacks.
  static Event<Camera&>& onPreCull();
  static Event<Camera&>& onPreRender();
  static Event<Camera&>& onPostRender();
  // The camera rendering now; null outside a render.
  static Handle<Camera> current();

  // ---- command buffers ----
  // No duplicate check: a buffer added twice runs twice. Null is ignored.
  void AddCommandBuffer(CameraEvent evt, const CommandBufferPtr& buffer);
  // Removes every occurrence of the buffer at that event.
  void RemoveCommandBuffer(CameraEvent evt, const CommandBufferPtr& buffer);
  void RemoveCommandBuffers(CameraEvent evt);
  void RemoveAllCommandBuffers();
  std::vector<CommandBufferPtr> GetCommandBuffers(CameraEvent evt) const;
  int commandBufferCount() const;

  // ---- the cameras of the world ----
  // The first enabled camera, on an active object, tagged "MainCamera"; null
  // when there is none.
  static Handle<Camera> main();
  // Every enabled camera on an active object, in the order they were enabled.
  static std::vector<Handle<Camera>> allCameras();
  static int allCamerasCount();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RunCommandBuffer(CommandBuffer& buffer);
  Matrix4x4 PlacementWorldToCamera() const;
  // The view-space point at distance z in front of the camera on the line
  // through a normalised device point; false for a degenerate projection.
  bool ViewPointAtDepth(Vector2 ndc, float z, Vector3& view) const;

  float field_of_view_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  bool orthographic_ = false;
  float orthographic_size_ = 5.0f;
  bool aspect_set_ = false;
  float aspect_ = 1.0f;
  Rect rect_{0, 0, 1, 1};
  bool world_to_camera_set_ = false;
  Matrix4x4 world_to_camera_ = Matrix4x4::identity;
  bool projection_set_ = false;
  Matrix4x4 projection_ = Matrix4x4::identity;
  Handle<RenderTexture> target_texture_;
  Handle<Shader> replacement_shader_;
  std::string replacement_tag_;

  int render_count_ = 0;
  int last_render_frame_ = 0;
  int render_depth_ = 0;
  std::vector<Handle<Renderer>> last_visible_;
  std::deque<RenderRecord> render_log_;
  Event<Camera&> pre_cull_;
  Event<Camera&> pre_render_;
  Event<Camera&> post_render_;
  std::vector<std::pair<CameraEvent, CommandBufferPtr>> buffers_;
  // Temporary targets of the command buffers of the render in progress.
  std::vector<std::pair<int, Handle<RenderTexture>>> frame_temporaries_;
};

// The frame-end render step (see the header comment).
void RenderAllCameras();

// The sky a camera clears to when its clear flags are Skybox, in place of the
// scene's (RenderSettings) skybox.
class Skybox final : public Behaviour {
  ENGINE_TYPE(Skybox, "engine.Skybox")

  Skybox();
  ~Skybox() override;

  Handle<Material> material;
};

// Makes a camera draw the lens flares of the scene's lights.
class FlareLayer final : public Behaviour {
  ENGINE_TYPE(FlareLayer, "engine.FlareLayer")

  FlareLayer();
  ~FlareLayer() override;
};

// Frustum planes of a camera (as Camera::frustumPlanes).
std::array<Plane, 6> CalculateFrustumPlanes(const Camera& camera);

namespace detail {
// The number of the render pass in progress (or last run); renderers seen
// with this number are visible.
int CurrentVisibilityPass();
}  // namespace detail

}  // namespace engine
