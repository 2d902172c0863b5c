// Entry points of the machine drawing and the playfield redraw into parts of
// the program built later: the playfield region, the parts bin's icons, the
// hint marker selection and the wall pieces' joint caps. Each is a pointer
// with a harmless default; the module that provides the real call installs
// it, and tests install spies.
#pragma once

#include <cstdint>

struct Part;
struct GKRect;
struct GKBitmap;
class GKBuffer;

struct DrawHooks {
  // The playfield region: its buffer (null: not set up) and rectangle in it;
  // the clip push (push false: the region becomes the clip, nothing saved)
  // and pop; whether the latched pointer is over it. The defaults serve the
  // stand-in of SetPlayfieldTarget.
  GKBuffer* (*playfieldBuffer)();
  void (*playfieldRect)(GKRect& rect);
  void (*pushPlayfieldClip)(bool push);
  void (*popPlayfieldClip)();
  bool (*playfieldContainsMouse)();
  // The parts bin: a type's icon (null: none).
  GKBitmap* (*partIcon)(int32_t type);
  // The selected hint marker's selection, drawn by the playfield redraw.
  void (*drawHintSelection)();
  // Wall pieces: recompute the joint caps (null: every piece), draw a piece's
  // caps, and whether a cap touches an area (inclusive corners).
  void (*updateJointCaps)(Part* part);
  void (*drawJointCaps)(Part* part);
  bool (*jointCapsTouch)(Part* part, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
};

extern DrawHooks gDrawHooks;
// Back to the defaults.
void ResetDrawHooks();
