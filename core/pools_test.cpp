/*
 * Exercises two pools and a reference counter through their public calls. Both pools are
 * process-wide instances, so the array tests clear theirs before relying on its counts, and a log
 * capture is created before the calls whose errors are counted. The object pool resets what it is
 * given but hands out a different object next, while the array pool files arrays by element type
 * and exact length and returns them zeroed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/array_pool.h"
#include "core/cache_pool.h"
#include "core/countor.h"
#include "engine/runtime/log.h"

namespace Korvane::Core::Runtime {
namespace {

// Starts with a non-empty bundle and a false flag, so a reset object differs from a new one in
// both fields.
struct Unit : ICache {
  std::string bundle = "ui";
  bool reset = false;
  void Reset() override {
    bundle.clear();
    reset = true;
  }
};

TEST(CachePoolTest, HandsOutNewObjectsAndOnlyResetsWhatItIsGiven) {
  CachePool& pool = CachePool::Instance();
  std::shared_ptr<Unit> first = pool.GetCache<Unit>();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->reset);
  pool.SetCache<Unit>(first);
  EXPECT_TRUE(first->reset);
  EXPECT_EQ(first->bundle, "");

  std::shared_ptr<Unit> second = pool.GetCache<Unit>();
  // The test still holds first, so its address cannot have been reused: a different pointer proves
  // a different object.
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->reset);
  EXPECT_EQ(second->bundle, "ui");

  auto owned = std::make_unique<Unit>();
  // Valid only until the move below; once the pool drops the object, this pointer dangles and must
  // not be read.
  Unit* raw = owned.get();
  EXPECT_FALSE(raw->reset);
  pool.SetCache<Unit>(std::move(owned));  // reset, then dropped
}

TEST(CachePoolTest, AMissingObjectIsLoggedAndIgnored) {
  engine::LogCapture capture;
  CachePool::Instance().SetCache<Unit>(std::shared_ptr<Unit>());
  CachePool::Instance().SetCache<Unit>(std::unique_ptr<Unit>());
  // One error from the shared_ptr overload and one from the unique_ptr overload, with the same
  // text.
  EXPECT_EQ(capture.Count(engine::LogType::Error, "Cache is null!"), 2);
}

TEST(ArrayPoolTest, ReusesArraysOfTheExactLengthClearedToZero) {
  ArrayPool& pool = ArrayPool::Instance();
  pool.Clear();

  std::vector<int> four = pool.GetArray<int>(4);
  four = {1, 2, 3, 4};
  // This array stays in the pool, which is why the count for length 4 is still 1 after both
  // requests for length 5.
  pool.SetArrayCache<int>(std::move(four));

  // Another length: a new array.
  std::vector<int> five = pool.GetArray<int>(5);
  EXPECT_EQ(five, std::vector<int>(5, 0));
  five = {9, 9, 9, 9, 9};
  // Moving a vector hands over its buffer, so this address identifies the array on its way through
  // the pool. It is taken before the move because five can't be relied on afterwards.
  const int* storage = five.data();
  pool.SetArrayCache<int>(std::move(five));
  EXPECT_EQ(pool.CachedCount<int>(5), 1u);

  std::vector<int> again = pool.GetArray<int>(5);
  EXPECT_EQ(again.data(), storage);  // the same array came back
  EXPECT_EQ(again, std::vector<int>(5, 0));
  EXPECT_EQ(pool.CachedCount<int>(5), 0u);
  EXPECT_EQ(pool.CachedCount<int>(4), 1u);

  // Element types are kept apart; references are cleared to empty.
  std::vector<std::shared_ptr<Unit>> refs(4, std::make_shared<Unit>());
  pool.SetArrayCache<std::shared_ptr<Unit>>(std::move(refs));
  // Arrays of four ints and four pointers are cached at this point, yet the float request gets
  // neither.
  EXPECT_EQ(pool.GetArray<float>(4), std::vector<float>(4, 0.0f));
  auto reused = pool.GetArray<std::shared_ptr<Unit>>(4);
  ASSERT_EQ(reused.size(), 4u);
  for (const auto& ref : reused) EXPECT_EQ(ref, nullptr);

  // Last given back, first handed out.
  std::vector<int> a(2, 0), b(2, 0);
  const int* bStorage = b.data();
  pool.SetArrayCache<int>(std::move(a));
  pool.SetArrayCache<int>(std::move(b));
  EXPECT_EQ(pool.GetArray<int>(2).data(), bStorage);

  pool.Clear();
  EXPECT_EQ(pool.CachedCount<int>(4), 0u);
  EXPECT_THROW(pool.GetArray<int>(-1), std::invalid_argument);
}

TEST(ArrayPoolTest, AMissingArrayIsLoggedAndNotKept) {
  engine::LogCapture capture;
  ArrayPool::Instance().Clear();
  ArrayPool::Instance().SetArrayCache<int>(std::nullopt);
  EXPECT_EQ(capture.Count(engine::LogType::Error, "Array is null!"), 1);
  // A missing array is not treated as an empty one: nothing is filed under length 0.
  EXPECT_EQ(ArrayPool::Instance().CachedCount<int>(0), 0u);
}

struct Container : Countor {
  int clears = 0;
  void Clear() override { ++clears; }
};

TEST(CountorTest, ReleaseAtZeroOrBelowClearsAndIsNeverClamped) {
  Container fresh;
  // The count goes from 0 to -1, which still clears and returns true. The later Reference() only
  // brings it back to 0, and that does not count as alive.
  EXPECT_TRUE(fresh.Release());
  EXPECT_EQ(fresh.clears, 1);
  EXPECT_EQ(fresh.ReferenceCount(), -1);
  fresh.Reference();
  EXPECT_EQ(fresh.ReferenceCount(), 0);
  EXPECT_FALSE(fresh.IsAlive());

  Container shared;
  shared.Reference();
  shared.Reference();
  // Two references: the first release leaves 1 and clears nothing, the second reaches 0 and clears
  // once.
  EXPECT_FALSE(shared.Release());
  EXPECT_TRUE(shared.IsAlive());
  EXPECT_EQ(shared.clears, 0);
  EXPECT_TRUE(shared.Release());
  EXPECT_EQ(shared.clears, 1);
  EXPECT_FALSE(shared.IsAlive());
}

}  // namespace
}  // namespace Korvane::Core::Runtime
