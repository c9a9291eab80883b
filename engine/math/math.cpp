/*
 * Implements the out-of-line part of the math types, from number formatting and scalar easing to
 * vectors, quaternions, matrices, colours and frustum tests. Public angles are in degrees, and the
 * rotation and inverse code computes in double before narrowing to float. Two helpers link the
 * rotation forms: one expands a unit quaternion into matrix rows, the other turns basis columns
 * into a quaternion. Degenerate input mostly yields a fixed value such as zero or identity, which
 * callers within the file test for. The functions keep no state; smoothing stores its velocity in
 * a variable the caller owns.
 */
#include "engine/math/math.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace engine {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDeg2RadD = kPiD / 180.0;
constexpr double kRad2DegD = 180.0 / kPiD;

// Casting a float outside int's range is undefined, so the limits are tested first. The upper test
// uses 2^31 because INT_MAX has no exact float; NaN becomes 0.
int SaturatingToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// Wraps an angle in degrees into [0, 360) as a float; values that round up
// to 360 in float become 0 so that the range holds after the conversion.
float WrapDegrees(double deg) {
  // fmod keeps the sign of its input, so -90 stays -90 and is lifted to 270. An input of -1e-9
  // gives 359.999999999, which is the case that rounds to 360 as a float.
  double r = std::fmod(deg, 360.0);
  if (r < 0.0) r += 360.0;
  float f = static_cast<float>(r);
  if (f >= 360.0f) f = 0.0f;
  return f;
}

// Rows of the rotation matrix of a unit quaternion.
struct Rot3 {
  double m[3][3];
};

// Expects a unit quaternion and does not check: another length would put scale and distortion into
// the matrix.
Rot3 ToRot3(const Quaternion& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  Rot3 r{};
  r.m[0][0] = 1 - 2 * (y * y + z * z);
  r.m[0][1] = 2 * (x * y - w * z);
  r.m[0][2] = 2 * (x * z + w * y);
  r.m[1][0] = 2 * (x * y + w * z);
  r.m[1][1] = 1 - 2 * (x * x + z * z);
  r.m[1][2] = 2 * (y * z - w * x);
  r.m[2][0] = 2 * (x * z - w * y);
  r.m[2][1] = 2 * (y * z + w * x);
  r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

// Quaternion of an orthonormal right-handed-determinant basis given as
// columns; picks the largest diagonal term to keep the division stable, and
// returns the representative with w >= 0.
Quaternion FromBasis(Vector3 cx, Vector3 cy, Vector3 cz) {
  // The digits are row then column. The arguments are columns, so the y of cx lands in row 1,
  // column 0.
  const double r00 = cx.x, r10 = cx.y, r20 = cx.z;
  const double r01 = cy.x, r11 = cy.y, r21 = cy.z;
  const double r02 = cz.x, r12 = cz.y, r22 = cz.z;
  const double trace = r00 + r11 + r22;
  double x, y, z, w;
  // The trace equals 4w² - 1, so s is 4w here. Identity has trace 3, giving s = 4 and w = 1. The
  // other branches do the same for x, y or z when w may be near zero.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    w = 0.25 * s;
    x = (r21 - r12) / s;
    y = (r02 - r20) / s;
    z = (r10 - r01) / s;
  } else if (r00 > r11 && r00 > r22) {
    // Here s is 4x. A half turn about x has the diagonal 1, -1, -1, so s = 4, x = 1 and w = 0,
    // where dividing by w would fail.
    const double s = std::sqrt(1.0 + r00 - r11 - r22) * 2.0;
    w = (r21 - r12) / s;
    x = 0.25 * s;
    y = (r01 + r10) / s;
    z = (r02 + r20) / s;
  } else if (r11 > r22) {
    const double s = std::sqrt(1.0 + r11 - r00 - r22) * 2.0;
    w = (r02 - r20) / s;
    x = (r01 + r10) / s;
    y = 0.25 * s;
    z = (r12 + r21) / s;
  } else {
    const double s = std::sqrt(1.0 + r22 - r00 - r11) * 2.0;
    w = (r10 - r01) / s;
    x = (r02 + r20) / s;
    y = (r12 + r21) / s;
    z = 0.25 * s;
  }
  // Negating all four parts leaves the rotation unchanged, so the sign can be chosen freely.
  if (w < 0.0) {
    x = -x;
    y = -y;
    z = -z;
    w = -w;
  }
  // Takes out the small length error left by a basis that is orthonormal only to float precision.
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
          static_cast<float>(w / n)};
}

std::string Join(std::initializer_list<float> values, int digits) {
  std::string out = "(";
  bool first = true;
  for (float v : values) {
    if (!first) out += ", ";
    first = false;
    out += FormatFixed(v, digits);
  }
  out += ")";
  return out;
}

}  // namespace

// Works on decimal digits as text: seven significant digits, rounded at the wanted place, then
// split at the decimal point. NaN and the infinities leave early, as they have no digits to split.
std::string FormatFixed(float v, int digits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // A negative count acts as 0, and the upper limit keeps the padding bounded.
  digits = std::clamp(digits, 0, 60);
  // A float carries about 7 significant decimal digits: take those
  // (d.dddddde+XX), then round them half away from zero to the wanted
  // decimals, so that 0.45f prints "0.5" as typed rather than "0.4" from its
  // binary value 0.4499999...
  char buf[32];
  // Six decimals in scientific form make seven significant digits. The longest result, such as
  // -1.234567e+38, takes 13 characters, so the buffer cannot run out. to_chars also ignores the
  // locale, so the separator is a dot.
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
  const std::string sci(buf, res.ptr);
  const bool negative = sci[0] == '-';
  const std::size_t mantissaStart = negative ? 1 : 0;
  const std::size_t ePos = sci.find('e');
  std::string sig;
  for (std::size_t i = mantissaStart; i < ePos; ++i)
    if (sci[i] != '.') sig += sci[i];
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so a plus is skipped by hand.
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

  // The decimal point sits after `point` digits of sig (negative: leading
  // zeros in between).
  int point = exponent + 1;
  // The number of significant digits that survive. For 12.34 with one decimal, point is 2 and keep
  // is 3.
  const int keep = point + digits;
  std::string kept;
  // Below zero, the first significant digit lies beyond even the rounding digit: 0.004 with one
  // decimal has point -2 and keep -1, so it is plain zero.
  bool zero = keep < 0;
  if (!zero) {
    // Places past the seven known digits are filled with zeros instead of noise from the binary
    // value.
    for (int i = 0; i < keep; ++i) kept += i < static_cast<int>(sig.size()) ? sig[static_cast<std::size_t>(i)] : '0';
    if (keep < static_cast<int>(sig.size()) && sig[static_cast<std::size_t>(keep)] >= '5') {
      // Carries leftwards through nines. 9.96 with one decimal keeps "99", the next digit 6 turns
      // it into "00", and the leading 1 below makes "100" with point 2: "10.0". When keep is 0 the
      // loop does not run, so 0.06 becomes "0.1".
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (kept[static_cast<std::size_t>(i)] == '9') {
          kept[static_cast<std::size_t>(i)] = '0';
        } else {
          ++kept[static_cast<std::size_t>(i)];
          break;
        }
      }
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
  // A negative value that rounds to nothing loses its sign: -0.04 with one decimal prints "0.0".
  const bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                       frac.find_first_not_of('0') == std::string::npos;
  std::string out = (negative && !allZero) ? "-" : "";
  out += intPart;
  if (digits > 0) out += "." + frac;
  return out;
}

// --- Mathf ------------------------------------------------------------------

float Mathf::Round(float v) {
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, since its floor -3
  // is odd and one is added.
  const float f = std::floor(v);
  const float diff = v - f;
  if (diff > 0.5f) return f + 1.0f;
  if (diff < 0.5f) return f;
  return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

// The integer forms saturate, so 1e10 gives INT_MAX and NaN gives 0.
int Mathf::RoundToInt(float v) { return SaturatingToInt(Round(v)); }
int Mathf::FloorToInt(float v) { return SaturatingToInt(std::floor(v)); }
int Mathf::CeilToInt(float v) { return SaturatingToInt(std::ceil(v)); }

float Mathf::Repeat(float t, float length) {
  // Flooring, unlike fmod, brings negative input into range: -1 with length 360 gives 359. The
  // clamp catches rounding that would land just outside.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length) {
  // Repeats over twice the length, then folds the second half back. 5 with length 3 stays 5 in the
  // doubled range and folds to 1.
  t = Repeat(t, length * 2.0f);
  return length - Abs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
  // The shortest signed turn, in (-180, 180]: from 350 to 10 is 20, from 10 to 350 is -20, and an
  // exact half turn is +180.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::LerpAngle(float a, float b, float t) {
  // The result is not wrapped back: halfway from 350 to 10 is 360.
  return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // Within reach the target is returned as passed in. Otherwise the step starts from current and
  // may leave [0, 360): from 358 towards 10 by 5 gives 363.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

// A critically damped spring. The caller must keep currentVelocity between calls, since it is the
// only memory of the motion; resetting it each frame would make every step start from rest.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                        float deltaTime, float maxSpeed) {
  // The lower limit keeps the division for omega finite when the smooth time is zero or negative.
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the distance the spring sees limits its speed. The target is then moved to match,
  // which is why the real one was saved in originalTo.
  const float change = Clamp(current - target, -maxChange, maxChange);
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
  // Moves the target to the equivalent angle within half a turn of current, so the spring takes
  // the short way round.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, deltaTime, maxSpeed);
}

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The cubic 3t² - 2t³ has zero slope at both ends; t = 0.25 gives 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// --- Vector2 ----------------------------------------------------------------

Vector2 Vector2::normalized() const {
  // Very short vectors give zero instead of a direction made of rounding noise.
  const float m = magnitude();
  return m > 1e-5f ? *this / m : zero;
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  const Vector2 diff = target - current;
  const float sq = diff.sqrMagnitude();
  // Arriving returns the target exactly, so repeated steps settle without overshoot, and it avoids
  // dividing by a zero distance. A negative delta skips the reach test and moves away from the
  // target.
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors slightly past 1, where acos gives NaN; the
  // clamp prevents that.
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  // The sign is that of the 2D cross product, so the turn from (1, 0) to (0, 1) is +90.
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  // Comparing squares spares the square root for vectors that are already short enough.
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

std::string Vector2::ToString(int digits) const { return Join({x, y}, digits); }

// --- Vector3 ----------------------------------------------------------------

Vector3 Vector3::normalized() const {
  // Other code here relies on the exact zero: the rotation functions test for it to recognise an
  // axis or direction that is missing.
  const float m = magnitude();
  return m > 1e-5f ? *this / m : zero;
}

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
  const float la = a.magnitude(), lb = b.magnitude();
  // A vector without length has no direction to turn, so a straight blend is used.
  if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
  const Vector3 na = a / la, nb = b / lb;
  const float d = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
  const float angle = std::acos(d) * Mathf::Rad2Deg;
  // Almost equal directions leave a cross product too small to serve as an axis.
  if (angle < 1e-4f) return LerpUnclamped(a, b, t);
  Vector3 axis = Cross(na, nb);
  if (axis.sqrMagnitude() < 1e-12f) {
    // Opposite directions: any perpendicular axis turns one onto the other.
    axis = Cross(na, Vector3::up);
    // When na itself runs along up, that cross product vanishes too, and right is then certain to
    // be perpendicular.
    if (axis.sqrMagnitude() < 1e-12f) axis = Cross(na, Vector3::right);
  }
  // Direction and length are blended separately: the direction turns at an even rate while lengths
  // 2 and 4 give 3 halfway.
  const Vector3 dir = Quaternion::AngleAxis(angle * t, axis) * na;
  return dir * Mathf::LerpUnclamped(la, lb, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 diff = target - current;
  const float sq = diff.sqrMagnitude();
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 originalTo = target;
  // The offset is limited as a whole vector, not per axis, so a speed limit does not bend the
  // path.
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  Vector3 output = target + (change + temp) * e;
  // A positive dot product means the output lies beyond the target as seen from the start, the
  // vector form of the scalar overshoot test.
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    currentVelocity = zero;
  }
  return output;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  // The angle itself is never negative; axis decides the sign, and reversing it flips the result.
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2, 0,
  // 0) gives (3, 0, 0).
  const float sq = Dot(onNormal, onNormal);
  if (sq < 1e-30f) return zero;
  return onNormal * (Dot(v, onNormal) / sq);
}

// A zero normal projects to zero, so v then comes back unchanged.
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

std::string Vector3::ToString(int digits) const { return Join({x, y, z}, digits); }

// --- Vector4 ----------------------------------------------------------------

Vector4 Vector4::normalized() const {
  const float m = magnitude();
  return m > 1e-5f ? *this / m : zero;
}

float Vector4::Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  const Vector4 diff = target - current;
  const float sq = diff.sqrMagnitude();
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

std::string Vector4::ToString(int digits) const { return Join({x, y, z, w}, digits); }

// --- Int vectors ------------------------------------------------------------

std::string Vector2Int::ToString() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string Vector3Int::ToString() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
}

// --- Quaternion -------------------------------------------------------------

Quaternion Quaternion::Euler(float x, float y, float z) {
  // Quaternions store half angles, hence the extra factor of 0.5.
  const double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
  const double sx = std::sin(hx), cx = std::cos(hx);
  const double sy = std::sin(hy), cy = std::cos(hy);
  const double sz = std::sin(hz), cz = std::cos(hz);
  // qY * qX * qZ expanded: Z is applied first, Y last.
  const double qx = cy * sx * cz + sy * cx * sz;
  const double qy = sy * cx * cz - cy * sx * sz;
  const double qz = cy * cx * sz - sy * sx * cz;
  const double qw = cy * cx * cz + sy * sx * sz;
  return {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)};
}

Vector3 Quaternion::eulerAngles() const {
  // Normalised first because the matrix helper needs a unit quaternion.
  const Rot3 r = ToRot3(normalized());
  // R = Ry * Rx * Rz gives R12 = -sin x, (R02, R22) = cos x (sin y, cos y)
  // and (R10, R11) = cos x (sin z, cos z).
  const double cosX = std::sqrt(r.m[0][2] * r.m[0][2] + r.m[2][2] * r.m[2][2]);
  double ex, ey, ez;
  // Near cos x = 0 both arguments of the y and z arctangents are almost nothing, and the angles
  // would be noise.
  if (cosX > 1e-6) {
    ex = std::atan2(-r.m[1][2], cosX);
    ey = std::atan2(r.m[0][2], r.m[2][2]);
    ez = std::atan2(r.m[1][0], r.m[1][1]);
  } else {
    // Gimbal lock: only y - z (x = 90) or y + z (x = 270) is determined;
    // put the whole turn into y.
    ez = 0.0;
    // R12 is -sin x, so a negative entry means x = 90. Otherwise x is -90, which the wrap at the
    // end reports as 270.
    if (r.m[1][2] < 0.0) {
      ex = kPiD / 2.0;
      ey = std::atan2(r.m[0][1], r.m[0][0]);
    } else {
      ex = -kPiD / 2.0;
      ey = std::atan2(-r.m[0][1], r.m[0][0]);
    }
  }
  return {WrapDegrees(ex * kRad2DegD), WrapDegrees(ey * kRad2DegD), WrapDegrees(ez * kRad2DegD)};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  // The axis may have any length; one without a usable direction gives no rotation.
  const Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity;
  const double half = angle * kDeg2RadD * 0.5;
  const float s = static_cast<float>(std::sin(half));
  return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = normalized();
  // acos needs its input in [-1, 1], and the square root below needs 1 - w² not to be negative.
  const double w = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
  angle = WrapDegrees(2.0 * std::acos(w) * kRad2DegD);
  const double s = std::sqrt(1.0 - w * w);
  // s is the sine of the half angle. Near zero the turn is none or a full one, so no axis can be
  // recovered and a fixed one is returned.
  if (s < 1e-6) {
    axis = Vector3::right;
  } else {
    axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s));
  }
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0.0f) return identity;
  // Builds x, y and z at right angles to each other. up only settles the roll about forward and
  // need not be perpendicular to it.
  Vector3 x = Vector3::Cross(up, z);
  // When up runs along forward there is no sideways direction, so the shortest turn onto forward
  // is used and the roll is left to it.
  if (x.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, z);
  x = x.normalized();
  // Needs no normalising, as z and x are perpendicular unit vectors.
  const Vector3 y = Vector3::Cross(z, x);
  return FromBasis(x, y, z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity;
  const float d = Vector3::Dot(a, b);
  // Close to opposite, the cross product and 1 + d both approach zero, so the formula below would
  // normalise almost nothing.
  if (d < -1.0f + 1e-6f) {
    // Half turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::Cross(Vector3::up, a);
    axis = axis.normalized();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const Vector3 c = Vector3::Cross(a, b);
  // Normalising (cross, 1 + dot) gives the half-angle quaternion without trigonometry. For a right
  // angle the cross has length 1 and w is 1, and both become 0.7071.
  return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value is needed because q and -q are the same rotation and must be zero degrees
  // apart.
  const float d = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
  // Turns under roughly 0.16 degrees report exactly 0, which RotateTowards tests for.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  double d = Dot(a, b);
  // Flipping one end selects the shorter of the two arcs between the rotations.
  if (d < 0.0) {
    b = b * -1.0f;
    d = -d;
  }
  double wa, wb;
  if (d > 0.9995) {
    // Nearly equal: the sine ratio loses precision, a straight blend does not.
    wa = 1.0 - t;
    wb = t;
  } else {
    const double theta = std::acos(d);
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quaternion(static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                    static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w))
      .normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  // The same flip for the short way. The straight blend needs normalising afterwards, and its
  // turning speed is not quite even.
  if (Dot(a, b) < 0.0f) b = b * -1.0f;
  return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
      .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  // Also keeps the division below from seeing a zero angle.
  if (angle == 0.0f) return to;
  // A 90 degree gap with a limit of 30 gives t = 1/3; the cap at 1 stops at the target. A negative
  // limit turns away from it.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::normalized() const {
  const float m = std::sqrt(Dot(*this, *this));
  // A quaternion of almost no length holds no rotation, so identity is returned instead of
  // dividing by it.
  if (m < 1e-30f) return identity;
  return {x / m, y / m, z / m, w / m};
}

std::string Quaternion::ToString(int digits) const { return Join({x, y, z, w}, digits); }

// --- Matrix4x4 --------------------------------------------------------------

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  // q is used as it is, so callers must pass a unit quaternion.
  const Rot3 r = ToRot3(q);
  Matrix4x4 m = identity;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m(row, col) = static_cast<float>(r.m[row][col]);
  return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion rot, Vector3 scale) {
  Matrix4x4 m = Rotate(rot);
  for (int row = 0; row < 3; ++row) {
    // Scaling the columns is the same as multiplying by a scale matrix on the right, so a point is
    // scaled first, then turned, then moved.
    m(row, 0) *= scale.x;
    m(row, 1) *= scale.y;
    m(row, 2) *= scale.z;
  }
  m.m03 = pos.x;
  m.m13 = pos.y;
  m.m23 = pos.z;
  return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
  // The cotangent of half the vertical field of view in degrees: 90 gives 1. Dividing by aspect
  // narrows x alone.
  const float f = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 m;
  m.m00 = f / aspect;
  m.m11 = f;
  // Depth at -zNear maps to -1 and at -zFar to 1 after the divide. The -1 in m32 makes w equal to
  // -z, so the view looks along negative z.
  m.m22 = (zFar + zNear) / (zNear - zFar);
  m.m23 = 2.0f * zFar * zNear / (zNear - zFar);
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 m = identity;
  // Each axis is scaled to length 2 and shifted to centre on 0, so left maps to -1 and right to 1.
  // Opposite planes must differ, or the divisions have no finite result.
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  return m;
}

Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 m;
  // The four edges are measured on the near plane. When left is -right and bottom is -top, the
  // offsets m02 and m12 become 0 and the view is centred.
  m.m00 = 2.0f * zNear / (right - left);
  m.m11 = 2.0f * zNear / (top - bottom);
  m.m02 = (right + left) / (right - left);
  m.m12 = (top + bottom) / (top - bottom);
  m.m22 = -(zFar + zNear) / (zFar - zNear);
  m.m23 = -2.0f * zFar * zNear / (zFar - zNear);
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
  // Places an object at from with its z axis towards to. It maps local space to world space, so it
  // is not itself a view matrix.
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

Matrix4x4 Matrix4x4::inverse() const {
  // Adjugate over the determinant, in double to keep well-conditioned
  // transforms exact to float precision.
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = (*this)(r, c);
  // Determinant of the 3 by 3 block left after removing one row and one column.
  auto minor3 = [&a](int skipRow, int skipCol) {
    double s[3][3];
    for (int r = 0, sr = 0; r < 4; ++r) {
      if (r == skipRow) continue;
      for (int c = 0, sc = 0; c < 4; ++c) {
        if (c == skipCol) continue;
        s[sr][sc++] = a[r][c];
      }
      ++sr;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  };
  double cof[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cof[r][c] = ((r + c) % 2 == 0 ? 1.0 : -1.0) * minor3(r, c);
  // Expands along the first row, reusing cofactors that are needed anyway.
  const double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2] + a[0][3] * cof[0][3];
  // A matrix that cannot be inverted gives the zero matrix, which callers can tell from a real
  // inverse.
  if (det == 0.0 || !std::isfinite(det)) return zero;
  Matrix4x4 inv;
  // The swapped indices transpose the cofactors, as the adjugate requires.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inv(r, c) = static_cast<float>(cof[c][r] / det);
  return inv;
}

Quaternion Matrix4x4::rotation() const {
  const Vector3 c0{m00, m10, m20}, c1{m01, m11, m21};
  const Vector3 x = c0.normalized();
  // Removes the part of the second column that lies along the first, so a sheared matrix still
  // yields a right-angled basis.
  const Vector3 y = (c1 - x * Vector3::Dot(c1, x)).normalized();
  // A column scaled to zero leaves no direction to recover.
  if (x.sqrMagnitude() == 0.0f || y.sqrMagnitude() == 0.0f) return Quaternion::identity;
  // The third axis follows from the first two, which also drops a mirroring
  // (negative determinant) scale.
  return FromBasis(x, y, Vector3::Cross(x, y));
}

Vector3 Matrix4x4::lossyScale() const {
  // Column lengths are never negative, so a mirroring scale of -2 is reported as 2.
  return {Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
          Vector3(m02, m12, m22).magnitude()};
}

bool Matrix4x4::ValidTRS() const {
  // Compared exactly: a last row other than 0, 0, 0, 1 means projection, which no translation,
  // rotation and scale can produce.
  if (m30 != 0.0f || m31 != 0.0f || m32 != 0.0f || m33 != 1.0f) return false;
  const Vector3 c0{m00, m10, m20}, c1{m01, m11, m21}, c2{m02, m12, m22};
  const float l0 = c0.magnitude(), l1 = c1.magnitude(), l2 = c2.magnitude();
  if (l0 < 1e-6f || l1 < 1e-6f || l2 < 1e-6f) return false;
  // Dividing by both lengths leaves the cosine of the angle, so the tolerance means the same at
  // every scale.
  auto orthogonal = [](Vector3 a, Vector3 b, float la, float lb) {
    return Mathf::Abs(Vector3::Dot(a, b)) / (la * lb) < 1e-4f;
  };
  return orthogonal(c0, c1, l0, l1) && orthogonal(c0, c2, l0, l2) && orthogonal(c1, c2, l1, l2);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Vector4 r = *this * Vector4(p, 1.0f);
  // The divide by w matters for projection matrices; with a last row of 0, 0, 0, 1 it divides by
  // 1.
  return Vector3(r.x, r.y, r.z) / r.w;
}

bool Matrix4x4::ExactlyEquals(const Matrix4x4& o) const {
  for (int i = 0; i < 16; ++i)
    if ((*this)[i] != o[i]) return false;
  return true;
}

// Tabs separate the columns, and each row ends in a newline, the last one included.
std::string Matrix4x4::ToString(int digits) const {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (col > 0) out += '\t';
      out += FormatFixed((*this)(row, col), digits);
    }
    out += '\n';
  }
  return out;
}

// --- Colours ----------------------------------------------------------------

namespace {

// Rounds to the nearest byte: 0.25 becomes 63.75 and gives 64.
std::uint8_t ToByte(float unit) {
  if (!(unit > 0.0f)) return 0;  // Also catches NaN.
  if (unit >= 1.0f) return 255;
  return static_cast<std::uint8_t>(unit * 255.0f + 0.5f);
}

std::uint8_t LerpByte(std::uint8_t a, std::uint8_t b, float t) {
  // The difference is taken as int, so a falling blend does not wrap: 200 to 100 at 0.25 gives
  // 175. Fractions are dropped, not rounded.
  const float v = a + (b - a) * t;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

std::string Color::ToString(int digits) const {
  return "RGBA" + Join({r, g, b, a}, digits);
}

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
  return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t), LerpByte(x.a, y.a, t)};
}

std::string Color32::ToString() const {
  return "RGBA(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
         std::to_string(a) + ")";
}

// --- Rectangles -------------------------------------------------------------

std::string Rect::ToString(int digits) const {
  return "(x:" + FormatFixed(x, digits) + ", y:" + FormatFixed(y, digits) + ", width:" + FormatFixed(width, digits) +
         ", height:" + FormatFixed(height, digits) + ")";
}

std::string RectInt::ToString() const {
  return "(x:" + std::to_string(x) + ", y:" + std::to_string(y) + ", width:" + std::to_string(width) +
         ", height:" + std::to_string(height) + ")";
}

// --- Ray, Bounds, Plane -----------------------------------------------------

std::string Ray::ToString(int digits) const {
  return "Origin: " + origin.ToString(digits) + ", Dir: " + direction.ToString(digits);
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  const Vector3 lo = min(), hi = max();
  // Each axis cuts the ray to the stretch between its two faces. For a box from -1 to 1 and a ray
  // from x = -3 along +x, the stretch is 2 to 4, so the distance is 2.
  float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.origin[axis], d = ray.direction[axis];
    if (Mathf::Abs(d) < 1e-12f) {
      // A parallel ray never crosses this pair of faces; unless it starts between them it misses
      // the box.
      if (o < lo[axis] || o > hi[axis]) {
        distance = 0.0f;
        return false;
      }
      continue;
    }
    float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = Mathf::Max(tmin, t1);
    tmax = Mathf::Min(tmax, t2);
    // The ray leaves one pair of faces before it enters another, so no point is inside all three.
    if (tmin > tmax) {
      distance = 0.0f;
      return false;
    }
  }
  // The whole stretch lies behind the origin.
  if (tmax < 0.0f) {
    distance = 0.0f;
    return false;
  }
  // A negative entry means the ray starts inside, reported as distance 0.
  distance = Mathf::Max(tmin, 0.0f);
  return true;
}

std::string Bounds::ToString(int digits) const {
  return "Center: " + center.ToString(digits) + ", Extents: " + extents.ToString(digits);
}

void Plane::Set3Points(Vector3 a, Vector3 b, Vector3 c) {
  // The order of the points fixes the side the normal faces; swapping two of them reverses it.
  // Points on one line give a zero normal.
  normal = Vector3::Cross(b - a, c - a).normalized();
  // Chosen so that dot(normal, p) + distance is 0 for points on the plane.
  distance = -Vector3::Dot(normal, a);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = Vector3::Dot(ray.direction, normal);
  const float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
  if (Mathf::Approximately(along, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  // With the normal up, distance 0 and a ray at y = 5 going down, -5 / -1 gives 5. For a plane
  // behind the ray enter is negative and the result false, and an origin lying on the plane also
  // returns false.
  enter = toPlane / along;
  return enter > 0.0f;
}

std::string Plane::ToString(int digits) const {
  return "(normal:" + normal.ToString(digits) + ", distance:" + FormatFixed(distance, digits) + ")";
}

std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& m) {
  const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  // A point is in view when each of its clip x, y and z lies between -w and w. Each inequality is
  // a sum or difference of two rows, giving left, right, bottom, top, near and far with normals
  // towards the inside.
  const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> planes;
  for (int i = 0; i < 6; ++i) {
    const Vector3 n{raw[i].x, raw[i].y, raw[i].z};
    const float len = n.magnitude();
    Plane p;
    if (len > 0.0f) {
      p.normal = n / len;
      // The distance must be divided by the same length as the normal, or it would not be in world
      // units.
      p.distance = raw[i].w / len;
    } else {
      p.normal = Vector3::zero;
      p.distance = raw[i].w;
    }
    planes[static_cast<std::size_t>(i)] = p;
  }
  return planes;
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds) {
  for (const Plane& p : planes) {
    const float centre = p.GetDistanceToPoint(bounds.center);
    // Half the box's width as seen along the normal; the absolute values pick the corner that lies
    // furthest towards the inside.
    const float reach = Mathf::Abs(p.normal.x) * bounds.extents.x + Mathf::Abs(p.normal.y) * bounds.extents.y +
                        Mathf::Abs(p.normal.z) * bounds.extents.z;
    // Rejects a box that is wholly behind one plane: centre -3 with reach 1 gives -2. A box
    // outside near a corner of the frustum can still pass, so true means possibly visible.
    if (centre + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace engine
