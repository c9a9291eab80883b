/*
 * Turns picture requests from scripts into sprites, using one cache file per picture. A request
 * first becomes a cache path; a file already there is decoded and handed over at once, otherwise
 * the callback waits in pending_ under that path and the first waiter starts an HTTP task. The
 * task's handlers come back with the path, take the whole entry out of pending_ and answer its
 * waiters. The handlers hold a handle to the component, so a task that ends after the component is
 * gone does nothing.
 */
#include "ui/icons/load_icon.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/logman.h"
#include "engine/graphics/image_decode.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"
#include "update/encrypt_util.h"
#include "update/http/http.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"

namespace Korvane {
namespace {

using Core::Runtime::Http::HTTPStates;
using Core::Runtime::Http::HttpTask;

// Each segment of a relative name, percent-encoded, joined with "/".
std::string EncodeSegments(const std::string& name) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    // On the last segment slash is npos, so the count is huge and substr cuts it at the end of the
    // name. A name ending in "/" gives an empty last segment, as start may equal the length.
    out += Core::Runtime::Http::Http::UrlEncode(name.substr(start, slash - start));
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// An empty dir is accepted here and puts the file directly in the persistent folder.
bool SafeDir(const std::string& dir) { return dir.empty() || engine::Resources::IsSafeName(dir); }

// The number of arguments carries meaning: without a value in downloaded the script gets the
// sprite alone, otherwise the sprite and the flag.
void CallWith(LuaDelegate& func, const engine::Handle<engine::Sprite>& sprite,
              std::optional<bool> downloaded) {
  // Releases the function on each way out, including the early return and an exception from the
  // call.
  struct Release {
    LuaDelegate& f;
    ~Release() { f.Dispose(); }
  } release{func};
  if (!func.HasFunction()) return;
  if (downloaded) {
    if (sprite) {
      func.func.Call(sprite, *downloaded);
    } else {
      func.func.Call(nullptr, *downloaded);
    }
  } else if (sprite) {
    func.func.Call(sprite);
  } else {
    func.func.Call(nullptr);
  }
}

}  // namespace

ENGINE_REGISTER_COMPONENT(LoadIcon);

void LoadIcon::Awake() { sInstance = engine::Handle<LoadIcon>(this); }

void LoadIcon::OnDestroy() {
  // A component that woke later may have taken over sInstance; it then stays.
  if (sInstance.Get() == this) sInstance.Reset();
  // The waiters are dropped without being called. Moving the map out first leaves pending_ empty
  // while the functions are released.
  auto pending = std::move(pending_);
  for (auto& [path, waiters] : pending)
    for (auto& w : waiters) w->func.Dispose();
}

std::optional<std::string> LoadIcon::ImageCachePath(const std::string& dir,
                                                    const std::string& name) {
  // The whole name is checked, though only its last segment reaches the path: with one dir,
  // "head/7.png" and "other/7.png" share a file.
  if (!SafeDir(dir) || !engine::Resources::IsSafeName(name)) return std::nullopt;
  const std::size_t slash = name.rfind('/');
  // The tail keeps its "/", so two stand in a row before the file name; a
  // name without one is stored under the whole name.
  const std::string tail = slash == std::string::npos ? name : name.substr(slash);
  return engine::Application::persistentDataPath() + "/" + dir + "/" + tail;
}

std::optional<std::string> LoadIcon::NoticeCachePath(const std::string& url,
                                                     const std::string& dir) {
  if (!SafeDir(dir)) return std::nullopt;
  // The hash covers the full url, so a changed query gives a new file. The ".jpg" ending says
  // nothing about the format, since the decoder receives only the bytes.
  const std::string md5 = EncryptUtil::CalculateMD5(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(url.data()), url.size()));
  return engine::Application::persistentDataPath() + "/" + dir + "/" + md5 + ".jpg";
}

engine::Handle<engine::Sprite> LoadIcon::SpriteFromFile(const std::string& path,
                                                        std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "the file cannot be opened";
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string name = std::filesystem::path(path).filename().string();
  // A texture whose pixels stay readable, so that alpha hit tests on the
  // icon can sample it.
  auto texture = engine::Object::Create<engine::Texture2D>(name, 1, 1);
  if (!engine::LoadImage(*texture, bytes.str(), error)) {
    // No sprite refers to the texture yet, so it has to be destroyed here.
    engine::Object::DestroyImmediate(engine::Handle<engine::Object>(texture));
    return {};
  }
  auto sprite = engine::Object::Create<engine::Sprite>(name);
  sprite->ownTexture = texture;
  sprite->rect = engine::Rect(0.0f, 0.0f, static_cast<float>(texture->width()),
                              static_cast<float>(texture->height()));
  sprite->pivot = engine::Vector2(0.0f, 0.0f);
  return sprite;
}

void LoadIcon::LoadImage(const std::string& baseUrl, const std::string& dir,
                         const std::string& name, Lua::LuaFunction callback) {
  const auto path = ImageCachePath(dir, name);
  if (!path) {
    engine::Debug::LogError("LoadIcon.LoadImage: refused the cache path of dir '" + dir +
                            "' and name '" + name + "'");
    LuaDelegate func(std::move(callback));
    CallWith(func, {}, std::nullopt);
    return;
  }
  // Nothing is put between base and name, so baseUrl must bring its own final "/". The url uses
  // the encoded name, the cache path the plain one.
  Request(baseUrl + EncodeSegments(name), *path, /*notice=*/false, std::move(callback));
}

void LoadIcon::LoadNoticeImage(const std::string& url, const std::string& dir,
                               Lua::LuaFunction callback) {
  const auto path = NoticeCachePath(url, dir);
  if (!path) {
    engine::Debug::LogError("LoadIcon.LoadNoticeImage: refused the cache folder '" + dir + "'");
    LuaDelegate func(std::move(callback));
    CallWith(func, {}, std::nullopt);
    return;
  }
  Request(url, *path, /*notice=*/true, std::move(callback));
}

void LoadIcon::Request(const std::string& url, const std::string& path, bool notice,
                       Lua::LuaFunction callback) {
  std::error_code ec;
  // While a download for this path is pending, the file is not read even if it exists, because the
  // task saves to that same path; the request joins the waiters.
  if (pending_.find(path) == pending_.end() && std::filesystem::exists(path, ec)) {
    std::string error;
    auto sprite = SpriteFromFile(path, &error);
    if (!sprite) {
      engine::Debug::LogError("LoadIcon: the cached file " + path + " does not read: " + error);
      // This request still ends with nil; the removal lets the next one download the file again.
      std::filesystem::remove(path, ec);
    }
    LuaDelegate func(std::move(callback));
    CallWith(func, sprite, notice ? std::nullopt : std::optional<bool>(false));
    return;
  }
  auto waiter = std::make_shared<Waiter>();
  waiter->func = LuaDelegate(std::move(callback));
  waiter->notice = notice;
  auto& waiters = pending_[path];
  waiters.push_back(std::move(waiter));
  // Waiters are grouped by path, not by url, so a later one gets the picture from the first one's
  // url.
  if (waiters.size() > 1) return;  // the running download serves this one too

  auto task = std::make_shared<HttpTask>();
  task->UrlList = {url};
  task->SavePath = path;
  task->RetryMax = 1;
  // A handle instead of this, because the task can outlive the component.
  const engine::Handle<LoadIcon> self(this);
  task->FinishedHandler = [self, path](HttpTask&, HTTPStates, const std::string&, int) {
    if (self) self->OnReceiveByte(path);
    return true;
  };
  task->ErrorHandler = [self, path](HttpTask&, HTTPStates state, const std::string& text,
                                    int status) {
    if (self) self->OnError(path, static_cast<int>(state), text, status);
  };
  ThreadPool::Instance().AddTask(task);
}

void LoadIcon::OnReceiveByte(const std::string& path) {
  // The entry leaves the map before any script runs, so a callback that asks for the same picture
  // again starts a fresh request instead of joining a finished one.
  auto node = pending_.extract(path);
  std::string error;
  auto sprite = SpriteFromFile(path, &error);
  if (!sprite) {
    engine::Debug::LogError("LoadIcon: the downloaded file " + path + " does not read: " + error);
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  if (!node) return;
  // One sprite is decoded and shared by the waiters.
  for (auto& w : node.mapped()) CallWith(w->func, sprite, true);
}

void LoadIcon::OnError(const std::string& path, int code, const std::string& text, int status) {
  auto node = pending_.extract(path);
  // A single nil, without the flag, sets a failed download apart from one that arrived but did not
  // decode.
  if (node)
    for (auto& w : node.mapped()) CallWith(w->func, {}, std::nullopt);
  Logman::LogFormat("ErrorCode:{0}, ErrorInfo:{1}, stateCode:{2}", {code, text, status});
}

}  // namespace Korvane
