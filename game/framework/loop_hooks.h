// What the program loops call in modules that come later: the main window
// manager, sound, voice, the hotspot list and input, the main buffer and
// palettes, the screen manager, settings and the playfield. Each module puts its
// function into the table when it is built; until then an entry does nothing
// (or answers "none"). Tests install doubles.
#pragma once

#include <cstdint>

class GKPalette;
class ProgramLoop;

struct GKLatchedKeys {
  int32_t key = 0;        // virtual key of the frame
  int32_t character = 0;  // character of the frame (unsigned byte)
  int32_t modifiers = 0;  // 1 Ctrl, 2 Alt, 4 Shift, 8 right Alt, 0x10 repeat
};

struct LoopHooks {
  // ---- Update -----------------------------------------------------------------------
  void (*updateCaption)(int32_t force);    // WinControl::UpdateCaption
  void (*updateVoiceQueue)();              // UpdateVoiceQueue
  void (*updateGameSound)();               // GameSoundManager::Update
  void (*serviceSounds)();                 // GKServiceSounds
  void (*updateLoopingSounds)();           // PimAnim::UpdateLoopingSounds
  void (*handleInterfaceKeys)();           // HandleInterfaceKeys
  void (*processHotspots)(int32_t minGroup);  // GKProcessHotspots
  void (*updateToolTips)();                // UpdateToolTips

  // ---- BeginFrame ---------------------------------------------------------------------
  void (*confirmQuit)();                   // ConfirmQuit
  void (*latchInput)();                    // GKLatchInput
  GKLatchedKeys (*latchedKeys)();          // the frame record of the input state
  int32_t (*setCursor)(int32_t id, int32_t priority);  // GKSetCursor
  void (*setAppFullScreen)(int32_t mode);  // WinControl::SetAppFullScreen (-1 toggles)
  int32_t (*getSettingInt)(const char* key, int32_t fallback);  // GKGetSettingInt, program section

  // ---- The main buffer ------------------------------------------------------------------
  void (*clipMainBuffer)();                // GKBuffer::SetClipRect to the whole buffer
  void (*prepareMainBuffer)(int32_t mode); // GKBuffer::Prepare
  void (*finishMainBuffer)(int32_t mode);  // GKBuffer::Finish
  int32_t (*mainBufferWidth)();
  void (*drawHotspots)(int32_t id, int32_t group);  // GKDrawHotspots

  // ---- EndFrame -----------------------------------------------------------------------
  void (*realizePalette)(const GKPalette& palette, int32_t flags);  // GKRealizePalette
  void (*presentBuffers)();                // WinControl::PresentBuffers
  // The frame-rate overlay: on first use, load the font and make the save buffer
  // (width x height, bits per pixel) ...
  void (*createOverlay)(const char* font, int32_t w, int32_t h, int32_t bits);
  // ... copy that rectangle of the main buffer into the save buffer (which takes
  // the main buffer's pixel format) ...
  void (*saveOverlay)(int32_t x, int32_t y, int32_t w, int32_t h);
  // ... draw a text with the overlay's font in a colour value, leaving the main
  // buffer's colour and font as they were ...
  void (*drawOverlayText)(const char* text, int32_t x, int32_t y, uint32_t colour);
  // ... and copy the save buffer back into that rectangle.
  void (*restoreOverlay)(int32_t x, int32_t y, int32_t w, int32_t h);
  // The selected part's type number; false when no part is selected.
  bool (*selectedPartType)(int32_t& type);

  // ---- Palettes ---------------------------------------------------------------------------
  // Copies a palette into `into` (made when null) and returns it.
  GKPalette* (*copyPalette)(GKPalette* into, const GKPalette& from);
  GKPalette* (*systemPalette)();           // GKSystemPalette

  // ---- Modal dialogs ----------------------------------------------------------------------
  int32_t (*dialogDepth)();                // DialogDepth
  void (*storeDialogResult)(int32_t result);  // DialogResult = result
  int32_t (*lastInterfaceGroup)();         // group of the most recently loaded interface

  // ---- Puzzle view (reset when the puzzle loop is selected) --------------------------------
  void (*keepEditAction)();                // previous edit action = EditAction
  void (*clearMachineModified)();
  void (*alignPlayfieldOrigin)();          // drawing origin = minus the scroll position
  void (*updateHintMarkerHotspots)();      // HintMarkerTable::UpdateHotspots
  void (*invalidatePlayfield)(int32_t all);  // InvalidatePlayfield

  // ---- The playfield loops' own steps (the machine's run control) --------------------------
  // Update, Draw and EndFrame of PuzzleGameLoop and RunGameLoop, given the
  // loop object; the defaults run the base steps.
  void (*puzzleUpdate)(ProgramLoop& loop);
  void (*puzzleDraw)(ProgramLoop& loop);
  void (*puzzleEndFrame)(ProgramLoop& loop);
  void (*runUpdate)(ProgramLoop& loop);
  void (*runDraw)(ProgramLoop& loop);
  void (*runEndFrame)(ProgramLoop& loop);
};

extern LoopHooks ProgramLoopHooks;

// Puts every entry back to its default (tests).
void ResetLoopHooks();
