/*
 * Sets up a dialog from its opening parameters and turns a click into a close followed by a
 * callback. OnInit connects the buttons, fills the labels and stores the callbacks; whether a
 * Cancel callback was given decides between the two-button layout and a lone, centred OK. The
 * automatic answer goes through AnswerButton and AnswerText, which read the state OnInit left
 * behind.
 */
#include "launch/confirm_panel.h"

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/object/transform.h"

namespace Korvane::Core::Launch::Runtime {

namespace {

// A missing parameter keeps the label's existing text, while an empty string that was passed does
// replace it.
void SetText(const UIComponent& panel, std::string_view member, const std::optional<std::string>& text) {
  if (!text) return;
  if (auto label = panel.MemberComponent<engine::Text>(member)) label->text = *text;
}

}  // namespace

void ConfirmPanel::OnInit(const UIParams* param) {
  auto ok = MemberComponent<engine::Button>("BtnOK");
  auto cancel = MemberComponent<engine::Button>("BtnCancel");
  // The listeners hold a handle and test it, so a click that arrives after the panel is gone does
  // nothing.
  engine::Handle<ConfirmPanel> self(this);
  if (ok) ok->onClick.AddListener([self] {
    if (self) self->OnOK();
  });
  if (cancel) cancel->onClick.AddListener([self] {
    if (self) self->OnCancel();
  });
  if (auto toggles = MemberObject("ToggleGroup")) {
    toggles->SetActive(false);
  } else {
    logMissingMember("ToggleGroup", "scene object");
  }

  SetText(*this, "TxtContent", ParamText(param, "content"));
  SetText(*this, "TxtOK", ParamText(param, "ok"));
  SetText(*this, "TxtCancel", ParamText(param, "cancel"));

  if (auto callback = ParamCallback(param, "okCallBack")) okCallBack = std::move(callback);
  // The early return leaves both buttons where the layout put them.
  if (auto callback = ParamCallback(param, "cancelCallBack")) {
    cancelCallBack = std::move(callback);
    return;
  }
  // Without a Cancel callback the lone OK button stands where its container
  // is anchored.
  if (cancel)
    if (auto go = cancel->gameObject()) go->SetActive(false);
  if (ok) {
    if (engine::Transform* parent = ok->transform().parent())
      if (auto go = parent->gameObject())
        if (auto rect = go->GetComponent<engine::RectTransform>()) {
          engine::Vector2 p = rect->anchoredPosition();
          // Only x changes: a container at (-120, -80) moves to (0, -80).
          rect->set_anchoredPosition(engine::Vector2(0.0f, p.y));
        }
  }
}

void ConfirmPanel::OnOK() {
  // The callback is taken first: closing destroys this panel.
  auto callback = okCallBack;
  Close();
  if (callback) callback();
}

void ConfirmPanel::OnCancel() {
  auto callback = cancelCallBack;
  Close();
  if (callback) callback();
}

// A Cancel answer to a dialog whose Cancel button is hidden gets OK, and so runs okCallBack. None
// gives an empty handle.
engine::Handle<engine::Button> ConfirmPanel::AnswerButton(AutoAnswer answer) {
  if (answer == AutoAnswer::Cancel) {
    auto cancel = MemberComponent<engine::Button>("BtnCancel");
    if (cancel && cancel->gameObject() && cancel->gameObject()->activeInHierarchy()) return cancel;
  }
  return answer == AutoAnswer::None ? engine::Handle<engine::Button>() : MemberComponent<engine::Button>("BtnOK");
}

std::string ConfirmPanel::AnswerText() const {
  auto label = MemberComponent<engine::Text>("TxtContent");
  return label ? label->text : std::string();
}

}  // namespace Korvane::Core::Launch::Runtime
