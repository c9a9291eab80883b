#pragma once
// ChatList: chat messages in a vertical scroll view. The list measures each
// message with a text label of its own to size the message's cell, keeps
// cells only for the messages near the view, can stay at the newest message,
// and offers pull-to-load: pulling the content down past its top by `range`
// arms a load, the loading indicator turns while the finger stays down, and
// the release asks the script for older messages.
//
//   chat:Init(function(self, cell, index, kind) ... end,
//             function(self) requestOlder() end, panel)
//   chat:ShowList("hello|@1|{voice}|bye|")
//
// A message that begins with "@1|" gets a fixed-height cell (170 plus the
// extra height). Cells are named by the message's position from 0; scripts
// receive that number plus 1 and the cell kind 0. The load callback runs only
// with a self table. Templates set the settings by their field names (see
// template_settings.h). Main thread.

#include <string>
#include <vector>

#include "binding/ref.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/lists/template_settings.h"

namespace Korvane {

class ChatList : public engine::Behaviour {
  ENGINE_TYPE(ChatList, "Korvane.ChatList")

  ChatList();
  ~ChatList() override;

  // ---- settings ----
  // The cell template; none: the content's first child.
  engine::Handle<engine::GameObject> CellGameObject;
  // Holds the child "Text", the label that measures messages.
  engine::Handle<engine::GameObject> TalkImage;
  // Turned while a load is armed.
  engine::Handle<engine::GameObject> loadAnim;
  // The gap above every message.
  float SpaceBetween = 0.0f;
  // Pull-to-load is on.
  bool isLoad = true;
  // Each ShowList ends at the newest (bottom) message.
  bool isAlwaysDown = false;
  // The pull that arms a load.
  float range = 80.0f;
  // Degrees per second.
  float rotateSpeed = 100.0f;
  // Kept for templates; the list does not read it.
  int row = 1;

  void Init(Lua::LuaFunction cellFn, Lua::LuaTable self);
  // Releases the held callbacks, keeps the live ones given and measures the
  // template and one line of text.
  void Init(Lua::LuaFunction cellFn, Lua::LuaFunction loadFn, Lua::LuaTable self);
  // Messages separated by "|"; one trailing "|" is dropped. An empty text
  // shows no message.
  void ShowList(const std::string& text);
  // Each cell is dtHeight taller than its text needs.
  void ShowList(const std::vector<std::string>& messages, float dtHeight = 0.0f);
  void ShowList(const std::vector<std::string>& messages, bool isInitContent, float dtHeight);
  // Measures the view again.
  void UpdateSize();
  engine::Handle<engine::GameObject> GetPoolsObj();
  void SetPoolsObj(const engine::Handle<engine::GameObject>& cell);
  // Calls fn as the cell callback is called, for `cell`.
  void Func(const Lua::LuaFunction& fn, const engine::Handle<engine::GameObject>& cell, int type);
  void DisposeAll();
  // The per-frame and end-of-life steps, which scripts may also run.
  void Step() { Update(); }
  void EndOfLife() { OnDestroy(); }

  // ---- state, for the list's users ----
  int listNum() const { return m_ListNum; }
  float listHeight() const { return m_ListHeight; }
  float planeHeight() const { return m_PlaneHeight; }
  float textHeight() const { return m_TextHeight; }
  float maxHeight() const { return m_MaxHeight; }
  const std::vector<engine::Vector2>& cellSizes() const { return cellSizeArray; }
  const std::vector<engine::Vector3>& cellPositions() const { return cellPosArray; }
  const std::vector<engine::Handle<engine::GameObject>>& cells() const { return cellObjArray; }
  const std::vector<engine::Handle<engine::GameObject>>& pool() const { return PoolsObj; }
  const engine::Handle<engine::GameObject>& cellTemplate() const { return m_CellGameObject; }
  bool loadArmed() const { return isMaxRange; }
  bool isAwake() const { return m_IsAwake; }
  // The objects a template names by path; found when the component wakes or
  // at Init.
  TemplateSettings::Paths& templatePaths() { return m_TemplatePaths; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Handle<engine::RectTransform> ContentRect() const;
  float ContentY() const;
  float ViewHeight() const;
  engine::Handle<engine::Text> MeasuringLabel(const char* operation) const;
  // Gives message i a cell: pooled, named, sized, placed.
  void PlaceCell(int i);
  void Fit(int i) const;
  void CallCell(const engine::Handle<engine::GameObject>& cell);
  void ScrollStep();
  void ArmLoad();

  Lua::LuaFunction m_LuaCallBacnFunc;
  Lua::LuaFunction m_LuaLoadCallBackFunc;
  Lua::LuaTable luaSelf;
  engine::Handle<engine::ScrollRect> m_ScrollRect;
  engine::Handle<engine::GameObject> m_List;
  engine::Handle<engine::GameObject> m_CellGameObject;
  float m_CellObjectWidth = 0.0f;
  float m_CellObjectHeight = 0.0f;
  float m_PlaneHeight = 0.0f;
  float m_TextHeight = 0.0f;
  float m_ListHeight = 0.0f;
  int m_ListNum = 0;
  std::vector<std::string> strArray;
  std::vector<engine::Vector2> cellSizeArray;
  std::vector<engine::Vector3> cellPosArray;
  std::vector<engine::Handle<engine::GameObject>> cellObjArray;
  float m_MaxHeight = 0.0f;
  // Free cells, first in first out.
  std::vector<engine::Handle<engine::GameObject>> PoolsObj;
  bool isInit = false;
  bool isSendToServer = false;
  bool isMaxRange = false;
  bool isDown = false;
  bool m_IsAwake = false;
  TemplateSettings::Paths m_TemplatePaths;
};

}  // namespace Korvane
