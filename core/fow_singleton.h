#pragma once
// Two further singleton bases of the FOW namespace, for managers that want an
// Init hook and a way to drop their instance. Unlike the bases in
// Korvane::Core::Runtime they take no lock: main thread only.
//
//   class FogData : public FOW::Singleton<FogData> {
//    public:
//     void Init() override { ... }      // right after the first instance()
//     void Dispose() override { ... }
//   };
//   FOW::Singleton<FogData>::instance()->...;
//   FOW::Singleton<FogData>::Release();  // dropped, Dispose not called
//
//   class FogView : public FOW::MonoSingleton<FogView> {
//     ENGINE_TYPE(FogView, "FOW.FogView")
//   };
//   FogView::instance();  // the first in the scenes, or "FogView" under "Boot"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/object/object.h"
#include "engine/object/transform.h"

namespace FOW {

template <typename T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;
  virtual ~Singleton() = default;

  // The instance, built on first use and then given its Init. The instance
  // is stored before Init runs, so an Init that asks for it gets itself. A
  // constructor that throws leaves none, and the next call tries again.
  static std::shared_ptr<T> instance() {
    if (!m_instance) {
      m_instance = std::make_shared<T>();
      m_instance->Init();
    }
    return m_instance;
  }

  // Drops the held instance without disposing it; holders of the old one
  // keep it, and the next instance() builds another.
  static void Release() { m_instance.reset(); }

  void Startup() {}
  virtual void Init() {}
  virtual void Dispose() = 0;

 protected:
  Singleton() = default;

 private:
  static inline std::shared_ptr<T> m_instance;
};

template <typename T>
class MonoSingleton : public engine::Behaviour {
 public:
  // The stored instance while it lives; otherwise the first T in the loaded
  // scenes; otherwise a new object named after T's short type name, with a
  // T, put under "Boot" when there is such an object.
  static engine::Handle<T> instance() {
    if (m_instance) return m_instance;
    std::vector<engine::Handle<T>> found = engine::FindObjectsOfType<T>();
    if (!found.empty()) {
      m_instance = found.front();
      return m_instance;
    }
    const std::string_view full = T::StaticTypeName();
    const std::size_t dot = full.rfind('.');
    auto holder = engine::GameObject::Create(
        std::string(dot == std::string_view::npos ? full : full.substr(dot + 1)));
    engine::Handle<T> created = holder->template AddComponent<T>();
    if (!m_instance) m_instance = created;
    if (auto boot = engine::GameObject::Find("Boot"))
      holder->transform().SetParent(&boot->transform(), true);
    return m_instance;
  }

  // Dispose, then the instance is dropped and its object destroyed.
  void DestroySelf() {
    Dispose();
    m_instance = engine::Handle<T>();
    if (auto go = gameObject()) engine::Object::Destroy(go);
  }

  void Startup() {}
  virtual void Init() {}
  virtual void Dispose() {}

 protected:
  MonoSingleton() = default;

  // The first T to wake while none is stored becomes the instance, is kept
  // across scene loads and gets its Init; a later one is left as it is.
  void Awake() override {
    if (m_instance) return;
    m_instance = engine::Handle<T>(static_cast<T*>(this));
    engine::Object::DontDestroyOnLoad(gameObject());
    Init();
  }

 private:
  static inline engine::Handle<T> m_instance;
};

}  // namespace FOW
