/*
 * Keeps one simulated device state per engine world and answers queries by comparing stored frame
 * numbers with the frame that input belongs to now. The Simulate calls write key edges, scroll,
 * touches and axis values into that state; because edges and scrolls carry a frame stamp, they
 * expire without being cleared. Touches need real aging instead, so the touch readers and
 * SimulateTouch refresh the list before using it. Mouse buttons live in the same table as keys,
 * under their KeyCode numbers.
 */
#include "engine/runtime/input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/detail/world.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

// The stamps name the frame of the last press and the last release, -1 before the first. A press
// and release in one frame leave both stamps equal to it, so down and up both read true while held
// is false.
struct KeyState {
  bool held = false;
  int down_frame = -1;
  int up_frame = -1;
};

struct TouchRecord {
  Touch touch;
  int frame = 0;          // the frame the touch's values belong to
  float reported_at = 0;  // unscaled time of its last report
};

struct InputState {
  int generation = -1;
  Vector3 mouse;
  std::map<int, KeyState> keys;
  std::vector<TouchRecord> touches;
  Vector2 scroll;
  int scroll_frame = -1;
  float horizontal = 0.0f;
  float vertical = 0.0f;
  bool touch_supported = true;
  bool multi_touch = true;
};

// The state of the current engine world: a new world (a new frame loop)
// starts with no input, as a freshly started device would.
InputState& State() {
  static InputState state;
  const int generation = detail::World::Get().generation;
  // Checked on each access, so nobody has to announce a new world. Unlike Reset, this also puts
  // the two touch settings back to their defaults.
  if (state.generation != generation) {
    state = InputState{};
    state.generation = generation;
  }
  return state;
}

// The frame that input given now belongs to: the running frame, or the next
// one between frames.
int InputFrame() {
  const auto& world = detail::World::Get();
  // Between frames with the count at 7, a press is stamped 8. It matches while frame 8 runs;
  // afterwards this returns 9 and the edge is over.
  return world.in_frame ? world.time.frame : world.time.frame + 1;
}

// Brings the touches up to the current input frame; a second call in the same frame changes
// nothing. Finished touches must be erased first, because the loop below would turn an old Ended
// into Stationary and the touch would never go away.
void RefreshTouches(InputState& s) {
  const int frame = InputFrame();
  std::erase_if(s.touches, [frame](const TouchRecord& r) {
    return r.frame < frame &&
           (r.touch.phase == TouchPhase::Ended || r.touch.phase == TouchPhase::Canceled);
  });
  for (auto& r : s.touches) {
    if (r.frame >= frame) continue;
    r.touch.phase = TouchPhase::Stationary;
    r.touch.deltaPosition = Vector2::zero;
    r.frame = frame;
  }
}

// Button 2 becomes code 325. The range check keeps a wrong number from reaching codes beyond the
// mouse buttons, such as 330 for button 7.
int MouseKey(int button) {
  if (button < 0 || button > 6)
    throw std::out_of_range("Input: mouse button " + std::to_string(button) +
                            " is not a button (0 to 6)");
  return static_cast<int>(KeyCode::Mouse0) + button;
}

// Uses find rather than operator[], so that asking about an unused key adds no entry. Null means
// the key has no record in this world.
const KeyState* Key(int code) {
  auto& keys = State().keys;
  auto it = keys.find(code);
  return it == keys.end() ? nullptr : &it->second;
}

void Press(int code) {
  KeyState& k = State().keys[code];
  // A repeated press keeps the first down_frame, so a held key never reports a second down.
  if (k.held) return;
  k.held = true;
  k.down_frame = InputFrame();
}

void Release(int code) {
  // This may add an entry for an unused key, but its held is false, so no up is stamped.
  KeyState& k = State().keys[code];
  if (!k.held) return;
  k.held = false;
  k.up_frame = InputFrame();
}

bool Held(int code) {
  const KeyState* k = Key(code);
  return k != nullptr && k->held;
}
bool WentDown(int code) {
  const KeyState* k = Key(code);
  return k != nullptr && k->down_frame == InputFrame();
}
bool WentUp(int code) {
  const KeyState* k = Key(code);
  return k != nullptr && k->up_frame == InputFrame();
}

// The simulated value of a movement axis; null for any other name.
float* MovementAxis(InputState& s, std::string_view name) {
  if (name == "Horizontal") return &s.horizontal;
  if (name == "Vertical") return &s.vertical;
  return nullptr;
}

// Each direction counts once: D and the right arrow together give 1, not 2.
float KeyAxis(KeyCode plus, KeyCode plus_alt, KeyCode minus, KeyCode minus_alt) {
  const auto held = [](KeyCode k) { return Held(static_cast<int>(k)); };
  float v = 0.0f;
  if (held(plus) || held(plus_alt)) v += 1.0f;
  if (held(minus) || held(minus_alt)) v -= 1.0f;
  return v;
}

}  // namespace

Vector3 Input::mousePosition() { return State().mouse; }

Vector2 Input::mouseScrollDelta() {
  const InputState& s = State();
  // An older scroll stays stored; its stamp alone makes it read as zero.
  return s.scroll_frame == InputFrame() ? s.scroll : Vector2::zero;
}

float Input::GetAxis(std::string_view axisName) {
  if (axisName == "Mouse ScrollWheel") return mouseScrollDelta().y;
  if (float* simulated = MovementAxis(State(), axisName)) {
    // Exactly 0 means that no simulated value is set, which hands the axis to the keys.
    if (*simulated != 0.0f) return *simulated;
    return axisName == "Horizontal"
               ? KeyAxis(KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A)
               : KeyAxis(KeyCode::UpArrow, KeyCode::W, KeyCode::DownArrow, KeyCode::S);
  }
  throw std::invalid_argument("Input Axis " + std::string(axisName) + " is not setup.");
}

bool Input::GetMouseButton(int button) { return Held(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return WentDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return WentUp(MouseKey(button)); }

bool Input::GetKey(KeyCode key) { return Held(static_cast<int>(key)); }
bool Input::GetKeyDown(KeyCode key) { return WentDown(static_cast<int>(key)); }
bool Input::GetKeyUp(KeyCode key) { return WentUp(static_cast<int>(key)); }

bool Input::anyKey() {
  const auto& keys = State().keys;
  // Released keys keep their entries, so the held flag is tested rather than whether the map is
  // empty.
  return std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.second.held; });
}

bool Input::anyKeyDown() {
  const int frame = InputFrame();
  const auto& keys = State().keys;
  return std::any_of(keys.begin(), keys.end(),
                     [frame](const auto& k) { return k.second.down_frame == frame; });
}

int Input::touchCount() {
  InputState& s = State();
  RefreshTouches(s);
  return static_cast<int>(s.touches.size());
}

// The index is a position in the order the touches started, not a finger id, and it shifts when an
// earlier touch is erased.
Touch Input::GetTouch(int index) {
  InputState& s = State();
  RefreshTouches(s);
  if (index < 0 || index >= static_cast<int>(s.touches.size()))
    throw std::out_of_range("Input.GetTouch: index " + std::to_string(index) + " is outside the " +
                            std::to_string(s.touches.size()) + " touches");
  return s.touches[static_cast<size_t>(index)].touch;
}

std::vector<Touch> Input::touches() {
  InputState& s = State();
  RefreshTouches(s);
  std::vector<Touch> out;
  out.reserve(s.touches.size());
  for (const auto& r : s.touches) out.push_back(r.touch);
  return out;
}

bool Input::touchSupported() { return State().touch_supported; }
void Input::set_touchSupported(bool on) { State().touch_supported = on; }
bool Input::multiTouchEnabled() { return State().multi_touch; }
void Input::set_multiTouchEnabled(bool on) { State().multi_touch = on; }

void Input::SimulateMousePosition(Vector2 position) { State().mouse = Vector3(position, 0.0f); }
void Input::SimulateMouseButtonDown(int button) { Press(MouseKey(button)); }
void Input::SimulateMouseButtonUp(int button) { Release(MouseKey(button)); }

void Input::SimulateMouseScroll(Vector2 delta) {
  InputState& s = State();
  const int frame = InputFrame();
  // Several scrolls in one frame add up, as a wheel's ticks do.
  s.scroll = s.scroll_frame == frame ? s.scroll + delta : delta;
  // Stamped last, since the sum above depends on the stamp of the previous scroll.
  s.scroll_frame = frame;
}

// NaN is tested before the clamp, which would pass it through because its comparisons are false.
void Input::SimulateAxis(std::string_view axisName, float value) {
  float* axis = MovementAxis(State(), axisName);
  if (axis == nullptr)
    throw std::invalid_argument("Input Axis " + std::string(axisName) + " is not setup.");
  *axis = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

void Input::SimulateKeyDown(KeyCode key) { Press(static_cast<int>(key)); }
void Input::SimulateKeyUp(KeyCode key) { Release(static_cast<int>(key)); }

void Input::SimulateTouch(int finger_id, Vector2 position, TouchPhase phase) {
  InputState& s = State();
  RefreshTouches(s);
  const int frame = InputFrame();
  const float now = Time::unscaledTime();
  auto it = std::find_if(s.touches.begin(), s.touches.end(), [finger_id](const TouchRecord& r) {
    return r.touch.fingerId == finger_id;
  });
  if (it == s.touches.end()) {
    // Only new fingers are turned away. A touch that ended in this frame is still listed and still
    // blocks them.
    if (!s.multi_touch && !s.touches.empty()) return;
    TouchRecord r;
    r.touch.fingerId = finger_id;
    r.touch.position = position;
    r.touch.rawPosition = position;
    r.touch.phase = phase;
    r.frame = frame;
    r.reported_at = now;
    s.touches.push_back(r);
    return;
  }
  Touch& t = it->touch;
  // Within one frame the moves add up to the frame's whole movement (the
  // refresh above zeroed the delta of a touch from an earlier frame).
  const Vector2 before = t.position - t.deltaPosition;
  // From (100, 100), a move to (110, 100) gives delta (10, 0). A second move to (130, 90) in the
  // same frame finds the same start, 110 - 10 and 100 - 0, and gives (30, -10).
  t.deltaPosition = position - before;
  t.position = position;
  t.phase = phase;
  // Measured from the finger's last report, even one in the same frame, so it must be computed
  // before reported_at is overwritten.
  t.deltaTime = now - it->reported_at;
  it->frame = frame;
  it->reported_at = now;
}

void Input::Reset() {
  InputState& s = State();
  // The generation has to survive: otherwise the next State call would see a new world and discard
  // the two settings restored here.
  const int generation = s.generation;
  const bool touch_supported = s.touch_supported;
  const bool multi_touch = s.multi_touch;
  s = InputState{};
  s.generation = generation;
  s.touch_supported = touch_supported;
  s.multi_touch = multi_touch;
}

}  // namespace engine
