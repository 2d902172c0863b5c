// Erase rectangles and the playfield redraw: every change queues the area it
// touched with a count-down kind; once per frame the expired areas are filled
// with the machine's background, the parts touching them are redrawn inside
// them, the controls over them are redrawn, and the selection and the
// rubber-band line go on top. Also the colour numbers, the reset of the
// playfield to an empty machine and the wait for released input.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"
#include "game/machine/model/part.h"

class GKBuffer;
struct RopeRecord;

// A queued area in buffer pixels (inclusive corners). Kind 1 is erased at
// the next redraw, 2 one redraw later; 65 and 66 expire so without erasing.
struct EraseRect {
  EraseRect* next;
  int32_t x1, y1, x2, y2;
  uint32_t measure;  // ((x2 - x1) / 8) x (y2 - y1)
  int32_t kind;
  // The node before it in the pending list, kept by redraw.cpp so that a
  // merged node is unlinked at once; checked against next before it is used.
  EraseRect* prev;
};

extern EraseRect* FreeEraseRects;
// Only redraw.cpp changes the pending list: it keeps the list's boxes side by
// side by kind for its merge walk and redraw marks (made again from the list
// when its head is not the one they were made for).
extern EraseRect* PendingEraseRects;  // newest first
extern EraseRect* DrawnEraseRects;    // expired in this frame's redraw
extern bool EraseRectAdded;
extern uint32_t PlayfieldFrameCounter;

// Makes count more nodes when none is free (count 0 only asks): whether
// free nodes exist. Start-up makes 180.
bool InitEraseRects(int32_t count);
// Every node back to the system, the lists empty, the counters 0 (exit, tests).
void ReleaseEraseRects();

// ---- Queueing -----------------------------------------------------------------------------
void AddDirtyRect(const GKRect& rect, int32_t kind);
// A box in playfield coordinates.
void AddDirtyBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind);
void AddDirtySegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t kind);
void AddDirtyCurve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t kind, int32_t sag);

// The real calls behind InvalidatePart, InvalidateConnectors and
// InvalidateRope (hooks.h). Flags 0: the part's drawRect; 1 or 2: where it
// was drawn last frame; 4: where it is drawn now.
void InvalidatePartAreas(Part* part, int32_t flags);
void InvalidateConnectorAreas(Part* part, int32_t flags);
void InvalidateRopeRecord(RopeRecord* record, int32_t flags);
void InvalidateBelt(Part* belt, int32_t flags);
void InvalidateRopePart(Part* rope, int32_t flags);
// The whole playfield buffer: kind 1 with flags 1, kind 2 with flags 2.
void InvalidatePlayfield(int32_t flags);

// ---- Per-frame steps --------------------------------------------------------------------
void MarkPartsUnderEraseRects();
void MarkRopeUnderEraseRects(Part* rope);
void MarkMoversOverFrontParts();
void EraseExpiredRects();
void RedrawHotspotsInErasedRects();
void ReleaseDrawnRects();
void ReleasePendingRects();
// The editing loop's redraw of one frame.
void RedrawPlayfield();

// ---- The playfield target ------------------------------------------------------------------
void ClipToPlayfield();
GKBuffer* PlayfieldBuffer();
GKRect PlayfieldRect();
// The stand-in region the default hooks serve until the playfield region
// takes over: the buffer the playfield is drawn into and its rectangle there.
void SetPlayfieldTarget(GKBuffer* buffer, const GKRect& rect);
GKBuffer* StandInPlayfieldBuffer();
void StandInPlayfieldRect(GKRect& rect);
void StandInPushClip(bool push);
void StandInPopClip();
bool StandInContainsMouse();

// ---- Colours, input, reset -----------------------------------------------------------------
constexpr int32_t kLastResolvedColour = 0x12340000;
int32_t ResolveColorIndex(int32_t n);
extern int32_t LastResolvedColour;
// Frames of the current loop at 20 fps until no button, key or character is held.
void WaitForInputRelease();
// The empty machine.
void ResetPlayfield();
