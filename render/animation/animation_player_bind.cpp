// AnimationPlayer for scripts:
//
//   local player = model:GetComponent(typeof(Korvane.Animation.Runtime.AnimationPlayer))
//   player:Play("attack", false, false, function(self) self:OnAttackEnd() end, self)
//   player:PlayFrame("idle", 3)
//   local pos, rot = player:GetAttachPosition("hand", Vector3.zero, Quaternion.identity)
//   player:SetColor("_Color", Color.red, false)
//
// A script end callback is called with its table (nil without one); a
// boolean true answer finishes a looping play's callback, anything else keeps
// it. The player lets go of the function and the table once it has dropped
// the callback and no call of it is running.

#include <lua.hpp>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/binding.h"
#include "binding/lua_delegate.h"
#include "render/animation/animation_player.h"
#include "render/bind.h"

namespace Korvane {

namespace {

using namespace Animation::Runtime;

// Fits a script function and its table to the player's end-of-clip callback. The int arguments of
// the play are not handed on; the table is the one argument the function gets.
class ScriptAnimationCallback final : public AnimationCallback {
 public:
  ScriptAnimationCallback(Lua::LuaFunction func, Lua::LuaTable self)
      : delegate_(std::move(func), std::move(self)) {}
  // Releases the references also when a callback is destroyed without a Dispose from the player.
  // After a normal release this is the second Dispose on the same delegate, so the delegate must
  // accept being disposed twice.
  ~ScriptAnimationCallback() override { delegate_.Dispose(); }

  bool Invoke(const std::optional<std::vector<int>>&) override {
    if (!delegate_.HasFunction()) return false;
    const Lua::LuaRef answer = delegate_.Call<Lua::LuaRef>(delegate_.self);
    // Lua's own truth rule is not used: 1 and 'yes' count as true in Lua, yet only a real boolean
    // may finish the callback. A function that returns nothing is kept as well.
    if (answer.Type() != LUA_TBOOLEAN) return false;
    lua_State* L = answer.Core()->L;
    // The push must be matched by the pop below, or each call would leave a value on the Lua
    // stack.
    answer.Push(L);
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return done;
  }

  void Dispose() override { delegate_.Dispose(); }

 private:
  LuaDelegate delegate_;
};

using AliasTables = std::map<std::string, std::map<std::string, std::string>>;

}  // namespace

// Overloaded methods go through lambdas, because the address of an overloaded member is ambiguous
// by itself. Their id and name forms are registered under one script name.
void BindAnimationPlayer(Lua::Registry& r) {
  using P = AnimationPlayer;
  using engine::Color;
  using engine::Handle;
  using engine::Matrix4x4;
  using engine::Vector4;
  r.Class<P, engine::Behaviour>()
      .Method(
          "Play",
          [](P& p, const std::string& alias, std::optional<bool> loop, std::optional<bool> reverse,
             std::optional<Lua::LuaFunction> func, std::optional<Lua::LuaTable> table) {
            // Stays null when no live function is given, and the play then has no end callback.
            std::shared_ptr<AnimationCallback> callback;
            if (func && func->IsLive())
              callback = std::make_shared<ScriptAnimationCallback>(
                  std::move(*func), table ? std::move(*table) : Lua::LuaTable());
            // C++ default arguments do not apply to a missing script argument, so the defaults of
            // Play are repeated here and must change together with its declaration.
            p.Play(alias, loop.value_or(true), reverse.value_or(false), std::move(callback));
          })
      .Method("PlayFrame", &P::PlayFrame)
      .Method("Pause", &P::Pause)
      .Method("Continue", &P::Continue)
      .Method("SetPlaySpeed", &P::SetPlaySpeed)
      .Method("SetVisible", &P::SetVisible)
      .Method("GetFrameCount", &P::GetFrameCount)
      .Method("GetBounds", [](P& p) { return p.GetBounds(); })
      .Method("GetBounds", [](P& p, const std::string& alias) { return p.GetBounds(alias); })
      .Method("GetAllAnimationName", &P::GetAllAnimationName)
      .Method("GetAnimationTypeInt", &P::GetAnimationTypeInt)
      .Method("Attach", &P::Attach)
      .Method("Detach", &P::Detach)
      .Method("GetAttachPosition",
              [](P& p, const std::string& alias, Lua::Out<engine::Vector3>& position,
                 Lua::Out<engine::Quaternion>& rotation) {
                // The values the script passes in are not read: Vector3.one given for an unknown
                // attach point comes back as zero.
                engine::Vector3 pos;
                engine::Quaternion rot;
                p.GetAttachPosition(alias, pos, rot);
                position = pos;
                rotation = rot;
              })
      .Method("SetColor", [](P& p, int id, Color v, bool share) { p.SetColor(id, v, share); })
      .Method("SetColor", [](P& p, const std::string& name, Color v,
                             bool share) { p.SetColor(name, v, share); })
      .Method("SetFloat", [](P& p, int id, float v, bool share) { p.SetFloat(id, v, share); })
      .Method("SetFloat", [](P& p, const std::string& name, float v,
                             bool share) { p.SetFloat(name, v, share); })
      .Method("SetMatrix",
              [](P& p, int id, const Matrix4x4& v, bool share) { p.SetMatrix(id, v, share); })
      .Method("SetMatrix", [](P& p, const std::string& name, const Matrix4x4& v,
                              bool share) { p.SetMatrix(name, v, share); })
      .Method("SetTexture", [](P& p, int id, const Handle<engine::Object>& v,
                               bool share) { p.SetTexture(id, v, share); })
      .Method("SetTexture", [](P& p, const std::string& name, const Handle<engine::Object>& v,
                               bool share) { p.SetTexture(name, v, share); })
      .Method("SetVector", [](P& p, int id, Vector4 v, bool share) { p.SetVector(id, v, share); })
      .Method("SetVector", [](P& p, const std::string& name, Vector4 v,
                              bool share) { p.SetVector(name, v, share); })
      .Property(
          "AnimationAlias", [](const P& p) { return p.AnimationAlias; },
          [](P& p, const std::vector<std::shared_ptr<Alias>>& list) {
            // The new list is built apart and moved in at the end, so a missing alias throws
            // before the player's list is touched. Reading the property gives a copy, so a script
            // that edits it must assign the list back.
            std::vector<Alias> values;
            values.reserve(list.size());
            for (const auto& a : list) {
              if (!a) throw std::invalid_argument("AnimationAlias: the list holds a missing alias");
              values.push_back(*a);
            }
            p.AnimationAlias = std::move(values);
          })
      .Field("AnimationType", &P::AnimationType)
      .Property("AnimationRenderer", &P::AnimationRenderer, &P::set_AnimationRenderer)
      .Field("CurrentFrame", &P::CurrentFrame)
      .Field("CurrentName", &P::CurrentName)
      .StaticProperty(
          "AnimationAliasMap",
          [] {
            // Copies the maps, so edits to the answer do not reach the players. An identity
            // without a map is left out.
            AliasTables out;
            for (const auto& [identity, map] : P::AnimationAliasMap)
              if (map)
                out.emplace(identity, std::map<std::string, std::string>(map->begin(), map->end()));
            return out;
          },
          [](const AliasTables& tables) {
            // Replaces the whole registry, including identities the new table does not name. A
            // player that already holds its AliasMap keeps the old map alive through its
            // shared_ptr and does not see the new one.
            P::AnimationAliasMap.clear();
            for (const auto& [identity, map] : tables)
              P::AnimationAliasMap.emplace(
                  identity, std::make_shared<P::AliasMapType>(map.begin(), map.end()));
          })
      .StaticProperty("ZeroBounds", [] { return P::ZeroBounds; });
}

}  // namespace Korvane
