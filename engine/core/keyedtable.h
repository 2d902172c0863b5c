// Keyed string tables: up to 16 numbered tables, each mapping string ids (from
// 1) to short texts and back, ignoring case. Entries live in pooled blocks (texts
// of up to 12 or 20 characters) or in heap blocks of their own.
//
// File form (inside a chunk or at the file's position), little-endian: u16 count,
// then per entry u16 id and the text with its NUL (at most 512 bytes).
#pragma once

#include <cstdint>

class GKFile;

// The tables the engine uses.
constexpr uint32_t GK_TABLE_TOOLTIPS = 9000;
constexpr uint32_t GK_TABLE_PROFESSOR = 22200;
constexpr uint32_t GK_TABLE_ANIM_BITMAPS = 24513;
constexpr uint32_t GK_TABLE_DIRECTORY = 24514;
constexpr uint32_t GK_TABLE_RESOURCE_FOLDERS = 24515;
constexpr uint32_t GK_TABLE_RESOURCE_FILES = 24516;

constexpr int32_t GK_STRING_TABLE_SLOTS = 16;
// A text with its NUL must fit this in the file form.
constexpr int32_t GK_STRING_TABLE_FILE_TEXT = 512;

struct GKStringEntry {
  GKStringEntry* next;
  uint32_t id;
  uint8_t kind;  // 0 small block, 1 medium block, 2 heap
  char* text;
};

// The id of the text: an entry already holding it (ignoring case) keeps its id;
// id 0 takes the smallest free id. 0 for table 0, a null text, no free table
// slot (GKLastError 5) or an id holding another text (GKLastError 6).
uint32_t GKStringTableAdd(uint32_t table, uint32_t id, const char* text);
// By id alone (text null), by text alone (id 0, the first equal ignoring case),
// or by both.
GKStringEntry* GKStringTableFindEntry(uint32_t table, uint32_t id, const char* text);
const char* GKStringTableGet(uint32_t table, uint32_t id);
uint32_t GKStringTableFind(uint32_t table, const char* text);
// 1 when an entry matching as GKStringTableFindEntry does was removed.
int32_t GKStringTableRemove(uint32_t table, uint32_t id, const char* text);
// Removes every entry and frees the slot; returns how many went.
int32_t GKStringTableClear(uint32_t table);
// The texts in id order ended by null, in a GKAlloc array the caller releases
// with GKFree (the texts stay the entries' own); null for an empty table.
const char** GKStringTableGetAll(uint32_t table);
// Entries read from the file form (after FindChunk(tag, 0) when a tag is given):
// an entry whose id holds another text is skipped; a text without its NUL within
// 512 bytes, a short read or a full table set ends the load. Returns the count added.
int32_t GKStringTableLoad(uint32_t table, GKFile* file, const char* tag);
// Writes the file form (in a chunk when a tag is given); texts of 512 bytes or
// more and ids above 65535 cannot be stored and are left out. Returns the count written.
int32_t GKStringTableSave(uint32_t table, GKFile* file, const char* tag);
// Entries plus one; 0 for an empty table.
int32_t GKStringTableCount(uint32_t table);
// Releases every pool and forgets every table (exit; tests).
void GKStringTableFreeAll();
