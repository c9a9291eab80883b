/*
 * Plays clips on a renderer by alias and keeps attach points and an end-of-clip callback in step
 * with them. Awake finds the renderer, and Init builds the shared alias map, the attach nodes and
 * the manifest maps, then starts the first alias. A play resolves alias to clip, takes the clip's
 * record from the renderer and copies its frame count and step into the clock. AdvanceFrames turns
 * elapsed time into a frame for the renderer, the callback and the attach nodes, in that order. It
 * uses the cached clock_renderer_, so RefreshClockRenderer must have found a live one first.
 */
#include "render/animation/animation_player.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/logman.h"
#include "core/runtime_util.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/time.h"

namespace Korvane::Animation::Runtime {

// Alias to clip name, one map per Identity. The first player to initialise with an identity fills
// it from its own AnimationAlias; later players with that identity get the same map, and their own
// lists are not merged in.
std::map<std::string, std::shared_ptr<AnimationPlayer::AliasMapType>, std::less<>>
    AnimationPlayer::AnimationAliasMap;

// ---- AttachNode ----

AttachNode::AttachNode(Alias alias, engine::Handle<engine::GameObject> node)
    : AttachAlias(std::move(alias)), Node(std::move(node)) {
  Appendants.reserve(10);
}

void AttachNode::Sync(int frame) {
  engine::GameObject* node = Node.Get();
  if (node == nullptr) return;
  engine::Transform& t = node->transform();
  // Without a track the node rests at its parent's origin. With one, position and rotation are
  // applied separately, so a missing or empty list leaves that part of the transform as it was.
  if (CurrentAttachMetadata == nullptr) {
    t.set_localPosition(engine::Vector3::zero);
    t.set_localRotation(engine::Quaternion::identity);
    return;
  }
  // Tracks are made with one entry per frame; a shorter one holds its last.
  const auto at = [frame](const auto& list) {
    // With 5 entries, frame 7 reads index 4 and frame -1 reads index 0. An empty list would make
    // size() - 1 wrap round, so both uses below test for it first.
    return list[std::min(static_cast<size_t>(std::max(frame, 0)), list.size() - 1)];
  };
  if (const auto& p = CurrentAttachMetadata->Positions; p && !p->empty())
    t.set_localPosition(at(*p));
  if (const auto& r = CurrentAttachMetadata->Rotations; r && !r->empty())
    t.set_localRotation(at(*r));
}

void AttachNode::Attach(const engine::Handle<engine::GameObject>& object) {
  Appendants.push_back(object);
  object->transform().set_parent(&Node->transform());
}

void AttachNode::Detach(const engine::Handle<engine::GameObject>& object) {
  std::erase(Appendants, object);
  object->transform().set_parent(nullptr);
}

// ---- the player ----

AnimationPlayer::AnimationPlayer() { mAttach.reserve(10); }
AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::Awake() {
  if (renderer_path) {
    // The path is taken and cleared before the lookup, so it is used once. An empty path or "."
    // means the player's own object; if nothing is found, the renderer handle stays as it was.
    const std::string path = std::move(*renderer_path);
    renderer_path.reset();
    engine::Transform* at = path.empty() || path == "." ? &transform() : transform().Find(path);
    if (at != nullptr)
      if (auto go = at->gameObject())
        set_AnimationRenderer(go->GetComponent<AnimationRendererBase>());
  }
  Init();
}

void AnimationPlayer::Init() {
  const std::string& owner = OwnerName();
  if (Identity.empty()) {
    Logman::LogErrorFormat("{0} 标识符为空, 如果是输出GPU动画操作，无视此错误!", {owner});
    return;
  }
  auto& entry = AnimationAliasMap[Identity];
  if (!entry) {
    entry = std::make_shared<AliasMapType>();
    for (const auto& a : AnimationAlias) entry->emplace(a.AliasName, a.Name);
  }
  AliasMap = entry;

  AnimationRendererBase* renderer = animation_renderer_.Get();
  if (renderer == nullptr) {
    Logman::LogErrorFormat("{0} 渲染器为空!", {owner});
    return;
  }
  renderer->Init(Identity, gameObject().InstanceId());

  if (Runtime::AttachManifest* attach = AttachManifest.Get()) {
    attach->Init();
    if (attach->AttachMetadataDict) {
      engine::Transform& under = renderer->transform();
      for (const auto& [aliasName, point] : *attach->AttachMetadataDict) {
        const Alias& alias = point->AttachAlias;
        // A native skinned model is searched by Name, which can be a path such as Bip/Hand; the
        // other types by AliasName. An empty search goes straight to making a node.
        const std::string& search = isNativeSkinned() ? alias.Name : alias.AliasName;
        engine::Transform* found = search.empty() ? nullptr : under.Find(search);
        engine::Handle<engine::GameObject> node;
        if (found != nullptr) {
          node = found->gameObject();
        } else {
          node = engine::GameObject::Create(alias.AliasName);
          node->transform().SetParent(&under, false);
          node->transform().set_localPosition(engine::Vector3::zero);
          node->transform().set_localScale(engine::Vector3::one);
          node->transform().set_localRotation(engine::Quaternion::identity);
        }
        mAttach.insert_or_assign(aliasName, AttachNode(alias, node));
      }
    }
  }
  // AdvanceFrames reads this flag on a frame change instead of the map, so it must be updated
  // wherever mAttach gains or loses entries.
  has_attach_nodes_ = !mAttach.empty();

  if (Runtime::AnimationBoundsManifest* bounds = AnimationBoundsManifest.Get())
    bounds->Init();
  else
    Logman::LogErrorFormat("{0} AnimationBoundsManifest 为空!", {owner});

  // The first alias in the list is the default clip, looping forward. It comes last because Play
  // needs the alias map, the initialised renderer and the attach nodes in place.
  if (!AnimationAlias.empty()) Play(AnimationAlias.front().AliasName, true, false);
}

void AnimationPlayer::OnDestroy() {
  // If the callback's own call led to this destruction, ReplaceCallback leaves the disposal to
  // FireCallback, which is still on the stack.
  ReplaceCallback(nullptr, std::nullopt);
  if (AnimationRendererBase* renderer = animation_renderer_.Get()) renderer->Release();
}

bool AnimationPlayer::RendererCheck() const {
  if (animation_renderer_) return true;
  Logman::LogErrorFormat("{0} 渲染器为空！", {OwnerName()});
  return false;
}

// An empty result means no clip, and the callers stop on it. An alias that maps to an empty clip
// name ends the same way, but without the log line.
std::string AnimationPlayer::ClipName(const std::string& alias) const {
  if (AliasMap) {
    if (auto it = AliasMap->find(alias); it != AliasMap->end()) return it->second;
  }
  Logman::LogErrorFormat("{0} alias {1} 未找到！", {OwnerName(), alias});
  return {};
}

void AnimationPlayer::ReplaceCallback(std::shared_ptr<AnimationCallback> next,
                                      std::optional<std::vector<int>> args) {
  auto old = std::exchange(mCallback, std::move(next));
  mCallbackParams = std::move(args);
  // A callback whose call is still running lets go once the call returns.
  if (old && old != mFiring) old->Dispose();
}

// Checks come in stages. No renderer or an unknown alias leaves the current play as it was. A clip
// that the renderer returns no record for, or one with unusable frame data, clears
// mCurrentAnimationMetadata but keeps the old name, frame and callback. Past the checks, the play
// sets name, direction, frame, callback and timer; mPause and mSpeed are not touched.
void AnimationPlayer::PlayAnimation(const std::string& alias, bool loop, bool reverse,
                                    int startFrame, std::optional<std::vector<int>> args,
                                    std::shared_ptr<AnimationCallback> callback, float timer) {
  if (!RendererCheck()) return;
  const std::string clip = ClipName(alias);
  if (clip.empty()) return;
  mCurrentAnimationMetadata = animation_renderer_->PlayAnimation(clip);
  if (!mCurrentAnimationMetadata) return;
  const AnimationMetadataBase& meta = *mCurrentAnimationMetadata;
  // A clip the clock cannot run is refused like one the renderer does not know.
  if (meta.TotalFrame < 1 || !std::isfinite(meta.FrameStep) || meta.FrameStep <= 0.0f) {
    Logman::LogErrorFormat("{0} 动画 {1} 帧数据无效! TotalFrame {2}, FrameStep {3}",
                           {OwnerName(), clip, meta.TotalFrame, meta.FrameStep});
    mCurrentAnimationMetadata.reset();
    return;
  }
  // The clock runs on the values checked here, even should the record change.
  clock_total_ = meta.TotalFrame;
  clock_frame_step_ = meta.FrameStep;
  // A frame past the clip's end is stored as asked; the renderer reports it
  // and shows the last frame.
  if (startFrame < 0) startFrame = reverse ? meta.TotalFrame - 1 : 0;
  CurrentName = alias;
  mLoop = loop;
  mReverse = reverse;
  CurrentFrame = startFrame;
  ReplaceCallback(std::move(callback), std::move(args));
  mTimer = timer;
  // Tracks are chosen by the new clip's name, so this follows the new record and precedes the
  // sync; otherwise the nodes would take a pose from the previous clip's track.
  ResolveAttachTracks();
  animation_renderer_->PlayAnimationFrame(startFrame);
  SyncAttachPoints(startFrame);
}

void AnimationPlayer::Play(const std::string& alias, bool loop, bool reverse,
                           std::shared_ptr<AnimationCallback> callback, std::vector<int> args) {
  PlayAnimation(alias, loop, reverse, -1, std::move(args), std::move(callback), 0.0f);
}

// Shows one frame and holds it: the negative timer keeps the clock standing, the state that
// AdvanceFrames avoids by clamping its remainder to zero. The frame is raised to at least 0
// because PlayAnimation reads a negative one as a request for the default start.
void AnimationPlayer::PlayFrame(const std::string& alias, int frame) {
  PlayAnimation(alias, false, false, std::max(frame, 0), std::nullopt, nullptr, -1.0f);
}

void AnimationPlayer::Pause() {
  if (RendererCheck()) mPause = true;
}

void AnimationPlayer::Continue() {
  if (RendererCheck()) mPause = false;
}

void AnimationPlayer::SetPlaySpeed(float speed) {
  mSpeed = speed;
  if (RendererCheck()) animation_renderer_->SetPlaySpeed(speed);
}

void AnimationPlayer::SetVisible(bool visible) {
  if (RendererCheck()) animation_renderer_->set_ForceVisible(visible);
}

int AnimationPlayer::GetFrameCount(const std::string& alias) {
  if (!animation_renderer_) return -1;
  const std::string clip = ClipName(alias);
  if (clip.empty()) return -1;
  return animation_renderer_->GetAnimationFrameCount(clip);
}

// ---- the clock ----

void AnimationPlayer::FixedUpdate() { Tick(engine::Time::fixedDeltaTime()); }

void AnimationPlayer::set_AnimationRenderer(engine::Handle<AnimationRendererBase> renderer) {
  animation_renderer_ = std::move(renderer);
  clock_epoch_ = 0;
}

// The renderer's liveness and its Visible() answer change only with the
// engine's state epoch (a destruction, a visibility pass, the renderer's own
// switch or list); a new handle resets the epoch seen.
void AnimationPlayer::RefreshClockRenderer() {
  clock_renderer_ = animation_renderer_.Get();
  clock_visible_ = clock_renderer_ != nullptr && clock_renderer_->Visible();
  clock_epoch_ = engine::StateEpoch();
}

// Expects a timer of at least one frame step: anything below two steps counts as one frame, with
// no test for less. With a step of 0.033333, a timer of 0.05 moves one frame and carries 0.016667;
// 0.1 moves three and carries about 0.000001.
void AnimationPlayer::AdvanceFrames(float timer) {
  const int total = clock_total_;
  const int endFrame = mReverse ? 0 : total - 1;
  const float frameStep = clock_frame_step_;
  // Whole frames advanced, the remainder carried; huge counts are reduced
  // first so that the integer arithmetic below cannot overflow (a count below
  // the modulus is its own remainder).
  float n;
  long long advance;
  if (timer < frameStep + frameStep) [[likely]] {
    // One frame, as at any speed up to the clip's rate: no division.
    n = 1.0f;
    advance = 1;
  } else if (const float steps = timer / frameStep; steps < 1e9f) {
    // Truncation is the floor of a positive count, and cheaper.
    const int whole = static_cast<int>(steps);
    n = static_cast<float>(whole);
    // Whole laps of a loop change nothing, so 65 frames of a 30-frame clip become 5, while n stays
    // 65 for the time remainder. Without a loop the count is kept, since the clamp below deals
    // with it.
    advance = mLoop && whole >= total ? whole % total : whole;
  } else if (!std::isfinite(steps)) {
    // An endless or undefined speed moves nothing: the clock stands until the
    // next play.
    n = 0.0f;
    // An undefined timer fails both comparisons above and lands here. With n at zero, mTimer keeps
    // the value passed in, even an undefined one, because std::max returns its first argument when
    // the comparison is false.
    advance = 0;
  } else {
    n = std::floor(steps);
    // A play that does not loop stops at its end frame however far it goes.
    advance = static_cast<long long>(mLoop ? std::fmod(n, static_cast<float>(total))
                                           : std::min(n, static_cast<float>(total)));
  }
  // A quotient rounded up to a whole count leaves a remainder a hair below
  // zero, which would freeze the clock; it is none.
  mTimer = std::max(timer - n * frameStep, 0.0f);
  int frame;
  if (!mLoop) {
    // From frame 28 of 30, three frames forward reach 31 and clamp to 29; in reverse from 1, -2
    // clamps to 0.
    const long long next = mReverse ? CurrentFrame - advance : CurrentFrame + advance;
    frame = static_cast<int>(std::clamp<long long>(next, 0, total - 1));
  } else {
    // True modulo: a frame that scripts wrote outside the clip comes back in.
    long long next = static_cast<long long>(CurrentFrame) + (mReverse ? -advance : advance);
    // Stepping past the end by less than a clip needs one subtraction: 29 + 1 = 30 becomes 0.
    // Other frames outside the clip take the division, and as % keeps the sign of its left side, a
    // reverse step from 0 gives -1 and needs total added to reach 29.
    if (next >= total && next < 2LL * total) {
      next -= total;
    } else if (next < 0 || next >= total) {
      next %= total;
      if (next < 0) next += total;
    }
    frame = static_cast<int>(next);
  }
  // An unchanged frame ends the step with no renderer call and no callback, so a finished play
  // that rests on its end frame does not fire again.
  if (frame == CurrentFrame) return;
  CurrentFrame = frame;
  if ((frame == endFrame && mCallback) || has_attach_nodes_) [[unlikely]] {
    clock_renderer_->PlayAnimationFrame(frame);
    if (frame == endFrame && mCallback) FireCallback();
    // CurrentFrame, not frame: the callback may have started another play, and the nodes must
    // follow that one.
    if (has_attach_nodes_) SyncAttachPoints(CurrentFrame);
    return;
  }
  // Nothing follows the renderer's call here, so it can end the step.
  clock_renderer_->PlayAnimationFrame(frame);
}

void AnimationPlayer::FireCallback() {
  std::shared_ptr<AnimationCallback> callback = mCallback;
  const bool looping = mLoop;
  // The call may start a new play, which replaces the player's arguments.
  std::optional<std::vector<int>> args = mCallbackParams;
  if (!looping) {
    // A finished play drops its callback before the call.
    mCallback.reset();
    mCallbackParams.reset();
  }
  // While this is set, ReplaceCallback does not dispose the callback, so a play started from
  // inside the call cannot tear down the object being run.
  mFiring = callback;
  bool done = false;
  try {
    done = callback->Invoke(args);
  } catch (const std::exception& e) {
    Logman::LogException(e);
  }
  mFiring.reset();
  if (!looping || mCallback != callback) {
    // Dropped, or replaced by a play that the callback started.
    callback->Dispose();
    return;
  }
  // A looping callback ends its own subscription by returning true.
  if (done) {
    mCallback.reset();
    mCallbackParams.reset();
    callback->Dispose();
  }
}

// ---- attach points ----

void AnimationPlayer::ResolveAttachTracks() {
  // Native skinned nodes are not driven from tracks. For the rest the path is alias to attach
  // point to clip to track, and a failed lookup is logged and leaves that node without a track,
  // which Sync shows as the parent's origin.
  if (isNativeSkinned()) return;
  Runtime::AttachManifest* manifest = AttachManifest.Get();
  if (manifest == nullptr) return;
  const std::string clip =
      mCurrentAnimationMetadata ? mCurrentAnimationMetadata->AnimationName : std::string();
  const std::string& owner = OwnerName();
  for (auto& [aliasName, node] : mAttach) {
    node.CurrentAttachMetadata = nullptr;
    if (!manifest->AttachMetadataDict) {
      Logman::LogErrorFormat("{0} attachMetadataDict 为空!", {owner});
      continue;
    }
    auto point = manifest->AttachMetadataDict->find(node.AttachAlias.AliasName);
    if (point == manifest->AttachMetadataDict->end()) {
      Logman::LogErrorFormat("{0} alias name {1} 未找到 ", {owner, node.AttachAlias.AliasName});
      continue;
    }
    const auto& tracks = point->second->AnimationMetadatDict;
    if (!tracks) {
      Logman::LogErrorFormat("{0} animationMetadatDict 为空!", {owner});
      continue;
    }
    auto track = tracks->find(clip);
    if (track == tracks->end()) {
      Logman::LogErrorFormat("{0} 动画 {1} 未找到", {owner, clip});
      continue;
    }
    // The track lives in the manifest's own list, so the pointer holds as long as that list is
    // neither changed nor destroyed.
    node.CurrentAttachMetadata = track->second;
  }
}

void AnimationPlayer::SyncAttachPoints(int frame) {
  if (isNativeSkinned() || !AttachManifest) return;
  for (auto& [aliasName, node] : mAttach) {
    // One node without a track sends all of them through the lookup again. That is allowed inside
    // this loop because ResolveAttachTracks changes the nodes but adds or removes no map entries.
    if (node.CurrentAttachMetadata == nullptr) ResolveAttachTracks();
    node.Sync(frame);
  }
}

void AnimationPlayer::Attach(const std::string& alias,
                             const engine::Handle<engine::GameObject>& object) {
  const std::string& owner = OwnerName();
  if (!object) {
    Logman::LogErrorFormat("{0} 挂在物体为空!", {owner});
    return;
  }
  if (!AttachManifest) {
    Logman::LogErrorFormat("{0} AttachManifest 为空!", {owner});
    return;
  }
  auto it = mAttach.find(alias);
  if (it == mAttach.end() || !it->second.Node) {
    Logman::LogErrorFormat("{0} 挂载点 {1} 未找到!", {owner, alias});
    return;
  }
  it->second.Attach(object);
}

// Unlike Attach, this needs neither a manifest nor a live Node: AttachNode::Detach works on the
// list and the object alone, so an object can be released after its node is gone.
void AnimationPlayer::Detach(const std::string& alias,
                             const engine::Handle<engine::GameObject>& object) {
  const std::string& owner = OwnerName();
  if (!object) {
    Logman::LogErrorFormat("{0} 挂载物为空!", {owner});
    return;
  }
  auto it = mAttach.find(alias);
  if (it == mAttach.end()) {
    Logman::LogErrorFormat("{0} 挂载点 {1} 未找到!", {owner, alias});
    return;
  }
  it->second.Detach(object);
}

void AnimationPlayer::GetAttachPosition(const std::string& alias, engine::Vector3& position,
                                        engine::Quaternion& rotation) {
  // Set first so that a failed lookup still returns a usable pose: origin, no rotation. On success
  // both values are in world space.
  position = engine::Vector3::zero;
  rotation = engine::Quaternion::identity;
  auto it = mAttach.find(alias);
  if (it == mAttach.end() || !it->second.Node) {
    Logman::LogErrorFormat("{0} 挂载点 {1} 未找到!", {OwnerName(), alias});
    return;
  }
  const engine::Matrix4x4 m = it->second.Node->transform().localToWorldMatrix();
  position = Core::Runtime::Matrix4x4Expansion::GetPosition(m);
  rotation = Core::Runtime::Matrix4x4Expansion::GetRotation(m);
}

// ---- bounds ----

engine::Bounds AnimationPlayer::GetBounds() {
  // Bounds are filed under the clip name, so this needs a current play; the alias overload
  // translates its name and works without one. The stored bounds are returned without applying the
  // player's transform.
  const std::string& owner = OwnerName();
  Runtime::AnimationBoundsManifest* manifest = AnimationBoundsManifest.Get();
  if (manifest == nullptr) {
    Logman::LogErrorFormat(" AnimationBoundsManifest 为空!", {owner});
    return ZeroBounds;
  }
  if (!mCurrentAnimationMetadata) {
    Logman::LogErrorFormat("mCurrentAnimationMetadata 为空!", {owner});
    return ZeroBounds;
  }
  const std::string& clip = mCurrentAnimationMetadata->AnimationName;
  if (const auto& dict = manifest->AnimationBoundsMetadataDict) {
    if (auto it = dict->find(clip); it != dict->end()) return it->second.ModelBounds;
  }
  Logman::LogErrorFormat("{0} 动画 : {1} 边界信息未找到!", {owner, clip});
  return ZeroBounds;
}

engine::Bounds AnimationPlayer::GetBounds(const std::string& alias) {
  const std::string& owner = OwnerName();
  Runtime::AnimationBoundsManifest* manifest = AnimationBoundsManifest.Get();
  if (manifest == nullptr) {
    Logman::LogErrorFormat("AnimationBoundsManifest 为空!", {owner});
    return ZeroBounds;
  }
  const std::string clip = ClipName(alias);
  if (clip.empty()) return ZeroBounds;
  if (const auto& dict = manifest->AnimationBoundsMetadataDict) {
    if (auto it = dict->find(clip); it != dict->end()) return it->second.ModelBounds;
  }
  Logman::LogErrorFormat("{0} 动画 : {1} 边界信息未找到!", {owner, clip});
  return ZeroBounds;
}

std::vector<std::string> AnimationPlayer::GetAllAnimationName() const {
  std::vector<std::string> names;
  names.reserve(AnimationAlias.size());
  for (const auto& a : AnimationAlias) names.push_back(a.AliasName);
  return names;
}

// ---- material values ----

void AnimationPlayer::SetColor(int id, engine::Color color, bool share) {
  if (RendererCheck()) animation_renderer_->SetColor(id, color, share);
}
void AnimationPlayer::SetColor(std::string_view name, engine::Color color, bool share) {
  if (RendererCheck()) animation_renderer_->SetColor(engine::PropertyToID(name), color, share);
}
void AnimationPlayer::SetFloat(int id, float value, bool share) {
  if (RendererCheck()) animation_renderer_->SetFloat(id, value, share);
}
void AnimationPlayer::SetFloat(std::string_view name, float value, bool share) {
  if (RendererCheck()) animation_renderer_->SetFloat(engine::PropertyToID(name), value, share);
}
void AnimationPlayer::SetMatrix(int id, const engine::Matrix4x4& matrix, bool share) {
  if (RendererCheck()) animation_renderer_->SetMatrix(id, matrix, share);
}
void AnimationPlayer::SetMatrix(std::string_view name, const engine::Matrix4x4& matrix,
                                bool share) {
  if (RendererCheck()) animation_renderer_->SetMatrix(engine::PropertyToID(name), matrix, share);
}
void AnimationPlayer::SetTexture(int id, const engine::Handle<engine::Object>& texture,
                                 bool share) {
  if (RendererCheck()) animation_renderer_->SetTexture(id, texture, share);
}
void AnimationPlayer::SetTexture(std::string_view name,
                                 const engine::Handle<engine::Object>& texture, bool share) {
  if (RendererCheck()) animation_renderer_->SetTexture(engine::PropertyToID(name), texture, share);
}
void AnimationPlayer::SetVector(int id, engine::Vector4 vector, bool share) {
  if (RendererCheck()) animation_renderer_->SetVector(id, vector, share);
}
void AnimationPlayer::SetVector(std::string_view name, engine::Vector4 vector, bool share) {
  if (RendererCheck()) animation_renderer_->SetVector(engine::PropertyToID(name), vector, share);
}

// ---- registration ----

void RegisterAnimationPlayer() {
  RegisterAnimationAssets();
  engine::ComponentFactory::Register<AnimationPlayer>();
  engine::ComponentFactory::RegisterAbstract<AnimationRendererBase>();
  using P = AnimationPlayer;
  engine::FieldTable<P>()
      .Field("Identity", &P::Identity)
      .Enum("AnimationType", &P::AnimationType,
            {{"MeshAnimation", 0}, {"SkinnedAnimation", 1}, {"NativeSkinnedAnimation", 2}})
      .List("AnimationAlias", &P::AnimationAlias,
            engine::FieldTable<Alias>().Field("AliasName", &Alias::AliasName).Field("Name",
                                                                                    &Alias::Name))
      .Field("CurrentName", &P::CurrentName)
      .Field("CurrentFrame", &P::CurrentFrame)
      .Field("AttachManifest", &P::AttachManifest)
      .Field("AnimationBoundsManifest", &P::AnimationBoundsManifest)
      // The renderer by path, looked up when the player wakes; a copy of a
      // woken player takes its renderer, mapped onto the copy's tree.
      .Custom(
          "AnimationRenderer",
          [](P& p, const nlohmann::json& v, const engine::TemplateContext& ctx) {
            if (v.is_null()) return;
            if (!v.is_string()) {
              engine::field_detail::Warn({&ctx, P::StaticTypeName(), "AnimationRenderer"},
                                         "expected a path of object names");
              return;
            }
            p.renderer_path = v.get<std::string>();
          },
          [](const P& from, P& to, const engine::CopyMap& map) {
            to.renderer_path = from.renderer_path;
            if (from.AnimationRenderer()) to.set_AnimationRenderer(map.Map(from.AnimationRenderer()));
          },
          [](const P& p) -> nlohmann::json {
            // A path still pending is written back as read; once Awake has taken it, the path is
            // worked out from the two transforms.
            if (p.renderer_path) return *p.renderer_path;
            if (const AnimationRendererBase* r = p.AnimationRenderer().Get())
              return engine::field_detail::PathBetween(p.transform(), r->transform());
            return nullptr;
          })
      .Register();
}

// The comma expression gives the void call a bool value, so that registration runs while static
// objects are initialised.
[[maybe_unused]] const bool kRegistered = (RegisterAnimationPlayer(), true);

}  // namespace Korvane::Animation::Runtime
