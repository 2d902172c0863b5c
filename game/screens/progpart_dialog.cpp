/*
 * Lets the designer set up one programmable part through one of three layouts chosen by part type.
 * RunProgPartDialog saves the part's values, builds the choice list in the shared state s, runs
 * the layout's modal dialog, and then either restores the part or makes the new start state
 * current. The init and control callbacks take no part argument: they work on s.part and
 * s.current, so they depend on RunProgPartDialog having filled s first. Track callbacks advance
 * the preview and request redraws, and draw callbacks paint it.
 */
#include "game/screens/progpart_dialog.h"

#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/text.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/behaviours/programmable.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/placement.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/parttype.h"
#include "game/screens/screen_pattern.h"

namespace {

// The order is the order of the slider: index 17 is '0', 27 is 'A', 53 is 'a' and 78 is 'z'. The
// dialog offers indices 0 to 79, while ProgCharacter answers for the whole table. Reordering
// entries changes which character a slider position stores.
constexpr uint8_t kCharacters[PROG_CHARACTER_COUNT] = {
    0x40, 0x21, 0x3F, 0x24, 0x23, 0x2A, 0x26, 0x2B, 0x2D, 0x3D, 0x2F, 0x22, 0x27, 0x2C, 0x2E, 0x3A, 0x20,
    '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  'A',  'B',  'C',  'D',  'E',  'F',  'G',
    'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',  'P',  'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',
    'Y',  'Z',  'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k',  'l',  'm',  'n',  'o',
    'p',  'q',  'r',  's',  't',  'u',  'v',  'w',  'x',  'y',  'z',  0xA0, 0x85, 0x83, 0x8E, 0x84, 0x80,
    0x87, 0x82, 0x8A, 0x88, 0xA1, 0x8D, 0x8C, 0x8B, 0xA5, 0xA4, 0xA7, 0xA2, 0x95, 0x93, 0x99, 0x94, 0xE1,
    0xA3, 0x97, 0x96, 0x9A, 0x81, 0xAD, 0xA8};

// One row per slider, in the order of kBallSliders. Each row must rise from left to right, because
// BallSliderPosition takes the first entry that is not below the value.
constexpr int32_t kBallValues[4][10] = {
    {1, 2, 6, 10, 21, 50, 121, 151, 201, 1801},
    {0, 64, 96, 128, 144, 160, 192, 224, 256, 302},
    {1, 250, 750, 1100, 1200, 1500, 1800, 3000, 6000, 9000},
    {0, 8, 12, 16, 24, 34, 46, 60, 78, 98},
};
constexpr uint32_t kBallSliders[4] = {PROG_BALL_WEIGHT_ID, PROG_BALL_ELASTICITY_ID, PROG_BALL_DENSITY_ID,
                                      PROG_BALL_FRICTION_ID};
constexpr int32_t kShotCounts = 100;
constexpr int32_t kRefusalSequence = 5;
constexpr int32_t kOwnPreviewSequence = 6;  // type 81: its looks in the preview control's animation

// One line of the choice table for this part type. look selects the preview sequence, frame is the
// first frame of the state's sequence and is what paint and parts store as the start state, and
// frames is the preview's length, at least 1 once read.
struct ProgChoice {
  int32_t look = -1;
  int32_t frame = -1;
  int32_t frames = -1;
};

// What the part had when the dialog opened, for a cancel.
struct Kept {
  int32_t startState, state, value, weight;
  BallProperties ball;
  // ball holds meaningful values only when this is true.
  bool hasBall;
  int32_t modified;
};

// The one dialog's working state, shared by its callbacks. part is set only while
// RunProgPartDialog runs; current, count and placement stay readable afterwards for the test
// accessors.
struct State {
  bool volumeOpen = false;
  Part* part = nullptr;
  ProgChoice choices[PROG_MAX_CHOICES];
  int32_t count = 0;
  // Index of the current choice, -1 when the part's state matches no table line.
  int32_t current = -1;
  // The choice the preview last noticed; a difference from current makes the track callbacks ask
  // for a redraw.
  int32_t lastShown = -1;
  bool changed = false;
  // False while the look being previewed makes the part overlap another; the parts layout then
  // refuses OK.
  bool placement = true;
  int32_t sliders[4] = {};
  int32_t frame = 0;  // the preview's current frame
  Kept kept{};
};
State s;

BallProperties* Ball(Part* p) { return p && p->type == 87 ? static_cast<BallProperties*>(p->extra) : nullptr; }

// The choice array holds only the table's looks; the counted choices of
// types 27, 127 and 136 never index it.
const ProgChoice* Choice() {
  // Null also covers a ball or paint part whose state matched no line, so callers must test the
  // result before using it.
  if (!s.part || s.current < 0 || s.current >= PROG_MAX_CHOICES || s.current >= s.count) return nullptr;
  const int32_t t = s.part->type;
  if (t == 27 || t == 127 || t == 136) return nullptr;
  return &s.choices[s.current];
}

int32_t SliderPosition(uint32_t id) {
  GKIScrollBar* bar = FindScrollBar(id);
  return bar ? static_cast<int32_t>(std::lround(bar->GetPosition())) : 0;
}

// The range goes in before the position, so that the position is set against the new limits. A
// layout without this bar is left alone.
void SetSlider(uint32_t id, int32_t min, int32_t max, int32_t position) {
  GKIScrollBar* bar = FindScrollBar(id);
  if (!bar) return;
  bar->SetRange(min, max);
  bar->SetPosition(static_cast<float>(position));
  GKSetHotspotRedraw(1, id, bar->group);
}

// Rebuilds the choices for the part's type. For types taken from the table, current is set only on
// a match, so the caller must have put it to -1 before.
void ReadProgChoices(Part* part) {
  for (ProgChoice& c : s.choices) c = ProgChoice{};
  s.placement = true;
  s.count = 0;
  const int32_t lines = GKGetTextCount(PROG_CHOICE_TEXT);
  GKAnim* anim = HasPartAnim(part->type) ? PartAnimTable[part->type] : nullptr;
  // The table's first line is passed over: with 40 lines the ids run from 11001 to 11039. Lines
  // beyond the sixteenth match for this type are not read.
  for (int32_t id = PROG_CHOICE_TEXT + 1; id < PROG_CHOICE_TEXT + lines && s.count < PROG_MAX_CHOICES; ++id) {
    int32_t type = 0, look = 0, state = 0;
    if (!ReadProgChoiceLine(GKGetText(id), &type, &look, &state) || type != part->type) continue;
    ProgChoice& c = s.choices[s.count];
    c.look = look;
    c.frame = GetPartSequenceStart(type, state);
    // Type 81 shows a still picture picked by its look, so its preview has one frame. Other types
    // take the length of the look's own sequence, or 1 without an animation.
    c.frames = type == 81 ? 1 : (anim ? anim->GetSequenceLength(look) : 1);
    if (c.frames < 1) c.frames = 1;
    // No break here: if two lines lead to the same state, the later one becomes the current
    // choice.
    if (c.frame == part->state) s.current = s.count;
    ++s.count;
  }
  switch (part->type) {
    case 27:
      s.current = part->value >= 0 && part->value < kShotCounts ? part->value : 0;
      s.count = kShotCounts;
      break;
    case 87: {
      const BallProperties* b = Ball(part);
      s.sliders[0] = BallSliderPosition(0, part->weight);
      s.sliders[1] = BallSliderPosition(1, b ? b->elasticity : 0);
      s.sliders[2] = BallSliderPosition(2, b ? b->density : 0);
      s.sliders[3] = BallSliderPosition(3, b ? b->friction : 0);
      break;
    }
    case 127: {
      s.count = kColourChoices;
      s.current = 0;
      // The colour reported for index -1 is compared with the choices; the first equal one becomes
      // current, and no match leaves 0.
      const GKColor now = GetColorRectColor(part, -1);
      for (int32_t c = 0; c < kColourChoices - 1; ++c)
        if (GetColorRectColor(part, c) == now) {
          s.current = c;
          break;
        }
      break;
    }
    case 136:
      s.count = PROG_CHOOSABLE_CHARACTERS;
      s.current = 0;
      for (int32_t c = 0; c < PROG_CHOOSABLE_CHARACTERS; ++c)
        if (kCharacters[c] == static_cast<uint8_t>(part->value & 0xFF)) {
          s.current = c;
          break;
        }
      break;
    default:
      break;
  }
}

// Brings the part's shape and draw position into line with its state; it has to follow each change
// of state, and the overlap test in PreviewChoice relies on it.
void Reshape(Part* p) {
  const PartType* t = GetPartType(p->type);
  if (t && t->SetShape) t->SetShape(p);
  UpdateDrawPosition(p);
}

// ---- Previews ------------------------------------------------------------------------------

// The animation the look is drawn from, and the look's first frame in it.
GKAnim* LookAnim(GKHotspot* control, int32_t& first) {
  // Type 81 draws from the preview control's own animation, where the look is an offset into one
  // sequence. Other types use the part animation, where the look is itself a sequence label.
  const ProgChoice* c = Choice();
  first = 0;
  if (!c) return nullptr;
  if (s.part->type == 81) {
    GKAnim* own = GKGetButtonAnim(control->id);
    if (own) first = own->GetSequenceStart(kOwnPreviewSequence) + c->look;
    return own;
  }
  if (!HasPartAnim(s.part->type)) return nullptr;
  first = GetPartSequenceStart(s.part->type, c->look);
  return PartAnimTable[s.part->type];
}

// Moves the preview on by one frame per call and wraps at the end of the look: with first 40 and 3
// frames it shows 40, 41, 42, 40. A new choice starts again at its first frame.
uint32_t AnimateChoice(GKHotspot* control, uint32_t state) {
  int32_t first = 0;
  const ProgChoice* c = Choice();
  // With no picture to animate, a change of choice still needs one redraw to clear or update the
  // control.
  if (!c || !LookAnim(control, first)) {
    if (s.lastShown != s.current) {
      s.lastShown = s.current;
      GKSetHotspotRedraw(1, control->id, control->group);
    }
    return state;
  }
  int32_t next = first;
  bool redraw = false;
  if (s.current != s.lastShown) {
    s.lastShown = s.current;
    redraw = true;
  } else {
    // A frame left over from another look gives an offset outside the sequence, which falls back
    // to the first frame.
    const int32_t into = s.frame - first;
    next = first + ((into >= 0 && into + 1 < c->frames) ? into + 1 : 0);
  }
  if (next != s.frame) redraw = true;
  s.frame = next;
  if (redraw) GKSetHotspotRedraw(1, control->id, control->group);
  return state;
}

// Frame n of anim drawn so that the rectangle of frame `centre` is centred
// in the control.
void DrawCentred(GKAnim* anim, int32_t n, int32_t centre, const GKHotspot* control) {
  // Centring on a fixed frame keeps the picture from jumping as frames of different sizes follow
  // each other. With a control at x 100, width 80, and a frame rectangle at x 5, width 20, the
  // draw position is 100 + 40 - (5 + 10) = 125.
  GKRect r;
  if (!anim || !anim->GetFrameRect(centre, r)) return;
  const int32_t x = control->x + control->w / 2 - (r.x + r.w / 2);
  const int32_t y = control->y + control->h / 2 - (r.y + r.h / 2);
  anim->DrawFrame(n, x, y, 0);
}

// Paints the look, clipped to the control, and the refusal mark over it. The buffer's clip
// rectangle and the current buffer are shared with other drawing, so both are put back at the end.
void DrawChoice(GKHotspot* control) {
  GKBuffer* b = control->buffer;
  if (!b || (control->flags & GK_HOT_HIDDEN)) return;
  GKEraseButton(control->id);
  GKBuffer* old = GKSetCurrentBuffer(b);
  GKRect clip;
  b->GetClipRect(clip);
  b->SetClipRectXYWH(control->x, control->y, control->w, control->h);
  int32_t first = 0;
  if (GKAnim* anim = LookAnim(control, first)) {
    if (s.part->type == 81) {
      anim->DrawFrame(s.frame, control->x, control->y, 0);
      // LookAnim added the look to the sequence start, so subtracting it gives the start again.
      // Choice() cannot be null here, since LookAnim returned an animation.
      GKTrace("Frame: %d, State: %d\n", first - Choice()->look, Choice()->look);
    } else {
      // Type 71 is drawn in two layers: the frame five further on goes underneath, placed by the
      // same centre frame so that the layers stay aligned.
      if (s.part->type == 71) DrawCentred(anim, s.frame + 5, first, control);
      DrawCentred(anim, s.frame, first, control);
    }
  }
  if (!s.placement) {
    // The mark comes from the text control's animation even though that control is hidden while
    // the picture preview is in use.
    GKAnim* own = GKGetButtonAnim(PROG_PARTS_TEXT_ID);
    if (own) {
      const int32_t mark = own->GetSequenceStart(kRefusalSequence);
      DrawCentred(own, mark, mark, control);
    }
  }
  b->SetClipRectXYWH(clip.x, clip.y, clip.w, clip.h);
  GKSetCurrentBuffer(old);
}

uint32_t TrackColour(GKHotspot* control, uint32_t state) {
  if (s.lastShown != s.current) {
    s.lastShown = s.current;
    GKSetHotspotRedraw(1, control->id, control->group);
  }
  return state;
}

void DrawColour(GKHotspot* control) {
  GKBuffer* b = control->buffer;
  if (!b || (control->flags & GK_HOT_HIDDEN)) return;
  b->FillRect(GKRect(control->x, control->y, control->w, control->h), GetColorRectColor(s.part, s.current));
}

// Type 27 shows its count as a decimal number; type 136 shows the single character that the index
// stands for.
void ShowChoiceText() {
  if (!s.part || s.current < 0) return;
  char text[16];
  if (s.part->type == 27) {
    std::snprintf(text, sizeof(text), "%d", s.current);
  } else {
    text[0] = static_cast<char>(ProgCharacter(s.current));
    text[1] = 0;
  }
  SetControlText(PROG_PARTS_TEXT_ID, text);
}

// Types 71 and 4 take a new look on the part at once, so that an overlap is
// seen before OK.
void PreviewChoice() {
  Part* p = s.part;
  if (p->type != 71 && p->type != 4) return;
  const ProgChoice* c = Choice();
  if (!c) return;
  // Both states change on the live part, which is why KeepPart must have run before: a cancel
  // undoes this through RestorePart.
  p->startState = p->state = c->frame;
  Reshape(p);
  MachineModified = 1;
  // Tested after Reshape, so the overlap is judged on the new shape.
  s.placement = !OverlapsOtherPart(p);
  GKSetHotspotRedraw(1, PROG_PARTS_PREVIEW_ID, 0);
}

// Steps round in both directions: with 5 choices, 4 goes on to 0 and 0 goes back to 4. Without a
// current choice, a step either way lands on 0.
void StepChoice(int32_t by) {
  if (s.count <= 0) return;
  s.current = s.current < 0 ? 0 : s.current + by;
  if (s.current < 0) s.current = s.count - 1;
  if (s.current >= s.count) s.current = 0;
  s.changed = true;
}

// ---- Ball ----------------------------------------------------------------------------------

void BallInit(ProgInterface*, const char*) {
  GKSetTrackCallback(PROG_BALL_PREVIEW_ID, AnimateChoice);
  GKSetDrawCallback(PROG_BALL_PREVIEW_ID, DrawChoice);
  for (int32_t i = 0; i < 4; ++i) SetSlider(kBallSliders[i], 0, 9, s.sliders[i]);
}

// Slider moves merely mark the dialog as changed; their positions are read when OK is pressed. The
// look buttons change s.current at once, and the part gets its new start state on OK.
uint32_t BallProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case PROG_BALL_PREVIOUS_ID:
      StepChoice(-1);
      break;
    case PROG_BALL_NEXT_ID:
      StepChoice(1);
      break;
    case PROG_BALL_HELP_ID:
      ShowHelp(41);
      break;
    case PROG_BALL_OK_ID: {
      Part* p = s.part;
      // Here the start state comes from the look label, unlike the other layouts, which store the
      // frame of the state label. Without a choice the old start state stays.
      if (const ProgChoice* c = Choice()) p->startState = GetPartSequenceStart(87, c->look);
      for (int32_t i = 0; i < 4; ++i) s.sliders[i] = SliderPosition(kBallSliders[i]);
      p->weight = BallSliderValue(0, s.sliders[0]);
      if (BallProperties* b = Ball(p)) {
        b->elasticity = BallSliderValue(1, s.sliders[1]);
        b->density = BallSliderValue(2, s.sliders[2]);
        b->friction = BallSliderValue(3, s.sliders[3]);
      }
      SetDialogResult(0);
      break;
    }
    case PROG_BALL_WEIGHT_ID:
    case PROG_BALL_ELASTICITY_ID:
    case PROG_BALL_DENSITY_ID:
    case PROG_BALL_FRICTION_ID:
      s.changed = true;
      break;
    default:
      break;
  }
  return flags;
}

// ---- Paint ---------------------------------------------------------------------------------

void PaintInit(ProgInterface*, const char*) {
  GKSetTrackCallback(PROG_PAINT_PREVIEW_ID, AnimateChoice);
  GKSetDrawCallback(PROG_PAINT_PREVIEW_ID, DrawChoice);
  // Slider positions are the choice indices themselves, 0 to count - 1, and do not wrap as they do
  // in the parts layout.
  SetSlider(PROG_PAINT_SLIDER_ID, 0, s.count > 0 ? s.count - 1 : 0, s.current < 0 ? 0 : s.current);
}

uint32_t PaintProcessLogic(uint32_t id, uint32_t flags) {
  if (id == PROG_PAINT_OK_ID) {
    if (const ProgChoice* c = Choice()) s.part->startState = c->frame;
    SetDialogResult(0);
  } else if (id == PROG_PAINT_SLIDER_ID && s.count > 0) {
    const int32_t at = SliderPosition(PROG_PAINT_SLIDER_ID);
    s.current = at < 0 ? 0 : (at >= s.count ? s.count - 1 : at);
    s.changed = true;
  }
  return flags;
}

// ---- Parts ---------------------------------------------------------------------------------

bool TextPreview() { return s.part->type == 27 || s.part->type == 136; }

// Runs again each time the dialog reopens after a refused OK. It therefore sets up everything from
// s, where the current choice has survived.
void PartsInit(ProgInterface*, const char*) {
  if (TextPreview()) {
    HideControl(PROG_PARTS_PREVIEW_ID);
    ShowControl(PROG_PARTS_TEXT_ID);
    ShowChoiceText();
  } else {
    HideControl(PROG_PARTS_TEXT_ID);
    ShowControl(PROG_PARTS_PREVIEW_ID);
    if (s.part->type == 127) {
      GKSetTrackCallback(PROG_PARTS_PREVIEW_ID, TrackColour);
      GKSetDrawCallback(PROG_PARTS_PREVIEW_ID, DrawColour);
    } else {
      GKSetTrackCallback(PROG_PARTS_PREVIEW_ID, AnimateChoice);
      GKSetDrawCallback(PROG_PARTS_PREVIEW_ID, DrawChoice);
    }
  }
  // The range reaches one step past each end, so that pushing beyond the first or last choice can
  // be seen and wrapped in PartsProcessLogic.
  SetSlider(PROG_PARTS_SLIDER_ID, -1, s.count, s.current < 0 ? 0 : s.current);
}

// Puts the choice where the type keeps it: the part's value for 27 and 136, the colour choice for
// 127, the start state for the rest. Without a choice nothing is stored.
void StoreParts() {
  Part* p = s.part;
  if (s.current < 0) return;
  switch (p->type) {
    case 27:
      p->value = s.current;
      break;
    case 127:
      SetColorRectChoice(p, s.current);
      break;
    case 136:
      p->value = ProgCharacter(s.current);
      break;
    default:
      if (const ProgChoice* c = Choice()) p->startState = c->frame;
      break;
  }
}

uint32_t PartsProcessLogic(uint32_t id, uint32_t flags) {
  if (id == PROG_PARTS_OK_ID) {
    if (s.placement) {
      StoreParts();
      SetDialogResult(0);
    } else {
      // Result 1 makes RunProgPartDialog show the refusal message and open the dialog again, with
      // the part still in its previewed look.
      SetDialogResult(1);
    }
  } else if (id == PROG_PARTS_SLIDER_ID && s.count > 0) {
    int32_t at = SliderPosition(PROG_PARTS_SLIDER_ID);
    // For type 27 the slider runs from -1 to 100: -1 becomes 99 and 100 becomes 0.
    if (at < 0) at = s.count - 1;
    if (at >= s.count) at = 0;
    // The slider is moved only after a wrap; otherwise it already stands on the choice.
    if (at != SliderPosition(PROG_PARTS_SLIDER_ID)) SetSlider(PROG_PARTS_SLIDER_ID, -1, s.count, at);
    s.current = at;
    s.changed = true;
    if (TextPreview()) ShowChoiceText();
    PreviewChoice();
  }
  return flags;
}

void KeepPart(Part* p) {
  Kept& k = s.kept;
  k.startState = p->startState;
  k.state = p->state;
  k.value = p->value;
  k.weight = p->weight;
  k.hasBall = Ball(p) != nullptr;
  if (k.hasBall) k.ball = *Ball(p);
  k.modified = MachineModified;
}

// Undoes what the callbacks may have written to the part, including a live preview. The modified
// flag goes back too, so a cancelled preview does not count as a change to the machine.
void RestorePart(Part* p) {
  const Kept& k = s.kept;
  // Must be worked out before the fields are overwritten, since it decides whether the shape needs
  // rebuilding.
  const bool moved = p->state != k.state || p->startState != k.startState;
  p->startState = k.startState;
  p->state = k.state;
  p->value = k.value;
  p->weight = k.weight;
  if (k.hasBall && Ball(p)) *Ball(p) = k.ball;
  if (moved) Reshape(p);
  MachineModified = k.modified;
}

}  // namespace

// Reads three numbers from columns 0, 4 and 8: "81  2   7" gives 81, 2 and 7. The outputs are
// written only when all three were read, so a failed line leaves them untouched.
bool ReadProgChoiceLine(const char* line, int32_t* type, int32_t* look, int32_t* state) {
  if (!line || !line[0] || line[0] == '>') return false;
  int32_t values[3] = {};
  for (int32_t col = 0; col < 3; ++col) {
    // Each column starts 4 characters after the last; the line may end
    // before a column, which is then no choice.
    const char* at = line;
    // Walks one character at a time, so a short line stops at its terminator instead of being read
    // past its end.
    for (int32_t i = 0; i < col * 4; ++i, ++at)
      if (!*at) return false;
    while (*at == ' ') ++at;
    if (*at < '0' || *at > '9') return false;
    int32_t v = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
      v = v * 10 + (*at - '0');
      // Stopping above 65535 also keeps the next multiplication by ten well inside 32 bits.
      if (v > 65535) return false;
    }
    values[col] = v;
  }
  *type = values[0];
  *look = values[1];
  *state = values[2];
  return true;
}

uint8_t ProgCharacter(int32_t index) {
  return index >= 0 && index < PROG_CHARACTER_COUNT ? kCharacters[index] : 0;
}

int32_t BallSliderValue(int32_t slider, int32_t position) {
  if (slider < 0 || slider > 3) return 0;
  if (position < 0) position = 0;
  if (position > 9) position = 9;
  return kBallValues[slider][position];
}

// A value between two entries goes up to the higher one: weight 70 lies between 50 and 121 and
// gives position 6. Values above the last entry give 9.
int32_t BallSliderPosition(int32_t slider, int32_t value) {
  if (slider < 0 || slider > 3) return 0;
  for (int32_t i = 0; i < 10; ++i)
    if (kBallValues[slider][i] >= value) return i;
  return 9;
}

void RunProgPartDialog(Part* part) {
  if (!part) return;
  OpenScreenVolume(s.volumeOpen, "ProgPartDialog.gkv");
  const bool loaded = GKLoadText(PROG_CHOICE_TEXT, "ProgrammableParts.gkt", 0) != nullptr;
  s.part = part;
  s.current = -1;
  s.lastShown = -1;
  s.changed = false;
  s.frame = 0;
  // Has to come before the dialog opens, because callbacks change the live part.
  KeepPart(part);
  ReadProgChoices(part);
  bool cancelled = false;
  if (part->type == 87) {
    DialogResult = DIALOG_NO_RESULT;
    RunModalDialog("ProgBallDialog.gki", BallProcessLogic, BallInit, nullptr);
    cancelled = DialogResult == DIALOG_NO_RESULT;
  } else if (part->type == 108) {
    DialogResult = DIALOG_NO_RESULT;
    RunModalDialog("ProgPaintDialog.gki", PaintProcessLogic, PaintInit, nullptr);
    cancelled = DialogResult == DIALOG_NO_RESULT;
  } else {
    for (;;) {
      DialogResult = DIALOG_NO_RESULT;
      // A reopened dialog has a fresh preview control; forgetting the last choice shown makes its
      // first track ask for a redraw.
      s.lastShown = -1;
      RunModalDialog("ProgPartsDialog.gki", PartsProcessLogic, PartsInit, nullptr);
      if (DialogResult == 0) break;
      if (DialogResult != 1) {
        cancelled = true;
        break;
      }
      AskGameText(4, 8, 0, 0);
    }
  }
  // An OK with nothing touched skips both branches, so the current state, shape and modified flag
  // stay as they are.
  if (cancelled) {
    RestorePart(part);
  } else if (s.changed) {
    part->state = part->startState;
    Reshape(part);
    MachineModified = 1;
  }
  // Unloaded only when the load at the top succeeded, so the two calls stay paired.
  if (loaded) GKUnloadText(PROG_CHOICE_TEXT);
  s.part = nullptr;
}

int32_t ProgCurrentChoice() { return s.current; }
int32_t ProgChoiceCount() { return s.count; }
bool ProgPlacementAllowed() { return s.placement; }

void ResetProgPartDialog() { s = State{}; }
