#pragma once
// FrameCollector: measures the frame rate in the background and warns a
// function when the average over an analysis window falls to or below a
// threshold. It measures only while no pause state is marked; it starts in
// the state Off, so nothing happens until Off is unmarked.
//
//   auto fc = FrameCollector::Instance();     // "(singleton) Korvane.Core.Runtime.FrameCollector"
//   fc->Init([](int fps) { ... }, 1, 10, 25); // sample every 1 s, analyse every 10 s, warn at <= 25
//   fc->Unmark(EFrameState::Off);
//
// Every frame with no state marked: both timers advance by the scaled frame
// time; once the sampling timer reaches its interval, floor(1 / unscaled
// frame time) is taken as a sample and the interval is subtracted (once per
// frame). Once the analysis timer reaches its interval the samples are
// averaged (with more than 3 samples the smallest is left out), the warning
// function is called with an average at or below the threshold, and a new
// window begins. Marking a state starts a new window; unmarking keeps it.
// Going to the background marks Pause, coming back unmarks it. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_object_singleton.h"

namespace Korvane::Core::Runtime {

enum class EFrameState : std::int32_t {
  None = 0,
  ChangeScene = 1,
  Idle = 2,
  Off = 4,
  Pause = 8,
  Web = 16,
};

constexpr EFrameState operator|(EFrameState a, EFrameState b) {
  return static_cast<EFrameState>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

// The state's name ("Idle"); several flags as "Idle, Pause", as the states
// print in log lines.
std::string EFrameStateName(EFrameState state);

class FrameCollector : public GameObjectSingleton<FrameCollector> {
  ENGINE_TYPE(FrameCollector, "Korvane.Core.Runtime.FrameCollector")

  // Receives the average frame rate of a window at or below the threshold.
  // The monitor owns it: replacing it releases the old one.
  using WarningFunction = std::function<void(int)>;

  FrameCollector();
  ~FrameCollector() override;

  // Replaces the warning function, restarts the window and sets the sampling
  // interval, the analysis interval (seconds) and the threshold (frames per
  // second). The marked states stay as they are.
  void Init(WarningFunction onWarning, int samplerInterval, int analyzerInterval, int warningLine);
  // Adds the state's bits and starts a new window; None is refused (logged).
  void Mark(EFrameState state);
  // Removes the state's bits; the window goes on. None is refused (logged).
  void Unmark(EFrameState state);
  // Every bit of the state is marked; None is refused (logged, false).
  bool IsMarked(EFrameState state) const;
  EFrameState CurrentState() const { return m_CurrentState; }

  float samplerInterval() const { return m_SamplerInterval; }
  float analyzerInterval() const { return m_AnalyzerInterval; }
  int warningLine() const { return m_WarningLine; }
  // The samples of the window under way, in the order taken.
  const std::vector<std::int32_t>& samples() const { return m_Bin; }

  // The text naming the loaded scenes that the log lines carry; the scene
  // layer puts its own in (the scene manager's hierarchy). Empty text until then.
  static void SetSceneHierarchySource(std::function<std::string()> source);

 protected:
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  void StartWindow();
  void Analyse();

  EFrameState m_CurrentState = EFrameState::Off;
  float m_SamplerInterval = 1.0f;
  float m_AnalyzerInterval = 10.0f;
  std::int32_t m_WarningLine = 25;
  float m_SamplerTimer = 0.0f;
  float m_AnalyzerTimer = 0.0f;
  std::vector<std::int32_t> m_Bin;
  WarningFunction m_OnWarning;
};

}  // namespace Korvane::Core::Runtime
