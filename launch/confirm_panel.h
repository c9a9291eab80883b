#pragma once
// ConfirmPanel: a dialog with a text, an OK button and an optional Cancel
// button, each with a callback. Without "cancelCallBack" only OK is shown.

#include "launch/ui_component.h"

namespace Korvane::Core::Launch::Runtime {

class ConfirmPanel : public UIComponent {
  ENGINE_TYPE(ConfirmPanel, "Korvane.Core.Launch.Runtime.ConfirmPanel")

  ConfirmPanel() = default;

  AssemblyLinker::Callback okCallBack;
  AssemblyLinker::Callback cancelCallBack;

  void OnInit(const UIParams* param) override;
  // Each closes the panel first, then runs its callback, which may therefore
  // open the same panel again.
  void OnOK();
  void OnCancel();

  // Cancel when it is shown; otherwise the lone OK button.
  engine::Handle<engine::Button> AnswerButton(AutoAnswer answer) override;
  std::string AnswerText() const override;
};

}  // namespace Korvane::Core::Launch::Runtime
