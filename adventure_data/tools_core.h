#pragma once
// The small core shared by the adventure-map tools: a lazily created singleton
// base, the synchronous editor event bus, the grid constants and the cell and
// vector records that write themselves into exported data.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"

namespace com::korvane::tools {

// Base of the tools' managers: one instance per T, created on first use of I().
template <typename T>
class Singleton {
 public:
  virtual ~Singleton() = default;

  static T& I() {
    if (!m_instance) {
      // Stored before Init runs so that an Init reaching I() of its own class
      // gets this same instance instead of creating a second one.
      m_instance = std::make_shared<T>();
      std::shared_ptr<T> created = m_instance;
      try {
        static_cast<Singleton<T>&>(*created).Init();
      } catch (...) {
        // A failed start-up leaves no half-built manager behind: the next
        // I() tries again from scratch.
        if (m_instance == created) m_instance.reset();
        throw;
      }
      return *created;
    }
    return *m_instance;
  }

  // Drops the held instance without disposing it; its other holders keep it.
  static void Release() { m_instance.reset(); }

  // Shared ownership of the current instance, so that a caller can outlive a Release.
  static std::shared_ptr<T> Shared() {
    I();
    return m_instance;
  }

  void StartUp() {}

  virtual void Dispose() = 0;

 protected:
  virtual void Init() {}

 private:
  static inline std::shared_ptr<T> m_instance;
};

// Marker of event payloads.
class IEvent {
 public:
  virtual ~IEvent() = default;
};

class LoadEvent : public IEvent {
 public:
  explicit LoadEvent(std::string res) : resName(std::move(res)) {}
  std::string resName;
};

enum class Events : std::int32_t {
  UI_OPEN = 0,
  UI_CLOSE = 1,
  UI_CLOSE_ALL = 2,
  Editor_Export_Data = 3,
  Editor_Import_Data = 4,
  Editor_LoadScene = 5,
  Editor_Mode_Change = 6,
  EDITOR_SCENE_LOADED = 7,
  Map_Grid_Click = 8,
  Map_New_Node = 9,
  Map_New_Object = 10,
  MAP_NODE_CLICK = 11,
  Camera_Move_To = 12,
  MENU_NEW_MAP_NODE = 13,
  MENU_ALTER_MAP_NODE = 14,
  MENU_NEW_MAP_OBJECT = 15,
  MENU_DEL_MAP_OBJECT = 16,
  MENU_ALTER_MAP_OBJECT = 17,
  UI_NODE_LIST_UPDATE = 18,
  MAPTRIGGER_EDITOR_AREA = 19,
  Map_Trigger_Update = 20,
  CREATE_MAP_NODE = 21,
  ALTER_MAP_NODE = 22,
  EDITOR_MAP_TRIGGER = 23,
  SELECT_MAP_AREA = 24,
  REMOVE_MAP_AREA = 25,
  UPDATE_MAP_AREA_LIST = 26,
  ADD_MAP_AREA_SCOPE = 27,
  DEL_MAP_AREA_SCOPE = 28,
};

class EventManager final : public Singleton<EventManager> {
 public:
  using EventDelegate = std::function<void(IEvent*)>;

  int AddListener(Events evtId, EventDelegate listener);
  // Throws std::out_of_range for an id outside the event's list.
  void DelListener(Events evtId, int listenerId);
  void Dispatch(Events evtId, IEvent* ievt);
  void Dispose() override {}

 protected:
  void Init() override { listeners.clear(); }

 private:
  std::unordered_map<std::int32_t, std::vector<EventDelegate>> listeners;
};

struct AdventureConst {
  static constexpr float GridSize = 0.7f;
  static constexpr int NodeRotateGap = 10;
  static inline engine::Vector3 MapOffset{0.0f, 0.0f, 0.0f};
  static inline engine::Vector3 CenterPos{0.0f, 0.0f, 0.0f};
  static inline engine::Vector3 GridScale{1.0f, 1.0f, 1.0f};
  static const float GridRadius;
  static const float GapX;
  static const float GapZ;
  static const float HalfGapZ;

 private:
  static const float Factor;
};

// A number in its general text form: 15 significant digits, trailing zeros
// dropped, a full stop as decimal point, scientific form from exponent 15 up.
std::string FormatGeneral(double v);
// A single float in its general text form: 7 significant digits, trailing
// zeros dropped, a full stop as decimal point, the scientific form (1E-05,
// 1.234568E+07) for decimal exponents below -4 or from 7 up.
std::string FormatSingle(float v);

class V2Int {
 public:
  V2Int(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
  std::string ToLua() const;
  std::string ToJson() const;
  std::string ToString() const;
  std::int32_t x;
  std::int32_t y;
};

class V3Float {
 public:
  explicit V3Float(const engine::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
  V3Float(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  std::string ToLua() const;
  float x;
  float y;
  float z;
};

}  // namespace com::korvane::tools
