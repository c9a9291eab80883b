/*
 * Runs the LZMA and zip helpers on real files in a temporary folder and compares the results byte
 * for byte. The LZMA tests send packed data through all four decompression forms, first intact and
 * then damaged. The zip tests pack and extract trees, build awkward archives directly with libzip,
 * and check the disk for files in the wrong place. Extraction posts its callbacks, so a test has
 * to drain the main-thread dispatcher before it looks at what they collected.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <set>

#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"
#include "update/archive/zip_helper.h"
#include "update/archive/zip_utils.h"
#include "update/download_queue_test_support.h"

namespace Korvane {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Bytes = ZipUtils::Bytes;

Bytes ReadBytes(const fs::path& p) {
  std::string s = ReadFile(p);
  return Bytes(s.begin(), s.end());
}

// The generator starts from a fixed value, so the same n gives the same bytes on every run;
// unsigned arithmetic wraps at 2^32, which is well defined. A 2048-byte block holds 1024 bytes of
// text, then 1024 of noise, so Sample(5) is just "lorem".
std::string Sample(std::size_t n) {
  std::string s;
  s.reserve(n);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Half text, half noise, so the coder has both kinds of work.
    s.push_back(i % 2048 < 1024 ? "lorem ipsum "[i % 12] : static_cast<char>(x >> 24));
  }
  return s;
}

// The sizes cover an empty file, a single byte, a few Sample blocks and 300000 bytes, more than
// four of the coder's 64 KiB buffers, which forces refills.
TEST(ZipUtilsTest, RoundTripsThroughEveryDecompressionForm) {
  TempDir dir;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{300000}}) {
    const std::string content = Sample(size);
    WriteFile(dir / "src.bin", content);
    ZipUtils::CompressFileLZMA((dir / "src.bin").string(), (dir / "out/packed.lzma").string());
    const Bytes packed = ReadBytes(dir / "out/packed.lzma");

    // Has to stop the test, since the next line takes 13 bytes from packed and would run past the
    // end of a shorter file.
    ASSERT_GE(packed.size(), ZipUtils::HeaderSize) << size;
    const Bytes header(packed.begin(), packed.begin() + 13);
    // Written out as literals, so a change to the compressor's settings fails here even if
    // decompression still works.
    Bytes expected = {0x5D, 0x00, 0x00, 0x40, 0x00};
    for (int i = 0; i < 8; ++i) expected.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    EXPECT_EQ(header, expected) << size;

    ASSERT_TRUE(ZipUtils::DecompressFileLZMA((dir / "out/packed.lzma").string(),
                                             (dir / "a/b/file.bin").string()));
    EXPECT_EQ(ReadFile(dir / "a/b/file.bin"), content) << size;

    ASSERT_TRUE(ZipUtils::DecompressFileLZMA(packed, (dir / "c/bytes.bin").string()));
    EXPECT_EQ(ReadFile(dir / "c/bytes.bin"), content) << size;

    std::stringstream in(std::string(packed.begin(), packed.end()));
    in.seekg(7);  // the stream form rewinds first
    auto stream = ZipUtils::DecompressFileLZMA(static_cast<std::istream&>(in));
    ASSERT_TRUE(stream) << size;
    // The result comes back positioned at its end, so tellg gives the size, while str returns the
    // whole content wherever the position is.
    EXPECT_EQ(static_cast<std::size_t>(stream->tellg()), size);
    EXPECT_EQ(stream->str(), content) << size;

    auto bytes = ZipUtils::DecompressFileLZMA(packed);
    ASSERT_TRUE(bytes) << size;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content) << size;
  }
}

// Feeds each damaged input to all four forms. Only the form that returns bytes fails silently; the
// other three each log one error in their own wording, which is how the counts below tell them
// apart.
TEST(ZipUtilsTest, BadInputFailsInEveryForm) {
  TempDir dir;
  WriteFile(dir / "src.bin", Sample(20000));
  ZipUtils::CompressFileLZMA((dir / "src.bin").string(), (dir / "p.lzma").string());
  const Bytes good = ReadBytes(dir / "p.lzma");

  struct Case {
    const char* what;
    Bytes data;
  };
  Bytes truncated(good.begin(), good.begin() + good.size() / 2);
  Bytes shortHeader(good.begin(), good.begin() + 9);
  Bytes badProps = good;
  // 0xE1 is 225, the lowest property byte that Decode refuses.
  badProps[0] = 0xE1;
  Bytes negativeLength = good;
  // Byte 12 is the top byte of the length. 0x80 there sets bit 63, so the value is negative as a
  // signed number without being the all-ones mark for an unknown length.
  negativeLength[12] = 0x80;
  Bytes longer = good;  // claims one byte more than the stream holds
  // 20000 is 0x4E20, so the low byte goes from 0x20 to 0x21 with no carry.
  longer[5] = static_cast<std::uint8_t>(longer[5] + 1);
  Bytes noise(4096);
  // The noise starts with 3 and its thirteenth byte is 87, so it passes the checks on property
  // byte and length sign and has to be turned down by the decoder itself.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<Case> cases = {{"truncated", truncated}, {"short header", shortHeader},
                                   {"bad props", badProps},  {"negative length", negativeLength},
                                   {"longer", longer},       {"noise", noise},
                                   {"empty", Bytes{}}};
  for (const Case& c : cases) {
    engine::LogCapture log;
    EXPECT_FALSE(ZipUtils::DecompressFileLZMA(c.data)) << c.what;
    // Checked first, while nothing else in this round has logged.
    EXPECT_EQ(log.Entries().size(), 0u) << c.what;

    std::stringstream in(std::string(c.data.begin(), c.data.end()));
    EXPECT_EQ(ZipUtils::DecompressFileLZMA(static_cast<std::istream&>(in)), nullptr) << c.what;
    EXPECT_EQ(log.Count(engine::LogType::Error, "DecompressFileLZMA:: decompress is error :"), 1)
        << c.what;

    EXPECT_FALSE(ZipUtils::DecompressFileLZMA(c.data, (dir / "t.bin").string())) << c.what;
    EXPECT_EQ(
        log.Count(engine::LogType::Error, "DecompressFileLZMA:: decompress is error ,uncomPath:" +
                                              (dir / "t.bin").string()),
        1)
        << c.what;

    WriteFile(dir / "in.lzma", std::string(c.data.begin(), c.data.end()));
    EXPECT_FALSE(
        ZipUtils::DecompressFileLZMA((dir / "in.lzma").string(), (dir / "t2.bin").string()));
    EXPECT_EQ(log.Count(engine::LogType::Error, "DecompressFileLZMA:decompress is err,compPath:" +
                                                    (dir / "in.lzma").string()),
              1)
        << c.what;
  }
}

TEST(ZipUtilsTest, CompressingAMissingFileThrows) {
  TempDir dir;
  EXPECT_THROW(ZipUtils::CompressFileLZMA((dir / "none").string(), (dir / "x").string()),
               ZipUtils::LzmaError);
}

// Entry names of an archive in order.
std::vector<std::string> EntryNames(const fs::path& archive) {
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  // ASSERT_NE needs a function returning void, so a failed open is recorded here and answered with
  // an empty list.
  EXPECT_NE(za, nullptr);
  std::vector<std::string> names;
  if (za == nullptr) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    names.push_back(st.name);
  }
  zip_discard(za);
  return names;
}

TEST(ZipHelperTest, CreateZipNamesEntriesFromTheRoot) {
  TempDir dir;
  WriteFile(dir / "root/b/c.txt", "hello");
  ASSERT_TRUE(ZipHelper::CreateZip((dir / "root").string(), (dir / "out.zip").string()));
  EXPECT_EQ(EntryNames(dir / "out.zip"), std::vector<std::string>{"/b/c.txt"});

  // A tree without files takes CreateZip's separate path for an empty archive, and the result must
  // still open as a zip.
  fs::create_directories(dir / "empty");
  ASSERT_TRUE(ZipHelper::CreateZip((dir / "empty/").string(), (dir / "empty.zip").string()));
  EXPECT_TRUE(EntryNames(dir / "empty.zip").empty());
}

TEST(ZipHelperTest, ZipRoundTripReportsFilesAndBytes) {
  TempDir dir;
  const std::string big = Sample(100000);
  WriteFile(dir / "src/a.txt", "alpha");
  WriteFile(dir / "src/sub/deeper/b.bin", big);
  fs::create_directories(dir / "src/nothing");
  ASSERT_TRUE(ZipHelper::CreateZip((dir / "src").string(), (dir / "t.zip").string()));
  EXPECT_LT(fs::file_size(dir / "t.zip"), big.size());  // deflated

  std::vector<std::string> files;
  std::vector<std::int64_t> totals;
  ZipHelper::UnZipFile(
      "  " + (dir / "t.zip").string() + " ", (dir / "out").string(),
      [&](std::int64_t n) { totals.push_back(n); },
      [&](const std::string& name) { files.push_back(name); });
  EXPECT_TRUE(files.empty());  // delivered through the dispatcher only
  engine::MainThreadDispatcher::Drain();
  std::set<std::string> names(files.begin(), files.end());
  EXPECT_EQ(names, (std::set<std::string>{"/a.txt", "/sub/deeper/b.bin"}));
  ASSERT_FALSE(totals.empty());
  // The posted calls read the running total when they run. They run in Drain, after extraction has
  // ended, so they report the final 100000 + 5 bytes.
  EXPECT_EQ(totals.back(), static_cast<std::int64_t>(big.size() + 5));
  EXPECT_EQ(ReadFile(dir / "out/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dir / "out/sub/deeper/b.bin"), big);
}

// Builds an archive by hand, the way a hostile or foreign tool might.
void AddEntry(zip_t* za, const std::string& name, const std::string& data, bool link = false) {
  // libzip frees the buffer with free, because the last argument below is 1, so it has to come
  // from malloc. It is read when the archive is closed, after this function has returned. The
  // extra byte avoids a zero-sized allocation for empty data.
  auto* copy = static_cast<char*>(malloc(data.size() + 1));
  memcpy(copy, data.data(), data.size());
  zip_source_t* src = zip_source_buffer(za, copy, data.size(), 1);
  ASSERT_NE(src, nullptr);
  zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  ASSERT_GE(idx, 0) << name << ": " << zip_strerror(za);
  if (link) {
    zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
}

TEST(ZipHelperTest, HostileEntriesExtractNothingOutsideTheTarget) {
  TempDir dir;
  const fs::path archive = dir / "hostile.zip";
  {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    AddEntry(za, "../evil1.txt", "x");
    AddEntry(za, "/../evil2.txt", "x");
    AddEntry(za, "ok/../../evil3.txt", "x");
    AddEntry(za, "//evil4.txt", "x");
    AddEntry(za, "C:/evil5.txt", "x");
    AddEntry(za, "..\\evil6.txt", "x");
    AddEntry(za, "./evil7.txt", "x");
    // The name is harmless; only the attributes mark this entry as a link, and its data is the
    // link's target.
    AddEntry(za, "link", "../../outside", /*link=*/true);
    AddEntry(za, "good/ok.txt", "fine");
    // Index 9 also proves that the nine entries before it were added, since a failed ASSERT inside
    // AddEntry returns from that helper only.
    ASSERT_EQ(zip_dir_add(za, "folder/", ZIP_FL_ENC_UTF_8), 9);
    ASSERT_EQ(zip_close(za), 0);
  }
  // The target sits two levels down, so a path climbing out of it by one or two steps still ends
  // in the temporary folder, where the scan below finds it.
  fs::create_directories(dir / "box/target");
  engine::LogCapture log;
  std::vector<std::string> files;
  ZipHelper::UnZipFile(archive.string(), (dir / "box/target").string(), {},
                       [&](const std::string& n) { files.push_back(n); });
  engine::MainThreadDispatcher::Drain();

  EXPECT_EQ(files, std::vector<std::string>{"good/ok.txt"});
  EXPECT_EQ(log.Count(engine::LogType::Error, "unsafe zip entry skipped"), 8);
  std::set<std::string> found;
  for (auto& e : fs::recursive_directory_iterator(dir.path())) {
    found.insert(fs::relative(e.path(), dir.path()).generic_string());
  }
  // The folder entry leaves an empty folder, while the refused entries leave nothing, not even the
  // parent folder ok.
  EXPECT_EQ(found, (std::set<std::string>{"hostile.zip", "box", "box/target", "box/target/good",
                                          "box/target/good/ok.txt", "box/target/folder"}));
}

// The entry name /jump/x.txt is fine as text. In the target, though, jump is a link to a folder
// next to it, so only the check on the resolved path can refuse the entry.
TEST(ZipHelperTest, EntriesDoNotFollowLinksAlreadyInTheTarget) {
  TempDir dir;
  fs::create_directories(dir / "target");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "target/jump");
  WriteFile(dir / "src/jump/x.txt", "x");
  ASSERT_TRUE(ZipHelper::CreateZip((dir / "src").string(), (dir / "a.zip").string()));
  ZipHelper::UnZipFile((dir / "a.zip").string(), (dir / "target").string());
  engine::MainThreadDispatcher::Drain();
  EXPECT_FALSE(fs::exists(dir / "elsewhere/x.txt"));
}

TEST(ZipHelperTest, UnreadableArchivesAreLogged) {
  TempDir dir;
  WriteFile(dir / "not.zip", "this is not a zip archive at all");
  struct Case {
    std::string path, message;
  };
  const std::vector<Case> cases = {
      {"", "压缩文件路径为空!"},
      {(dir / "missing.zip").string(), "压缩文件 " + (dir / "missing.zip").string() + " 未找到!"},
      {(dir / "not.zip").string(),
       "对文件 " + (dir / "not.zip").string() + " 无法 new ZipInputStream, "},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    ZipHelper::UnZipFile(c.path, (dir / "out").string());
    EXPECT_EQ(log.Count(engine::LogType::Error, c.message), 1) << c.path;
  }
  // The target folder is created only once the archive has been opened.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace Korvane
