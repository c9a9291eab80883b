#pragma once
// AnimationPlayer: the component on a model's root that plays the model's
// animation. Scripts start clips by alias, show single frames, pause and
// resume, change the speed, get called back at a clip's end, hang objects on
// attach points that follow the animation, ask for the model's bounds per
// clip and set per-instance material values. The drawing is the renderer's
// (AnimationRendererBase, on a child object); the player runs the frame clock
// on the fixed time step while the model is on screen and tells the renderer
// which frame to show.
//
// A model template gives the player's fields:
//   {"type":"Korvane.Animation.Runtime.AnimationPlayer", "fields":{
//     "Identity":"hero", "AnimationType":1,
//     "AnimationAlias":[{"AliasName":"idle","Name":"Hero_Idle"}],
//     "AttachManifest":"Assets/Models/Hero/Hero_attach.asset",
//     "AnimationBoundsManifest":"Assets/Models/Hero/Hero_bounds.asset",
//     "AnimationRenderer":"Model"}}
// The two manifests are data assets of an open bundle; "AnimationRenderer" is
// a path of object names from the player's object, resolved when it wakes.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "render/animation/animation_data.h"
#include "render/animation/animation_renderer_base.h"

namespace Korvane::Animation::Runtime {

// The end-of-clip callback of one play. Invoke answers true when the
// callback is finished and is not to be called again; Dispose lets go of what
// it holds (called once the player has dropped it and no call is running).
class AnimationCallback {
 public:
  virtual ~AnimationCallback() = default;
  virtual bool Invoke(const std::optional<std::vector<int>>& args) = 0;
  virtual void Dispose() {}
};

// A runtime attach point: a node below the renderer's object that follows a
// per-clip track.
class AttachNode {
 public:
  AttachNode(Alias alias, engine::Handle<engine::GameObject> node);

  Alias AttachAlias;
  engine::Handle<engine::GameObject> Node;
  std::vector<engine::Handle<engine::GameObject>> Appendants;
  const AttachAnimationMetadata* CurrentAttachMetadata = nullptr;

  // Places the node at the track's frame (a track shorter than its clip
  // holds its last entry); without a track at its local origin.
  void Sync(int frame);
  void Attach(const engine::Handle<engine::GameObject>& object);
  void Detach(const engine::Handle<engine::GameObject>& object);
};

class AnimationPlayer : public engine::Behaviour {
  ENGINE_TYPE(AnimationPlayer, "Korvane.Animation.Runtime.AnimationPlayer")

  AnimationPlayer();
  ~AnimationPlayer() override;

  using AliasMapType = std::map<std::string, std::string, std::less<>>;

  // Answered whenever no bounds are found.
  static constexpr engine::Bounds ZeroBounds{};
  // Identity to alias map; the first player of an identity fills its entry,
  // which stays for the life of the process.
  static std::map<std::string, std::shared_ptr<AliasMapType>, std::less<>> AnimationAliasMap;

  // What one clock step reads lies in one cache line at the start of the
  // player's own fields: the renderer and its visibility answer as last
  // found (kept while the engine's state epoch stands), the current clip, the
  // clock and the play's flags. The rest follows.
 private:
  alignas(64) std::uint64_t clock_epoch_ = 0;  // 0: look again
  AnimationRendererBase* clock_renderer_ = nullptr;

 public:
  // The record of the current clip; none before the first start.
  std::shared_ptr<const AnimationMetadataBase> mCurrentAnimationMetadata;
  float mTimer = 0.0f;
  float mSpeed = 1.0f;
  // ---- fields of the model's template read by the clock ----
  int CurrentFrame = 0;
  EAnimationType AnimationType = EAnimationType::SkinnedAnimation;

 private:
  // The current clip's TotalFrame and FrameStep as checked when it started.
  int clock_total_ = 1;
  float clock_frame_step_ = 1.0f;

 public:
  // ---- the play's flags ----
  bool mLoop = false;
  bool mReverse = false;
  bool mPause = false;

 private:
  bool clock_visible_ = false;  // clock_renderer_ is set and Visible()
  bool has_attach_nodes_ = false;

 public:
  std::shared_ptr<AnimationCallback> mCallback;
  std::optional<std::vector<int>> mCallbackParams;

  // The renderer component. Setting it makes the clock look it up again.
  const engine::Handle<AnimationRendererBase>& AnimationRenderer() const {
    return animation_renderer_;
  }
  void set_AnimationRenderer(engine::Handle<AnimationRendererBase> renderer);

  // ---- fields of the model's template, not read by the clock ----
  std::string Identity;
  std::vector<Alias> AnimationAlias;
  engine::Handle<Runtime::AnimationBoundsManifest> AnimationBoundsManifest;
  engine::Handle<Runtime::AttachManifest> AttachManifest;
  std::string CurrentName;

  // ---- runtime ----
  // This player's alias map: the one shared by its identity.
  std::shared_ptr<const AliasMapType> AliasMap;

  bool isNativeSkinned() const { return AnimationType == EAnimationType::NativeSkinnedAnimation; }

  // ---- operations ----
  void Play(const std::string& alias, bool loop = true, bool reverse = false,
            std::shared_ptr<AnimationCallback> callback = nullptr, std::vector<int> args = {});
  void PlayFrame(const std::string& alias, int frame);
  void Pause();
  void Continue();
  void SetPlaySpeed(float speed);
  void SetVisible(bool visible);
  int GetFrameCount(const std::string& alias);
  // The bounds of the current clip, or of the alias's clip; ZeroBounds, with
  // an error logged, when none are found.
  engine::Bounds GetBounds();
  engine::Bounds GetBounds(const std::string& alias);
  std::vector<std::string> GetAllAnimationName() const;
  int GetAnimationTypeInt() const { return static_cast<int>(AnimationType); }
  void Attach(const std::string& alias, const engine::Handle<engine::GameObject>& object);
  void Detach(const std::string& alias, const engine::Handle<engine::GameObject>& object);
  // World position and rotation of the attach point; zero and identity when
  // it is not found.
  void GetAttachPosition(const std::string& alias, engine::Vector3& position,
                         engine::Quaternion& rotation);

  void SetColor(int propertyId, engine::Color color, bool share);
  void SetColor(std::string_view name, engine::Color color, bool share);
  void SetFloat(int propertyId, float value, bool share);
  void SetFloat(std::string_view name, float value, bool share);
  void SetMatrix(int propertyId, const engine::Matrix4x4& matrix, bool share);
  void SetMatrix(std::string_view name, const engine::Matrix4x4& matrix, bool share);
  void SetTexture(int propertyId, const engine::Handle<engine::Object>& texture, bool share);
  void SetTexture(std::string_view name, const engine::Handle<engine::Object>& texture, bool share);
  void SetVector(int propertyId, engine::Vector4 vector, bool share);
  void SetVector(std::string_view name, engine::Vector4 vector, bool share);

  // One step of the frame clock, of `step` seconds (FixedUpdate passes the
  // fixed step length). A step that only gathers time stays inline.
  void Tick(float step) {
    if (isNativeSkinned() || !mCurrentAnimationMetadata || mTimer < 0.0f || mPause) return;
    if (!mLoop && CurrentFrame == (mReverse ? 0 : clock_total_ - 1)) return;
    if (clock_epoch_ != engine::StateEpoch()) [[unlikely]]
      RefreshClockRenderer();
    if (!clock_visible_) return;
    const float timer = mTimer + step * mSpeed;
    if (timer < clock_frame_step_) {
      mTimer = timer;
      return;
    }
    // The usual step of a looping play, at any speed up to the clip's rate:
    // one frame forward, short of the end frame (so no wrap and no callback)
    // and no attach point to move.
    if (timer < clock_frame_step_ + clock_frame_step_ && mLoop && !mReverse &&
        !has_attach_nodes_ && CurrentFrame >= 0 && CurrentFrame < clock_total_ - 2) [[likely]] {
      const float rest = timer - clock_frame_step_;
      mTimer = rest < 0.0f ? 0.0f : rest;
      ++CurrentFrame;
      clock_renderer_->PlayAnimationFrame(CurrentFrame);
      return;
    }
    AdvanceFrames(timer);
  }

  // The template's reference to the renderer, resolved when the player wakes.
  std::optional<std::string> renderer_path;

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void Init();
  bool RendererCheck() const;
  std::string ClipName(const std::string& alias) const;
  void PlayAnimation(const std::string& alias, bool loop, bool reverse, int startFrame,
                     std::optional<std::vector<int>> args,
                     std::shared_ptr<AnimationCallback> callback, float timer);
  void ReplaceCallback(std::shared_ptr<AnimationCallback> next,
                       std::optional<std::vector<int>> args);
  void FireCallback();
  void ResolveAttachTracks();
  void SyncAttachPoints(int frame);
  const std::string& OwnerName() const { return name(); }

  std::shared_ptr<AnimationCallback> mFiring;
  // Looks the renderer and its visibility answer up again.
  void RefreshClockRenderer();
  // The rest of a step whose gathered time reached a frame.
  void AdvanceFrames(float timer);

  engine::Handle<AnimationRendererBase> animation_renderer_;
  std::unordered_map<std::string, AttachNode> mAttach;
};

// Registers the player and its template fields with the engine. Idempotent.
void RegisterAnimationPlayer();

}  // namespace Korvane::Animation::Runtime
