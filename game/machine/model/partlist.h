// The three part lists (static and moving parts of the playfield, parts in the
// bin), their sort order and walks, the per-frame copy of current values to
// previous ones, redraw marks, and the rewind of every part to its start.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

using PartList = PartNode;

extern PartList StaticPartList;
extern PartList MovingPartList;
extern PartList BinPartList;

// List masks of FirstPart and NextPart.
constexpr uint32_t kStaticMask = 0x2000;
constexpr uint32_t kMovingMask = 0x1000;
constexpr uint32_t kBinMask = 0x800;
constexpr uint32_t kPlayfieldMask = 0x3000;

// Changes with every write of a part's or a list head's links: an unlink, an
// insert, a list emptied, a record freed, taken or reset by the pool. What
// keeps a copy of the lists' order compares it rather than every link. Code
// that writes links any other way (a whole record copied over a listed one)
// calls NotePartLinksChanged, unless it writes back the links the record had,
// as the edit handles' trial flips do.
uint64_t PartLinksGeneration();
void NotePartLinksChanged();

void UnlinkPart(Part* part);
// Inserts by the list's order (see partlist.cpp), then sets the list's bit in
// flags. atEnd 1 puts a scenery part after every other.
void InsertPartSorted(Part* part, PartList* list, int32_t atEnd);
// Unlinks and inserts into the static or moving list by StaticClass.
void ReinsertPart(Part* part);
void MovePartToBin(Part* part);

Part* FirstPart(uint32_t mask);
Part* NextPart(const Part* part, uint32_t mask);
// Whether the part is in the static or moving list.
inline bool OnPlayfield(const Part* part) { return part && (part->flags & (PF_IN_STATIC | PF_IN_MOVING)); }

void FreeBinParts();
void FreeAllParts();

void MarkPartDirty(Part* part, int32_t level);
void RedrawChangedPart(Part* part);
void SavePreviousState();
void ResetPartsToStart();

// Holiday flags the parts bin reads: 14 February, 17 March, 31 October,
// 25 December; all four with the setting "Holidays".
extern bool HolidayFlags[4];
void CheckHolidays();
