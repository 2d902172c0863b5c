/*
 * Checks how named resources are shared, counted and freed. Naming a resource lists it and counts
 * a use, and its name is kept as a folder atom and a file atom that other resources may share.
 * Remove gives a use back, and the resource is freed when neither uses nor locks remain. A counter
 * outside the object records each deletion, since the object itself can't be asked afterwards.
 */
#include "engine/core/resource.h"

#include <gtest/gtest.h>

#include "engine/core/keyedtable.h"
#include "tests/engine/core/files_env.h"
#include "tests/engine/core/trace_capture.h"

namespace {

// Counts its deletions; frees itself on its last release as derived resources do.
class CountedResource : public GKResource {
 public:
  explicit CountedResource(int* deleted) : deleted_(deleted) {}
  ~CountedResource() override { ++*deleted_; }
  // The base class returns true when the resource is finished with; the object then deletes
  // itself, so it must come from new and must not be touched after a true result.
  bool Remove() override {
    if (!GKResource::Remove()) return false;
    delete this;
    return true;
  }

 private:
  // Belongs to the test and must outlive the resource, whose destructor writes to it.
  int* deleted_;
};

class ResourceTest : public FilesTest {};

TEST_F(ResourceTest, RelativeAndAbsolutePathsShareOneResource) {
  int deleted = 0;
  auto* r = new CountedResource(&deleted);
  EXPECT_TRUE(r->SetName("Fonts\\Big.gkf"));
  EXPECT_EQ(GKFindResource("C:\\WORK\\fonts\\big.GKF"), r);
  EXPECT_TRUE(r->SetName("C:\\Work\\Fonts\\Big.gkf"));
  // Both spellings name the same file, so the second SetName added a use, and two Remove calls are
  // needed below.
  EXPECT_EQ(r->GetUseCount(), 2);
  EXPECT_STREQ(r->GetName(), "C:\\Work\\Fonts\\Big.gkf");
  EXPECT_FALSE(r->Remove());
  EXPECT_EQ(deleted, 0);
  EXPECT_TRUE(r->Remove());
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(GKFindResource("Fonts\\Big.gkf"), nullptr);
  EXPECT_EQ(GKStringTableCount(GK_TABLE_RESOURCE_FOLDERS), 0);
}

TEST_F(ResourceTest, SharedFolderAtomLivesWhileUsed) {
  int deleted = 0;
  auto* a = new CountedResource(&deleted);
  auto* b = new CountedResource(&deleted);
  a->SetName("C:\\Data\\a.gkb");
  b->SetName("C:\\Data\\b.gkb");
  EXPECT_EQ(a->GetFolderAtom(), b->GetFolderAtom());
  EXPECT_NE(a->GetFileAtom(), b->GetFileAtom());
  // Kept as a plain number so that the table can still be asked after both resources are gone.
  const uint32_t folder = a->GetFolderAtom();
  a->Remove();
  EXPECT_STREQ(GKStringTableGet(GK_TABLE_RESOURCE_FOLDERS, folder), "C:\\Data\\");
  EXPECT_STREQ(b->GetName(), "C:\\Data\\b.gkb");
  b->Remove();
  EXPECT_EQ(GKStringTableGet(GK_TABLE_RESOURCE_FOLDERS, folder), nullptr);
  EXPECT_EQ(deleted, 2);
}

TEST_F(ResourceTest, LocksAndCounts) {
  int deleted = 0;
  auto* r = new CountedResource(&deleted);
  r->SetName("x.gka");
  EXPECT_EQ(r->AddLock(1), 1);
  EXPECT_FALSE(r->Remove());  // the lock keeps it
  EXPECT_EQ(r->GetUseCount(), 0);
  EXPECT_EQ(deleted, 0);
  // This call deletes r, so just the returned count and the outside counter are looked at
  // afterwards.
  EXPECT_EQ(r->AddLock(-1), 0);  // the last lock of a resource without users frees it
  EXPECT_EQ(deleted, 1);

  // On the stack, so it must never reach the delete in Remove; it is never named, and an unlisted
  // resource makes the base Remove return false.
  CountedResource kept(&deleted);
  kept.AddUse(2);
  EXPECT_EQ(kept.AddUse(-5), 0);
  EXPECT_EQ(kept.AddLock(-3), 0);  // never below 0 (an unlisted resource is not removed)
  EXPECT_EQ(kept.IsListed(), nullptr);
  TraceCapture trace;
  EXPECT_FALSE(kept.Remove());
  ASSERT_EQ(trace.Texts().size(), 1u);
  EXPECT_EQ(trace.Texts()[0], "GKResource::Remove()\nA invalid resource pointer is being used!");
  EXPECT_FALSE(kept.SetName(nullptr));
  EXPECT_EQ(GKFindResource(nullptr), nullptr);
}

TEST_F(ResourceTest, NewestFirstAndDestroyedResourcesLeaveTheList) {
  int deleted = 0;
  {
    // Naming order decides the list order. Leaving the block runs the destructors without Remove,
    // and they must unlink both.
    CountedResource a(&deleted), b(&deleted);
    a.SetName("a.gkt");
    b.SetName("b.gkt");
    EXPECT_EQ(GKFirstResource(), &b);
    EXPECT_EQ(b.GetNext(), &a);
  }
  EXPECT_EQ(GKFirstResource(), nullptr);
}

}  // namespace
