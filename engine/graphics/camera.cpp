/*
 * Renders cameras without drawing any geometry: it computes matrices, culls renderers, records
 * what was rendered, raises callbacks, and clears or copies pixel surfaces. RenderAllCameras is
 * the frame step: it opens a new visibility pass, renders the enabled cameras in order, then tells
 * renderers whose visibility changed. Camera::Render does one camera's share and hands its command
 * buffers, event by event, to RunCommandBuffer. CommandBuffer methods merely append commands, so
 * targets and relative sizes are worked out when the buffer runs. The enabled list, world-wide
 * callbacks, current camera and pass number sit in one CameraState that the static functions
 * share.
 */
#include "engine/graphics/camera.h"

#include <algorithm>

#include "engine/detail/graphics_state.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

// The pass number links culling to visibility events: RenderAllCameras raises it, Render marks the
// renderers it finds with it, and the end of the frame step asks which renderers carry it.
struct CameraState {
  std::vector<Handle<Camera>> enabled;  // in the order they were enabled
  Event<Camera&> pre_cull;
  Event<Camera&> pre_render;
  Event<Camera&> post_render;
  Handle<Camera> current;
  int pass = 1;
};

CameraState& State() { return detail::PerWorldState<CameraState>(); }

// Nested renders of one camera (a depth pass started from its own pre-cull
// callback, say) are allowed this deep; deeper is a runaway loop.
constexpr int kMaxRenderDepth = 4;

// The guard goes around each callback rather than around the whole loop, so every callback gets a
// guard of its own.
void Raise(const Event<Camera&>& event, Camera& camera) {
  event.InvokeEach([&](const auto& fn) { detail::Guarded([&] { fn(camera); }); });
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Rounds the edges and takes the size from them, so rectangles that share an edge still meet after
// rounding. With x 10.4 and width 10.4 the edges are 10 and 21, giving width 11; a neighbour
// starting at 20.8 also starts at 21. Rounding the width by itself would give 10 and leave a gap.
RectInt PixelRectInt(const Rect& r) {
  const int x0 = Mathf::RoundToInt(r.x), y0 = Mathf::RoundToInt(r.y);
  const int x1 = Mathf::RoundToInt(r.x + r.width), y1 = Mathf::RoundToInt(r.y + r.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

namespace detail {
int CurrentVisibilityPass() { return State().pass; }
}  // namespace detail

// Gives the order in which Render runs command buffers: 17 events for forward, 23 for deferred.
// Any path other than DeferredShading gets the forward list. Both lists are function statics built
// on the first call, so the returned reference stays valid afterwards.
const std::vector<CameraEvent>& CameraEventOrder(RenderingPath path) {
  using E = CameraEvent;
  // Both paths start with the depth textures and end with the same passes;
  // between them, forward draws opaque objects where deferred fills and
  // lights its buffers.
  auto order = [](std::initializer_list<CameraEvent> opaque) {
    std::vector<CameraEvent> events = {E::BeforeDepthTexture, E::AfterDepthTexture,
                                       E::BeforeDepthNormalsTexture, E::AfterDepthNormalsTexture};
    events.insert(events.end(), opaque);
    events.insert(events.end(),
                  {E::BeforeImageEffectsOpaque, E::AfterImageEffectsOpaque, E::BeforeSkybox,
                   E::AfterSkybox, E::BeforeForwardAlpha, E::AfterForwardAlpha,
                   E::BeforeHaloAndLensFlares, E::AfterHaloAndLensFlares, E::BeforeImageEffects,
                   E::AfterImageEffects, E::AfterEverything});
    return events;
  };
  static const std::vector<CameraEvent> forward =
      order({E::BeforeForwardOpaque, E::AfterForwardOpaque});
  static const std::vector<CameraEvent> deferred =
      order({E::BeforeGBuffer, E::AfterGBuffer, E::BeforeReflections, E::AfterReflections,
             E::BeforeLighting, E::AfterLighting, E::BeforeFinalPass, E::AfterFinalPass});
  return path == RenderingPath::DeferredShading ? deferred : forward;
}

// ---- CommandBuffer ------------------------------------------------------------------

bool CommandBuffer::Accepting() {
  // Every recording method asks this first, so a disposed buffer logs an error and stays empty
  // instead of collecting commands.
  if (disposed_) {
    Debug::LogError("CommandBuffer \"" + name + "\" has been disposed; the command is ignored");
    return false;
  }
  return true;
}

// Clearing a vector keeps its capacity, hence the request to shrink it. Render also checks the
// disposed flag, so a buffer still attached to a camera is passed over.
void CommandBuffer::Dispose() {
  commands_.clear();
  commands_.shrink_to_fit();
  disposed_ = true;
}

void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depthBuffer,
                                   FilterMode filter, RenderTextureFormat format,
                                   RenderTextureReadWrite readWrite, int antiAliasing) {
  // Does not ask Accepting itself, because the overload it ends in does; asking here too would log
  // the error twice for a disposed buffer.
  RenderTextureDescriptor desc(width, height, format, depthBuffer);
  desc.readWrite = readWrite;
  // Every setting except Linear, the default one included, counts as sRGB.
  desc.sRGB = readWrite != RenderTextureReadWrite::Linear;
  desc.msaaSamples = antiAliasing;
  GetTemporaryRT(nameId, desc, filter);
}

void CommandBuffer::GetTemporaryRT(int nameId, const RenderTextureDescriptor& desc,
                                   FilterMode filter) {
  // The descriptor is stored as given. A negative width or height is a divisor of the camera's
  // pixel size, which is not known until RunCommandBuffer runs the command for a particular
  // camera.
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::GetTemporaryRT;
  c.nameId = nameId;
  c.descriptor = desc;
  c.filter = filter;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(int nameId) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::ReleaseTemporaryRT;
  c.nameId = nameId;
  commands_.push_back(std::move(c));
}

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
                         const Handle<Material>& material, int pass) {
  // Source and destination stay identifiers until the buffer runs, so a blit may name a temporary
  // target that an earlier command of the same buffer creates. The material and pass are recorded,
  // but the copy made at run time does not use them.
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::Blit;
  c.source = source;
  c.destination = dest;
  c.material = material;
  c.pass = pass;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::SetRenderTarget;
  c.destination = target;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor,
                                      float depth) {
  // All the values are recorded, but running the command acts on the colour alone; the depth flag
  // and depth value have no effect there.
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::ClearRenderTarget;
  c.clearDepth = clearDepth;
  c.clearColor = clearColor;
  c.color = backgroundColor;
  c.depth = depth;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(int nameId, const RenderTargetIdentifier& value) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::SetGlobalTexture;
  c.nameId = nameId;
  // The texture travels in the source field, which is where RunCommandBuffer looks for it when it
  // resolves this command.
  c.source = value;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalFloat(int nameId, float value) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::SetGlobalFloat;
  c.nameId = nameId;
  c.floatValue = value;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalVector(int nameId, Vector4 value) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::SetGlobalVector;
  c.nameId = nameId;
  c.vectorValue = value;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalMatrix(int nameId, const Matrix4x4& value) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::SetGlobalMatrix;
  c.nameId = nameId;
  c.matrix = value;
  commands_.push_back(std::move(c));
}

void CommandBuffer::EnableShaderKeyword(std::string keyword) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::EnableShaderKeyword;
  c.keyword = std::move(keyword);
  commands_.push_back(std::move(c));
}

void CommandBuffer::DisableShaderKeyword(std::string keyword) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::DisableShaderKeyword;
  c.keyword = std::move(keyword);
  commands_.push_back(std::move(c));
}

void CommandBuffer::DrawMesh(const Handle<Mesh>& mesh, const Matrix4x4& matrix,
                             const Handle<Material>& material, int submesh, int pass) {
  // Recorded so that the command list is complete; RunCommandBuffer passes over mesh and renderer
  // draws.
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::DrawMesh;
  c.mesh = mesh;
  c.matrix = matrix;
  c.material = material;
  c.submesh = submesh;
  c.pass = pass;
  commands_.push_back(std::move(c));
}

void CommandBuffer::DrawRenderer(const Handle<Component>& renderer,
                                 const Handle<Material>& material, int submesh, int pass) {
  if (!Accepting()) return;
  RenderCommand c;
  c.type = RenderCommand::Type::DrawRenderer;
  c.renderer = renderer;
  c.material = material;
  c.submesh = submesh;
  c.pass = pass;
  commands_.push_back(std::move(c));
}

// ---- Camera: projection -----------------------------------------------------------

Camera::Camera() = default;
Camera::~Camera() = default;

void Camera::set_fieldOfView(float degrees) {
  // The projection depends on the tangent of half the angle, which is zero at 0 degrees and
  // unbounded at 180, so both ends are kept out of reach.
  field_of_view_ = Mathf::Clamp(degrees, 1e-5f, 179.0f);
}

// An aspect set by hand wins. Otherwise it follows the pixel rectangle on each call: a camera on
// the left half of a 1920 x 1080 target has 960 / 1080, about 0.889. A rectangle without height
// gives 1 instead of a division by zero.
float Camera::aspect() const {
  if (aspect_set_) return aspect_;
  const Rect r = pixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

void Camera::set_aspect(float aspect) {
  // Written as a negated comparison so that NaN is refused too; infinity passes that test and
  // needs the second one.
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) {
    Debug::LogError("Camera.aspect: " + FormatFixed(aspect, 3) +
                    " is not a positive aspect; ignored");
    return;
  }
  aspect_ = aspect;
  aspect_set_ = true;
}

// Clamps the edges, not the position and size, so a rectangle hanging over the border is cut
// rather than shifted. Position -0.25 with width 1 has edges -0.25 and 0.75, and becomes position
// 0 with width 0.75.
void Camera::set_rect(const Rect& r) {
  const float x0 = Mathf::Clamp01(r.xMin()), y0 = Mathf::Clamp01(r.yMin());
  const float x1 = Mathf::Clamp01(r.xMax()), y1 = Mathf::Clamp01(r.yMax());
  rect_ = Rect::MinMaxRect(x0, y0, x1, y1);
}

// Falls back to the screen size when the target handle yields no texture, so the pixel and aspect
// calculations follow whichever target is in force.
Vector2Int Camera::targetSize() const {
  if (RenderTexture* rt = target_texture_.Get()) return {rt->width(), rt->height()};
  return {Screen::width(), Screen::height()};
}

Rect Camera::pixelRect() const {
  const Vector2Int size = targetSize();
  const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

void Camera::set_pixelRect(const Rect& r) {
  const Vector2Int size = targetSize();
  // A target without area has no fractions to convert to, so the old rectangle is kept. Otherwise
  // the result goes through set_rect and is clamped to the target.
  if (size.x <= 0 || size.y <= 0) return;
  const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
  set_rect({r.x / w, r.y / h, r.width / w, r.height / h});
}

int Camera::pixelWidth() const { return std::max(0, PixelRectInt(pixelRect()).width); }
int Camera::pixelHeight() const { return std::max(0, PixelRectInt(pixelRect()).height); }

// Builds the view from position and rotation with unit scale, so scaling the camera's object does
// not distort the picture. The Z flip makes the camera look down -Z: a point 5 units ahead gets
// view z -5, which is why other methods negate z to get a distance.
Matrix4x4 Camera::PlacementWorldToCamera() const {
  const Transform& t = transform();
  const Matrix4x4 placement = Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one);
  return Matrix4x4::Scale({1, 1, -1}) * placement.inverse();
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // While a matrix set by hand is in force, moving the transform does not change the view.
  return world_to_camera_set_ ? world_to_camera_ : PlacementWorldToCamera();
}

void Camera::set_worldToCameraMatrix(const Matrix4x4& m) {
  world_to_camera_ = m;
  world_to_camera_set_ = true;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (projection_set_) return projection_;
  const float a = aspect();
  if (orthographic_) {
    // The orthographic size is half the height of the view: size 5 with aspect 2 spans -10 to 10
    // across and -5 to 5 up.
    const float h = orthographic_size_, w = orthographic_size_ * a;
    return Matrix4x4::Ortho(-w, w, -h, h, near_, far_);
  }
  return Matrix4x4::Perspective(field_of_view_, a, near_, far_);
}

void Camera::set_projectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  projection_set_ = true;
}

// ---- Camera: points and rays ------------------------------------------------------

bool Camera::TryWorldToViewportPoint(Vector3 world, Vector3& viewport) const {
  // View and projection are applied separately because the resulting z is the distance ahead in
  // view space, not the clip depth. A point behind a perspective camera still succeeds, with a
  // negative z, so callers must check z themselves.
  const Matrix4x4 view = worldToCameraMatrix();
  const Vector4 v = view * Vector4(world.x, world.y, world.z, 1.0f);
  const Vector4 clip = projectionMatrix() * v;
  // Under a perspective projection w is zero for points in the camera's own plane, where the
  // division below has no answer.
  if (!std::isfinite(clip.w) || Mathf::Abs(clip.w) < 1e-7f) {
    viewport = Vector3::zero;
    return false;
  }
  // Maps -1..1 to 0..1: clip x 2 with w 4 gives 0.5, which becomes 0.75.
  const Vector3 out{clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, -v.z};
  if (!Finite(out)) {
    viewport = Vector3::zero;
    return false;
  }
  viewport = out;
  return true;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  // A failed projection comes back as the zero vector, which looks like a real point; callers that
  // must tell them apart use the Try form.
  Vector3 out;
  TryWorldToViewportPoint(world, out);
  return out;
}

bool Camera::TryWorldToScreenPoint(Vector3 world, Vector3& screen) const {
  Vector3 v;
  if (!TryWorldToViewportPoint(world, v)) {
    screen = Vector3::zero;
    return false;
  }
  screen = ViewportToScreenPoint(v);
  return true;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 out;
  TryWorldToScreenPoint(world, out);
  return out;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  // The inverse of ScreenToViewportPoint, with z passed through. For a pixel rectangle at (960, 0)
  // of size 960 x 1080, viewport (0.5, 0.5) becomes screen (1440, 540).
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  const Rect r = pixelRect();
  const float x = r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f;
  const float y = r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f;
  return {x, y, s.z};
}

bool Camera::ViewPointAtDepth(Vector2 ndc, float z, Vector3& view) const {
  // Unprojects the same picture position at the near and far ends of clip space and walks the line
  // between them to the wanted distance. This works for perspective, orthographic and hand-set
  // projections alike. With the ends at distances 1 and 101, z 51 gives t 0.5. t is not clamped,
  // so distances outside the clip range extend the line.
  const Matrix4x4 inv = projectionMatrix().inverse();
  const Vector4 n = inv * Vector4(ndc.x, ndc.y, -1.0f, 1.0f);
  const Vector4 f = inv * Vector4(ndc.x, ndc.y, 1.0f, 1.0f);
  // A w near zero is a point at infinity, as an infinite far plane gives; there is no end point to
  // interpolate from.
  if (Mathf::Abs(n.w) < 1e-12f || Mathf::Abs(f.w) < 1e-12f) return false;
  const Vector3 pn{n.x / n.w, n.y / n.w, n.z / n.w};
  const Vector3 pf{f.x / f.w, f.y / f.w, f.z / f.w};
  // Distances in front of the camera (it looks down -Z of view space).
  const float dn = -pn.z, df = -pf.z;
  if (!std::isfinite(dn) || !std::isfinite(df) || Mathf::Abs(df - dn) < 1e-12f) return false;
  const float t = (z - dn) / (df - dn);
  view = pn + (pf - pn) * t;
  return Finite(view);
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  // The viewport's 0..1 is stretched to -1..1 first, so 0.75 becomes 0.5. If the projection cannot
  // be inverted or the result is not finite, the camera's own position is returned.
  Vector3 view;
  if (!ViewPointAtDepth({v.x * 2.0f - 1.0f, v.y * 2.0f - 1.0f}, v.z, view))
    return transform().position();
  const Vector4 w = cameraToWorldMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
  const Vector3 out{w.x, w.y, w.z};
  return Finite(out) ? out : transform().position();
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
  // The ray starts at the near distance and points to the same picture position one unit deeper,
  // so it is right for parallel projections too.
  const Vector3 a = ViewportToWorldPoint({v.x, v.y, near_});
  const Vector3 b = ViewportToWorldPoint({v.x, v.y, near_ + 1.0f});
  Vector3 dir = b - a;
  // If both conversions fell back to the camera's position the difference is zero, and the forward
  // axis serves as the direction.
  if (dir.sqrMagnitude() < 1e-20f) dir = transform().forward();
  return Ray(a, dir);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
  return ViewportPointToRay(ScreenToViewportPoint(s));
}

std::array<Plane, 6> Camera::frustumPlanes() const {
  return CalculateFrustumPlanes(worldToClipMatrix());
}

std::array<Plane, 6> CalculateFrustumPlanes(const Camera& camera) { return camera.frustumPlanes(); }

detail::RenderSurface& Camera::targetSurface() const { return detail::SurfaceOf(target_texture_); }

void Camera::SetReplacementShader(const Handle<Shader>& shader, std::string_view replacementTag) {
  replacement_shader_ = shader;
  replacement_tag_ = std::string(replacementTag);
}

void Camera::ResetReplacementShader() {
  replacement_shader_ = nullptr;
  replacement_tag_.clear();
}

// ---- Camera: rendering ---------------------------------------------------------------

Event<Camera&>& Camera::onPreCull() { return State().pre_cull; }
Event<Camera&>& Camera::onPreRender() { return State().pre_render; }
Event<Camera&>& Camera::onPostRender() { return State().post_render; }

Handle<Camera> Camera::current() {
  auto& s = State();
  if (!s.current) s.current = nullptr;
  return s.current;
}

void Camera::RenderWithShader(const Handle<Shader>& shader, std::string_view replacementTag) {
  // Keeps copies of the old pair, since setting the new one overwrites both members. Render writes
  // the pair in force into its RenderRecord.
  const Handle<Shader> old_shader = replacement_shader_;
  const std::string old_tag = replacement_tag_;
  SetReplacementShader(shader, replacementTag);
  Render();
  replacement_shader_ = old_shader;
  replacement_tag_ = old_tag;
}

void Camera::Render() {
  // The depth is counted per camera, so different cameras may still render inside one another.
  if (render_depth_ >= kMaxRenderDepth) {
    Debug::LogError("Camera.Render: \"" + name() + "\" is rendering inside its own render " +
                    std::to_string(render_depth_) + " levels deep; skipped");
    return;
  }
  const auto pin = Handle<Camera>(this).Lock();  // callbacks may destroy the camera
  if (!pin) return;
  ++render_depth_;
  auto& state = State();
  // Both are saved because a camera may render from within another's callback; the outer render
  // needs its own current camera and active target back.
  const Handle<Camera> previous_current = state.current;
  const Handle<RenderTexture> previous_active = RenderTexture::active();
  state.current = Handle<Camera>(this);
  RenderTexture::set_active(target_texture_);

  // In each of the three stages this camera's own callbacks run before the world-wide ones.
  Raise(pre_cull_, *this);
  Raise(state.pre_cull, *this);

  // Culling: what is in view of this camera counts as seen in this pass.
  const int pass = state.pass;
  // Taken after the pre-cull callbacks, so a callback that moves the camera or changes its
  // projection affects this very render.
  const auto planes = frustumPlanes();
  last_visible_.clear();
  for (const auto& r : FindObjectsOfType<Renderer>()) {
    if (!r->enabled()) continue;
    const Handle<GameObject> go = r->gameObject();
    if (!go) continue;
    // Each layer is one bit of the mask: a renderer on layer 5 needs bit value 32.
    if ((cullingMask & (1 << go->layer())) == 0) continue;
    if (!TestPlanesAABB(planes, r->bounds())) continue;
    r->MarkSeen(pass);
    last_visible_.push_back(r);
  }
  // Walks a copy because a callback may render this camera again, which clears and refills
  // last_visible_. Each handle is looked up anew since an earlier callback may have destroyed its
  // renderer.
  for (const auto& r : std::vector<Handle<Renderer>>(last_visible_))
    if (Renderer* rr = r.Get()) Raise(rr->willRenderObject(), *this);

  Raise(pre_render_, *this);
  Raise(state.pre_render, *this);

  // Filled after the pre-render callbacks, so the record holds the matrices and settings as those
  // callbacks left them. The log drops its oldest records beyond kRenderLogSize.
  RenderRecord record;
  record.frame = Time::frameCount();
  record.cullingMask = cullingMask;
  record.target = target_texture_;
  record.worldToCamera = worldToCameraMatrix();
  record.projection = projectionMatrix();
  if (auto go = gameObject()) {
    record.position = go->transform().position();
    record.eulerAngles = go->transform().eulerAngles();
  }
  record.orthographic = orthographic_;
  record.invertCulling = GL::invertCulling();
  record.replacementShader = replacement_shader_;
  record.replacementTag = replacement_tag_;
  record.pixelLightCount = QualitySettings::pixelLightCount();
  record.shadows = QualitySettings::shadows();
  render_log_.push_back(std::move(record));
  while (render_log_.size() > kRenderLogSize) render_log_.pop_front();

  // No sky is drawn: both modes fill the camera's pixel rectangle with the background colour.
  // Other clear flags leave the surface as it was.
  if (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor)
    targetSurface().FillRect(PixelRectInt(pixelRect()), Color32(backgroundColor));

  const RenderingPath path = renderingPath == RenderingPath::DeferredShading
                                 ? RenderingPath::DeferredShading
                                 : RenderingPath::Forward;
  for (CameraEvent evt : CameraEventOrder(path)) {
    // Buffers due at this event are gathered before any runs, so buffers_ is not being walked
    // while commands execute. Those sharing an event run in the order they were added.
    std::vector<CommandBufferPtr> due;
    for (const auto& [e, b] : buffers_)
      if (e == evt) due.push_back(b);
    for (const auto& b : due)
      if (b && !b->disposed()) RunCommandBuffer(*b);
  }

  Raise(post_render_, *this);
  Raise(state.post_render, *this);

  // Comes after the post-render callbacks, so they can still read the temporary targets that the
  // command buffers left.
  for (auto& [id, rt] : frame_temporaries_) RenderTexture::ReleaseTemporary(rt);
  frame_temporaries_.clear();

  ++render_count_;
  last_render_frame_ = Time::frameCount();
  RenderTexture::set_active(previous_active);
  state.current = previous_current;
  --render_depth_;
}

void Camera::RunCommandBuffer(CommandBuffer& buffer) {
  ++buffer.executions_;
  // Where a command's target is: a render texture, or the screen (null).
  struct Target {
    bool ok = false;
    Handle<RenderTexture> rt;
  };
  // The null handle is a valid target here, meaning the screen, so failure needs the separate ok
  // flag. The current target starts as the camera's own and follows SetRenderTarget.
  Target current{true, target_texture_};
  auto temporary = [this](int id) -> Handle<RenderTexture> {
    for (auto& [tid, rt] : frame_temporaries_)
      if (tid == id) return rt;
    return nullptr;
  };
  // Turns an identifier into a target at the moment its command runs. A built-in other than
  // CameraTarget means the current target; a name is sought among this camera's temporaries first
  // and the global textures second. Failure is logged and returned as not ok, and the command is
  // then skipped.
  auto resolve = [&](const RenderTargetIdentifier& id) -> Target {
    switch (id.kind) {
      case RenderTargetIdentifier::Kind::Builtin:
        if (id.builtin == BuiltinRenderTextureType::CameraTarget) return {true, target_texture_};
        return current;
      case RenderTargetIdentifier::Kind::PropertyId: {
        if (auto rt = temporary(id.nameId)) return {true, rt};
        if (auto rt = GraphicsGlobals::GetGlobalTexture(id.nameId).As<RenderTexture>())
          return {true, rt};
        Debug::LogError("CommandBuffer \"" + buffer.name + "\": no render target named \"" +
                        PropertyName(id.nameId) + "\"");
        return {};
      }
      case RenderTargetIdentifier::Kind::Texture:
        if (id.texture) return {true, id.texture};
        Debug::LogError("CommandBuffer \"" + buffer.name +
                        "\": its render texture has been destroyed");
        return {};
    }
    return {};
  };

  // A copy, so the loop does not depend on the buffer's own list staying unchanged.
  const std::vector<RenderCommand> commands = buffer.commands();
  for (const RenderCommand& c : commands) {
    switch (c.type) {
      case RenderCommand::Type::GetTemporaryRT: {
        RenderTextureDescriptor desc = c.descriptor;
        // Minus one asks for the camera's full width and minus two for half, by integer division:
        // a 1920 pixel wide camera turns -2 into 960.
        if (desc.width < 0) desc.width = pixelWidth() / -desc.width;
        if (desc.height < 0) desc.height = pixelHeight() / -desc.height;
        // Asking again for a name in use releases the old target first, which keeps one entry per
        // name. The erase invalidates the iterator, so the loop must stop there.
        for (auto it = frame_temporaries_.begin(); it != frame_temporaries_.end(); ++it)
          if (it->first == c.nameId) {
            RenderTexture::ReleaseTemporary(it->second);
            frame_temporaries_.erase(it);
            break;
          }
        auto rt = RenderTexture::GetTemporary(desc);
        rt->filterMode = c.filter;
        frame_temporaries_.emplace_back(c.nameId, rt);
        // Shaders find a temporary target under its name.
        GraphicsGlobals::SetGlobalTexture(c.nameId, rt);
        break;
      }
      case RenderCommand::Type::ReleaseTemporaryRT:
        for (auto it = frame_temporaries_.begin(); it != frame_temporaries_.end(); ++it)
          if (it->first == c.nameId) {
            // The global is cleared only if it still holds this target; a different texture set
            // under the same name since then is left alone.
            if (GraphicsGlobals::GetGlobalTexture(c.nameId) == it->second)
              GraphicsGlobals::SetGlobalTexture(c.nameId, nullptr);
            RenderTexture::ReleaseTemporary(it->second);
            frame_temporaries_.erase(it);
            break;
          }
        break;
      case RenderCommand::Type::Blit: {
        const Target src = resolve(c.source), dst = resolve(c.destination);
        if (src.ok && dst.ok) {
          detail::RenderSurface& from = detail::SurfaceOf(src.rt);
          detail::RenderSurface& to = detail::SurfaceOf(dst.rt);
          to.CopyScaled(from);
        }
        break;
      }
      case RenderCommand::Type::SetRenderTarget: {
        const Target t = resolve(c.destination);
        if (t.ok) {
          // Later clears, and built-in identifiers that mean the current target, now refer to this
          // one.
          current = t;
          RenderTexture::set_active(t.rt);
        }
        break;
      }
      case RenderCommand::Type::ClearRenderTarget:
        // Fills the whole surface, unlike the clear in Render, which keeps to the camera's pixel
        // rectangle.
        if (c.clearColor) detail::SurfaceOf(current.rt).Fill(Color32(c.color));
        break;
      case RenderCommand::Type::SetGlobalTexture: {
        const Target t = resolve(c.source);
        if (t.ok) GraphicsGlobals::SetGlobalTexture(c.nameId, t.rt);
        break;
      }
      case RenderCommand::Type::SetGlobalFloat:
        GraphicsGlobals::SetGlobalFloat(c.nameId, c.floatValue);
        break;
      case RenderCommand::Type::SetGlobalVector:
        GraphicsGlobals::SetGlobalVector(c.nameId, c.vectorValue);
        break;
      case RenderCommand::Type::SetGlobalMatrix:
        GraphicsGlobals::SetGlobalMatrix(c.nameId, c.matrix);
        break;
      case RenderCommand::Type::EnableShaderKeyword:
        GraphicsGlobals::EnableKeyword(c.keyword);
        break;
      case RenderCommand::Type::DisableShaderKeyword:
        GraphicsGlobals::DisableKeyword(c.keyword);
        break;
      case RenderCommand::Type::DrawMesh:
      case RenderCommand::Type::DrawRenderer:
        break;  // nothing is drawn headless
    }
  }
  // Puts the camera's target back so that a SetRenderTarget in this buffer does not carry over to
  // the next one.
  RenderTexture::set_active(target_texture_);
}

// ---- Camera: command buffers -------------------------------------------------------------

void Camera::AddCommandBuffer(CameraEvent evt, const CommandBufferPtr& buffer) {
  // Duplicates are accepted: a buffer added twice at one event runs twice there, and
  // RemoveCommandBuffer takes both entries away.
  if (!buffer) return;
  buffers_.emplace_back(evt, buffer);
}

void Camera::RemoveCommandBuffer(CameraEvent evt, const CommandBufferPtr& buffer) {
  std::erase_if(buffers_, [&](const auto& p) { return p.first == evt && p.second == buffer; });
}

void Camera::RemoveCommandBuffers(CameraEvent evt) {
  std::erase_if(buffers_, [&](const auto& p) { return p.first == evt; });
}

void Camera::RemoveAllCommandBuffers() { buffers_.clear(); }

std::vector<CommandBufferPtr> Camera::GetCommandBuffers(CameraEvent evt) const {
  std::vector<CommandBufferPtr> out;
  for (const auto& [e, b] : buffers_)
    if (e == evt) out.push_back(b);
  return out;
}

int Camera::commandBufferCount() const { return static_cast<int>(buffers_.size()); }

// ---- Camera: the cameras of the world ------------------------------------------------------

void Camera::OnEnable() {
  // Enabling twice must not list a camera twice, or it would render twice a frame. The position in
  // this list decides which tagged camera main() finds first.
  auto& list = State().enabled;
  const Handle<Camera> self(this);
  if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void Camera::OnDisable() {
  const Handle<Camera> self(this);
  // Handles that no longer lead to a camera are swept out in the same go.
  std::erase_if(State().enabled, [&](const Handle<Camera>& h) { return !h || h == self; });
}

// Returns a filtered copy, so callers can loop over it while cameras are switched on or off.
std::vector<Handle<Camera>> Camera::allCameras() {
  std::vector<Handle<Camera>> out;
  for (const auto& h : State().enabled)
    if (Camera* c = h.Get(); c != nullptr && c->isActiveAndEnabled()) out.push_back(h);
  return out;
}

int Camera::allCamerasCount() { return static_cast<int>(allCameras().size()); }

Handle<Camera> Camera::main() {
  for (const auto& h : State().enabled)
    if (Camera* c = h.Get(); c != nullptr && c->isActiveAndEnabled() && c->CompareTag("MainCamera"))
      return h;
  return nullptr;
}

// ---- the frame's render step -----------------------------------------------------------------

void RenderAllCameras() {
  // The pass number goes up before any camera renders, so marks left by earlier renders do not
  // count for this frame. Trails are sampled before the cameras cull.
  auto& state = State();
  ++state.pass;
  BumpStateEpoch();  // every renderer's isVisible() answer may change
  const double now = Time::timeAsDouble();
  for (const auto& t : FindObjectsOfType<TrailRenderer>()) t->Sample(now);

  std::vector<Handle<Camera>> cameras = Camera::allCameras();
  // Cameras that render into a texture go first, so screen cameras can show this frame's result.
  // Within each group lower depth goes first, and the stable sort keeps enabling order for ties.
  // Screen cameras at depths -1 and 0 with a texture camera at depth 5 render as 5, -1, 0.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Handle<Camera>& a, const Handle<Camera>& b) {
                     const bool ta = static_cast<bool>(a->targetTexture()),
                                tb = static_cast<bool>(b->targetTexture());
                     if (ta != tb) return ta;
                     return a->depth < b->depth;
                   });
  // Checked again because an earlier camera's callbacks may have destroyed or disabled this one
  // after the list was made.
  for (const auto& c : cameras)
    if (Camera* cam = c.Get(); cam != nullptr && cam->isActiveAndEnabled()) cam->Render();

  const int pass = state.pass;
  for (const auto& r : FindObjectsOfType<Renderer>()) {
    // Runs after all the cameras, so a renderer seen by any of them counts as seen and gets at
    // most one event a frame. wasVisible is updated before the callbacks, which therefore find the
    // new value.
    const bool seen = r->SeenIn(pass);
    if (seen == r->wasVisible) continue;
    r->wasVisible = seen;
    Event<>& e = seen ? r->becameVisible() : r->becameInvisible();
    e.InvokeEach([](const auto& fn) { detail::Guarded([&] { fn(); }); });
  }
  // Left to the end, when every camera of this frame has handed back its temporary targets.
  RenderTexture::CollectTemporaries();
}

ENGINE_REGISTER_COMPONENT(Camera);

Skybox::Skybox() = default;
Skybox::~Skybox() = default;

FlareLayer::FlareLayer() = default;
FlareLayer::~FlareLayer() = default;

}  // namespace engine
