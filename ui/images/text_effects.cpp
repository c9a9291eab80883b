/*
 * Rewrites a label's glyph quads during its mesh rebuild. Both effects copy the incoming vertices
 * into a static list, clear the helper and write whole quads back, so vertices beyond the last
 * full group of four are dropped. OutlineEx first enlarges the quads in its list and then passes
 * them to one of three writers chosen by the gradient type, while TextGradient goes straight to
 * the band cut they share. The lists and scratch arrays are static, so a rebuild must finish
 * before the next begins.
 */
#include "ui/images/text_effects.h"

#include <algorithm>
#include <cmath>

#include "assets/shader_helper.h"
#include "engine/object/field_table.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Korvane {
namespace {

using engine::Color32;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// The clamp keeps a cut on the glyph whatever the split value: -0.5 acts as 0 and 1.5 as 1.
float Lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
Vector4 LerpUv(const Vector4& a, const Vector4& b, float t) {
  return Vector4(Lerp01(a.x, b.x, t), Lerp01(a.y, b.y, t), Lerp01(a.z, b.z, t),
                 Lerp01(a.w, b.w, t));
}
float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// |dot(normalised v, (1, 0))|; 0 for a zero vector.
float Horizontality(Vector2 v) {
  const float len = Length(v);
  return len > 0.0f ? std::fabs(v.x / len) : 0.0f;
}

// A cut point: only position, colour and uv0 (and the tangent when asked).
UIVertex CutPoint(float x, float y, Color32 color, const Vector4& uv0, const Vector4* tangent) {
  UIVertex v;
  v.position = Vector3(x, y, 0.0f);
  v.normal = Vector3();
  v.tangent = tangent ? *tangent : Vector4();
  v.color = color;
  v.uv0 = uv0;
  v.uv1 = v.uv2 = v.uv3 = Vector4();
  return v;
}

}  // namespace

namespace detail {

// Turns each quad into three, twelve vertices in place of four. The corner references point into
// quads while vh grows, so quads must not be the helper's own vertex list; the callers pass a
// copy. Fewer than four vertices give no output.
void CutThreeBands(const std::vector<UIVertex>& quads, engine::VertexHelper& vh,
                   std::array<UIVertex, 4>& q, float control0, float control1, engine::Color top,
                   engine::Color center, engine::Color bottom, bool keep_tangent) {
  const Color32 cTop(top), cCenter(center), cBottom(bottom);
  const std::size_t groups = quads.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    const UIVertex& p0 = quads[g * 4];
    const UIVertex& p1 = quads[g * 4 + 1];
    const UIVertex& p2 = quads[g * 4 + 2];
    const UIVertex& p3 = quads[g * 4 + 3];
    // The side edges are taken as vertical: x comes from the upper corner, and only y and the
    // texture coordinates are interpolated. For a glyph from y 20 down to 0, a split of 0.333 cuts
    // at 13.34 and 0.666 at 6.68.
    auto cut = [&](const UIVertex& upper, const UIVertex& lower, float t, Color32 c,
                   const UIVertex& tangent_of) {
      return CutPoint(upper.position.x, Lerp01(upper.position.y, lower.position.y, t), c,
                      LerpUv(upper.uv0, lower.uv0, t),
                      keep_tangent ? &tangent_of.tangent : nullptr);
    };
    // Upper cuts borrow the tangent of an upper corner and lower cuts that of a lower one. For
    // OutlineEx the choice makes no difference, since ExpandVertex has given the four corners the
    // same tangent.
    const UIVertex l1 = cut(p0, p3, control0, cCenter, p0);
    const UIVertex r1 = cut(p1, p2, control0, cCenter, p1);
    const UIVertex l2 = cut(p0, p3, control1, cCenter, p3);
    const UIVertex r2 = cut(p1, p2, control1, cCenter, p2);

    // Whole corners are copied, then recoloured, so their other attributes survive while the
    // label's own colour is replaced, alpha included. The middle quad needs no recolouring because
    // its cut points already carry the centre colour.
    q = {p0, p1, r1, l1};
    q[0].color = cTop;
    q[1].color = cTop;
    vh.AddUIVertexQuad(q);
    q = {l1, r1, r2, l2};
    vh.AddUIVertexQuad(q);
    q = {l2, r2, p2, p3};
    q[2].color = cBottom;
    q[3].color = cBottom;
    vh.AddUIVertexQuad(q);
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// OutlineEx

namespace {
// One handle serves all the outlines. It is filled by the first OnAwake that finds the shader, and
// later ones try again while it is empty.
engine::Handle<engine::Shader>& SharedOutlineShader() {
  static engine::Handle<engine::Shader> shader;
  return shader;
}
}  // namespace

OutlineEx::OutlineEx() = default;
OutlineEx::~OutlineEx() = default;

void OutlineEx::OnAwake() {
  engine::BaseMeshEffect::OnAwake();
  auto& shader = SharedOutlineShader();
  if (!shader) shader = Asset::Runtime::ShaderHelper::Find("korvane/UI/OutlineEx");
  // Each component has a material of its own, because colour and width are material properties and
  // a shared one would give its labels the same outline.
  if (!mMaterial) {
    mMaterial = engine::Object::Create<engine::Material>("OutlineEx");
    if (shader) mMaterial->set_shaderName(shader->name());
  }
  if (engine::Graphic* g = graphic()) {
    g->material = mMaterial;
    g->SetMaterialDirty();
    // The glyph's texture rectangle travels in the tangent, which a canvas passes to shaders only
    // when this channel is on. The bit is added to those already set, since other graphics on the
    // canvas may rely on them.
    if (engine::Canvas* canvas = g->canvas()) {
      const int tangent = static_cast<int>(engine::AdditionalCanvasShaderChannels::Tangent);
      if ((canvas->additionalShaderChannels & tangent) == 0)
        canvas->additionalShaderChannels |= tangent;
    }
  }
  // Comes last because it writes to the material created above.
  _Refresh();
}

void OutlineEx::OnDestroy() {
  // The material was created by this component and nothing else here releases it.
  if (mMaterial) engine::Object::Destroy(mMaterial);
}

// The settings are plain fields, so a changed colour or width reaches the material only through
// this call. The width is 0 unless the type is OutLine, the same rule as in ExpandVertex; the two
// must agree, or the shader's outline and the margin around the glyph would differ.
void OutlineEx::_Refresh() {
  if (mMaterial) {
    mMaterial->SetColor("_OutlineColor", OutlineColor);
    mMaterial->SetFloat("_OutlineWidth", shadowType == ShadowType::OutLine
                                             ? static_cast<float>(OutlineWidth)
                                             : 0.0f);
  }
  if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

void OutlineEx::ModifyMesh(engine::VertexHelper& vh) {
  // The vertices are saved before Clear empties the helper. Clearing the list keeps its capacity,
  // so later rebuilds of the same size do not allocate.
  m_VetexList.clear();
  m_VetexList.insert(m_VetexList.end(), vh.vertices().begin(), vh.vertices().end());
  vh.Clear();
  // Enlarging precedes colouring so that the cuts divide the widened glyph and inherit its
  // tangent. A width of 2 makes a glyph 20 high 24 high, and the splits are measured on the 24.
  ExpandVertex();
  switch (gradientType) {
    case GradientType::ThreeColor:
      SetTextGradient(vh);
      break;
    case GradientType::TwoColor:
      SetTextGradient2(vh);
      break;
    default:
      SetTextGradient3(vh);
      break;
  }
}

// Works in place on the list. The width may be 0, and the pass is still needed then because it
// stores the texture rectangle in the tangents.
void OutlineEx::ExpandVertex() {
  const std::size_t count = m_VetexList.size();
  if (count < 4) return;
  const float width = shadowType == ShadowType::OutLine ? static_cast<float>(OutlineWidth) : 0.0f;
  for (std::size_t q = 0; q < count / 4; ++q) {
    const int base = static_cast<int>(q * 4);
    // These references see the changes made by _SetNewPosAndUV, so whatever is derived from the
    // corners must be computed before the loop at the end starts moving them.
    const UIVertex& a = m_VetexList[base];
    const UIVertex& b = m_VetexList[base + 1];
    const UIVertex& c = m_VetexList[base + 2];
    const UIVertex& d = m_VetexList[base + 3];
    const float minX = std::min({a.position.x, b.position.x, c.position.x, d.position.x});
    const float maxX = std::max({a.position.x, b.position.x, c.position.x, d.position.x});
    const float minY = std::min({a.position.y, b.position.y, c.position.y, d.position.y});
    const float maxY = std::max({a.position.y, b.position.y, c.position.y, d.position.y});
    const Vector2 middle((minX + maxX) * 0.5f, (minY + maxY) * 0.5f);
    const Vector4 uvRect(std::min({a.uv0.x, b.uv0.x, c.uv0.x, d.uv0.x}),
                         std::min({a.uv0.y, b.uv0.y, c.uv0.y, d.uv0.y}),
                         std::max({a.uv0.x, b.uv0.x, c.uv0.x, d.uv0.x}),
                         std::max({a.uv0.y, b.uv0.y, c.uv0.y, d.uv0.y}));
    const Vector2 e1(b.position.x - a.position.x, b.position.y - a.position.y);
    const Vector2 e2(c.position.x - b.position.x, c.position.y - b.position.y);
    const Vector2 uvAB(b.uv0.x - a.uv0.x, b.uv0.y - a.uv0.y);
    const Vector2 uvBC(c.uv0.x - b.uv0.x, c.uv0.y - b.uv0.y);
    Vector2 triX, triY, uvX, uvY;
    // Picks the edge closer to horizontal as the x direction, together with its texture edge, so
    // the vertex order may start along either side. For (0, 20), (10, 20), (10, 0), the first edge
    // (10, 0) scores 1 and the second (0, -20) scores 0, so the first one is x.
    if (Horizontality(e1) > Horizontality(e2)) {
      triX = e1, triY = e2, uvX = uvAB, uvY = uvBC;
    } else {
      triX = e2, triY = e1, uvX = uvBC, uvY = uvAB;
    }
    for (int i = 0; i < 4; ++i)
      _SetNewPosAndUV(base + i, middle, uvRect, triX, triY, uvX, uvY, width);
  }
}

// Pushes one corner away from the middle by width on both axes and moves its texture coordinates
// at the glyph's own scale.
void OutlineEx::_SetNewPosAndUV(int index, Vector2 middle, Vector4 uvRect, Vector2 triX,
                                Vector2 triY, Vector2 uvX, Vector2 uvY, float width) {
  UIVertex v = m_VetexList[static_cast<std::size_t>(index)];
  const float xOff = v.position.x > middle.x ? width : -width;
  const float yOff = v.position.y > middle.y ? width : -width;
  v.position.x += xOff;
  v.position.y += yOff;
  // A degenerate glyph edge has no length to measure the widening against;
  // its texture coordinates then stay where they are.
  const float lx = Length(triX);
  const float ly = Length(triY);
  // The signs turn an offset along the axes into one along the edge. With width 2, corner (0, 20)
  // moves by (-2, 2). If the x edge (10, 0) spans 0.1 of u, u changes by 0.1 / 10 * -2 = -0.02; if
  // the y edge (0, -20) spans -0.2 of v, v changes by -0.2 / 20 * 2 * -1 = 0.02.
  const float s = triX.x > 0.0f ? 1.0f : -1.0f;
  const float t = triY.y > 0.0f ? 1.0f : -1.0f;
  if (lx > 0.0f) {
    v.uv0.x += uvX.x / lx * xOff * s;
    v.uv0.y += uvX.y / lx * xOff * s;
  }
  if (ly > 0.0f) {
    v.uv0.x += uvY.x / ly * yOff * t;
    v.uv0.y += uvY.y / ly * yOff * t;
  }
  // The rectangle is the one from before the widening, minimum in x and y, maximum in z and w,
  // which lets the shader tell the glyph from its margin.
  v.tangent = uvRect;
  m_VetexList[static_cast<std::size_t>(index)] = v;
}

void OutlineEx::SetTextGradient(engine::VertexHelper& vh) {
  detail::CutThreeBands(m_VetexList, vh, mVertexArray, control0, control1, top, center, bottom,
                        /*keep_tangent=*/true);
}

// Colours only the corners and leaves the blend between them to the rasteriser, so a glyph stays
// at four vertices and the splits are not used.
void OutlineEx::SetTextGradient2(engine::VertexHelper& vh) {
  const Color32 cTop(top), cBottom(bottom);
  for (std::size_t g = 0; g < m_VetexList.size() / 4; ++g) {
    for (int i = 0; i < 4; ++i) mVertexArray[i] = m_VetexList[g * 4 + i];
    mVertexArray[0].color = cTop;
    mVertexArray[1].color = cTop;
    mVertexArray[2].color = cBottom;
    mVertexArray[3].color = cBottom;
    vh.AddUIVertexQuad(mVertexArray);
  }
}

// Without a gradient the quads must still be written back, because ModifyMesh has emptied the
// helper. The label's own colours are kept.
void OutlineEx::SetTextGradient3(engine::VertexHelper& vh) {
  for (std::size_t g = 0; g < m_VetexList.size() / 4; ++g) {
    for (int i = 0; i < 4; ++i) mVertexArray[i] = m_VetexList[g * 4 + i];
    vh.AddUIVertexQuad(mVertexArray);
  }
}

// ---------------------------------------------------------------------------
// TextGradient

TextGradient::TextGradient() = default;
TextGradient::~TextGradient() = default;

void TextGradient::ModifyMesh(engine::VertexHelper& vh) {
  // Returns before the helper is touched, so an inactive gradient leaves the incoming mesh as it
  // was.
  if (!IsActive()) return;
  list.clear();
  list.insert(list.end(), vh.vertices().begin(), vh.vertices().end());
  vh.Clear();
  detail::CutThreeBands(list, vh, q1, control0, control1, top, center, bottom,
                        /*keep_tangent=*/false);
}

ENGINE_REGISTER_COMPONENT(OutlineEx);
ENGINE_REGISTER_COMPONENT(TextGradient);

namespace {

// The effects' settings are set on the label in the panel template. The
// outline's own material is made when it wakes, so it is neither read nor
// copied: a copy makes its own.
bool RegisterTextEffectFields() {
  // The numbers beside the names must match the enum values in the header, since they are what a
  // template's setting is turned into.
  engine::FieldTable<OutlineEx>()
      .Enum("gradientType", &OutlineEx::gradientType,
            {{"None", 0}, {"TwoColor", 1}, {"ThreeColor", 2}})
      .Field("control0", &OutlineEx::control0)
      .Field("control1", &OutlineEx::control1)
      .Field("top", &OutlineEx::top)
      .Field("center", &OutlineEx::center)
      .Field("bottom", &OutlineEx::bottom)
      .Enum("shadowType", &OutlineEx::shadowType, {{"None", 0}, {"Shadow", 1}, {"OutLine", 2}})
      .Field("OutlineColor", &OutlineEx::OutlineColor)
      .Field("OutlineWidth", &OutlineEx::OutlineWidth)
      .Register();
  engine::FieldTable<TextGradient>()
      .Field("control0", &TextGradient::control0)
      .Field("control1", &TextGradient::control1)
      .Field("top", &TextGradient::top)
      .Field("center", &TextGradient::center)
      .Field("bottom", &TextGradient::bottom)
      .Register();
  return true;
}

// Initialising this constant runs the registration when the program loads; nothing reads its
// value.
[[maybe_unused]] const bool kTextEffectFieldsRegistered = RegisterTextEffectFields();

}  // namespace

}  // namespace Korvane
