/*
 * Turns floats into fixed-point text and supplies the rounding, wrapping, angle and smoothing
 * helpers. The int conversions round first and then go through one saturating cast. The angle
 * functions rest on DeltaAngle, which rests on Repeat, so a change to the wrapping range reaches
 * them too. SmoothDamp keeps its state in the caller's velocity variable, which has to be handed
 * back on the next step.
 */
#include "engine/math/mathf.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace engine {

namespace {

int SaturatingToInt(float v) {
  if (std::isnan(v)) return 0;
  // INT_MAX itself has no float form, so the limit is 2^31, the first float that no longer fits.
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

std::string FormatFixed(float v, int digits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  digits = std::clamp(digits, 0, 60);
  // A float carries about 7 significant decimal digits: take those
  // (d.dddddde+XX), then round them half away from zero to the wanted
  // decimals, so that 0.45f prints "0.5" as typed rather than "0.4" from its
  // binary value 0.4499999...
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
  const std::string sci(buf, res.ptr);
  const bool negative = sci[0] == '-';
  const std::size_t mantissaStart = negative ? 1 : 0;
  const std::size_t ePos = sci.find('e');
  std::string sig;
  for (std::size_t i = mantissaStart; i < ePos; ++i)
    if (sci[i] != '.') sig += sci[i];
  int exponent = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over.
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);

  // The decimal point sits after `point` digits of sig (negative: leading
  // zeros in between).
  int point = exponent + 1;
  const int keep = point + digits;
  std::string kept;
  // A negative keep means the value is below a tenth of the last printed place, so it cannot round
  // up: 0.004 with one decimal gives 0.0.
  bool zero = keep < 0;
  if (!zero) {
    for (int i = 0; i < keep; ++i)
      kept += i < static_cast<int>(sig.size()) ? sig[static_cast<std::size_t>(i)] : '0';
    if (keep < static_cast<int>(sig.size()) && sig[static_cast<std::size_t>(keep)] >= '5') {
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (kept[static_cast<std::size_t>(i)] == '9') {
          kept[static_cast<std::size_t>(i)] = '0';
        } else {
          ++kept[static_cast<std::size_t>(i)];
          break;
        }
      }
      // The carry ran off the front, so a digit is added and the point moves: 9.96 keeps "99",
      // which becomes "100" and prints as 10.0. With nothing kept, 0.06 becomes 0.1 this way.
      if (i < 0) {
        kept.insert(kept.begin(), '1');
        ++point;
      }
    }
  }
  std::string intPart, frac;
  if (zero) {
    intPart = "0";
    frac.assign(static_cast<std::size_t>(digits), '0');
  } else if (point > 0) {
    intPart = kept.substr(0, static_cast<std::size_t>(point));
    frac = kept.substr(static_cast<std::size_t>(point));
  } else {
    intPart = "0";
    frac = std::string(static_cast<std::size_t>(-point), '0') + kept;
  }
  // The sign is decided after rounding, so that -0.04 with one decimal prints 0.0.
  const bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                       frac.find_first_not_of('0') == std::string::npos;
  std::string out = (negative && !allZero) ? "-" : "";
  out += intPart;
  if (digits > 0) out += "." + frac;
  return out;
}

float Mathf::Round(float v) {
  const float f = std::floor(v);
  const float diff = v - f;
  if (diff > 0.5f) return f + 1.0f;
  if (diff < 0.5f) return f;
  // An exact half goes to whichever neighbour is even; for -2.5 the floor -3 is odd, so the result
  // is -2.
  return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

int Mathf::RoundToInt(float v) { return SaturatingToInt(Round(v)); }
int Mathf::FloorToInt(float v) { return SaturatingToInt(std::floor(v)); }
int Mathf::CeilToInt(float v) { return SaturatingToInt(std::ceil(v)); }

float Mathf::Repeat(float t, float length) {
  // Using floor makes negative input wrap upwards: -1 with length 360 gives 359. The clamp catches
  // rounding just outside the range.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - Abs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // Within reach the target is returned as given, so 350 towards 10 ends on 10 and not on 370.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                        float deltaTime, float maxSpeed) {
  // The lower bound keeps the division below finite for a smooth time of zero.
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  // The goal is pulled closer when the distance exceeds what maxSpeed allows; originalTo keeps the
  // real one for the overshoot test.
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // Stop at the target rather than oscillate past it.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    currentVelocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                             float deltaTime, float maxSpeed) {
  // Restating the target as current plus the short difference turns 350 to 10 into 350 to 370, so
  // the result can pass 360.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, deltaTime, maxSpeed);
}

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

}  // namespace engine
