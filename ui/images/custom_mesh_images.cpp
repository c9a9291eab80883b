/*
 * Draws UI images whose geometry is not the usual quad: a mesh stretched over the rect, a disc or
 * ring cut into segments, and a sprite's own triangles in place of the quad an Image produced.
 * Setters only mark a graphic dirty; the vertices are made later in OnPopulateMesh, or rewritten
 * in ModifyMesh. Hit tests depend on that state: the circle tests against the rims stored by its
 * last build, while the mesh image maps the point back to a sprite pixel and compares its alpha.
 * The fields that stored scenes may set are registered at program start.
 */
#include "ui/images/custom_mesh_images.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "assets/shader_helper.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"
#include "engine/runtime/log.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {
namespace {

using engine::Color32;
using engine::Handle;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

float Lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// How many sprite pixels make one canvas unit: 200 against a reference of 100 gives 2, so a sprite
// 64 pixels wide prefers a width of 32. A value that is zero, negative or NaN gives 1, so callers
// can divide by the result.
float SpritePixelsPerUnit(const Handle<engine::Sprite>& s, const engine::Graphic& g) {
  const float sprite_ppu = s ? s->pixelsPerUnit : 100.0f;
  float reference_ppu = 100.0f;
  if (engine::Canvas* c = g.canvas()) reference_ppu = c->referencePixelsPerUnit;
  if (!(reference_ppu > 0.0f) || !(sprite_ppu > 0.0f)) return 1.0f;
  return sprite_ppu / reference_ppu;
}

// The toolkit's plain quad over the rect, as the base graphic builds it.
void DefaultQuad(engine::VertexHelper& vh, const Rect& r, Color32 c) {
  vh.Clear();
  vh.AddVert(Vector3(r.xMin(), r.yMin(), 0.0f), c, Vector4(0, 0, 0, 0));
  vh.AddVert(Vector3(r.xMin(), r.yMax(), 0.0f), c, Vector4(0, 1, 0, 0));
  vh.AddVert(Vector3(r.xMax(), r.yMax(), 0.0f), c, Vector4(1, 1, 0, 0));
  vh.AddVert(Vector3(r.xMax(), r.yMin(), 0.0f), c, Vector4(1, 0, 0, 0));
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

// Lets code that loops over the two axes read a border by index: i is the near side (left or
// bottom), i + 2 the far side (right or top).
float Axis(const Vector4& v, int i) {
  switch (i) {
    case 0:
      return v.x;
    case 1:
      return v.y;
    case 2:
      return v.z;
    default:
      return v.w;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// FakeImage

FakeImage::FakeImage() = default;
FakeImage::~FakeImage() = default;

void FakeImage::set_sprite(const Handle<engine::Sprite>& s) {
  // Setting the same sprite again costs no rebuild. A new one can change the texture, the
  // preferred size and the vertices, so everything is marked dirty.
  if (m_Sprite == s) return;
  m_Sprite = s;
  SetAllDirty();
}

void FakeImage::set_overrideSprite(const Handle<engine::Sprite>& s) {
  if (m_OverrideSprite == s) return;
  m_OverrideSprite = s;
  SetAllDirty();
}

void FakeImage::set_preserveAspect(bool on) {
  if (m_PreserveAspect == on) return;
  m_PreserveAspect = on;
  // Only vertex positions depend on this flag; texture and layout size stay as they are.
  SetVerticesDirty();
}

// One texture shared by the images that have neither a sprite nor a material texture, created on
// first use and kept across scene loads.
Handle<engine::Texture2D> FakeImage::m_defaultTex() {
  // A reset engine world reads the handle as null; a fresh texture is made.
  static Handle<engine::Texture2D> tex;
  if (!tex) {
    tex = engine::Object::Create<engine::Texture2D>("FakeImageDefault", 1, 1);
    tex->SetPixel(0, 0, engine::Color(10.0f / 255.0f, 27.0f / 255.0f, 55.0f / 255.0f, 1.0f));
    tex->Apply();
    engine::Object::DontDestroyOnLoad(tex);
  }
  return tex;
}

// Looks for a texture in order: the sprite's, one set on the material, the one the material names
// by path, then the default. A sprite without a texture ends the search with null. Although const,
// it can change the material's shader and colour.
Handle<engine::Object> FakeImage::mainTexture() const {
  if (auto s = overrideSprite()) return Handle<engine::Object>(s->texture());
  // A texture set on the material at run time counts first; a stored
  // material names its texture by asset path.
  const Handle<engine::Object> set =
      material ? engine::GetMaterialTexture(*material, engine::kMainTexture) : nullptr;
  const std::string path = material ? material->GetTexturePath(engine::kMainTexture) : "";
  // This also covers a missing material, since both values are then empty; below this line
  // material is not null.
  if (!set && path.empty()) return Handle<engine::Object>(m_defaultTex());
  // The colour turns white whenever the shader name differs, even if the lookup finds no shader.
  if (material->shaderName() != mShader) {
    if (auto shader = Asset::Runtime::ShaderHelper::Find(mShader))
      material->set_shaderName(shader->name());
    material->SetColor("_Color", engine::Color::white);
  }
  if (set) return set;
  return engine::AssetBundle::FindAsset(path, engine::ObjectType::Of<engine::Texture2D>());
}

// The scale comes from m_Sprite even while an override supplies the size.
float FakeImage::pixelsPerUnit() const { return SpritePixelsPerUnit(m_Sprite, *this); }

float FakeImage::preferredWidth() const {
  auto s = overrideSprite();
  return s ? s->rect.width / pixelsPerUnit() : 0.0f;
}

float FakeImage::preferredHeight() const {
  auto s = overrideSprite();
  return s ? s->rect.height / pixelsPerUnit() : 0.0f;
}

// The mesh's extent as (min x, min y, max x, max y), ignoring z. A missing or empty mesh gives
// zeros, which GenerateMeshSprite treats as flat.
Vector4 FakeImage::GetMeshDimensions() const {
  if (!m_mesh) {
    engine::Debug::LogError("fatal error !!! ---  mesh is null");
    return Vector4();
  }
  if (m_mesh->vertices.empty()) return Vector4();
  // Starting from the opposite extremes makes the first vertex replace all four. The maxima need
  // lowest(), because min() of a float is the smallest positive value and would hide negative
  // coordinates.
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (const Vector3& v : m_mesh->vertices) {
    minX = std::min(minX, v.x);
    minY = std::min(minY, v.y);
    maxX = std::max(maxX, v.x);
    maxY = std::max(maxY, v.y);
  }
  return Vector4(minX, minY, maxX, maxY);
}

void FakeImage::SetNativeSize() {
  if (overrideSprite() && m_mesh) {
    const Vector4 d = GetMeshDimensions();
    engine::RectTransform& rt = rectTransform();
    // sizeDelta is the rect's size only when both anchors coincide; with anchors apart it would be
    // added to the span between them.
    rt.set_anchorMax(rt.anchorMin());
    rt.set_sizeDelta(Vector2(d.z - d.x, d.w - d.y));
  }
  SetAllDirty();
}

void FakeImage::Cull(const Rect& clipRect, bool validRect) {
  // An invalid clip rect leaves the previous cull state in place.
  if (!validRect) return;
  const auto corners = rectTransform().GetWorldCorners();
  // Corners 0 and 2 are the bottom left and top right.
  const Rect world = Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
  canvasRenderer().cull = !clipRect.Overlaps(world);
}

void FakeImage::SetClipRect(const Rect& clipRect, bool validRect) {
  if (!validRect) return;
  canvasRenderer().EnableRectClipping(clipRect);
}

void FakeImage::OnPopulateMesh(engine::VertexHelper& vh) {
  GenerateMeshSprite(vh, m_PreserveAspect);
}

void FakeImage::GenerateMeshSprite(engine::VertexHelper& vh, bool preserve) {
  const Rect r = rectTransform().rect();
  if (!m_mesh) {
    DefaultQuad(vh, r, Color32(color));
    return;
  }
  const Color32 c(color);
  vh.Clear();
  m_canvasRenderer = Handle<engine::CanvasRenderer>(&canvasRenderer());
  m_canvasRenderer->Clear();
  const Vector4 d = GetMeshDimensions();
  const float meshW = d.z - d.x;
  const float meshH = d.w - d.y;
  // A flat mesh has no extent to scale into the rect; it draws nothing
  // rather than vertices at infinity.
  if (!(meshW > 0.0f) || !(meshH > 0.0f)) {
    SetLayoutDirty();
    return;
  }
  float w = r.width;
  float h = r.height;
  if (preserve) {
    // Shrinks one side of the rect to the mesh's aspect. In a 100 x 100 rect a 2 x 1 mesh has a =
    // 2, more than 1, so h becomes 50; a 1 x 2 mesh has a = 0.5, so w becomes 50. Testing h first
    // avoids dividing by zero, and a rect without height then gets no width either.
    const float a = meshW / meshH;
    if (h > 0.0f && a > w / h)
      h = w * (1.0f / a);
    else
      w = a * h;
  }
  const auto& verts = m_mesh->vertices;
  for (std::size_t i = 0; i < verts.size(); ++i) {
    // A mesh with fewer uvs than vertices uses (0, 0) for the rest.
    const Vector2 uv = i < m_mesh->uv.size() ? m_mesh->uv[i] : Vector2();
    // Scales about the mesh's origin without recentring: in a rect 100 wide, x from -1 to 1
    // becomes -50 to 50, while x from 0 to 2 becomes 0 to 100. Where the picture sits therefore
    // depends on where the mesh has its origin. Depth is not scaled.
    vh.AddVert(Vector3(verts[i].x * w / meshW, verts[i].y * h / meshH, verts[i].z), c,
               Vector4(uv.x, uv.y, 0, 0));
  }
  const auto& tris = m_mesh->triangles;
  const int n = static_cast<int>(verts.size());
  // One or two indices left over at the end form no triangle and are ignored.
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    // A triangle naming a vertex the mesh lacks is skipped, not drawn.
    if (tris[i] < 0 || tris[i] >= n || tris[i + 1] < 0 || tris[i + 1] >= n || tris[i + 2] < 0 ||
        tris[i + 2] >= n)
      continue;
    vh.AddTriangle(tris[i], tris[i + 1], tris[i + 2]);
  }
  SetLayoutDirty();
}

// Shrinks a pair of borders that do not fit the rect, keeping their proportion: 30 and 30 in a
// width of 40 are scaled by 40 / 60 to 20 and 20. Borders that fit stay unchanged, and a sum of
// zero is left out of the division.
Vector4 FakeImage::GetAdjustedBorders(Vector4 border, const Rect& rect) {
  float b[4] = {border.x, border.y, border.z, border.w};
  const float size[2] = {rect.width, rect.height};
  for (int axis = 0; axis < 2; ++axis) {
    const float sum = b[axis] + b[axis + 2];
    if (sum != 0.0f && size[axis] < sum) {
      const float f = size[axis] / sum;
      b[axis] *= f;
      b[axis + 2] *= f;
    }
  }
  return Vector4(b[0], b[1], b[2], b[3]);
}

// Maps a point measured from the rect's bottom left corner to a sprite pixel, with the middle
// tiled. For a sprite 30 wide with borders of 10, a rect 100 wide and one pixel per unit: 5 lies
// in the near border and stays 5; 95 lies in the far border and becomes 95 - 70 = 25; 47 lies in
// the middle, 37 past the border, which wraps by the 10-wide middle to 7 and gives 17. Needs
// m_Sprite.
Vector2 FakeImage::MapCoordinate(Vector2 local, const Rect& rect) const {
  const Rect spriteRect = m_Sprite->rect;
  const float ppu = pixelsPerUnit();
  const Vector4 border = m_Sprite->border;
  const Vector4 adjusted = GetAdjustedBorders(border / ppu, rect);
  float p[2] = {local.x, local.y};
  const float rsize[2] = {rect.width, rect.height};
  const float ssize[2] = {spriteRect.width, spriteRect.height};
  for (int i = 0; i < 2; ++i) {
    if (p[i] <= Axis(adjusted, i)) continue;
    if (Axis(adjusted, i + 2) >= rsize[i] - p[i]) {
      p[i] -= rsize[i] - ssize[i];
      continue;
    }
    const float length = ssize[i] - Axis(border, i) - Axis(border, i + 2);
    const float t = p[i] - Axis(adjusted, i);
    // A sprite whose borders leave no middle has nothing to repeat.
    p[i] = (length > 0.0f ? t - std::floor(t / length) * length : 0.0f) + Axis(border, i);
  }
  return Vector2(p[0], p[1]);
}

bool FakeImage::IsRaycastLocationValid(Vector2 screen_point, const engine::Camera* event_camera) {
  // A threshold of 1 or more turns the alpha test off, and the whole rect takes hits.
  if (eventAlphaThreshold >= 1.0f) return true;
  Handle<engine::Sprite> active = overrideSprite();
  if (!active) return true;
  // The mapping through the borders needs the base sprite; an override
  // alone accepts the hit.
  if (!m_Sprite) return true;
  Vector2 p;
  engine::RectTransform& rt = rectTransform();
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screen_point,
                                                                        event_camera, &p))
    return false;
  const Rect r = rt.rect();
  // The local point is relative to the pivot; this moves its origin to the bottom left corner.
  // With pivot 0.5 and width 100, x = -50 becomes 0.
  p.x += rt.pivot().x * r.width;
  p.y += rt.pivot().y * r.height;
  p = MapCoordinate(p, r);
  try {
    Handle<engine::Texture2D> tex = active->texture();
    if (!tex) throw std::runtime_error("the sprite has no texture");
    const Rect t = active->textureRect();
    const Vector2 n(t.width != 0.0f ? p.x / t.width : 0.0f,
                    t.height != 0.0f ? p.y / t.height : 0.0f);
    // From a position within the sprite to one within its whole texture: 16 pixels into a texture
    // rect that starts at 64 and is 32 wide gives n = 0.5, so pixel 80, which in a texture 256
    // wide is u = 0.3125.
    const float u = Lerp01(t.x, t.xMax(), n.x) / static_cast<float>(tex->width());
    const float v = Lerp01(t.y, t.yMax(), n.y) / static_cast<float>(tex->height());
    return tex->GetPixelBilinear(u, v).a >= eventAlphaThreshold;
  } catch (const std::exception& e) {
    engine::Debug::LogError(
        std::string("Using clickAlphaThreshold lower than 1 on Image whose sprite texture cannot "
                    "be read. ") +
        e.what() + " Also make sure to disable sprite packing for this sprite.");
    // When the pixels cannot be read the hit counts, so the image stays clickable.
    return true;
  }
}

// ---------------------------------------------------------------------------
// BaseImage

BaseImage::BaseImage() = default;
BaseImage::~BaseImage() = default;

void BaseImage::set_sprite(const Handle<engine::Sprite>& s) {
  if (m_Sprite == s) return;
  m_Sprite = s;
  SetAllDirty();
}

void BaseImage::set_overrideSprite(const Handle<engine::Sprite>& s) {
  if (m_OverrideSprite == s) return;
  m_OverrideSprite = s;
  SetAllDirty();
}

Handle<engine::Object> BaseImage::mainTexture() const {
  if (auto s = overrideSprite())
    if (auto t = s->texture()) return Handle<engine::Object>(t);
  // Plain white leaves the vertex colour unchanged, so an image without a sprite texture shows as
  // a flat colour.
  return Handle<engine::Object>(engine::Texture2D::whiteTexture());
}

float BaseImage::pixelsPerUnit() const { return SpritePixelsPerUnit(m_Sprite, *this); }

float BaseImage::preferredWidth() const {
  auto s = overrideSprite();
  return s ? s->rect.width / pixelsPerUnit() : 0.0f;
}

float BaseImage::preferredHeight() const {
  auto s = overrideSprite();
  return s ? s->rect.height / pixelsPerUnit() : 0.0f;
}

// ---------------------------------------------------------------------------
// CircleImage

CircleImage::CircleImage() = default;
CircleImage::~CircleImage() = default;

void CircleImage::set_segements(int value) {
  // Checked before the assignment, so a refused value leaves the old count. Zero and negative
  // counts are accepted here and draw nothing.
  if (value > kMaxSegments)
    throw std::invalid_argument("CircleImage.segements: " + std::to_string(value) +
                                " segments are more than the " + std::to_string(kMaxSegments) +
                                " that a mesh may hold");
  segements = value;
  SetVerticesDirty();
}

void CircleImage::Update() {
  // The inner max keeps the upper bound from falling below the lower one, for which clamp is
  // undefined, when the rect has a negative width.
  thickness = std::clamp(thickness, 0.0f, std::max(0.0f, rectTransform().rect().width * 0.5f));
}

void CircleImage::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  // Emptied before the early returns, so a circle that is not drawn has no rim for the hit test to
  // find.
  innerVertices.clear();
  outterVertices.clear();
  // Without a segment there is no circle to cut; nothing is drawn rather
  // than triangles that name missing vertices.
  if (segements < 1) return;
  // Checked again because the field table writes segements directly, past the limit in the setter.
  if (segements > kMaxSegments) {
    engine::Debug::LogError("CircleImage: " + std::to_string(segements) + " segments are more than the " +
                            std::to_string(kMaxSegments) + " that a mesh may hold; nothing is drawn");
    return;
  }
  // A fill outside [0, 1] (or NaN) would name more segments than there are,
  // or convert out of range.
  const float fraction = std::isnan(fillPercent) ? 0.0f : std::clamp(fillPercent, 0.0f, 1.0f);
  // Rounds down to the number of rim points: 10 segments at a fill of 0.55 give 5. Neighbouring
  // points are joined, so an open arc of 5 points spans 4 segments.
  const int n = static_cast<int>(static_cast<float>(segements) * fraction);
  const float step = 6.2831855f / static_cast<float>(segements);
  engine::RectTransform& rt = rectTransform();
  const Rect rect = rt.rect();
  const float w = rect.width;
  const float h = rect.height;
  // The circle is centred on the pivot, and its radius is the distance from there to the rect's
  // left edge: half the width for a pivot of 0.5.
  const float R = rt.pivot().x * w;
  const float r = R - thickness;

  Handle<engine::Sprite> s = overrideSprite();
  Vector2 c, scale;
  if (s) {
    const Vector4 o = s->outerUV();
    // Vertex positions are relative to the circle's centre, so the uvs start from the middle of
    // the sprite's area and grow by scale per unit.
    c = Vector2((o.x + o.z) * 0.5f, (o.y + o.w) * 0.5f);
    const Rect sr = s->rect;
    const Rect tr = s->textureRect();
    // Takes off the share of the sprite that its texture rect lacks: a sprite 100 wide with a
    // texture rect of 80, in a rect 200 wide, gives 200 - 200 * 20 / 100 = 160.
    const float dw = sr.width != 0.0f ? w - w * (sr.width - tr.width) / sr.width : w;
    const float dh = sr.height != 0.0f ? h - h * (sr.height - tr.height) / sr.height : h;
    scale = Vector2(dw != 0.0f ? (o.z - o.x) / dw : 0.0f, dh != 0.0f ? (o.w - o.y) / dh : 0.0f);
  }
  const Color32 col(color);
  auto add = [&](float x, float y) {
    const Vector4 uv = s ? Vector4(c.x + scale.x * x, c.y + scale.y * y, 0, 0) : Vector4();
    vh.AddVert(Vector3(x, y, 0.0f), col, uv);
  };
  // An exact comparison works here, since clamp returns exactly 1 for a fill of 1 or more.
  const bool closed = fraction == 1.0f;
  if (fill) {
    add(0.0f, 0.0f);
    for (int k = 0; k < n; ++k) {
      const float a = step * static_cast<float>(k);
      const Vector3 p(R * std::cos(a), R * std::sin(a), 0.0f);
      add(p.x, p.y);
      outterVertices.push_back(p);
    }
    // Vertex 0 is the centre and the rim starts at 1. With n = 4 this makes (1,0,2), (2,0,3) and
    // (3,0,4); the line below closes the disc with (4,0,1).
    for (int k = 1; k <= n - 1; ++k) vh.AddTriangle(k, 0, k + 1);
    if (closed && n >= 1) vh.AddTriangle(n, 0, 1);
  } else {
    for (int k = 0; k < n; ++k) {
      const float a = step * static_cast<float>(k);
      const Vector3 inner(r * std::cos(a), r * std::sin(a), 0.0f);
      const Vector3 outer(R * std::cos(a), R * std::sin(a), 0.0f);
      add(inner.x, inner.y);
      innerVertices.push_back(inner);
      add(outer.x, outer.y);
      outterVertices.push_back(outer);
    }
    // Point k has its inner vertex at 2k and its outer one at 2k + 1, so two triangles fill the
    // band up to the next point: (1,0,3) and (0,2,3) for k = 0.
    for (int k = 0; k <= n - 2; ++k) {
      const int j = 2 * k;
      vh.AddTriangle(j + 1, j, j + 3);
      vh.AddTriangle(j, j + 2, j + 3);
    }
    if (closed && n >= 1) {
      // Joins the last pair of vertices to the first, for n = 4 as (7,6,1) and (6,0,1).
      vh.AddTriangle(2 * n - 1, 2 * n - 2, 1);
      vh.AddTriangle(2 * n - 2, 0, 1);
    }
  }
}

// Counts the rim edges that a ray from p towards greater x crosses. The last point connects back
// to the first, so an open arc is closed by a straight line.
void CircleImage::RayCrossing(Vector2 p, const std::vector<Vector3>& rim, int& count) {
  const std::size_t n = rim.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& a = rim[i];
    const Vector3& b = rim[(i + 1) % n];
    // One end counts as on the ray's line and the other must lie strictly above it, so a corner
    // level with p is not counted twice. Horizontal edges never pass, which keeps the division
    // below from dividing by zero.
    if ((a.y <= p.y && b.y > p.y) || (a.y > p.y && b.y <= p.y)) {
      if (p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) ++count;
    }
  }
}

bool CircleImage::Contains(Vector2 p, const std::vector<Vector3>& outer,
                           const std::vector<Vector3>& inner) const {
  int count = 0;
  RayCrossing(p, inner, count);
  RayCrossing(p, outer, count);
  // An odd number of crossings means inside. In the band of a ring only the outer rim is crossed,
  // giving 1; in the hole both are, giving 2. A filled circle has an empty inner rim and is
  // decided by the outer one.
  return count % 2 == 1;
}

bool CircleImage::IsRaycastLocationValid(Vector2 screen_point, const engine::Camera* event_camera) {
  if (!overrideSprite()) return true;
  Vector2 p;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          rectTransform(), screen_point, event_camera, &p))
    return false;
  // The rims are in the same pivot-relative coordinates as p, so no shift is needed. They date
  // from the last mesh build; before the first one they are empty and the hit is refused.
  return Contains(p, outterVertices, innerVertices);
}

// ---------------------------------------------------------------------------
// PolygonImage

PolygonImage::PolygonImage() = default;
PolygonImage::~PolygonImage() = default;

// Replaces the quad of a simple Image with the sprite's own triangles, spread over the same rect.
// Each early return leaves the incoming mesh untouched, since vh is cleared only once the new
// vertices are complete.
void PolygonImage::ModifyMesh(engine::VertexHelper& vh) {
  if (!IsActive()) return;
  if (!rectTransform_) rectTransform_ = Handle<engine::RectTransform>(&rectTransform());
  if (!image_) image_ = gameObject()->GetComponent<engine::Image>();
  if (!image_ || image_->type != engine::Image::Type::Simple) return;
  Handle<engine::Sprite> s = image_->activeSprite();
  if (!s) return;
  const std::vector<int> tris = s->triangles();
  // Six indices are two triangles, which the quad already covers. A vertex count other than 4
  // means the incoming mesh is not the plain quad.
  if (tris.size() == 6 || vh.currentVertCount() != 4) return;
  const auto corners = rectTransform_->GetLocalCorners();
  const engine::Bounds b = s->bounds();
  const Vector3 size = b.size();
  // A sprite without extent cannot be spread over the rect.
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
  const Vector2 k(1.0f / size.x, 1.0f / size.y);
  const std::vector<Vector2> verts = s->vertices();
  const std::vector<Vector2> uvs = s->uv();
  const Color32 col(image_->color);
  std::vector<engine::UIVertex> out;
  out.reserve(verts.size());
  // A template kept between calls: position, colour and uv0 are overwritten for each vertex, and
  // the other members keep their first values. Being shared, it ties this method to one thread.
  static engine::UIVertex vertice = [] {
    engine::UIVertex v;
    v.normal = Vector3();
    v.tangent = Vector4();
    v.color = Color32(0, 0, 0, 0);
    return v;
  }();
  for (std::size_t i = 0; i < verts.size(); ++i) {
    // Maps the sprite's bounds to 0..1 and then to the rect: with bounds centred on 0 and 2 wide,
    // x = -1 gives -1 * 0.5 + 0.5 = 0, the left edge, and x = 0 gives the middle.
    const float x = Lerp01(corners[0].x, corners[2].x, (verts[i].x - b.center.x) * k.x + 0.5f);
    const float y = Lerp01(corners[0].y, corners[2].y, (verts[i].y - b.center.y) * k.y + 0.5f);
    vertice.position = Vector3(x, y, 0.0f);
    vertice.color = col;
    // Relies on the sprite having one uv per vertex.
    vertice.uv0 = Vector4(uvs[i].x, uvs[i].y, 0, 0);
    out.push_back(vertice);
  }
  vh.Clear();
  // The new vertices keep the sprite's order, so its triangle indices apply unchanged.
  vh.AddUIVertexStream(out, tris);
}

ENGINE_REGISTER_COMPONENT(FakeImage);
ENGINE_REGISTER_COMPONENT(BaseImage);
ENGINE_REGISTER_COMPONENT(CircleImage);
ENGINE_REGISTER_COMPONENT(PolygonImage);

namespace {

// Sprites and meshes by asset name; the toolkit's graphic fields (colour,
// hit target) are read by the toolkit's reader.
bool RegisterCustomMeshImageFields() {
  using Sprite = engine::Handle<engine::Sprite>;
  // The sprites go through their setters and so mark the graphic dirty; the plain fields are
  // written directly and do not. The override is read with overrideSpriteOnly, separately from
  // m_Sprite. The strings are the names used in stored data, so changing one would stop existing
  // data from matching.
  engine::FieldTable<FakeImage>()
      .Property<Sprite>("m_Sprite", &FakeImage::sprite, &FakeImage::set_sprite)
      .Property<Sprite>("m_OverrideSprite", &FakeImage::overrideSpriteOnly,
                        &FakeImage::set_overrideSprite)
      .Field("m_PreserveAspect", &FakeImage::m_PreserveAspect)
      .Field("m_EventAlphaThreshold", &FakeImage::eventAlphaThreshold)
      .Field("m_mesh", &FakeImage::m_mesh)
      .Register();
  engine::FieldTable<BaseImage>()
      .Property<Sprite>("m_Sprite", &BaseImage::sprite, &BaseImage::set_sprite)
      .Property<Sprite>("m_OverrideSprite", &BaseImage::overrideSpriteOnly,
                        &BaseImage::set_overrideSprite)
      .Register();
  engine::FieldTable<CircleImage>()
      .Field("fillPercent", &CircleImage::fillPercent)
      .Field("fill", &CircleImage::fill)
      .Field("thickness", &CircleImage::thickness)
      .Field("segements", &CircleImage::segements)
      .Register();
  return true;
}

// Initialising this constant runs the registration before main; its value is not read.
[[maybe_unused]] const bool kCustomMeshImageFieldsRegistered = RegisterCustomMeshImageFields();

}  // namespace

}  // namespace Korvane
