#pragma once
// The least of the retained-mode widget toolkit that world-space UI uses: a
// rectangle with four anchor targets and an anchor update mode (UIRect),
// its widgets (UIWidget) and panels (UIPanel), as plain data.
//
//   auto w = go->AddComponent<engine::UIWidget>();
//   w->leftAnchor.target = &other->transform();
//   w->updateAnchors = engine::UIRect::AnchorUpdate::OnStart;
//   w->UpdateAnchors();          // counted; nothing is laid out headless
//
// Main thread only.

#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace engine {

class UIRect : public Behaviour {
  ENGINE_TYPE(UIRect, "engine.UIRect")

  // Numbered as the toolkit numbers them.
  enum class AnchorUpdate : int { OnEnable = 0, OnUpdate = 1, OnStart = 2 };

  struct AnchorPoint {
    Handle<Transform> target;
  };

  ~UIRect() override;

  AnchorPoint leftAnchor;
  AnchorPoint rightAnchor;
  AnchorPoint bottomAnchor;
  AnchorPoint topAnchor;
  AnchorUpdate updateAnchors = AnchorUpdate::OnUpdate;

  // At least one anchor has a target.
  bool isAnchored() const {
    return leftAnchor.target || rightAnchor.target || bottomAnchor.target || topAnchor.target;
  }
  // Recomputes the anchors (headless: counts the recomputations).
  void UpdateAnchors() { ++anchorUpdates_; }
  int anchorUpdates() const { return anchorUpdates_; }

 protected:
  UIRect();
  void OnEnable() override {
    if (updateAnchors == AnchorUpdate::OnEnable) UpdateAnchors();
  }
  void Start() override {
    if (updateAnchors == AnchorUpdate::OnStart) UpdateAnchors();
  }
  void Update() override {
    if (updateAnchors == AnchorUpdate::OnUpdate) UpdateAnchors();
  }

 private:
  int anchorUpdates_ = 0;
};

class UIWidget : public UIRect {
  ENGINE_TYPE(UIWidget, "engine.UIWidget")

  UIWidget();
  ~UIWidget() override;
};

// A panel draws the widgets below it in one batch, ordered among panels by
// depth; its render queues are picked automatically or start at a fixed
// queue.
class UIPanel : public UIRect {
  ENGINE_TYPE(UIPanel, "engine.UIPanel")

  // Numbered as the toolkit numbers them.
  enum class RenderQueue : int { Automatic = 0, StartAt = 1, Explicit = 2 };

  UIPanel();
  ~UIPanel() override;

  int depth = 0;
  RenderQueue renderQueue = RenderQueue::Automatic;
  int startingRenderQueue = 3000;
};

// The toolkit's root: scales its tree so that the content keeps its size on
// any screen (headless: counts the scale updates).
class UIRoot : public Behaviour {
  ENGINE_TYPE(UIRoot, "engine.UIRoot")

  UIRoot();
  ~UIRoot() override;

  void UpdateScale(bool updateAnchors = true) {
    ++scaleUpdates_;
    (void)updateAnchors;
  }
  int scaleUpdates() const { return scaleUpdates_; }

 private:
  int scaleUpdates_ = 0;
};

}  // namespace engine
