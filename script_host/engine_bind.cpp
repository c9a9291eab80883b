// The engine's classes for scripts, each bound once, after its base. Most are
// bound without members for now: scripts receive and pass them, and the
// helper library's operations do the work on them.

#include "binding/binding.h"
#include "engine/animation/animation.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/object/transform.h"
#include "engine/physics/navigation.h"
#include "engine/runtime/routine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "script_host/bind.h"

namespace Korvane {

void BindEngine(Lua::Registry& r) {
  using namespace engine;
  r.Class<Object>();
  r.Class<GameObject, Object>();
  r.Class<Component, Object>();
  r.Class<Behaviour, Component>();
  r.Class<RoutineHandle>("engine.RoutineHandle").Property("IsRunning", &RoutineHandle::IsRunning);
  r.Class<AsyncOperation>("engine.AsyncOperation")
      .Property("isDone", &AsyncOperation::isDone)
      .Property("progress", &AsyncOperation::progress);

  r.Class<Transform, Component>();
  r.Class<RectTransform, Component>();
  r.Class<Camera, Behaviour>();

  r.Class<UIBehaviour, Behaviour>();
  r.Class<Canvas, UIBehaviour>();
  r.Class<Graphic, UIBehaviour>();
  r.Class<MaskableGraphic, Graphic>();
  r.Class<Image, MaskableGraphic>();
  r.Class<Text, MaskableGraphic>();
  r.Class<LayoutGroup, UIBehaviour>();
  r.Class<HorizontalOrVerticalLayoutGroup, LayoutGroup>();
  r.Class<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>();
  r.Class<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>();
  r.Class<Selectable, UIBehaviour>();
  r.Class<InputField, Selectable>();

  r.Class<Mesh, Object>();
  r.Class<Material, Object>();
  r.Class<Shader, Object>();
  r.Class<Texture2D, Object>();
  r.Class<Sprite, Object>();
  r.Class<RenderTexture, Object>();

  r.Class<NavMeshAgent, Behaviour>();
  r.Class<NavMeshPath>("engine.AI.NavMeshPath")
      .Property("corners", &NavMeshPath::corners)
      .Property("status", [](const NavMeshPath& p) { return static_cast<int>(p.status()); });

  r.Class<Animator, Behaviour>();
  r.Class<Animation, Behaviour>();
}

void BindScriptHost(Lua::Registry& r) {
  BindVexoDelegateUtil(r);
  BindInvokeComponent(r);
  BindNotificationCenter(r);
  BindCoroutineUtil(r);
  BindAssetsLoader(r);
  BindLuaGameFile(r);
}

}  // namespace Korvane
