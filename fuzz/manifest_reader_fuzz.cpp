// libFuzzer target for the manifest reader: arbitrary bytes as the text of a
// VersionInfos.vis (as a content server or the data folder hands it over).
// A manifest the reader accepts must survive the indexes, a merge into
// itself and the comparisons, and write out as text that reads back to the
// same text: what the hot update stores is what it reads at the next start.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/runtime/log.h"
#include "update/version_infos.h"

namespace {

using Korvane::VersionInfos;

[[noreturn]] void Fail(const char* what) {
  engine::Debug::SetEcho(true);
  engine::Debug::LogError(what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader logs every refusal; the fuzzer's own output is what matters.
  engine::Debug::SetEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = VersionInfos::AnalysisVersionInfos(text, true);
  if (!manifest) return 0;

  const std::string written = manifest->ToJson();
  auto back = VersionInfos::AnalysisVersionInfos(written, true);
  if (!back) Fail("a manifest that was read does not read back once written");
  if (back->ToJson() != written) Fail("a written manifest does not read back to the same text");
  if (back->ABRecords().size() != manifest->ABRecords().size()) Fail("records were lost");

  (void)manifest->Compare(back.get(), nullptr);
  (void)manifest->GetAddAssets(back.get());
  (void)VersionInfos::ObsoleteAssetCompare(manifest.get(), back.get());
  back->UpdateVersionInfos(manifest.get());
  back->m_ABRecords = back->PathMap().Records();
  if (!VersionInfos::AnalysisVersionInfos(back->ToJson(), true))
    Fail("a merged manifest does not read back once written");
  return 0;
}
