// LoadIcon against a loopback picture server, called from a real script:
// cache paths, downloads shared by waiting requests, what each function
// receives, and refused paths.

#include "ui/icons/load_icon.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "binding/state.h"
#include "engine/graphics/image.h"
#include "engine/runtime/engine_loop.h"
#include "testing/engine_folders.h"
#include "testing/files.h"
#include "testing/http_server.h"
#include "testing/lua_state.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "ui/bind.h"
#include "update/encrypt_util.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the script just enough of the sprite to report its size; textureWidth is -1 for a sprite
// without a texture.
void BindPictures(Lua::Registry& r) {
  r.Class<engine::Texture2D, engine::Object>();
  r.Class<engine::Sprite, engine::Object>()
      .Property("width", [](const engine::Sprite& s) { return s.rect.width; })
      .Property("height", [](const engine::Sprite& s) { return s.rect.height; })
      .Property("pivotX", [](const engine::Sprite& s) { return s.pivot.x; })
      .Property("textureWidth",
                [](const engine::Sprite& s) { return s.texture() ? s.texture()->width() : -1; });
}

// A blank picture. Its size serves as its identity: the tests recognise a served file by the "6x4"
// in the recorded text.
std::string Png(int w, int h) { return engine::EncodeToPNG(engine::PixelBuffer(w, h)); }

// Runs a real script against a local server whose files the test chooses. Serve() puts a body in
// place, Run() makes the request, PumpUntil() runs frames until the callbacks have recorded their
// arguments in the script table got, and Got() joins these into one string to compare. Hits() and
// LiveRefs() show what the strings cannot: how often the server was asked and whether functions
// were released.
class LoadIconTest : public ::testing::Test {
 protected:
  LoadIconTest() {
    testing::UseEngineFolders(dir.path());
    fs::create_directories(dir.path() / "data");
    server.server().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string body;
      bool found = false;
      {
        std::lock_guard lock(mutex);
        // Counted before the lookup, so requests that end in 404 count too.
        ++hits[req.path];
        auto it = files.find(req.path);
        if (it != files.end()) {
          body = it->second;
          found = true;
        }
      }
      // Keeps a download under way long enough for further requests to join it. The lock is
      // already released, so the test and other server threads can go on.
      std::this_thread::sleep_for(50ms);
      if (!found) {
        res.status = 404;
        return;
      }
      res.set_content(body, "application/octet-stream");
    });
    server.Start();
    // The component must exist before the script below runs, because the script stores Instance in
    // L once.
    icons = engine::GameObject::Create("Launcher")->AddComponent<LoadIcon>();
    state.Bind({&testing::BindEngineBases, &BindPictures, &BindLoadIcon});
    // record(tag) returns a callback that notes select("#", ...), which tells a lone nil from nil
    // plus a flag: a failed download gives "404 n=1 nil", an undecodable body "bad n=2 nil true".
    state.DoString(R"lua(
      got = {}
      L = Korvane.LoadIcon.Instance
      function record(tag)
        return function(...)
          local n, sprite, flag = select("#", ...), ...
          got[#got + 1] = tag .. " n=" .. n .. " " .. (sprite and ("sprite " .. sprite.width .. "x" .. sprite.height)
                                                        or "nil") .. (n > 1 and (" " .. tostring(flag)) or "")
        end
      end
    )lua",
                   "=t");
  }
  // The request handler uses the mutex and both maps, so the server stops before any member is
  // destroyed.
  ~LoadIconTest() override { server.Stop(); }

  void Run(const std::string& code) { state.DoString(code, "=t"); }
  std::string Got() {
    return state.Load("return table.concat(got, '|')", "=t").Call<std::string>();
  }
  int Count() { return state.Load("return #got", "=t").Call<int>(); }
  // Runs frames while it waits, so that finished downloads can be delivered on this thread; false
  // when fewer than n results came within 10 seconds.
  bool PumpUntil(int n) {
    return testing::WaitUntil([&] { return Count() >= n; }, 10s, [&] { loop.RunFrame(0.02f); });
  }
  // Ends in "/", because LoadImage joins base and name without adding one.
  std::string Base() const { return server.Url("/cdn/"); }
  // References to script values held from C++; equal counts before and after a request mean its
  // function was released.
  long LiveRefs() { return state.registry().Core()->live_refs.load(); }

  testing::TempDir dir;
  engine::EngineLoop loop;
  // The server's threads read both maps while the test changes them.
  void Serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex);
    files[path] = std::move(body);
  }
  int Hits(const std::string& path) {
    std::lock_guard lock(mutex);
    // A path that was never requested reads as 0.
    return hits[path];
  }
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::map<std::string, int> hits;
  testing::Loopback server;
  engine::Handle<LoadIcon> icons;
  Lua::State state;
};

TEST_F(LoadIconTest, ADownloadedIconIsCachedUnderTheTailOfItsName) {
  Serve("/cdn/head/7.png", Png(6, 4));
  // Taken before the callback exists, so the later comparison covers both requests.
  const long refs = LiveRefs();
  Run("L:LoadImage('" + Base() + "', 'icon', 'head/7.png', record('first'))");
  ASSERT_TRUE(PumpUntil(1));
  EXPECT_EQ(Got(), "first n=2 sprite 6x4 true");
  const std::string expected = engine::Application::persistentDataPath() + "/icon//7.png";
  EXPECT_EQ(LoadIcon::ImageCachePath("icon", "head/7.png"), expected);
  EXPECT_TRUE(fs::exists(expected));

  // Cached now: at once, with false; another folder with the same file name
  // shares the file.
  Run("got = {}; L:LoadImage('" + Base() + "', 'icon', 'other/7.png', record('again'))");
  // No frame runs between the request and this check, which shows that a cached file answers
  // within the call.
  EXPECT_EQ(Got(), "again n=2 sprite 6x4 false");
  EXPECT_EQ(Hits("/cdn/other/7.png"), 0);
  EXPECT_EQ(LiveRefs(), refs) << "every function is released after its call";

  auto sprite = LoadIcon::SpriteFromFile(expected, nullptr);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->pivot.x, 0.0f);
  EXPECT_EQ(sprite->pivot.y, 0.0f);
  EXPECT_EQ(sprite->texture()->width(), 6);
}

// An icon's pixels can be read back, bilinearly: left half clear, right
// half opaque.
TEST_F(LoadIconTest, AnIconsTextureIsReadable) {
  engine::PixelBuffer image(8, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x)
      image.SetPixel32(x, y, engine::Color32(255, 255, 255, x < 4 ? 0 : 255));
  const fs::path file = dir.path() / "half.png";
  testing::WriteFile(file, engine::EncodeToPNG(image));
  auto sprite = LoadIcon::SpriteFromFile(file.string(), nullptr);
  ASSERT_TRUE(sprite);
  auto texture = sprite->texture();
  ASSERT_TRUE(texture && texture->isReadable());
  EXPECT_EQ(texture->filterMode, engine::FilterMode::Bilinear);
  EXPECT_EQ(sprite->rect, engine::Rect(0, 0, 8, 2));
  // The picture is 8 wide, so u = 0.1 falls at 0.1 * 8 - 0.5 = 0.3, between texels 0 and 1, both
  // clear; u = 0.9 falls at 6.7, between two opaque ones. At u = 0.5 the position is 3.5, halfway
  // between clear texel 3 and opaque texel 4, hence 0.5.
  EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0.1f, 0.5f).a, 0.0f);
  EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0.9f, 0.5f).a, 1.0f);
  EXPECT_NEAR(texture->GetPixelBilinear(0.5f, 0.5f).a, 0.5f, 1e-6f);
  // A file that is no picture makes no sprite and leaves no texture behind.
  testing::WriteFile(dir.path() / "bad.png", "not a picture");
  std::string error;
  EXPECT_FALSE(LoadIcon::SpriteFromFile((dir.path() / "bad.png").string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(LoadIconTest, NoticesAreCachedByTheUrlsMd5AndCachedOnesGetOneArgument) {
  Serve("/cdn/notice/a.jpg", Png(3, 3));
  const std::string url = Base() + "notice/a.jpg";
  Run("L:LoadNoticeImage('" + url + "', 'notice', record('n1'))");
  ASSERT_TRUE(PumpUntil(1));
  Run("L:LoadNoticeImage('" + url + "', 'notice', record('n2'))");
  // The same url twice: the downloaded notice comes with true, the cached one without a flag,
  // again with no frame run in between.
  EXPECT_EQ(Got(), "n1 n=2 sprite 3x3 true|n2 n=1 sprite 3x3");
  const std::string md5 = EncryptUtil::CalculateMD5(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(url.data()), url.size()));
  EXPECT_TRUE(fs::exists(dir.path() / "data" / "notice" / (md5 + ".jpg")));
}

TEST_F(LoadIconTest, ThreeRequestsForOneMissingFileShareOneDownload) {
  Serve("/cdn/a/x.png", Png(2, 2));
  for (const char* tag : {"r1", "r2", "r3"})
    Run("L:LoadImage('" + Base() + "', 'icon', 'a/x.png', record('" + tag + "'))");
  // Counts files, not waiters, so three requests make one.
  EXPECT_EQ(icons->PendingDownloads(), 1u);
  ASSERT_TRUE(PumpUntil(3));
  EXPECT_EQ(Got(), "r1 n=2 sprite 2x2 true|r2 n=2 sprite 2x2 true|r3 n=2 sprite 2x2 true");
  EXPECT_EQ(Hits("/cdn/a/x.png"), 1);
  EXPECT_EQ(icons->PendingDownloads(), 0u);
}

TEST_F(LoadIconTest, FailedDownloadsAndBodiesThatAreNoImage) {
  Serve("/cdn/bad/page.png", "<html>not an image</html>");
  Run("L:LoadImage('" + Base() + "', 'icon', 'missing/none.png', record('404'))");
  Run("L:LoadImage('" + Base() + "', 'icon', 'bad/page.png', record('bad'))");
  ASSERT_TRUE(PumpUntil(2));
  const std::string got = Got();
  // The two downloads may finish in either order, so each result is searched for on its own.
  EXPECT_NE(got.find("404 n=1 nil"), std::string::npos) << got;
  EXPECT_NE(got.find("bad n=2 nil true"), std::string::npos) << got;
  EXPECT_FALSE(fs::exists(dir.path() / "data" / "icon" / "page.png"))
      << "a file that does not decode is removed";
  EXPECT_FALSE(fs::exists(dir.path() / "data" / "icon" / "none.png"));

  // It is fetched again later, and this time it is a picture.
  Serve("/cdn/bad/page.png", Png(1, 2));
  Run("got = {}; L:LoadImage('" + Base() + "', 'icon', 'bad/page.png', record('fixed'))");
  ASSERT_TRUE(PumpUntil(1));
  EXPECT_EQ(Got(), "fixed n=2 sprite 1x2 true");
  // One request for the page that did not decode and one for the picture; the removed file forced
  // the second.
  EXPECT_EQ(Hits("/cdn/bad/page.png"), 2);
}

TEST_F(LoadIconTest, TraversalsAreRefusedAndNothingIsWritten) {
  // The picture is there to be fetched, so a nil below comes from the refusal and not from a 404.
  Serve("/cdn/x.png", Png(1, 1));
  for (const auto& [d, name] :
       std::vector<std::pair<std::string, std::string>>{{"../out", "x.png"},
                                                        {"icon", "../../x.png"},
                                                        {"/tmp", "x.png"},
                                                        {"icon", "a/../x.png"},
                                                        {"a\\b", "x.png"},
                                                        {"icon", "a//x.png"}}) {
    // Long brackets keep the backslash of a\b as it is; in a quoted script string it would start
    // an escape.
    Run("got = {}; L:LoadImage('" + Base() + "', [[" + d + "]], [[" + name + "]], record('t'))");
    EXPECT_EQ(Got(), "t n=1 nil") << d << " " << name;
  }
  Run("got = {}; L:LoadNoticeImage('" + Base() + "x.png', '../up', record('n'))");
  EXPECT_EQ(Got(), "n n=1 nil");
  EXPECT_EQ(icons->PendingDownloads(), 0u);
  // Not even a folder was made for a refused request.
  EXPECT_TRUE(fs::is_empty(dir.path() / "data"));

  // A name without "/" is stored under the whole name.
  Run("got = {}; L:LoadImage('" + Base() + "', 'icon', 'x.png', record('plain'))");
  ASSERT_TRUE(PumpUntil(1));
  EXPECT_TRUE(fs::exists(dir.path() / "data" / "icon" / "x.png"));
}

TEST_F(LoadIconTest, AHugeHeaderIsRefusedWithoutDecoding) {
  // A PNG whose header claims 100000 x 100000 (its checksum left bad
  // would be refused earlier, so the header is made consistent).
  std::string png = Png(2, 2);
  // Width and height are the two big-endian numbers at bytes 16 and 20 of a PNG; 100000 is written
  // as 00 01 86 A0.
  for (int i = 0; i < 2; ++i) {
    const std::uint32_t v = 100000;
    for (int b = 0; b < 4; ++b)
      png[16 + i * 4 + b] = static_cast<char>((v >> (8 * (3 - b))) & 0xFF);
  }
  // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, and is stored
  // right behind them at byte 29.
  const auto crc = crc32(0, reinterpret_cast<const unsigned char*>(png.data() + 12), 17);
  for (int b = 0; b < 4; ++b) png[29 + b] = static_cast<char>((crc >> (8 * (3 - b))) & 0xFF);
  Serve("/cdn/huge.png", png);
  Run("L:LoadImage('" + Base() + "', 'icon', 'huge.png', record('huge'))");
  ASSERT_TRUE(PumpUntil(1));
  EXPECT_EQ(Got(), "huge n=2 nil true");
}

TEST_F(LoadIconTest, DestroyingTheComponentReleasesWaitingFunctions) {
  Serve("/cdn/slow.png", Png(1, 1));
  const long refs = LiveRefs();
  Run("L:LoadImage('" + Base() + "', 'icon', 'slow.png', record('late'))");
  // The waiting function is held by the pending entry.
  EXPECT_GT(LiveRefs(), refs);
  engine::Object::DestroyImmediate(icons->gameObject());
  EXPECT_EQ(LiveRefs(), refs);
  // Well past the server's 50 ms delay, so the answer arrives after the component is gone and must
  // not reach the script.
  testing::KeepRunning([&] { loop.RunFrame(0.02f); }, 300ms);
  EXPECT_EQ(Count(), 0);
}

}  // namespace
}  // namespace Korvane
