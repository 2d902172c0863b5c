// Part types: the descriptor of each of the 281 type ids with its eight
// behaviour slots, draw layers, initial flag words, sizes, physical constants
// and outline shapes; the default slot functions; mirrored outline sets.
#pragma once

#include <cstdint>

struct Part;

// One vertex of an outline polygon, relative to the part's pixel position, with
// the angle of the edge that leaves it towards the next vertex.
struct OutlineVertex {
  int32_t x;
  int32_t y;
  int16_t angle;
};

constexpr int32_t kPartTypeCount = 281;  // ids 0 to 280

// Behaviour slots. Each receives the part first; see the slot table of the
// type descriptor for when each runs.
using OnContactSlot = int32_t (*)(Part* mover);  // non-zero: a solid contact
using TickSlot = void (*)(Part* part);
using SetShapeSlot = void (*)(Part* part);
using FlipSlot = void (*)(Part* part, int32_t how);  // 0 re-apply, 1 left-right, 2 top-bottom, 15 next
using OnResizeSlot = void (*)(Part* part);
using OnRopePullSlot = int32_t (*)(Part* puller, Part* pulled, int32_t slot, int32_t bits, int32_t weight,
                                   int32_t momentum);
using DrawSlot = void (*)(Part* part, int32_t layer);
using SetupSlot = int32_t (*)(Part* part);  // null part: the type-wide set-up; 0 refuses the part

constexpr uint8_t kNoDrawLayer = 0xFF;

struct PartType {
  OnContactSlot OnContact;
  TickSlot Tick;
  SetShapeSlot SetShape;
  FlipSlot Flip;
  OnResizeSlot OnResize;
  OnRopePullSlot OnRopePull;
  DrawSlot Draw;
  SetupSlot Setup;  // may be null
  uint8_t drawLayer;
  uint8_t drawLayer2;  // kNoDrawLayer = none
  int32_t vertsPerShape;
  uint32_t initFlags;
  uint32_t initExtFlags;
  uint32_t initRoleFlags;
  int32_t defaultWidth, defaultHeight;  // 0 x 0: the animation frame's size
  int32_t maxWidth, maxHeight;
  int32_t minWidth, minHeight;
  int32_t density;
  int32_t weight;      // also the sort key of the part lists
  int32_t elasticity;  // 1/256
  int32_t friction;    // 1/256
  int32_t gravity;     // SubPixel per step, from the machine's air and gravity
  int32_t terminalSpeed;
  int32_t spriteWidth, spriteHeight;
  // One block: outlineSets x outlineShapes pointers (set 0 as read, then the
  // left-right, top-bottom and both-ways sets), then the vertex arrays.
  OutlineVertex** outlineTable;
  int32_t outlineShapes;  // shapes per set
  int32_t outlineSets;    // 1 + mirrored sets
  // The block this descriptor's own property file allocated (a borrowed table
  // is not owned); freed by FreePartType or ResetPartTypeTable.
  OutlineVertex** ownedOutlineBlock;
};

// Ids without a type of their own point to the descriptor of id 110; 203, 205,
// 271 and 280 to that of id 121.
extern PartType* PartTypeTable[kPartTypeCount];

inline bool IsKnownPartType(int32_t type) { return type >= 0 && type < kPartTypeCount; }
// The descriptor of an id, or null outside 0..280 (inline: every drawn and
// simulated part asks for it).
inline PartType* GetPartType(int32_t type) { return IsKnownPartType(type) ? PartTypeTable[type] : nullptr; }

// Puts every descriptor back to its built-in values with the default slots and
// frees every outline table (start-up and tests).
void ResetPartTypeTable();

// The vertices of shape `shape` of set `set`, or null when the type has no such
// shape.
OutlineVertex* GetOutlineShape(int32_t type, int32_t set, int32_t shape);

// Writes one mirrored copy of a shape: how bit 2 mirrors x in the sprite box,
// bit 1 mirrors y; one mirror writes backwards so the winding is kept.
void MirrorOutlines(int32_t type, const OutlineVertex* source, OutlineVertex* destination, int32_t how);

// Frees the outline table of the descriptor the id points to (not for types
// whose table belongs to another type) and releases the type's animation.
void FreePartType(int32_t type);
// Loads "PART%d.gka" and "Part%d.par" into the descriptor the id points to.
void LoadPartType(int32_t type);

// The default slot functions.
int32_t DefaultOnContact(Part* mover);
void DefaultTick(Part* part);
void DefaultSetShape(Part* part);
void DefaultFlip(Part* part, int32_t how);
void DefaultOnResize(Part* part);
int32_t DefaultOnRopePull(Part* puller, Part* pulled, int32_t slot, int32_t bits, int32_t weight,
                          int32_t momentum);
void DefaultDraw(Part* part, int32_t layer);
