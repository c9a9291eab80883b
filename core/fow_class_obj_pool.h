#pragma once
// Pools of plain objects in the FOW namespace: ClassObjPool<T> hands out the
// oldest given-back T (or a new one), numbering each hand-out, and a pooled
// object goes back through its own Release. ClassObjPoolBase::Dispose
// disposes what every pool holds. Main thread only.
//
//   class Cell : public FOW::PooledClassObject {
//     void OnInit() override { ... }     // on every Get
//     void OnRelease() override { ... }  // before it goes back
//   };
//   std::shared_ptr<Cell> cell = FOW::ClassObjPool<Cell>::Get();
//   cell->Release();

#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace FOW {

class PooledClassObject;

class ClassObjPoolBase {
 public:
  virtual ~ClassObjPoolBase() = default;

  // Takes an object back.
  virtual void Release(const std::shared_ptr<PooledClassObject>& obj) = 0;
  // Disposes the objects the pool holds.
  virtual void OnDispose() = 0;

  // Lists a pool; ClassObjPool<T> lists itself when it is first used.
  static void AddInstance(std::shared_ptr<ClassObjPoolBase> instance) {
    instanceList.push_back(std::move(instance));
  }
  // OnDispose of every listed pool, in the order they were listed; then the
  // list is empty.
  static void Dispose() {
    const std::vector<std::shared_ptr<ClassObjPoolBase>> pools = std::move(instanceList);
    instanceList.clear();
    for (const auto& pool : pools) pool->OnDispose();
  }

  static const std::vector<std::shared_ptr<ClassObjPoolBase>>& InstanceList() {
    return instanceList;
  }

 protected:
  ClassObjPoolBase() = default;

 private:
  static inline std::vector<std::shared_ptr<ClassObjPoolBase>> instanceList;
};

class PooledClassObject : public std::enable_shared_from_this<PooledClassObject> {
 public:
  virtual ~PooledClassObject() = default;

  bool bChkReset = true;
  // The pool that handed the object out; empty for one made otherwise.
  std::weak_ptr<ClassObjPoolBase> holder;
  // The hand-out number of the pool while in use; 0 once given back.
  std::uint32_t usingSeq = 0;

  virtual void OnRelease() = 0;
  virtual void OnInit() = 0;
  virtual void Dispose() {}

  // OnRelease, then back to the pool that handed it out (if any).
  void Release() {
    OnRelease();
    if (auto pool = holder.lock()) pool->Release(shared_from_this());
  }
};

template <typename T>
  requires std::derived_from<T, PooledClassObject> && std::default_initializable<T>
class ClassObjPool final : public ClassObjPoolBase {
 public:
  ClassObjPool() = default;

  // The oldest object given back, or a new T; numbered, bound to this pool
  // and given its OnInit.
  static std::shared_ptr<T> Get() {
    if (!instance) {
      instance = std::make_shared<ClassObjPool>();
      AddInstance(instance);
    }
    std::shared_ptr<T> obj;
    if (!instance->pool.empty()) {
      obj = std::move(instance->pool.front());
      instance->pool.pop_front();
    } else {
      obj = std::make_shared<T>();
    }
    ++instance->reqSeq;
    obj->usingSeq = instance->reqSeq;
    obj->holder = instance;
    obj->OnInit();
    return obj;
  }

  void Release(const std::shared_ptr<PooledClassObject>& obj) override {
    auto typed = std::dynamic_pointer_cast<T>(obj);
    if (!typed) throw std::invalid_argument("ClassObjPool: the object given back is not of the pool's type");
    typed->usingSeq = 0;
    pool.push_back(std::move(typed));
  }

  void OnDispose() override {
    while (!pool.empty()) {
      std::shared_ptr<T> obj = std::move(pool.front());
      pool.pop_front();
      obj->Dispose();
    }
  }

  static std::shared_ptr<ClassObjPool> Instance() { return instance; }
  std::uint32_t ReqSeq() const { return reqSeq; }
  std::size_t Count() const { return pool.size(); }

 private:
  static inline std::shared_ptr<ClassObjPool> instance;
  std::uint32_t reqSeq = 0;
  std::deque<std::shared_ptr<T>> pool;
};

}  // namespace FOW
