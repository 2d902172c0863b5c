/*
 * Checks GKArray through its public calls: growth, zero fill, hooks, sorting, copying, moving and
 * refusals. Tests act on a small array, then compare its contents and capacity with two side
 * channels, the element hook calls in hookCalls and the messages held by the fixture's trace. Both
 * channels accumulate within a test, so a step that needs an exact list clears them first. The
 * move test uses items that own heap text instead, with a counter of releases.
 */
#include "engine/core/array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/memory.h"
#include "tests/engine/core/trace_capture.h"

namespace {

// Hook calls seen by the int arrays: (value at the call, created).
std::vector<std::pair<int, bool>> hookCalls;
// The value is copied out at the call because the slot may be zeroed, overwritten or freed before
// the test looks at the list.
void RecordHook(int* element, bool created) { hookCalls.emplace_back(*element, created); }

int CompareInts(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

std::vector<int> Contents(const GKArray<int>& a) {
  std::vector<int> v;
  for (int32_t i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

// Appends one at a time with the default block size of 5, so one to five values leave a capacity
// of 5. No hook is set yet, which keeps the building out of hookCalls.
GKArray<int> Make(std::initializer_list<int> values) {
  GKArray<int> a;
  for (int v : values) a.Append(v);
  return a;
}

// The hook is a plain function pointer and needs a global list, which would carry calls over from
// the preceding test if SetUp didn't empty it. The trace is a member, so each test gets a new one.
class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { hookCalls.clear(); }
  TraceCapture trace;
};

TEST_F(ArrayTest, NewArrayIsEmptyWithZeroFill) {
  GKArray<int> a;
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetFlags(), GK_ARRAY_ZERO_FILL);
  EXPECT_EQ(a.GetBlockSize(), 5);
}

TEST_F(ArrayTest, GrowsInWholeBlocks) {
  struct Case {
    int32_t blockSize;
    std::vector<int32_t> capacities;  // after the 1st, 2nd, ... Append
  };
  // Capacity is the count rounded up to a multiple of the block size: with blocks of 3, the 7th
  // Append needs 7 slots and gets 9.
  const Case cases[] = {
      {5, {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15}},
      {3, {3, 3, 3, 6, 6, 6, 9}},
      {1, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    GKArray<int> a(c.blockSize);
    for (size_t i = 0; i < c.capacities.size(); ++i) {
      ASSERT_TRUE(a.Append(static_cast<int>(i)));
      EXPECT_EQ(a.GetCapacity(), c.capacities[i]) << "block " << c.blockSize << " count " << i + 1;
    }
    EXPECT_EQ(a.GetFlags(), GK_ARRAY_ZERO_FILL | GK_ARRAY_OWNS_STORAGE);
    for (size_t i = 0; i < c.capacities.size(); ++i) EXPECT_EQ(a[static_cast<int32_t>(i)], static_cast<int>(i));
  }
  GKArray<int> r;
  r.Reserve(12);
  EXPECT_EQ(r.GetCapacity(), 15);
  EXPECT_EQ(r.GetSize(), 0);
  EXPECT_TRUE(trace.Texts().empty());
}

TEST_F(ArrayTest, AppendOfItsOwnElementSurvivesTheGrowth) {
  GKArray<int> a = Make({41, 2, 3, 4, 5});
  ASSERT_EQ(a.GetCapacity(), 5);
  // The array is full, so this Append must grow while its argument refers into the old storage.
  // The Insert after it has room but shifts elements: a[5] is 41 beforehand and 5 once shifted, so
  // reading the argument late would insert 5.
  a.Append(a[0]);
  a.Insert(0, a[5]);
  EXPECT_EQ(Contents(a), (std::vector<int>{41, 41, 2, 3, 4, 5, 41}));
}

TEST_F(ArrayTest, ZeroFillKeepsVacatedSlotsZero) {
  GKArray<int> a = Make({-1, -2, -3});
  a.Remove(0);
  EXPECT_EQ(Contents(a), (std::vector<int>{-2, -3}));
  EXPECT_EQ(a.GetData()[2], 0);
  EXPECT_EQ(a.Decrement(), 1);
  EXPECT_EQ(a.GetData()[1], 0);
  for (int32_t i = a.GetSize(); i < a.GetCapacity(); ++i) EXPECT_EQ(a.GetData()[i], 0) << i;
  a.GetData()[1] = 99;  // a stale value where the next element goes
  ASSERT_TRUE(a.Increment());
  EXPECT_EQ(a.Last(), 0);
}

TEST_F(ArrayTest, ResetDropsZeroFill) {
  GKArray<int> a = Make({1, 2});
  a.Reset();
  EXPECT_EQ(a.GetFlags(), 0u);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 0);
  ASSERT_TRUE(a.Increment());
  a.Last() = 7;
  a.Decrement();
  ASSERT_TRUE(a.Increment());
  EXPECT_EQ(a.Last(), 7);  // not zeroed
}

TEST_F(ArrayTest, HookOrder) {
  GKArray<int> a = Make({1, 2, 3});
  a.SetElementHook(RecordHook);
  // The recorded 1 shows that the hook runs while the removed element is still in its slot, before
  // 2 and 3 move down.
  a.Remove(0);
  EXPECT_EQ(hookCalls, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_EQ(Contents(a), (std::vector<int>{2, 3}));

  hookCalls.clear();
  a.Append(4);
  a.Insert(0, 5);
  EXPECT_TRUE(hookCalls.empty());  // Append and Insert never call it

  // The contents are 5, 2, 3, 4 here, and the hook sees them from last to first. Storage is kept,
  // unlike with Reset.
  a.Clear();
  EXPECT_EQ(hookCalls, (std::vector<std::pair<int, bool>>{{4, false}, {3, false}, {2, false}, {5, false}}));
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 5);

  hookCalls.clear();
  a.SetSize(3);  // new elements are zeroed before the hook sees them
  EXPECT_EQ(hookCalls, (std::vector<std::pair<int, bool>>{{0, true}, {0, true}, {0, true}}));
  a[0] = 10, a[1] = 11, a[2] = 12;
  hookCalls.clear();
  a.SetSize(0);
  EXPECT_EQ(hookCalls, (std::vector<std::pair<int, bool>>{{12, false}, {11, false}, {10, false}}));
  EXPECT_EQ(a.GetCapacity(), 5);

  a.Append(20);
  hookCalls.clear();
  a.Reset();  // drops through the hook, keeps hook and block size
  EXPECT_EQ(hookCalls, (std::vector<std::pair<int, bool>>{{20, false}}));
  EXPECT_EQ(a.GetElementHook(), &RecordHook);
  EXPECT_EQ(a.GetBlockSize(), 5);
}

TEST_F(ArrayTest, SetSizeGrowsOnceAndStopsAtZero) {
  GKArray<int> a;
  a.SetSize(12);
  EXPECT_EQ(a.GetSize(), 12);
  EXPECT_EQ(a.GetCapacity(), 15);
  a.SetSize(-3);
  EXPECT_EQ(a.GetSize(), 0);
}

TEST_F(ArrayTest, InsertAndRemoveBounds) {
  GKArray<int> a = Make({1, 2});
  // Inserting at the size itself is allowed and acts as an append; further down, with four
  // elements, index 5 is past that limit and refused.
  a.Insert(2, 3);
  a.Insert(1, 9);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 9, 2, 3}));
  EXPECT_FALSE(a.Insert(5, 0));
  EXPECT_FALSE(a.Insert(-1, 0));
  EXPECT_EQ(trace.Texts(), (std::vector<std::string>(2, "GKArray::Insert - Index out of range")));
  trace.Clear();
  a.Remove(4);
  a.Remove(-1);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 9, 2, 3}));
  EXPECT_TRUE(trace.Texts().empty());  // refused without a message
  a.Remove(3);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 9, 2}));
  EXPECT_EQ(a.First(), 1);
  EXPECT_EQ(a.Last(), 2);
}

TEST_F(ArrayTest, Sort) {
  GKArray<int> a = Make({5, -1, 3, 3, 0});
  a.Sort();
  EXPECT_EQ(trace.Texts(), (std::vector<std::string>{"GKArray::Sort - No compare function available"}));
  EXPECT_EQ(Contents(a), (std::vector<int>{5, -1, 3, 3, 0}));
  a.SetCompare(CompareInts);
  a.Sort();
  EXPECT_EQ(Contents(a), (std::vector<int>{-1, 0, 3, 3, 5}));

  GKArray<int> none, one = Make({4});
  none.SetCompare(CompareInts);
  one.SetCompare(CompareInts);
  none.Sort();
  one.Sort();
  EXPECT_EQ(none.GetData(), nullptr);
  EXPECT_EQ(Contents(one), (std::vector<int>{4}));
}

TEST_F(ArrayTest, FailedResizeResets) {
  GKArray<int> a = Make({1, 2, 3});
  a.SetElementHook(RecordHook);
  // A capacity of 0 is refused, but not without effect: the hook is called for the three elements,
  // and storage and flags go as with Reset. Code that gets false here can't count on its old
  // contents.
  EXPECT_FALSE(a.Resize(0));
  EXPECT_EQ(hookCalls.size(), 3u);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetFlags(), 0u);
}

TEST_F(ArrayTest, BlockSizeZeroRefusesToGrow) {
  // A block size of 0 leaves no step to grow by, so Append and Increment each fail with one
  // message and the size stays 0.
  GKArray<int> a(0);
  EXPECT_FALSE(a.Append(1));
  EXPECT_FALSE(a.Increment());
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(trace.Texts(), (std::vector<std::string>(2, "GKArray::Resize - Block size is 0")));
}

TEST_F(ArrayTest, CopyIsByteForByteWithItsOwnStorage) {
  GKArray<int> source = Make({1, 2, 3, 4, 5, 6, 7});
  source.SetCompare(CompareInts);
  source.SetElementHook(RecordHook);
  GKArray<int> copy(3);
  copy.Append(100);
  // Assignment replaces the settings along with the contents: the block size of 3 and the element
  // 100 give way to 5 and seven values. The hook comes along too, so with elements that own memory
  // both arrays would release the same pointers.
  copy = source;
  EXPECT_EQ(Contents(copy), Contents(source));
  EXPECT_EQ(copy.GetCapacity(), 10);
  EXPECT_EQ(copy.GetBlockSize(), 5);
  EXPECT_EQ(copy.GetCompare(), &CompareInts);
  EXPECT_EQ(copy.GetElementHook(), &RecordHook);
  EXPECT_NE(copy.GetData(), source.GetData());
  copy[0] = 50;
  EXPECT_EQ(source[0], 1);

  GKArray<int> constructed(source);
  EXPECT_EQ(Contents(constructed), Contents(source));
  EXPECT_NE(constructed.GetData(), source.GetData());
}

TEST_F(ArrayTest, SelfAssignmentKeepsTheData) {
  GKArray<int> a = Make({1, 2, 3});
  a.SetElementHook(RecordHook);
  GKArray<int>& alias = a;
  // An assignment that dropped its own elements before taking the source's would lose the data and
  // leave hook calls, so the empty list matters as much as the contents.
  a = alias;
  a = std::move(alias);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(hookCalls.empty());
}

// Items that own a heap text, released by the hook: the list control's case.
struct OwnedText {
  // Comes from GKAlloc and is freed by the hook, since the struct has no destructor; copying the
  // struct copies just the pointer.
  char* text;
};
int releasedTexts = 0;
// Runs for creation as well, when there is no text to release yet, hence the early return.
void ReleaseText(OwnedText* item, bool created) {
  if (created) return;
  GKFree(item->text);
  item->text = nullptr;
  ++releasedTexts;
}
OwnedText NewText(const char* s) {
  OwnedText item{static_cast<char*>(GKAlloc(std::strlen(s) + 1, 0))};
  std::strcpy(item.text, s);
  return item;
}

TEST_F(ArrayTest, MoveHandsOwningItemsOverWithoutDoubleFree) {
  releasedTexts = 0;
  {
    GKArray<OwnedText> old;
    old.SetElementHook(ReleaseText);
    for (const char* s : {"un", "deux", "trois"}) old.Append(NewText(s));

    // The source gives up storage and hook together, so its destructor finds nothing to release at
    // the end of the scope.
    GKArray<OwnedText> taken(std::move(old));
    EXPECT_EQ(old.GetSize(), 0);
    EXPECT_EQ(old.GetData(), nullptr);
    EXPECT_EQ(old.GetElementHook(), nullptr);
    ASSERT_EQ(taken.GetSize(), 3);
    EXPECT_STREQ(taken[2].text, "trois");

    GKArray<OwnedText> list;
    list.SetElementHook(ReleaseText);
    list.Append(NewText("ancien"));
    list = std::move(taken);  // drops its own item first
    EXPECT_EQ(releasedTexts, 1);
    EXPECT_EQ(taken.GetSize(), 0);
    EXPECT_EQ(taken.GetElementHook(), nullptr);
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_STREQ(list[0].text, "un");
    EXPECT_EQ(list.GetElementHook(), &ReleaseText);
  }
  EXPECT_EQ(releasedTexts, 4);  // each text once; ASan reports a double free, LSan a leak
}

TEST_F(ArrayTest, ReadOnlyRefusesEveryChange) {
  struct Case {
    const char* message;
    std::function<void(GKArray<int>&)> op;
  };
  const GKArray<int> other = Make({8, 9});
  const Case cases[] = {
      {"GKArray::Append - Array is read only", [](GKArray<int>& a) { a.Append(1); }},
      {"GKArray::Insert - Array is read only", [](GKArray<int>& a) { a.Insert(0, 1); }},
      {"GKArray::Remove - Array is read only", [](GKArray<int>& a) { a.Remove(0); }},
      {"GKArray::Increment - Array is read only", [](GKArray<int>& a) { a.Increment(); }},
      {"GKArray::Decrement - Array is read only", [](GKArray<int>& a) { a.Pop(); }},
      {"GKArray::SetSize - Array is read only", [](GKArray<int>& a) { a.SetSize(0); }},
      {"GKArray::Reserve - Array is read only", [](GKArray<int>& a) { a.Reserve(20); }},
      {"GKArray::Resize - Array is read only", [](GKArray<int>& a) { a.Resize(20); }},
      {"GKArray::Clear - Array is read only", [](GKArray<int>& a) { a.Clear(); }},
      {"GKArray::Reset - Array is read only", [](GKArray<int>& a) { a.Reset(); }},
      {"GKArray::Sort - Array is read only", [](GKArray<int>& a) { a.Sort(); }},
      {"GKArray::operator= - Array is read only", [&](GKArray<int>& a) { a = other; }},
      {"GKArray::operator= - Array is read only", [](GKArray<int>& a) { a = Make({7}); }},
  };
  for (const Case& c : cases) {
    GKArray<int> a = Make({3, 1, 2});
    a.SetCompare(CompareInts);
    a.SetElementHook(RecordHook);
    // Set last, since filling the array would be refused after it. The compare function has to be
    // in place so that Sort is refused for being read-only and not for lacking one.
    a.SetReadOnly(true);
    trace.Clear();
    c.op(a);
    EXPECT_EQ(trace.Texts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(Contents(a), (std::vector<int>{3, 1, 2})) << c.message;
    EXPECT_EQ(a.GetCapacity(), 5) << c.message;
  }
  // The destructor of a read-only array releases its storage (LSan) and calls no hook.
  EXPECT_TRUE(hookCalls.empty());
}

TEST_F(ArrayTest, MoveFromReadOnlyCopies) {
  GKArray<int> a = Make({1, 2});
  a.SetReadOnly(true);
  // A move would have to empty a, which read-only forbids, so b gets a copy in storage of its own.
  GKArray<int> b(std::move(a));
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 2}));
  EXPECT_EQ(Contents(b), (std::vector<int>{1, 2}));
  EXPECT_NE(a.GetData(), b.GetData());
}

TEST_F(ArrayTest, StorageItDoesNotOwnIsNeverReallocated) {
  int storage[4] = {1, 2, 0, 0};
  {
    GKArray<int> a;
    // Starts with 2 elements in a block of 4, so two Appends fit in place and the next would have
    // to grow.
    a.Attach(storage, 2, 4);
    EXPECT_TRUE(a.Append(3));
    EXPECT_TRUE(a.Append(4));
    EXPECT_FALSE(a.Append(5));  // would need a realloc of the borrowed block
    EXPECT_FALSE(a.Insert(0, 5));
    EXPECT_FALSE(a.Increment());
    EXPECT_EQ(trace.Texts(), (std::vector<std::string>(3, "GKArray::Resize - Don't own array, cannot realloc")));
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3, 4}));
    a.Remove(0);
    EXPECT_EQ(Contents(a), (std::vector<int>{2, 3, 4}));
  }  // the destructor leaves the borrowed block alone
  EXPECT_EQ(storage[0], 2);
}

}  // namespace
