#pragma once
// OkPanel: a message with one OK button and a callback.

#include "launch/ui_component.h"

namespace Korvane::Core::Launch::Runtime {

class OkPanel : public UIComponent {
  ENGINE_TYPE(OkPanel, "Korvane.Core.Launch.Runtime.OkPanel")

  OkPanel() = default;

  AssemblyLinker::Callback okCallBack;

  void OnInit(const UIParams* param) override;
  // Closes the panel first, then runs the callback.
  void OnOK();

  // The one button, whatever the answer.
  engine::Handle<engine::Button> AnswerButton(AutoAnswer answer) override;
  std::string AnswerText() const override;
};

}  // namespace Korvane::Core::Launch::Runtime
