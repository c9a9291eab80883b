/*
 * Keeps the pixels of render targets and of the screen in memory and recycles temporary targets
 * through a pool. A surface is held as a single colour and gets a pixel array once a write may
 * make it uneven; filling it whole frees the array again. Constructors and pool lookup send
 * descriptions through the same rounding, so requests that differ only before rounding can share a
 * texture. Pixel access by handle goes through SurfaceOf, which creates the texture on first use
 * or falls back to the screen. Pooled handles can go dead when their texture is destroyed, so code
 * that walks the pool prunes them first.
 */
#include "engine/graphics/render_texture.h"

#include <algorithm>

#include "engine/detail/graphics_state.h"
#include "engine/graphics/image.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {

// The friend through which the pool code reaches the private bookkeeping of a texture, so that
// in_use_ and released_frame_ need no public setters.
struct RenderTexturePoolAccess {
  static void MarkTemporary(RenderTexture& rt) { rt.temporary_ = true; }
  static bool InUse(const RenderTexture& rt) { return rt.in_use_; }
  static void SetInUse(RenderTexture& rt, bool on) { rt.in_use_ = on; }
  static int ReleasedFrame(const RenderTexture& rt) { return rt.released_frame_; }
  static void SetReleasedFrame(RenderTexture& rt, int frame) { rt.released_frame_ = frame; }
};

namespace {

struct PoolState {
  std::vector<Handle<RenderTexture>> textures;  // every temporary, in use or free
  RenderTexture::PoolStats stats;
  // Null means the screen. The texture behind it may be destroyed while it is set, which active()
  // allows for.
  Handle<RenderTexture> active;
  detail::RenderSurface screen;
};

PoolState& Pool() { return detail::PerWorldState<PoolState>(); }

// Sizes below 1 are raised silently; only sizes above the limit are logged. A value already
// clamped passes unchanged, so clamping twice does not log twice.
int ClampSize(int v, const char* what) {
  if (v < 1) return 1;
  if (v > PixelBuffer::kMaxDimension) {
    Debug::LogError(std::string("RenderTexture: ") + what + " " + std::to_string(v) +
                    " is above the largest size " + std::to_string(PixelBuffer::kMaxDimension) +
                    "; clamped");
    return PixelBuffer::kMaxDimension;
  }
  return v;
}

// Rounds up to the next supported depth: 1 to 16 give 16, 20 gives 24, and anything above 24 gives
// 32. Zero and negative values mean no depth buffer.
int ValidDepth(int bits) {
  if (bits <= 0) return 0;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Rounds up to a supported count, so 3 becomes 4 and everything above 4 becomes 8.
int ValidSamples(int samples) {
  if (samples <= 1) return 1;
  if (samples <= 2) return 2;
  if (samples <= 4) return 4;
  return 8;
}

// Applying this twice gives the same result as once. GetTemporary relies on that: it compares
// rounded descriptions, and the constructor rounds the same description again. Fields other than
// these four pass through as given.
RenderTextureDescriptor Normalised(RenderTextureDescriptor d) {
  d.width = ClampSize(d.width, "width");
  d.height = ClampSize(d.height, "height");
  d.depthBufferBits = ValidDepth(d.depthBufferBits);
  d.msaaSamples = ValidSamples(d.msaaSamples);
  return d;
}

// Must run before a loop that dereferences the pooled handles, since a temporary can be destroyed
// while the pool still lists it.
void DropDead(PoolState& pool) {
  std::erase_if(pool.textures, [](const Handle<RenderTexture>& h) { return !h; });
}

}  // namespace

// ---- RenderSurface ----------------------------------------------------------------

namespace detail {

// A uniform surface keeps its colour through a resize and only its bounds change. One with a pixel
// array drops it, because the array's length and row stride belong to the old size.
void RenderSurface::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // A resized target's content is undefined; it restarts as one colour.
  if (!uniform_) Fill({0, 0, 0, 0});
}

void RenderSurface::Fill(Color32 c) {
  uniform_ = true;
  fill_ = c;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

// Turns the single colour into real pixels before a partial write. While uniform_ is false,
// pixels_ holds exactly width_ * height_ entries, row by row.
void RenderSurface::Materialise() {
  if (!uniform_) return;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill_);
  uniform_ = false;
}

void RenderSurface::FillRect(const RectInt& r, Color32 c) {
  const int x0 = std::max(0, r.xMin()), y0 = std::max(0, r.yMin());
  const int x1 = std::min(width_, r.xMax()), y1 = std::min(height_, r.yMax());
  if (x0 >= x1 || y0 >= y1) return;
  // Covering the whole surface goes back to the one-colour form, which also frees the pixel array.
  if (x0 == 0 && y0 == 0 && x1 == width_ && y1 == height_) {
    Fill(c);
    return;
  }
  // Painting the colour the surface already has changes nothing, so the array is not allocated for
  // it.
  if (uniform_ && fill_ == c) return;
  Materialise();
  for (int y = y0; y < y1; ++y)
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0, x1 - x0, c);
}

// Reads outside the surface give transparent black rather than failing.
Color32 RenderSurface::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  if (uniform_) return fill_;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void RenderSurface::Set(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (uniform_ && fill_ == c) return;
  Materialise();
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = c;
}

// Keeps this surface's own size and picks one source pixel for each target pixel. A uniform source
// is copied as a colour without allocating, and an empty source that is not uniform gives
// transparent black.
void RenderSurface::CopyScaled(const RenderSurface& src) {
  if (&src == this) return;
  if (src.uniform_ || src.width_ == 0 || src.height_ == 0) {
    Fill(src.uniform_ ? src.fill_ : Color32(0, 0, 0, 0));
    return;
  }
  uniform_ = false;
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    // Rounds down, so the result stays below src.height_. For 10 source rows onto 2, rows 0 and 1
    // read source rows 0 and 5. The product is taken in 64 bits so that it cannot overflow int.
    const int sy = static_cast<int>((static_cast<std::int64_t>(y) * src.height_) / height_);
    for (int x = 0; x < width_; ++x) {
      const int sx = static_cast<int>((static_cast<std::int64_t>(x) * src.width_) / width_);
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] =
          src.pixels_[static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width_) +
                      static_cast<std::size_t>(sx)];
    }
  }
}

// The size is checked against the Screen on each call, so a change of screen size takes effect at
// the next access. Sides are at least 1, which keeps the surface from being empty.
RenderSurface& ScreenSurface() {
  RenderSurface& s = Pool().screen;
  s.Resize(std::max(1, Screen::width()), std::max(1, Screen::height()));
  return s;
}

RenderSurface& SurfaceOf(const Handle<RenderTexture>& rt) {
  if (RenderTexture* t = rt.Get()) {
    // Creation comes before the surface is handed out because Create clears it; creating later
    // would wipe what the caller had drawn.
    t->Create();
    return t->surface();
  }
  return ScreenSurface();
}

}  // namespace detail

// ---- RenderTexture ----------------------------------------------------------------

RenderTexture::RenderTexture(const RenderTextureDescriptor& desc)
    : Object("RenderTexture"), desc_(desc) {
  CheckedDescriptor();
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                             RenderTextureReadWrite readWrite)
    : Object("RenderTexture") {
  desc_.width = width;
  desc_.height = height;
  desc_.depthBufferBits = depth;
  desc_.colorFormat = format;
  desc_.readWrite = readWrite;
  // Default and sRGB both set the flag. The GetTemporary overload taking sizes derives it the same
  // way, and since descriptions are compared field by field, a hand-filled descriptor must agree
  // on both fields to match.
  desc_.sRGB = readWrite != RenderTextureReadWrite::Linear;
  CheckedDescriptor();
}

RenderTexture::~RenderTexture() = default;

// Both constructors end here, so desc_ holds supported values and the surface has the matching
// size before the texture is created.
void RenderTexture::CheckedDescriptor() {
  desc_ = Normalised(desc_);
  surface_.Resize(desc_.width, desc_.height);
}

Handle<RenderTexture> RenderTexture::New(int width, int height, int depth,
                                         RenderTextureFormat format) {
  return Object::Create<RenderTexture>(width, height, depth, format);
}

// Refused once created, because resizing the surface would lose its content. After Release the new
// size is accepted and the next Create uses it.
void RenderTexture::set_width(int w) {
  if (created_) {
    Debug::LogError("RenderTexture \"" + name() +
                    "\": setting the width of a created texture is not supported");
    return;
  }
  desc_.width = ClampSize(w, "width");
  surface_.Resize(desc_.width, desc_.height);
}

void RenderTexture::set_height(int h) {
  if (created_) {
    Debug::LogError("RenderTexture \"" + name() +
                    "\": setting the height of a created texture is not supported");
    return;
  }
  desc_.height = ClampSize(h, "height");
  surface_.Resize(desc_.width, desc_.height);
}

void RenderTexture::set_depth(int bits) {
  if (created_) {
    Debug::LogError("RenderTexture \"" + name() +
                    "\": setting the depth of a created texture is not supported");
    return;
  }
  desc_.depthBufferBits = ValidDepth(bits);
}

void RenderTexture::set_format(RenderTextureFormat f) {
  if (created_) {
    Debug::LogError("RenderTexture \"" + name() +
                    "\": setting the format of a created texture is not supported");
    return;
  }
  desc_.colorFormat = f;
}

void RenderTexture::set_antiAliasing(int samples) {
  if (created_) {
    Debug::LogError("RenderTexture \"" + name() +
                    "\": setting the anti-aliasing of a created texture is not supported");
    return;
  }
  desc_.msaaSamples = ValidSamples(samples);
}

// Clears only on the step from released to created. Calling it on a created texture keeps the
// pixels, so it can be called before every use.
bool RenderTexture::Create() {
  if (!created_) {
    created_ = true;
    surface_.Resize(desc_.width, desc_.height);
    surface_.Fill({0, 0, 0, 0});
  }
  return true;
}

// Frees the pixels but keeps the description, so a later Create brings back a blank texture of the
// same size.
void RenderTexture::Release() {
  created_ = false;
  surface_.Fill({0, 0, 0, 0});
}

void RenderTexture::DiscardContents() { surface_.Fill({0, 0, 0, 0}); }

Color32 RenderTexture::GetPixel32(int x, int y) const { return surface_.Get(x, y); }

Handle<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBuffer,
                                                  RenderTextureFormat format,
                                                  RenderTextureReadWrite readWrite,
                                                  int antiAliasing) {
  RenderTextureDescriptor desc(width, height, format, depthBuffer);
  desc.readWrite = readWrite;
  desc.sRGB = readWrite != RenderTextureReadWrite::Linear;
  desc.msaaSamples = antiAliasing;
  return GetTemporary(desc);
}

// Takes the first free texture with an equal description, or makes and registers a new one. A
// reused texture that is still created keeps the pixels of its last user, so clear it if the old
// content matters.
Handle<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDescriptor& wanted) {
  auto& pool = Pool();
  DropDead(pool);
  // Compare against the description a new texture would end up with.
  const RenderTextureDescriptor desc = Normalised(wanted);
  for (auto& h : pool.textures) {
    RenderTexture& rt = *h;
    if (!RenderTexturePoolAccess::InUse(rt) && rt.descriptor() == desc) {
      RenderTexturePoolAccess::SetInUse(rt, true);
      rt.Create();
      ++pool.stats.reused;
      return h;
    }
  }
  auto rt = Object::Create<RenderTexture>(desc);
  // The counter goes up only after the texture is listed, so the name uses created + 1 and
  // numbering starts at 1.
  rt->set_name("TempBuffer " + std::to_string(pool.stats.created + 1) + " " +
               std::to_string(desc.width) + "x" + std::to_string(desc.height));
  RenderTexturePoolAccess::MarkTemporary(*rt);
  RenderTexturePoolAccess::SetInUse(*rt, true);
  rt->Create();
  pool.textures.push_back(rt);
  ++pool.stats.created;
  return rt;
}

void RenderTexture::ReleaseTemporary(const Handle<RenderTexture>& rt) {
  RenderTexture* t = rt.Get();
  if (t == nullptr) return;
  if (!t->isTemporary()) {
    Debug::LogError("RenderTexture.ReleaseTemporary: \"" + t->name() +
                    "\" is not a temporary render texture");
    return;
  }
  if (!RenderTexturePoolAccess::InUse(*t)) {
    Debug::LogError("RenderTexture.ReleaseTemporary: \"" + t->name() + "\" was already released");
    return;
  }
  RenderTexturePoolAccess::SetInUse(*t, false);
  // The idle time in CollectTemporaries is counted from this frame.
  RenderTexturePoolAccess::SetReleasedFrame(*t, Time::frameCount());
  // Otherwise the texture would still be the active target when the pool hands it to someone else.
  if (Pool().active == rt) Pool().active = nullptr;
}

RenderTexture::PoolStats RenderTexture::TemporaryPoolStats() {
  auto& pool = Pool();
  DropDead(pool);
  PoolStats s = pool.stats;
  // The stored statistics carry only the running totals; these two are counted from the list on
  // each call.
  s.inUse = 0;
  s.free = 0;
  for (const auto& h : pool.textures) (RenderTexturePoolAccess::InUse(*h) ? s.inUse : s.free) += 1;
  return s;
}

// A texture released in frame 100 with a limit of 15 survives a call in frame 115 and is destroyed
// by one in frame 116. Textures in use stay whatever their age.
void RenderTexture::CollectTemporaries(int max_idle_frames) {
  auto& pool = Pool();
  DropDead(pool);
  const int now = Time::frameCount();
  std::vector<Handle<RenderTexture>> keep;
  std::vector<Handle<RenderTexture>> drop;
  for (auto& h : pool.textures) {
    const bool idle = !RenderTexturePoolAccess::InUse(*h) &&
                      (max_idle_frames <= 0 ||
                       now - RenderTexturePoolAccess::ReleasedFrame(*h) > max_idle_frames);
    (idle ? drop : keep).push_back(h);
  }
  // The shortened list is put in place before anything is destroyed, so the pool no longer refers
  // to the textures that are about to go.
  pool.textures = std::move(keep);
  for (auto& h : drop) {
    ++pool.stats.destroyed;
    Object::DestroyImmediate(h);
  }
}

Handle<RenderTexture> RenderTexture::active() {
  auto& pool = Pool();
  // Replaces a handle to a destroyed texture with a plain null, so the caller gets the screen.
  if (!pool.active) pool.active = nullptr;
  return pool.active;
}

void RenderTexture::set_active(const Handle<RenderTexture>& rt) {
  // Creating first means that reads from a target nobody has drawn to find transparent black at
  // the right size.
  if (RenderTexture* t = rt.Get()) t->Create();
  Pool().active = rt;
}

}  // namespace engine
