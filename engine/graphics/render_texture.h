#pragma once
// Render targets: textures that cameras render into, and the pool of
// temporary ones.
//
//   auto rt = engine::RenderTexture::GetTemporary(600, 400, 0,
//   engine::RenderTextureFormat::ARGB32); camera->set_targetTexture(rt); camera->Render();
//   engine::RenderTexture::set_active(rt);
//   engine::PixelBuffer image(600, 400, engine::PixelFormat::RGB24);
//   image.ReadPixels(engine::RectInt(0, 0, 600, 400), 0, 0);
//   camera->set_targetTexture(nullptr);
//   engine::RenderTexture::set_active(nullptr);
//   engine::RenderTexture::ReleaseTemporary(rt);
//
// Headless, a render texture's content is what the engine writes into it: a
// camera fills its part with its background colour when it clears, blits and
// command-buffer copies copy pixels, nothing else draws. The content is kept
// as one colour until something writes only part of it, so full-screen
// targets cost nothing per frame.
//
// Temporary textures: GetTemporary hands out a free pooled texture of the
// same description, or makes one; ReleaseTemporary gives it back. Free
// textures that nobody asked for during kTemporaryIdleFrames frames are
// destroyed by the next RenderAllCameras (camera.h) or CollectTemporaries.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/math/math.h"
#include "engine/object/object.h"

namespace engine {

enum class RenderTextureReadWrite : int { Default = 0, Linear = 1, sRGB = 2 };
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
enum class TextureDimension : int {
  Unknown = -1,
  None = 0,
  Any = 1,
  Tex2D = 2,
  Tex3D = 3,
  Cube = 4,
  Tex2DArray = 5,
  CubeArray = 6
};
enum class RenderTextureMemoryless : int { None = 0, Color = 1, Depth = 2, MSAA = 4 };

// What GetTemporary matches on.
struct RenderTextureDescriptor {
  int width = 0;
  int height = 0;
  int depthBufferBits = 0;  // 0, 16, 24 or 32
  RenderTextureFormat colorFormat = RenderTextureFormat::Default;
  RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default;
  int msaaSamples = 1;  // 1, 2, 4 or 8
  TextureDimension dimension = TextureDimension::Tex2D;
  int volumeDepth = 1;
  bool useMipMap = false;
  bool autoGenerateMips = true;
  bool enableRandomWrite = false;
  bool sRGB = true;

  RenderTextureDescriptor() = default;
  RenderTextureDescriptor(int w, int h, RenderTextureFormat format = RenderTextureFormat::Default,
                          int depth = 0)
      : width(w), height(h), depthBufferBits(depth), colorFormat(format) {}
  friend bool operator==(const RenderTextureDescriptor&, const RenderTextureDescriptor&) = default;
};

namespace detail {
// The pixels of a render target (or of the screen): one colour until a write
// covers only part of it.
class RenderSurface {
 public:
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  bool uniform() const { return uniform_; }
  void Fill(Color32 c);
  // Clipped to the surface.
  void FillRect(const RectInt& r, Color32 c);
  Color32 Get(int x, int y) const;
  void Set(int x, int y, Color32 c);
  // The whole of src scaled onto the whole of this surface (nearest pixel).
  void CopyScaled(const RenderSurface& src);

 private:
  void Materialise();
  int width_ = 0;
  int height_ = 0;
  bool uniform_ = true;
  Color32 fill_{0, 0, 0, 0};
  std::vector<Color32> pixels_;
};

// The screen's pixels (sized to the Screen).
RenderSurface& ScreenSurface();
}  // namespace detail

class RenderTexture final : public Object {
  ENGINE_TYPE(RenderTexture, "engine.RenderTexture")

  // Use the static makers or Object::Create<RenderTexture>(...). Sizes below
  // 1 become 1; sizes above PixelBuffer::kMaxDimension are clamped (logged).
  explicit RenderTexture(const RenderTextureDescriptor& desc);
  RenderTexture(int width, int height, int depth,
                RenderTextureFormat format = RenderTextureFormat::Default,
                RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);
  ~RenderTexture() override;

  static Handle<RenderTexture> New(int width, int height, int depth,
                                   RenderTextureFormat format = RenderTextureFormat::Default);

  int width() const { return desc_.width; }
  int height() const { return desc_.height; }
  // Changing the size, depth or format of a created texture is refused (logged);
  // Release it first.
  void set_width(int w);
  void set_height(int h);
  int depth() const { return desc_.depthBufferBits; }
  void set_depth(int bits);
  RenderTextureFormat format() const { return desc_.colorFormat; }
  void set_format(RenderTextureFormat f);
  int antiAliasing() const { return desc_.msaaSamples; }
  void set_antiAliasing(int samples);
  bool useMipMap() const { return desc_.useMipMap; }
  void set_useMipMap(bool on) { desc_.useMipMap = on; }
  bool autoGenerateMips() const { return desc_.autoGenerateMips; }
  void set_autoGenerateMips(bool on) { desc_.autoGenerateMips = on; }
  bool enableRandomWrite() const { return desc_.enableRandomWrite; }
  void set_enableRandomWrite(bool on) { desc_.enableRandomWrite = on; }
  bool sRGB() const { return desc_.sRGB; }
  TextureDimension dimension() const { return desc_.dimension; }
  void set_dimension(TextureDimension d) { desc_.dimension = d; }
  const RenderTextureDescriptor& descriptor() const { return desc_; }
  Vector2 texelSize() const {
    return {1.0f / static_cast<float>(desc_.width), 1.0f / static_cast<float>(desc_.height)};
  }

  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;
  int anisoLevel = 1;
  // Marks a target whose sides are powers of two (an old device hint).
  bool isPowerOfTwo = false;
  RenderTextureMemoryless memorylessMode = RenderTextureMemoryless::None;

  // The texture exists on the device from Create (or its first use) until
  // Release; its content is lost on Release.
  bool Create();
  void Release();
  bool IsCreated() const { return created_; }
  // Cleared to transparent black, as a new target starts.
  void DiscardContents();

  // True for textures handed out by GetTemporary (in use or free in the pool).
  bool isTemporary() const { return temporary_; }
  bool isTemporaryInUse() const { return temporary_ && in_use_; }

  // The content, read back.
  Color32 GetPixel32(int x, int y) const;
  bool uniformContent() const { return surface_.uniform(); }

  static Handle<RenderTexture> GetTemporary(const RenderTextureDescriptor& desc);
  static Handle<RenderTexture> GetTemporary(
      int width, int height, int depthBuffer = 0,
      RenderTextureFormat format = RenderTextureFormat::Default,
      RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default, int antiAliasing = 1);
  // Gives a temporary texture back to the pool. A texture that is not
  // temporary, or was already given back, is logged as an error and left
  // alone; null does nothing.
  static void ReleaseTemporary(const Handle<RenderTexture>& rt);

  static constexpr int kTemporaryIdleFrames = 15;
  struct PoolStats {
    int inUse = 0;
    int free = 0;
    int created = 0;    // made by GetTemporary in this world
    int reused = 0;     // handed out again from the free list
    int destroyed = 0;  // freed after idling
  };
  static PoolStats TemporaryPoolStats();
  // Destroys free temporaries idle for more than max_idle_frames frames
  // (0: every free one).
  static void CollectTemporaries(int max_idle_frames = kTemporaryIdleFrames);

  // The render target that pixel reads and blits without a target use; null
  // is the screen. Cameras make their target active while they render.
  static Handle<RenderTexture> active();
  static void set_active(const Handle<RenderTexture>& rt);

  // Engine-internal: the pixels.
  detail::RenderSurface& surface() { return surface_; }
  const detail::RenderSurface& surface() const { return surface_; }

 private:
  friend struct RenderTexturePoolAccess;
  void CheckedDescriptor();
  RenderTextureDescriptor desc_;
  detail::RenderSurface surface_;
  bool created_ = false;
  bool temporary_ = false;
  bool in_use_ = false;
  int released_frame_ = 0;
};

namespace detail {
// The pixels of a render texture; a null (or destroyed) one stands for the
// screen.
RenderSurface& SurfaceOf(const Handle<RenderTexture>& rt);
}  // namespace detail

}  // namespace engine
