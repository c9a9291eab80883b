/*
 * Fills the panel from its parameters and routes the button's click to OnOK, which closes the
 * panel and then runs okCallBack. Parameters or components that are absent are skipped, so the
 * prefab's own texts stay.
 */
#include "launch/ok_panel.h"

#include "engine/ui/graphic.h"

namespace Korvane::Core::Launch::Runtime {

void OkPanel::OnInit(const UIParams* param) {
  engine::Handle<OkPanel> self(this);
  if (auto ok = MemberComponent<engine::Button>("btnOk")) ok->onClick.AddListener([self] {
    // The handle is tested on each click, so a click after the panel's destruction does nothing.
    if (self) self->OnOK();
  });
  if (auto content = ParamText(param, "content"))
    if (auto msg = MemberComponent<engine::Text>("msg")) msg->text = *content;
  if (auto label = ParamText(param, "ok"))
    if (auto text = MemberComponent<engine::Text>("textOk")) text->text = *label;
  if (auto callback = ParamCallback(param, "okCallBack")) okCallBack = std::move(callback);
}

void OkPanel::OnOK() {
  // The local copy keeps the callback independent of the panel, which Close may take down.
  auto callback = okCallBack;
  Close();
  if (callback) callback();
}

engine::Handle<engine::Button> OkPanel::AnswerButton(AutoAnswer answer) {
  if (answer == AutoAnswer::None) return {};
  return MemberComponent<engine::Button>("btnOk");
}

std::string OkPanel::AnswerText() const {
  auto label = MemberComponent<engine::Text>("msg");
  return label ? label->text : std::string();
}

}  // namespace Korvane::Core::Launch::Runtime
