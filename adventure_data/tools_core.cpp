#include "adventure_data/tools_core.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace com::korvane::tools {

// Computed in single precision in this order: the grid code relies on these
// exact float values (row counts are ceil(height / GapZ)).
const float AdventureConst::Factor = 1.7320508f;
const float AdventureConst::GridRadius = AdventureConst::GridSize * 0.6f;
const float AdventureConst::GapX = AdventureConst::GridRadius * 1.5f;
const float AdventureConst::GapZ = AdventureConst::GridRadius * AdventureConst::Factor;
const float AdventureConst::HalfGapZ = AdventureConst::GapZ * 0.5f;

int EventManager::AddListener(Events evtId, EventDelegate listener) {
  auto& list = listeners[static_cast<std::int32_t>(evtId)];
  list.push_back(std::move(listener));
  return static_cast<int>(list.size()) - 1;
}

void EventManager::DelListener(Events evtId, int listenerId) {
  auto it = listeners.find(static_cast<std::int32_t>(evtId));
  if (it == listeners.end()) return;
  if (listenerId < 0 || static_cast<std::size_t>(listenerId) >= it->second.size())
    throw std::out_of_range("listener id " + std::to_string(listenerId) +
                            " is outside the event's " + std::to_string(it->second.size()) +
                            " listeners");
  // Emptied, not erased: the other listeners keep their ids.
  it->second[static_cast<std::size_t>(listenerId)] = nullptr;
}

void EventManager::Dispatch(Events evtId, IEvent* ievt) {
  auto it = listeners.find(static_cast<std::int32_t>(evtId));
  if (it == listeners.end()) return;
  // Index-based with the length re-read each step: listeners added during the
  // dispatch run in it, and the list may reallocate under us.
  // The list by reference: a listener subscribing to another event may rehash
  // the map, which moves no element but invalidates iterators.
  auto& list = it->second;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EventDelegate slot = list[i];
    if (slot) slot(ievt);
  }
}

std::string FormatGeneral(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0.0) return "0";
  // to_chars ignores the process locale: always a full stop, never grouping.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  // buf: [-]d.ddddddddddddddde[+-]xx
  std::string s(buf, res.ptr);
  const bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  const auto epos = s.find('e');
  const int exp = std::stoi(s.substr(epos + 1));
  std::string digits = s.substr(0, 1) + s.substr(2, epos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (exp >= 15) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += (exp < 10 ? "E+0" : "E+") + std::to_string(exp);
  } else if (exp >= 0) {
    const auto intLen = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0');
    } else {
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  } else {
    out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  }
  return neg ? "-" + out : out;
}

std::string FormatSingle(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0.0f) return "0";
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  std::string s(buf, res.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string V2Int::ToLua() const {
  return "{x=" + std::to_string(x) + ", y=" + std::to_string(y) + "}";
}

std::string V2Int::ToJson() const {
  return "{ \"x\":" + std::to_string(x) + ", \"y\":" + std::to_string(y) + " }";
}

std::string V2Int::ToString() const {
  return "x:" + std::to_string(x) + ", y:" + std::to_string(y);
}

namespace {

// Three decimals with exact halves going toward zero.
double RoundThree(float f) {
  const double v = f;
  if (std::isinf(v) || std::isnan(v)) return v;
  const double p = 1000.0;
  return v >= 0 ? std::ceil(v * p - 0.5) / p : std::floor(v * p + 0.5) / p;
}

}  // namespace

std::string V3Float::ToLua() const {
  return "{x=" + FormatGeneral(RoundThree(x)) + ",y=" + FormatGeneral(RoundThree(y)) +
         ",z=" + FormatGeneral(RoundThree(z)) + "}";
}

}  // namespace com::korvane::tools
