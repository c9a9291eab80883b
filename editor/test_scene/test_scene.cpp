/*
 * Connects the animation test scene and the loose tool components to the engine's templates and to
 * the editor's command line. Registration gives each component a factory entry and, where it has
 * settings, a reader that copies JSON fields into its members. References to other objects cannot
 * be resolved while fields are read, so the readers queue them in the component's templateRefs.
 * The commands then load a level, act on the live scene through the event bus or on objects found
 * by path, and dump its state as JSON. Bad command input is reported by throwing
 * std::invalid_argument.
 */
#include "editor/test_scene/test_scene.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/boot.h"
#include "editor/test_scene/animation_controller.h"
#include "editor/test_scene/event_manager.h"
#include "editor/test_scene/player_controller.h"
#include "editor/test_scene/tool_components.h"
#include "editor/tool/editor_tool.h"
#include "engine/animation/animation_json.h"
#include "engine/graphics/camera.h"
#include "engine/object/scene.h"
#include "engine/object/template.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/input.h"

namespace com::korvane::tools {

using engine::Handle;
using nlohmann::json;

namespace {

// A missing key leaves out at the default its class gave it. A key holding a value of the wrong
// type, null included, makes the JSON library throw.
template <class T>
void Num(const json& f, const char* key, T& out) {
  if (f.contains(key)) out = f.at(key).get<T>();
}

// Needs at least three numbers: at() throws on a shorter array, and further elements are ignored.
engine::Vector3 Vec(const json& a) {
  return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>()};
}

// Alpha is optional and defaults to opaque, so [1, 0, 0] becomes (1, 0, 0, 1).
engine::Color Col(const json& a) {
  return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>(),
          a.size() > 3 ? a.at(3).get<float>() : 1.0f};
}

// Materials as templates name them: "Blocked", or {"name":"Blocked",
// "shader":"Unlit/Color", "color":[1,0,0,1]}.
std::vector<Handle<engine::Material>> Materials(const json& list) {
  std::vector<Handle<engine::Material>> out;
  for (const auto& m : list) {
    // A null entry keeps its place as an empty handle, so the entries after it keep their index:
    // in ["A", null, "B"], "B" stays at 2.
    if (m.is_null()) {
      out.emplace_back();
      continue;
    }
    // Either form creates a new material; a bare name does not look up an existing one. The object
    // form has to contain "name", or at() throws.
    const bool named = m.is_string();
    auto material = engine::Object::Create<engine::Material>(
        named ? m.get<std::string>() : m.at("name").get<std::string>());
    if (!named) {
      if (m.contains("shader")) material->set_shaderName(m.at("shader").get<std::string>());
      if (m.contains("color")) material->SetColor("_Color", Col(m.at("color")));
    }
    out.push_back(material);
  }
  return out;
}

// A reference field: the path is looked up once the owner's tree is built.
template <class T, class C>
void RefField(C& owner, const json& f, const char* key, Handle<T>& target) {
  if (!f.contains(key)) return;
  const std::string path = f.at(key).get<std::string>();
  // The queued lookup holds owner and target by reference, so target has to be a member of owner,
  // whose templateRefs holds the queue. The path is copied, because the JSON need not live until
  // the lookup runs.
  owner.templateRefs.Add([&owner, &target, path] { target = ComponentAtPath<T>(owner, path); });
}

// A list of reference fields; the list takes the template's length.
template <class T, class C>
void RefList(C& owner, const json& f, const char* key, std::vector<Handle<T>>& targets) {
  if (!f.contains(key)) return;
  std::vector<std::string> paths = f.at(key).get<std::vector<std::string>>();
  // The list gets its full length of empty handles now, so its size is right even before the
  // lookups run. A path that finds nothing leaves a null handle at its index.
  targets.assign(paths.size(), Handle<T>{});
  owner.templateRefs.Add([&owner, &targets, paths] {
    // Checked against both sizes, since the member list could be resized between reading the
    // template and resolving it.
    for (std::size_t i = 0; i < paths.size() && i < targets.size(); ++i)
      targets[i] = ComponentAtPath<T>(owner, paths[i]);
  });
}

// With no default label, a compiler can warn when a new enumerator is not handled here. None and
// values outside the enum end at the last return.
const char* TypeName(AnimationType t) {
  switch (t) {
    case AnimationType::Animation:
      return "Animation";
    case AnimationType::Animator:
      return "Animator";
    case AnimationType::GPUAnimation:
      return "GPUAnimation";
    case AnimationType::None:
      break;
  }
  return "None";
}

json V3(engine::Vector3 v) { return json::array({v.x, v.y, v.z}); }

// Finds the current state's name by trying each state name in the controller against layer 0's
// state info and taking the first match. The result is empty without a controller or a match.
std::string StateOf(const engine::Animator& animator) {
  const auto ctrl = animator.runtimeAnimatorController();
  if (!ctrl) return {};
  const auto info = animator.GetCurrentAnimatorStateInfo(0);
  for (const auto& layer : ctrl->layers)
    for (const auto& s : layer.states)
      if (info.IsName(s.name)) return s.name;
  return {};
}

// Gives JSON null when there is no renderer or no material, which keeps that case apart from a
// material with an empty name.
json MaterialName(const Handle<engine::Renderer>& r) {
  if (!r || !r->sharedMaterial()) return nullptr;
  return r->sharedMaterial()->name();
}

// Collects the snapshot that "testscene dump" emits. Each animator is listed with the state its
// component believes in (curState) and the one its Animator is in (state), so a difference between
// them shows. A missing text or animator reads as "", a missing camera, label or material as null.
json SceneState() {
  json animators = json::array();
  for (const auto& a : engine::FindObjectsOfType<TestAnimator>())
    animators.push_back({{"object", a->name()},
                         {"curState", a->curState},
                         {"state", a->animator ? StateOf(*a->animator) : ""}});
  json controllers = json::array();
  for (const auto& c : engine::FindObjectsOfType<AnimationController>()) {
    json playing = json::array();
    // Just the legacy animation is asked for its running clips. For a controller without one the
    // "playing" list stays empty, which does not mean that nothing is running.
    if (c->m_animation)
      for (const auto& n : c->m_animation->stateNames())
        if (c->m_animation->IsPlaying(n)) playing.push_back(n);
    controllers.push_back({{"object", c->name()},
                           {"type", TypeName(c->type)},
                           {"action", c->m_curActionName},
                           {"playing", playing}});
  }
  json players = json::array();
  for (const auto& p : engine::FindObjectsOfType<PlayerController>())
    players.push_back({{"object", p->name()},
                       {"position", V3(p->transform().position())},
                       {"euler", V3(p->transform().localEulerAngles())}});
  json camera = nullptr;
  if (auto cam = engine::Camera::main())
    camera = {{"position", V3(cam->transform().position())},
              {"forward", V3(cam->transform().forward())}};
  json lines = json::array();
  for (const auto& l : engine::DebugLines::Recorded())
    lines.push_back({{"start", V3(l.start)},
                     {"end", V3(l.end)},
                     {"color", {l.color.r, l.color.g, l.color.b, l.color.a}},
                     {"duration", l.duration}});
  json grids = json::array();
  for (const auto& g : engine::FindObjectsOfType<GridController>())
    grids.push_back({{"object", g->name()},
                     {"index", g->indexText ? g->indexText->text : ""},
                     {"terrain", g->terrainText ? g->terrainText->text : ""},
                     {"surface", g->surfaceText ? g->surfaceText->text : ""},
                     {"material", MaterialName(g->GetComponent<engine::Renderer>())}});
  json safeGrids = json::array();
  for (const auto& s : engine::FindObjectsOfType<SafeGridController>()) {
    json labels = json::array(), materials = json::array();
    // Both branches are wrapped in json to give the conditional one type. The null keeps the
    // labels lined up with textArray.
    for (const auto& t : s->textArray) labels.push_back(t ? json(t->text) : json(nullptr));
    for (const auto& r : s->renderers) materials.push_back(MaterialName(r));
    safeGrids.push_back({{"object", s->name()}, {"labels", labels}, {"materials", materials}});
  }
  return {{"animators", animators}, {"controllers", controllers},
          {"players", players},     {"camera", camera},
          {"lines", lines},         {"grids", grids},
          {"safeGrids", safeGrids}};
}

// Throws instead of returning an empty handle, so callers can use the result directly. The message
// tells a missing object from a missing component.
template <class T>
Handle<T> At(const std::string& path) {
  auto go = engine::GameObject::Find(path);
  if (!go) throw std::invalid_argument("no active object at " + path);
  auto c = go->GetComponent<T>();
  if (!c) throw std::invalid_argument(path + " has no " + std::string(T::StaticTypeName()));
  return c;
}

// Runs one "testscene" command: word 0 picks the action and the rest are its arguments. The bus is
// written ::EventManager because this namespace has an EventManager of its own, and the scene's
// listeners are on the global one.
void TestScene(EditorTool& tool, const EditorTool::Args& a) {
  const std::string& what = EditorTool::WordArg(a, 0);
  if (what == "load") {
    const std::string& level = EditorTool::WordArg(a, 1);
    // The scene runs as in the engine's editor, whose view shows debug lines.
    engine::DebugLines::set_editorView(true);
    if (!engine::SceneManager::LoadScene(level)) throw std::invalid_argument("no level " + level);
  } else if (what == "dump") {
    tool.Emit(SceneState());
  } else if (what == "call") {
    ::EventManager::I().Call(EditorTool::WordArg(a, 1));
  } else if (what == "del") {
    ::EventManager::I().Del(EditorTool::WordArg(a, 1), EditorTool::IntArg(a, 2));
  } else if (what == "delall") {
    ::EventManager::I().DelAll(EditorTool::WordArg(a, 1));
  } else if (what == "play") {
    At<AnimationController>(EditorTool::WordArg(a, 1))->Play(EditorTool::WordArg(a, 2), true);
  } else if (what == "setcolor") {
    At<GridController>(EditorTool::WordArg(a, 1))->SetColor(EditorTool::IntArg(a, 2));
  } else if (what == "safegrid") {
    // PATH X Z BUILDABLE ...: one cell per three words.
    auto grid = At<SafeGridController>(EditorTool::WordArg(a, 1));
    // Words 0 and 1 are the action and the path, so the cells start at word 2. "safegrid P 0 0 on
    // 1 0 off" has 8 words, and (8 - 2) / 3 gives two cells; one word fewer is refused. A path
    // with no cells passes and gives an empty grid.
    if ((a.size() - 2) % 3 != 0) throw std::invalid_argument("cells are X Z on|off");
    std::vector<engine::Vector3> cells;
    std::vector<bool> builds;
    for (std::size_t i = 2; i + 2 < a.size(); i += 3) {
      cells.push_back({EditorTool::NumArg(a, i), 0, EditorTool::NumArg(a, i + 1)});
      // Just "on" makes a cell buildable; any other word gives false.
      builds.push_back(EditorTool::WordArg(a, i + 2) == "on");
    }
    grid->OnInit(std::make_shared<SafeGridData>(std::move(cells), std::move(builds)));
  } else {
    throw std::invalid_argument("no test scene action " + what);
  }
}

}  // namespace

// Has to run before a template or level that uses these components is built. Plain values are read
// straight into the members, while object references wait in templateRefs until the component
// resolves them.
void RegisterTestSceneComponents() {
  Korvane::Animation::Runtime::RegisterAnimationPlayer();
  engine::ComponentFactory::Register<AnimationController>();
  engine::ComponentFactory::Register<TestAnimator>();
  engine::ComponentFactory::Register<TestAnimatorUI>();
  engine::TemplateFieldReaders::Register<TestAnimatorUI>(
      [](TestAnimatorUI& ui, const json& f, const engine::TemplateContext&) {
        RefField(ui, f, "btnPlay", ui.btnPlay);
      });
  engine::ComponentFactory::Register<PlayerController>();
  engine::TemplateFieldReaders::Register<PlayerController>(
      [](PlayerController& p, const json& f, const engine::TemplateContext&) {
        // Fields the template leaves out keep the class defaults: 1 for moveSpeed, 0.5 for
        // rotateSpeed and 15 for turnSmoothing.
        Num(f, "moveSpeed", p.moveSpeed);
        Num(f, "rotateSpeed", p.rotateSpeed);
        Num(f, "turnSmoothing", p.turnSmoothing);
      });
  engine::ComponentFactory::Register<CameraFollow>();
  engine::TemplateFieldReaders::Register<CameraFollow>(
      [](CameraFollow& c, const json& f, const engine::TemplateContext&) {
        Num(f, "distance", c.distance);
        // The offset is replaced as a whole, so a template has to give all three numbers.
        if (f.contains("offset")) c.offset = Vec(f.at("offset"));
      });

  engine::ComponentFactory::Register<GridController>();
  engine::TemplateFieldReaders::Register<GridController>(
      [](GridController& g, const json& f, const engine::TemplateContext&) {
        // The three texts are paths below the grid's object and are looked up later. The materials
        // need no object tree and are created at once.
        RefField(g, f, "terrainText", g.terrainText);
        RefField(g, f, "surfaceText", g.surfaceText);
        RefField(g, f, "indexText", g.indexText);
        if (f.contains("materials")) g.materials = Materials(f.at("materials"));
      });
  engine::ComponentFactory::Register<SafeGridController>();
  engine::TemplateFieldReaders::Register<SafeGridController>(
      [](SafeGridController& s, const json& f, const engine::TemplateContext&) {
        if (f.contains("materials")) s.materials = Materials(f.at("materials"));
        // Both lists take their length from the template, and the snapshot prints them in this
        // order, with null for an entry that was not found.
        RefList(s, f, "textArray", s.textArray);
        RefList(s, f, "renderers", s.renderers);
      });
  engine::ComponentFactory::Register<SoldierToolData>();
  engine::TemplateFieldReaders::Register<SoldierToolData>(
      [](SoldierToolData& d, const json& f, const engine::TemplateContext&) {
        Num(f, "hang", d.hang);
        Num(f, "lie", d.lie);
        Num(f, "sizeX", d.sizeX);
        Num(f, "sizeZ", d.sizeZ);
        Num(f, "scale", d.scale);
        Num(f, "gapX", d.gapX);
        Num(f, "gapZ", d.gapZ);
        // A project template path; a missing one leaves the field empty.
        if (f.contains("obj"))
          d.obj = LoaderManager::Load<engine::Template>(f.at("obj").get<std::string>());
        // Unlike "obj", which is a path to load, this field holds the controller's description
        // itself as JSON.
        if (f.contains("objAni")) d.objAni = engine::AnimatorControllerFromJson(f.at("objAni"));
      });
  engine::ComponentFactory::Register<MapObjectEvent>();
}

// The commands work together over several frames: load a level, hold an axis, let frames pass,
// then dump to see where the player went. The axis stays held, so it has to be set back to 0 to
// stop the walk.
void RegisterTestSceneCommands(EditorTool& tool) {
  tool.Register("axis", "axis Horizontal|Vertical V",
                "holds the movement axis at V (-1 to 1) until it is set again",
                [](EditorTool&, const EditorTool::Args& a) {
                  engine::Input::SimulateAxis(EditorTool::WordArg(a, 0), EditorTool::NumArg(a, 1));
                });
  tool.Register("testscene",
                "testscene load LEVEL | dump | call EVENT | del EVENT ID | delall EVENT | "
                "play PATH ACTION | setcolor PATH N | safegrid PATH X Z on|off ...",
                "the animation test scene and the loose tool components", TestScene);
}

}  // namespace com::korvane::tools
