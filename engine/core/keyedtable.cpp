/*
 * Keeps each table as a singly linked list in ascending id order, hung on one of a fixed set of
 * slots, and answers lookups by walking that list. Adding first looks for a matching entry, then
 * finds or picks a slot, stores the text in a pooled or heap block according to its length and
 * links it in; removal hands the block back by its kind. Loading goes through the same add step as
 * direct callers. All of it shares one state, set up by the first add and emptied by
 * GKStringTableFreeAll, after which the next add sets it up again.
 */
#include "engine/core/keyedtable.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"

namespace {

constexpr size_t kSmallText = 13;   // 12 characters and the NUL
constexpr size_t kMediumText = 21;  // 20 characters and the NUL
constexpr size_t kFirstSmallBlocks = 256;
constexpr size_t kChunkBlocks = 64;

// head must stay the first member: lists and pools hold its address, and FreeEntry and Take cast
// that address back to the whole block.
template <size_t N>
struct Block {
  GKStringEntry head;
  char text[N];
};
using SmallBlock = Block<kSmallText>;
using MediumBlock = Block<kMediumText>;

// An empty list does not make a slot free: removing the last entry leaves the table number in
// place, and the slot stays taken until the table is cleared or everything is freed.
struct Slot {
  GKStringEntry* first = nullptr;
  uint32_t table = 0;  // 0 = free
};

// Pools hand out blocks from zeroed chunks and take them back on a free list.
template <typename B>
class Pool {
 public:
  B* Take(size_t chunkBlocks) {
    // A new chunk is allocated only when the free list is empty. Blocks given back are reused, but
    // their chunk stays allocated until Release.
    if (!free_) {
      std::unique_ptr<B[]> chunk(new (std::nothrow) B[chunkBlocks]());
      if (!chunk) return nullptr;
      for (size_t i = 0; i < chunkBlocks; ++i) Give(&chunk[i]);
      chunks_.push_back(std::move(chunk));
    }
    B* block = free_;
    free_ = reinterpret_cast<B*>(block->head.next);
    block->head.next = nullptr;
    return block;
  }
  void Give(B* block) {
    block->head.next = reinterpret_cast<GKStringEntry*>(free_);
    free_ = block;
  }
  void Release() {
    chunks_.clear();
    free_ = nullptr;
  }
  bool Empty() const { return chunks_.empty(); }

 private:
  std::vector<std::unique_ptr<B[]>> chunks_;
  B* free_ = nullptr;
};

struct Tables {
  Slot slots[GK_STRING_TABLE_SLOTS];
  Pool<SmallBlock> small;
  Pool<MediumBlock> medium;
  bool ready = false;
};

Tables& State() {
  static Tables tables;
  return tables;
}

// Taking one block and giving it straight back makes the pool allocate a first chunk of 256
// blocks; chunks that NewEntry asks for hold 64. If the allocation fails here, NewEntry simply
// tries again.
void Init() {
  Tables& t = State();
  if (t.ready) return;
  t.ready = true;
  // The first chunk's worth of small blocks.
  if (SmallBlock* b = t.small.Take(kFirstSmallBlocks)) t.small.Give(b);
}

Slot* FindSlot(uint32_t table) {
  // Free slots carry 0, so without this test a search for table 0 would return one of them.
  if (table == 0) return nullptr;
  for (Slot& s : State().slots)
    if (s.table == table) return &s;
  return nullptr;
}

bool Matches(const GKStringEntry* e, uint32_t id, const char* text) {
  if (id && e->id != id) return false;
  if (text && GKStrICmp(e->text, text) != 0) return false;
  // With neither an id nor a text nothing matches, so a removal without criteria leaves the table
  // as it is.
  return id || text;
}

// 12 characters fit a small block, 13 need a medium one and 21 go to the heap. A pool that gets no
// chunk leaves e null, so the text falls through to the next larger kind; null is returned only
// when the heap refuses too.
GKStringEntry* NewEntry(const char* text) {
  Tables& t = State();
  const size_t length = std::strlen(text);
  GKStringEntry* e = nullptr;
  if (length < kSmallText) {
    if (SmallBlock* b = t.small.Take(kChunkBlocks)) {
      e = &b->head;
      e->kind = 0;
      e->text = b->text;
    }
  }
  if (!e && length < kMediumText) {
    if (MediumBlock* b = t.medium.Take(kChunkBlocks)) {
      e = &b->head;
      e->kind = 1;
      e->text = b->text;
    }
  }
  if (!e) {
    // Entry and text share one allocation, the text right behind the entry, so a single GKFree
    // releases both.
    void* block = GKAlloc(sizeof(GKStringEntry) + length + 1, 0);
    if (!block) return nullptr;
    e = new (block) GKStringEntry{};
    e->kind = 2;
    e->text = reinterpret_cast<char*>(e + 1);
  }
  std::memcpy(e->text, text, length + 1);
  e->next = nullptr;
  e->id = 0;
  return e;
}

void FreeEntry(GKStringEntry* e) {
  Tables& t = State();
  switch (e->kind) {
    case 0: t.small.Give(reinterpret_cast<SmallBlock*>(e)); break;
    case 1: t.medium.Give(reinterpret_cast<MediumBlock*>(e)); break;
    default: GKFree(e); break;
  }
}

enum class AddResult { Added, NoSlot, IdTaken, NoMemory, Refused };

AddResult Add(uint32_t table, uint32_t id, const char* text, uint32_t& out) {
  out = 0;
  if (table == 0 || !text) return AddResult::Refused;
  Init();
  // With id 0 an equal text is enough; with an id both must agree, so one text can stand under
  // several ids.
  if (GKStringEntry* e = GKStringTableFindEntry(table, id, text)) {
    out = e->id;
    return AddResult::Added;
  }
  Slot* slot = FindSlot(table);
  if (!slot) {
    for (Slot& s : State().slots)
      if (s.table == 0) {
        slot = &s;
        break;
      }
    if (!slot) {
      GKLastError = GK_ERR_NO_STRING_SLOT;
      return AddResult::NoSlot;
    }
  }
  if (id) {
    for (GKStringEntry* e = slot->first; e; e = e->next)
      if (e->id == id) {
        GKLastError = GK_ERR_STRING_ID_USED;
        return AddResult::IdTaken;
      }
  }
  GKStringEntry* entry = NewEntry(text);
  if (!entry) {
    GKLastError = GK_ERR_NO_MEMORY;
    return AddResult::NoMemory;
  }
  // Ascending order lets the walk stop at the first gap: with ids 1, 2 and 4 the candidate moves
  // to 2, then 3, and entry 4 ends the loop.
  if (!id) {
    id = 1;
    for (GKStringEntry* e = slot->first; e && e->id <= id; e = e->next)
      if (e->id == id) ++id;
  }
  entry->id = id;
  // The slot is claimed only now, so a failed allocation above leaves a free slot free.
  slot->table = table;
  GKStringEntry** link = &slot->first;
  while (*link && (*link)->id < id) link = &(*link)->next;
  entry->next = *link;
  *link = entry;
  out = id;
  return AddResult::Added;
}

}  // namespace

uint32_t GKStringTableAdd(uint32_t table, uint32_t id, const char* text) {
  uint32_t out;
  Add(table, id, text, out);
  return out;
}

GKStringEntry* GKStringTableFindEntry(uint32_t table, uint32_t id, const char* text) {
  Slot* slot = FindSlot(table);
  if (!slot) return nullptr;
  for (GKStringEntry* e = slot->first; e; e = e->next)
    if (Matches(e, id, text)) return e;
  return nullptr;
}

const char* GKStringTableGet(uint32_t table, uint32_t id) {
  if (!id) return nullptr;
  GKStringEntry* e = GKStringTableFindEntry(table, id, nullptr);
  return e ? e->text : nullptr;
}

uint32_t GKStringTableFind(uint32_t table, const char* text) {
  if (!text) return 0;
  GKStringEntry* e = GKStringTableFindEntry(table, 0, text);
  return e ? e->id : 0;
}

int32_t GKStringTableRemove(uint32_t table, uint32_t id, const char* text) {
  Slot* slot = FindSlot(table);
  if (!slot) return 0;
  for (GKStringEntry** link = &slot->first; *link; link = &(*link)->next)
    if (Matches(*link, id, text)) {
      GKStringEntry* e = *link;
      *link = e->next;
      FreeEntry(e);
      return 1;
    }
  return 0;
}

int32_t GKStringTableClear(uint32_t table) {
  Slot* slot = FindSlot(table);
  if (!slot) return 0;
  int32_t removed = 0;
  while (GKStringEntry* e = slot->first) {
    // The link is moved on before the entry is freed, because a pool overwrites next when it takes
    // a block back.
    slot->first = e->next;
    FreeEntry(e);
    ++removed;
  }
  slot->table = 0;
  return removed;
}

const char** GKStringTableGetAll(uint32_t table) {
  Slot* slot = FindSlot(table);
  if (!slot || !slot->first) return nullptr;
  size_t count = 0;
  for (GKStringEntry* e = slot->first; e; e = e->next) ++count;
  // Only the pointers are copied, so each one is good only while its entry stays in the table.
  const char** all = static_cast<const char**>(GKAlloc((count + 1) * sizeof(const char*), 0));
  if (!all) return nullptr;
  size_t i = 0;
  for (GKStringEntry* e = slot->first; e; e = e->next) all[i++] = e->text;
  all[i] = nullptr;
  return all;
}

int32_t GKStringTableCount(uint32_t table) {
  Slot* slot = FindSlot(table);
  if (!slot || !slot->first) return 0;
  // Starting at 1 gives the length of the array from GKStringTableGetAll with its closing null:
  // three entries give 4.
  int32_t count = 1;
  for (GKStringEntry* e = slot->first; e; e = e->next) ++count;
  return count;
}

void GKStringTableFreeAll() {
  Tables& t = State();
  // Heap entries are released one by one, pooled ones with their chunks below. The pools must wait
  // until this walk has read the next pointers stored in their blocks.
  for (Slot& s : t.slots) {
    for (GKStringEntry* e = s.first; e;) {
      GKStringEntry* next = e->next;
      if (e->kind == 2) GKFree(e);
      e = next;
    }
    s = Slot{};
  }
  t.small.Release();
  t.medium.Release();
  t.ready = false;
}

int32_t GKStringTableLoad(uint32_t table, GKFile* file, const char* tag) {
  if (!file || !file->IsOpen()) return 0;
  if (tag && !file->FindChunk(tag, 0)) return 0;
  uint8_t word[2];
  if (file->Read(word, 2) != 2) return 0;
  const uint32_t count = static_cast<uint32_t>(word[0] | word[1] << 8);
  int32_t added = 0;
  char text[GK_STRING_TABLE_FILE_TEXT];
  for (uint32_t i = 0; i < count; ++i) {
    if (file->Read(word, 2) != 2) break;
    const uint32_t id = static_cast<uint32_t>(word[0] | word[1] << 8);
    bool complete = false;
    file->ReadString(text, sizeof text, GK_STRING_TABLE_FILE_TEXT, &complete);
    if (!complete) break;
    uint32_t got;
    // The text has been read by now, so skipping a taken id leaves the file at the next entry. An
    // entry the table already holds also reports Added and is counted.
    const AddResult result = Add(table, id, text, got);
    if (result == AddResult::IdTaken) continue;
    if (result != AddResult::Added) break;
    ++added;
  }
  return added;
}

int32_t GKStringTableSave(uint32_t table, GKFile* file, const char* tag) {
  if (!file || !file->IsOpen()) return 0;
  auto storable = [](const GKStringEntry* e) {
    return e->id <= 0xFFFF && std::strlen(e->text) < static_cast<size_t>(GK_STRING_TABLE_FILE_TEXT);
  };
  Slot* slot = FindSlot(table);
  uint32_t count = 0;
  // The count goes into the file ahead of the entries, so this pass must use the same test and
  // limit as the writing loop. A table without a slot still writes a count of 0.
  for (GKStringEntry* e = slot ? slot->first : nullptr; e; e = e->next)
    if (storable(e) && count < 0xFFFF) ++count;
  if (tag && !file->BeginChunk(tag)) return 0;
  int32_t written = 0;
  if (file->WriteWord(static_cast<uint16_t>(count))) {
    for (GKStringEntry* e = slot ? slot->first : nullptr; e && static_cast<uint32_t>(written) < count; e = e->next) {
      if (!storable(e)) continue;
      if (!file->WriteWord(static_cast<uint16_t>(e->id)) || file->WriteString(e->text) <= 0) break;
      ++written;
    }
  }
  // The chunk is closed even when a write failed; the caller sees the failure as a smaller return
  // value.
  if (tag) file->EndChunk();
  return written;
}
