#pragma once
// Mesh effects for text labels. Each rebuild of the label hands them its
// glyph quads (four vertices a glyph: 0 and 1 the upper edge, 3 below 0 and
// 2 below 1) and they write new quads back.
//
// OutlineEx enlarges every glyph by the outline width, widens its texture
// coordinates to match and hands the glyph's original texture rectangle to
// its shader in the tangent, so that the shader paints the outline in the
// margin; it can also colour the glyphs with a two- or three-colour vertical
// gradient. TextGradient only colours, cutting each glyph into three bands.
// Both run on the main thread inside the toolkit's rebuild.

#include <array>
#include <vector>

#include "engine/ui/canvas_update.h"
#include "engine/ui/vertex_helper.h"

namespace Korvane {

enum class GradientType : int { None = 0, TwoColor = 1, ThreeColor = 2 };
enum class ShadowType : int { None = 0, Shadow = 1, OutLine = 2 };

class OutlineEx : public engine::BaseMeshEffect {
  ENGINE_TYPE(OutlineEx, "OutlineEx")

  OutlineEx();
  ~OutlineEx() override;

  GradientType gradientType = GradientType::None;
  float control0 = 0.333f;
  float control1 = 0.666f;
  engine::Color top{0, 0, 0, 1};
  engine::Color center{0, 0, 0, 1};
  engine::Color bottom{0, 0, 0, 1};
  ShadowType shadowType = ShadowType::None;
  engine::Color OutlineColor = engine::Color::white;
  int OutlineWidth = 0;
  engine::Handle<engine::Material> mMaterial;

  // Hands colour and width to the material and rebuilds the label's mesh.
  void _Refresh();
  // Runs on every rebuild, enabled or not.
  void ModifyMesh(engine::VertexHelper& vh) override;

  // The vertex list every OutlineEx shares across rebuilds.
  static const std::vector<engine::UIVertex>& sharedVertices() { return m_VetexList; }

 protected:
  void OnAwake() override;
  void OnDestroy() override;

 private:
  void ExpandVertex();
  void _SetNewPosAndUV(int index, engine::Vector2 center, engine::Vector4 uv_rect,
                       engine::Vector2 triX, engine::Vector2 triY, engine::Vector2 uvX,
                       engine::Vector2 uvY, float width);
  void SetTextGradient(engine::VertexHelper& vh);
  void SetTextGradient2(engine::VertexHelper& vh);
  void SetTextGradient3(engine::VertexHelper& vh);

  static inline std::vector<engine::UIVertex> m_VetexList = [] {
    std::vector<engine::UIVertex> v;
    v.reserve(2048);
    return v;
  }();
  static inline std::array<engine::UIVertex, 4> mVertexArray{};
};

class TextGradient : public engine::BaseMeshEffect {
  ENGINE_TYPE(TextGradient, "TextGradient")

  TextGradient();
  ~TextGradient() override;

  float control0 = 0.333f;
  float control1 = 0.666f;
  engine::Color top{0, 0, 0, 1};
  engine::Color center{0, 0, 0, 1};
  engine::Color bottom{0, 0, 0, 1};

  // Only while the component is active.
  void ModifyMesh(engine::VertexHelper& vh) override;

  static const std::vector<engine::UIVertex>& sharedVertices() { return list; }

 private:
  static inline std::vector<engine::UIVertex> list = [] {
    std::vector<engine::UIVertex> v;
    v.reserve(2048);
    return v;
  }();
  static inline std::array<engine::UIVertex, 4> q1{};
};

namespace detail {
// The three-band cut of every glyph quad of `quads` into vh: top to center
// above control0, center to control1, center to bottom below. With
// keep_tangent the cut points take the tangent of a corner.
void CutThreeBands(const std::vector<engine::UIVertex>& quads, engine::VertexHelper& vh,
                   std::array<engine::UIVertex, 4>& scratch, float control0, float control1,
                   engine::Color top, engine::Color center, engine::Color bottom,
                   bool keep_tangent);
}  // namespace detail

}  // namespace Korvane
