#pragma once
// Countor: the reference-count base of shared containers. Each new user calls
// Reference, each leaving user Release; the Release that leaves the count at 0
// or below calls Clear and returns true, and that user drops the container.
// The count is not clamped. Main thread only.

namespace Korvane::Core::Runtime {

class Countor {
 public:
  Countor() = default;
  virtual ~Countor() = default;
  Countor(const Countor&) = delete;
  Countor& operator=(const Countor&) = delete;

  int ReferenceCount() const { return mRef; }
  bool IsAlive() const { return mRef > 0; }

  void Reference() { ++mRef; }
  bool Release() {
    --mRef;
    if (mRef <= 0) {
      Clear();
      return true;
    }
    return false;
  }

 protected:
  // Frees what the container holds.
  virtual void Clear() {}

 private:
  int mRef = 0;
};

}  // namespace Korvane::Core::Runtime
