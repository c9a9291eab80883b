#pragma once
// LoadIcon: gives scripts sprites made from pictures on web servers, cached
// in the persistent data folder. The launch sequence adds the one component
// to the launcher's object; scripts reach it through Instance():
//
//   LoadIcon.Instance:LoadImage(base, "icon", "head/7.png", function(sprite, downloaded) ... end)
//   LoadIcon.Instance:LoadNoticeImage(url, "notice", function(sprite, downloaded) ... end)
//
// A cached file becomes a sprite at once; a missing one is downloaded once
// by the worker pool, however many requests wait for it, and each waiting
// function is called once on the main thread: (sprite, true) when it decoded,
// (nil, true) when it did not (the file is then removed so that a later
// request fetches it again), (nil) when the download failed. A dir or name
// that would leave the persistent folder is refused: the function gets nil
// at once and nothing is written.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/lua_delegate.h"
#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"

namespace Korvane {

class LoadIcon : public engine::Behaviour {
  ENGINE_TYPE(LoadIcon, "Korvane.LoadIcon")

  // The component, once created; null before.
  static engine::Handle<LoadIcon> Instance() { return sInstance; }

  void LoadImage(const std::string& baseUrl, const std::string& dir, const std::string& name,
                 Lua::LuaFunction callback);
  void LoadNoticeImage(const std::string& url, const std::string& dir, Lua::LuaFunction callback);

  // The cache file of a LoadImage or LoadNoticeImage request; nothing when
  // dir or name is refused.
  static std::optional<std::string> ImageCachePath(const std::string& dir, const std::string& name);
  static std::optional<std::string> NoticeCachePath(const std::string& url, const std::string& dir);

  // A sprite over the whole picture of the file; null (reason in *error)
  // when it does not read or decode.
  static engine::Handle<engine::Sprite> SpriteFromFile(const std::string& path, std::string* error);

  // Downloads under way, by cache file.
  std::size_t PendingDownloads() const { return pending_.size(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // One waiting script function and whether it hears of a cached file with
  // one argument (notices) or two.
  struct Waiter {
    LuaDelegate func;
    bool notice = false;
  };
  void Request(const std::string& url, const std::string& path, bool notice,
               Lua::LuaFunction callback);
  void OnReceiveByte(const std::string& path);
  void OnError(const std::string& path, int code, const std::string& text, int status);

  static inline engine::Handle<LoadIcon> sInstance;
  std::map<std::string, std::vector<std::shared_ptr<Waiter>>> pending_;
};

}  // namespace Korvane
