#include "core/frame_collector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/logman.h"
#include "core/text_format.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace Korvane::Core::Runtime {
namespace {

std::function<std::string()>& HierarchySource() {
  static std::function<std::string()> source;
  return source;
}

std::string SceneHierarchy() {
  const auto& source = HierarchySource();
  return source ? source() : std::string();
}

std::int32_t Bits(EFrameState s) { return static_cast<std::int32_t>(s); }

// A frame time that is tiny (or a rounding leftover) must not overflow the
// 32-bit sample.
std::int32_t ToInt32(double value) {
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(std::floor(value), kMin, kMax));
}

}  // namespace

ENGINE_REGISTER_COMPONENT(FrameCollector);

std::string EFrameStateName(EFrameState state) {
  static constexpr std::pair<EFrameState, std::string_view> kNames[] = {
      {EFrameState::ChangeScene, "ChangeScene"}, {EFrameState::Idle, "Idle"}, {EFrameState::Off, "Off"},
      {EFrameState::Pause, "Pause"},             {EFrameState::Web, "Web"},
  };
  if (state == EFrameState::None) return "None";
  std::string out;
  std::int32_t rest = Bits(state);
  for (const auto& [flag, name] : kNames) {
    if ((rest & Bits(flag)) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
    rest &= ~Bits(flag);
  }
  // Bits without a name: the number, as an unnamed value prints.
  return rest == 0 ? out : std::to_string(Bits(state));
}

FrameCollector::FrameCollector() = default;
FrameCollector::~FrameCollector() = default;

void FrameCollector::SetSceneHierarchySource(std::function<std::string()> source) {
  HierarchySource() = std::move(source);
}

void FrameCollector::Init(WarningFunction onWarning, int samplerInterval, int analyzerInterval, int warningLine) {
  // Released here, before the new one is stored; a call under way keeps its
  // own copy alive until it returns.
  m_OnWarning = nullptr;
  StartWindow();
  m_OnWarning = std::move(onWarning);
  m_SamplerInterval = static_cast<float>(samplerInterval);
  m_AnalyzerInterval = static_cast<float>(analyzerInterval);
  m_WarningLine = warningLine;
}

void FrameCollector::Mark(EFrameState state) {
  if (state == EFrameState::None) {
    engine::Debug::LogError("要标记的状态非法 : " + EFrameStateName(state));
    return;
  }
  m_CurrentState = static_cast<EFrameState>(Bits(m_CurrentState) | Bits(state));
  StartWindow();
}

void FrameCollector::Unmark(EFrameState state) {
  if (state == EFrameState::None) {
    engine::Debug::LogError("要取消标记的状态非法 : " + EFrameStateName(state));
    return;
  }
  m_CurrentState = static_cast<EFrameState>(Bits(m_CurrentState) & ~Bits(state));
}

bool FrameCollector::IsMarked(EFrameState state) const {
  if (state == EFrameState::None) {
    engine::Debug::LogError("状态非法 : " + EFrameStateName(state));
    return false;
  }
  return (Bits(m_CurrentState) & Bits(state)) == Bits(state);
}

void FrameCollector::StartWindow() {
  m_SamplerTimer = 0.0f;
  m_AnalyzerTimer = 0.0f;
  m_Bin.clear();
}

void FrameCollector::Update() {
  if (m_CurrentState != EFrameState::None) return;
  const float dt = engine::Time::deltaTime();
  m_SamplerTimer += dt;
  m_AnalyzerTimer += dt;
  if (m_SamplerTimer >= m_SamplerInterval) {
    // A frame of no real time has no rate; the sample waits for the next
    // frame that took time.
    const float unscaled = engine::Time::unscaledDeltaTime();
    if (unscaled > 0.0f) {
      m_Bin.push_back(ToInt32(1.0 / static_cast<double>(unscaled)));
      m_SamplerTimer -= m_SamplerInterval;
    }
  }
  if (m_AnalyzerTimer >= m_AnalyzerInterval) Analyse();
}

void FrameCollector::Analyse() {
  // The window is closed before anything is called out: a warning function
  // that fails, or that marks a state or calls Init, finds a new window
  // rather than this one analysed again every frame.
  std::vector<std::int32_t> bin;
  bin.swap(m_Bin);
  m_AnalyzerTimer -= m_AnalyzerInterval;
  // Only an analysis interval shorter than the sampling interval gets here
  // without samples; there is no rate to report then.
  if (bin.empty()) return;

  std::int64_t sum = 0;
  std::int32_t minimum = 1000;
  for (std::int32_t s : bin) {
    sum += s;
    minimum = std::min(minimum, s);
  }
  const std::int64_t count = static_cast<std::int64_t>(bin.size());
  const double mean = count > 3 ? static_cast<double>(sum - minimum) / static_cast<double>(count - 1)
                                : static_cast<double>(sum) / static_cast<double>(count);
  const std::int32_t average = ToInt32(mean);

  const std::string hierarchy = SceneHierarchy();
  if (average <= m_WarningLine) {
    const float sampler = m_SamplerInterval;
    const float analyzer = m_AnalyzerInterval;
    const std::int32_t line = m_WarningLine;
    // A copy: the function may replace itself through Init while it runs.
    const WarningFunction onWarning = m_OnWarning;
    if (onWarning) onWarning(average);
    engine::Debug::LogWarning(FormatComposite(
        "FrameCollector : AverageFrame-{0}, TimerInterval-{1}, TriggerInterval-{2}, WarningLine-{3}, GameScene-{4}",
        {average, sampler, analyzer, line, hierarchy}));
  }
  Logman::LogFormat("FrameCollector : AverageFrame-{0}, GameScene-{1}", {average, hierarchy});
}

void FrameCollector::OnApplicationPause(bool paused) {
  if (paused)
    Mark(EFrameState::Pause);
  else
    Unmark(EFrameState::Pause);
}

}  // namespace Korvane::Core::Runtime
