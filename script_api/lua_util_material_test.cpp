// LuaUtil's materials, shaders, textures and lights, called from scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets_test_support.h"
#include "assets/shader_helper.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "script_api/bind.h"
#include "script_api/lua_util_material.h"
#include "script_api/lua_util_test_support.h"
#include "script_host/bind.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Material;

// Objects built in C++ are put into the script state under their own name, so a test can create
// "m" here and name m in the script text it runs.
class LuaUtilMaterialTest : public testing::LuaUtilTest {
 protected:
  void TearDown() override {
    // ShaderHelper is static and outlives a test. Destroying it here keeps the shaders that one
    // test registers from changing which variants exist in the next.
    Asset::Runtime::ShaderHelper::Destroy();
    LuaUtilTest::TearDown();
  }

  // The name is both the object's name and the script global. A second call with the same name
  // points the global at the new material, which the loop over shader names relies on.
  Handle<Material> NewMaterial(const std::string& name,
                               const std::string& shader = "korvane/PBR/Standard") {
    auto m = engine::Object::Create<Material>(name);
    m->set_shaderName(shader);
    state.Set(name, m);
    return m;
  }

  // An empty material list adds no MeshRenderer at all, which is how tests get an object without a
  // renderer. The name matters beyond the script global: GameObject::Find and the TBS match go by
  // it.
  Handle<GameObject> Make(const std::string& name, std::vector<Handle<Material>> materials = {},
                          const Handle<GameObject>& parent = {}) {
    auto go = GameObject::Create(name);
    if (parent) go->transform().SetParent(&parent->transform(), false);
    if (!materials.empty())
      go->AddComponent<engine::MeshRenderer>()->set_sharedMaterials(std::move(materials));
    state.Set(name, go);
    return go;
  }

  // Reads the list through sharedMaterials, since asking for the object's material would give it a
  // copy of its own and spoil the comparison. The object must have been made with materials, as
  // the renderer is not checked.
  static std::vector<Handle<Material>> Shared(const Handle<GameObject>& go) {
    return go->GetComponent<engine::MeshRenderer>()->sharedMaterials();
  }
};

TEST_F(LuaUtilMaterialTest, GetTransparentPBRSwitchesTheMaterialInPlace) {
  auto m = NewMaterial("m", "korvane/PBR/Standard (Specular)");
  // Both keywords are switched on first, so finding them off afterwards proves that the call
  // cleared them.
  m->EnableKeyword("_ALPHATEST_ON");
  m->EnableKeyword("_ALPHABLEND_ON");
  Run("assert(U.GetTransparentPBR(m) == m, 'the same material, not a copy')");
  EXPECT_EQ(engine::GetMaterialOverrideTag(*m, "RenderType"), "Transparent");
  EXPECT_EQ(engine::GetMaterialInt(*m, "_SrcBlend"), 1);
  EXPECT_EQ(engine::GetMaterialInt(*m, "_DstBlend"), 10);
  EXPECT_EQ(engine::GetMaterialInt(*m, "_ZWrite"), 1);
  EXPECT_FALSE(m->IsKeywordEnabled("_ALPHATEST_ON"));
  EXPECT_FALSE(m->IsKeywordEnabled("_ALPHABLEND_ON"));
  EXPECT_TRUE(m->IsKeywordEnabled("_ALPHAPREMULTIPLY_ON"));
  EXPECT_EQ(m->renderQueue(), 3100);
}

TEST_F(LuaUtilMaterialTest, GetTransparentPBRAcceptsEitherPrefixOfTheShaderName) {
  struct Case {
    const char* shader;
    bool passes;
  };
  // The fixed text is "korvane/PBR/Standard", and a name passes when one of the two begins with
  // the other. StandardPlus extends it; "korvane/PBR" and the empty name are beginnings of it.
  // Unlit differs after the last slash, and "Korvane" differs by case.
  for (const Case& c : {Case{"korvane/PBR/Standard", true}, Case{"korvane/PBR/StandardPlus", true},
                        Case{"korvane/PBR", true}, Case{"", true}, Case{"korvane/PBR/Unlit", false},
                        Case{"Korvane/PBR/Standard", false}}) {
    NewMaterial("m", c.shader);
    // Without this, the message logged for the Unlit case would still be there in the next round
    // and would satisfy the check whatever that call did.
    log.Clear();
    EXPECT_EQ(Eval<bool>("U.GetTransparentPBR(m) ~= nil"), c.passes) << c.shader;
    EXPECT_EQ(log.Contains("Origin material shader not PBR!!"), !c.passes) << c.shader;
  }
  Run("assert(U.GetTransparentPBR(nil) == nil)");
  EXPECT_TRUE(log.Contains("Origin material is null!!"));

  // A material without any shader is refused, unchanged, where a shader with
  // an empty name passes above.
  auto bare = engine::Object::Create<Material>("bare");
  state.Set("bare", bare);
  log.Clear();
  Run("assert(U.GetTransparentPBR(bare) == nil)");
  EXPECT_TRUE(log.Contains("Origin material shader is null!!"));
  EXPECT_FALSE(log.Contains("Origin material shader not PBR!!"));
  // An accepted material would have queue 3100 and the tag "Transparent" by now, so these values
  // show that the refusal comes before the first write.
  EXPECT_EQ(bare->renderQueue(), -1);
  EXPECT_EQ(engine::GetMaterialOverrideTag(*bare, "RenderType"), "");
}

TEST_F(LuaUtilMaterialTest, AddAndDelMaterialEditTheSharedList) {
  auto a = NewMaterial("a");
  auto b = NewMaterial("b");
  auto m = NewMaterial("mm");
  auto go = Make("go", {a, b});
  // The new material goes to the front of the list, so index 0 in the next call removes exactly
  // this one.
  Run("U.AddMaterial(go, mm)");
  EXPECT_EQ(Shared(go), (std::vector<Handle<Material>>{m, a, b}));
  Run("U.DelMaterial(go, 0)");
  EXPECT_EQ(Shared(go), (std::vector<Handle<Material>>{a, b}));
  // Two materials are left, so 2 is the first index past the end. It is logged and does not stop
  // the script.
  Run("U.DelMaterial(go, 2)");
  EXPECT_TRUE(log.Contains("索引超出数组长度！！"));
  EXPECT_EQ(Shared(go), (std::vector<Handle<Material>>{a, b}));
  // A negative index, a missing object and a missing material each leave the list as it is.
  Run("U.DelMaterial(go, -1); U.DelMaterial(nil, 0); U.AddMaterial(go, nil)");
  EXPECT_EQ(Shared(go), (std::vector<Handle<Material>>{a, b}));
}

TEST_F(LuaUtilMaterialTest, SharedAndOwnMaterialsReachAsFarAsTheyShould) {
  auto shared = NewMaterial("shared");
  auto one = Make("one", {shared});
  auto two = Make("two", {shared});
  // The colour is written to the material that both objects share, so it shows on two as well.
  // Scripts give three components and alpha becomes 1.
  Run("U.SetWarObjColor(one, '_Color', 0, 1, 0)");
  EXPECT_EQ(engine::GetMaterialColor(*shared, engine::PropertyToID("_Color")),
            engine::Color(0, 1, 0, 1));

  // GetMaterial gives the object its own copy. Red therefore lands on the copy, while the shared
  // material keeps the green set through the other object.
  Run("own = U.GetMaterial(two); U.SetShaderColor(own, '_Color', 1, 0, 0)");
  auto own = state.Get<Handle<Material>>("own");
  ASSERT_TRUE(own);
  EXPECT_NE(own.Get(), shared.Get());
  EXPECT_EQ(engine::GetMaterialColor(*own, engine::PropertyToID("_Color")),
            engine::Color(1, 0, 0, 1));
  EXPECT_EQ(engine::GetMaterialColor(*shared, engine::PropertyToID("_Color")),
            engine::Color(0, 1, 0, 1));
  // A number as the second argument selects the overload that takes a property id. The call with a
  // nil material uses the name form and does nothing.
  state.Set("colorId", engine::PropertyToID("_Tint"));
  Run("U.SetShaderColor(own, colorId, 0, 0, 1); U.SetShaderColor(nil, '_Color', 1, 1, 1)");
  EXPECT_EQ(engine::GetMaterialColor(*own, engine::PropertyToID("_Tint")),
            engine::Color(0, 0, 1, 1));

  auto bare = Make("bare");
  Run("assert(U.GetMaterial(bare) == nil)");
  EXPECT_TRUE(log.Contains("couldn't find renderer in gameobject name = bare"));
}

TEST_F(LuaUtilMaterialTest, CreatMaterialCopiesFromTheFirstChildThatHasOne) {
  auto source = NewMaterial("source");
  // Neither root nor its first child has a renderer, so the search has to go on to the second
  // child to find a material.
  auto root = Make("root");
  Make("first", {}, root);
  Make("second", {source}, root);
  Run("copy = U.CreatMaterial(root); assert(U.CreatMaterial(nil) == nil)");
  auto copy = state.Get<Handle<Material>>("copy");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.Get(), source.Get());
  EXPECT_EQ(copy->shaderName(), source->shaderName());

  auto other = NewMaterial("other");
  // ChangeMaterial starts at the same root and reaches the same renderer, but puts in the given
  // material itself instead of a copy.
  Run("U.ChangeMaterial(root, other)");
  EXPECT_EQ(Shared(GameObject::Find("second")).front(), other);
}

TEST_F(LuaUtilMaterialTest, SetTBSMaterialsSwapsToClipVariantsThatExist) {
  Asset::Runtime::ShaderHelper::Init(2);
  // Only the tree shader gets a "-Clip" partner. The rock shader has none registered and so must
  // keep its name.
  Asset::Runtime::ShaderHelper::AddShader(
      engine::Object::Create<engine::Shader>("korvane/Tree-Clip", ""));
  auto tree = NewMaterial("tree", "korvane/Tree");
  auto rock = NewMaterial("rock", "korvane/Rock");
  // Root uses the same tree material but has no TBS in its name. If the swap touched the shared
  // material or objects of other names, it would show here.
  auto root = Make("root", {tree});
  auto tbs = Make("TBS_Forest", {tree, rock}, root);
  Run("U.SetTBSMaterials(root, 'ignored')");
  auto own = tbs->GetComponent<engine::MeshRenderer>()->sharedMaterials();
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0]->shaderName(), "korvane/Tree-Clip");
  EXPECT_EQ(own[1]->shaderName(), "korvane/Rock");
  EXPECT_EQ(tree->shaderName(), "korvane/Tree")
      << "own copies change, the shared material does not";
  EXPECT_EQ(Shared(root).front()->shaderName(), "korvane/Tree") << "only objects named with TBS";
}

TEST_F(LuaUtilMaterialTest, RenderTexturesAndLights) {
  Run("rt = U.CreateRenderTexture(64, 32, 24, 4)");
  auto rt = state.Get<Handle<engine::RenderTexture>>("rt");
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->width(), 64);
  EXPECT_EQ(rt->depth(), 24);
  Run("U.ReleaseRenderTexture(rt); U.ReleaseRenderTexture(nil)");
  // Each call has one argument that is refused: a depth of 8, a last argument of 3 and a width of
  // 0.
  for (const char* call :
       {"U.CreateRenderTexture(64, 32, 8, 1)", "U.CreateRenderTexture(64, 32, 0, 3)",
        "U.CreateRenderTexture(0, 32, 0, 1)"}) {
    EXPECT_NE(ErrorOf(call).find("CreateRenderTexture"), std::string::npos) << call;
  }
  // Too large: refused, not clamped into a texture of another size.
  struct Big {
    const char* call;
    const char* says;
  };
  // The first size breaks the limit per side. The other two keep within 16384 per side but hold
  // too many pixels: 16384 x 1025 is 16793600, a single row over 16777216.
  const Big big[] = {
      {"U.CreateRenderTexture(1e6, 1e6, 24, 1)", "outside 1 to 16384 on a side"},
      {"U.CreateRenderTexture(16384, 16384, 24, 1)", "more than the 16777216 pixels"},
      {"U.CreateRenderTexture(16384, 1025, 0, 1)", "more than the 16777216 pixels"},
  };
  for (const Big& b : big) {
    const std::string error = ErrorOf(b.call);
    EXPECT_NE(error.find("LuaUtil.CreateRenderTexture: the size"), std::string::npos) << error;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  // 16384 x 1024 is exactly 16777216 pixels, so both limits are inclusive.
  Run("rt = U.CreateRenderTexture(16384, 1024, 0, 1)");
  EXPECT_EQ(state.Get<Handle<engine::RenderTexture>>("rt")->width(), 16384);
  Run("U.ReleaseRenderTexture(rt)");

  Run("assert(U.GetLight() == nil)");
  auto sun = Make("sun");
  auto light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  // A quarter turn about x points the light's forward axis straight down, which is the direction
  // GetLight is expected to log.
  sun->transform().set_eulerAngles({90, 0, 0});
  Run("assert(U.GetLight() ~= nil)");
  EXPECT_TRUE(log.Contains("(0.0, -1.0, 0.0)"));
  Run("U.SetLightColor(sun, Color(1, 0.5, 0, 1)); U.SetLightColor(nil, Color(0, 0, 0, 1))");
  EXPECT_EQ(light->color, engine::Color(1, 0.5f, 0, 1));
}

TEST_F(LuaUtilMaterialTest,
       ConvertSprite2TextureCopiesTheSpritesRectangleUnlessItCoversTheTexture) {
  // A 4 x 4 atlas whose pixels tell where they are.
  engine::PixelBuffer atlas(4, 4);
  // Red encodes the column and green the row: pixel (3, 2) is (30, 20, 7, 255). A copy taken from
  // the wrong offset, or with its rows flipped, cannot match.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) atlas.SetPixel32(x, y, engine::Color32(x * 10, y * 10, 7, 255));
  }
  testing::TempDir dir;
  // The sprite finds its texture by asset path, so the atlas has to be packed and its bundle
  // loaded first. The bundle stays loaded until the last case has run.
  dir.Write("content/Assets/UI/atlas.png", engine::EncodeToPNG(atlas));
  ASSERT_TRUE(testing::PackFolder(dir.path() / "content", dir.path() / "out").ok);
  auto bundle =
      engine::AssetBundle::LoadFromFile((dir.path() / "out/AssetBundles/ui.pavrel.bytes").string());
  ASSERT_TRUE(bundle);
  auto sprite = engine::Object::Create<engine::Sprite>("icon");
  sprite->texturePath = "Assets/UI/atlas.png";
  auto texture = sprite->texture();
  ASSERT_TRUE(texture);

  struct Case {
    const char* name;
    engine::Rect rect;
    bool shared;
  };
  // The texture is handed back as it is only when the rectangle covers all of it. Matching one
  // side, or starting at the origin, is not enough.
  const Case cases[] = {
      {"the whole texture", {0, 0, 4, 4}, true},
      {"full width, lower half", {0, 0, 4, 2}, false},
      {"full width, a middle strip", {0, 1, 4, 2}, false},
      {"full height, right half", {2, 0, 2, 4}, false},
      {"one corner", {3, 3, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sprite->rect = c.rect;
    auto result = LuaUtilMaterial::ConvertSprite2Texture(*sprite);
    ASSERT_TRUE(result);
    EXPECT_EQ(result == texture, c.shared);
    ASSERT_EQ(result->width(), static_cast<int>(c.rect.width));
    ASSERT_EQ(result->height(), static_cast<int>(c.rect.height));
    engine::PixelBuffer pixels;
    ASSERT_TRUE(engine::ReadTexturePixels(*result, pixels));
    for (int y = 0; y < pixels.height(); ++y) {
      for (int x = 0; x < pixels.width(); ++x) {
        // Pixel (0, 0) of the result is the rectangle's own origin. For the corner case that is
        // atlas pixel (3, 3), with the value (30, 30, 7, 255).
        EXPECT_EQ(pixels.GetPixel32(x, y),
                  atlas.GetPixel32(static_cast<int>(c.rect.x) + x, static_cast<int>(c.rect.y) + y))
            << x << ", " << y;
      }
    }
  }
  bundle->Unload(true);
}

TEST_F(LuaUtilMaterialTest, SpritesWithoutATextureAreScriptErrors) {
  auto sprite = engine::Object::Create<engine::Sprite>("icon");
  sprite->texturePath = "Assets/UI/none.png";
  state.Set("icon", sprite);
  Make("go", {NewMaterial("m")});
  // A missing object is ignored before the sprite is looked at, so the sprite without a texture
  // raises no error here.
  Run("U.SetTexture(nil, '_MainTex', icon)");
  for (const char* call : {"U.ConvertSprite2Texture(icon)", "U.SetTexture(go, '_MainTex', icon)",
                           "U.SetTexture(go, '_MainTex', nil)"}) {
    const std::string error = ErrorOf(call);
    // Takes the function name from between "U." and the bracket: in "U.SetTexture(go" the bracket
    // is at 12, so 10 characters from position 2 give "SetTexture".
    const std::string name = std::string(call).substr(2, std::string(call).find('(') - 2);
    EXPECT_NE(error.find(name), std::string::npos) << call << ": " << error;
  }
}

}  // namespace
}  // namespace Korvane
