#pragma once
// The click-sound marker of a button and the tutorial hook of a widget, read
// by the panel bridge, the script buttons and the tab bar.
//
//   go->AddComponent<BtnAudioComponent>()->audioID = 12;   // "PlayClickAudio" 12
//   auto hook = go->AddComponent<NoviceGuideComponent>();
//   hook->componentId = 7;   // the forced tutorial step this widget belongs to
//
// The hook announces its widget to the scripts' tutorial through the message
// hub ("addGuideGameObject", "startNextGuide", "removeGuideGameObject"). Main
// thread only.

#include "engine/object/game_object.h"

namespace Korvane {

class BtnAudioComponent : public engine::Behaviour {
  ENGINE_TYPE(BtnAudioComponent, "BtnAudioComponent")

  BtnAudioComponent();
  ~BtnAudioComponent() override;

  int audioID = -1;

  // The id on the object's marker; -1 without one (or without an object).
  static int AudioIdOf(const engine::Handle<engine::GameObject>& go);
};

class NoviceGuideComponent : public engine::Behaviour {
  ENGINE_TYPE(NoviceGuideComponent, "Korvane.NoviceGuide.NoviceGuideComponent")

  NoviceGuideComponent();
  ~NoviceGuideComponent() override;

  int componentId = -1;
  bool isOnEnable = false;
  bool isRemoveGuideObj = true;
  bool isExecuteFunctionOnAwake = true;
  // Read by scripts only.
  int guideId = 0;
  bool isOpenGuide = false;

  // A forced tutorial step is under way and waits for the widget of this id;
  // set by scripts.
  static inline bool isInForceGuide = false;
  static inline int curComponentId = -1;

  // Posts "addGuideGameObject" (id, object) unless the id is 0.
  void AddGuideGameObject();
  // Posts "startNextGuide" (id) for ids from 1 on. A plain operation that the
  // clickable components call, not a pointer handler.
  void OnPointerClick();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
};

}  // namespace Korvane
