/*
 * Gives four part types their behaviour: a ball with its own physical properties, a shooter that
 * fires type 20 parts, a coloured rectangle and a letter that appears when struck. They share the
 * general Part fields with different meanings: value holds rolled distance, the number of shots, a
 * colour number or a character code. The colour table also serves background colours through the
 * public functions. The letters share one font, loaded by a Setup call without a part and freed by
 * ReleaseLetterFont.
 */
#include "game/machine/behaviours/programmable.h"

#include "engine/core/soundroute.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"

namespace {

// ---- Colour table -------------------------------------------------------------------------

struct ColourChoice {
  int32_t number;
  uint8_t r, g, b;
};

// Two numberings meet here: a choice is the position in this table, while a part stores the number
// field. Black is choice 33 but number 5.
constexpr ColourChoice kChoices[kColourChoices] = {
    {28, 183, 0, 183},    {65, 135, 0, 135},    {1, 159, 0, 255},     {144, 155, 0, 231},   {25, 131, 0, 207},
    {9, 0, 0, 239},       {57, 67, 67, 255},    {131, 131, 107, 183}, {3, 112, 231, 255},   {55, 159, 179, 235},
    {11, 155, 219, 255},  {191, 191, 227, 255}, {35, 99, 171, 99},    {171, 107, 211, 139}, {2, 0, 163, 0},
    {42, 0, 215, 0},      {10, 0, 255, 0},      {175, 131, 255, 127}, {40, 91, 111, 79},    {98, 91, 187, 0},
    {106, 107, 219, 0},   {174, 123, 243, 0},   {190, 207, 255, 147}, {239, 255, 255, 127}, {14, 243, 243, 0},
    {110, 243, 215, 0},   {118, 215, 163, 123}, {6, 243, 179, 0},     {12, 255, 27, 27},    {76, 203, 0, 0},
    {4, 163, 0, 0},       {13, 147, 95, 63},    {64, 159, 0, 159},    {5, 0, 0, 0},         {8, 115, 115, 115},
    {99, 191, 151, 135},  {7, 195, 195, 195},   {127, 223, 223, 225}, {15, 255, 255, 255},
};

// Colour numbers that show an existing choice.
constexpr int32_t kAliases[5][2] = {{179, 9}, {183, 5}, {163, 13}, {114, 12}, {167, 13}};

// Out of range gives 0, which also covers the -1 of an unknown number.
GKColor ChoiceColour(int32_t choice) {
  if (choice < 0 || choice >= kColourChoices) return 0;
  const ColourChoice& c = kChoices[choice];
  return GKMakeColor24(c.r, c.g, c.b);
}

int32_t ChoiceOfNumber(int32_t number) {
  for (int32_t i = 0; i < kColourChoices; ++i)
    if (kChoices[i].number == number) return i;
  // The second value of an alias is a table position, not a number: 179 shows choice 9, the entry
  // numbered 55.
  for (const auto& a : kAliases)
    if (a[0] == number) return a[1];
  return -1;
}

// Brings colours to 15 bits for comparison. A 24-bit colour has red in its low byte; any other
// form gives GK_COLOR_NONE.
GKColor To15(GKColor c) {
  if (GKIsColor15(c)) return c;
  if (!GKIsColor24(c)) return GK_COLOR_NONE;
  GKPaletteEntry e;
  e.red = static_cast<uint8_t>(c & 0xFF);
  e.green = static_cast<uint8_t>((c >> 8) & 0xFF);
  e.blue = static_cast<uint8_t>((c >> 16) & 0xFF);
  return e.ToColor();
}

// ---- Ball (87) -------------------------------------------------------------------------------

BallProperties* Props(Part* p) { return p ? static_cast<BallProperties*>(p->extra) : nullptr; }

void BallShape(Part* p) {
  if (!p) return;
  if (BallProperties* r = Props(p)) {
    int32_t a, g;
    // Gravity depends on the machine's air and gravity as well as the ball's density, so it is
    // worked out again here. Without an extra record this step is left out.
    ComputeAirAndGravity(Machine.air, Machine.gravity, a, g);
    r->gravity = BuoyantGravity(r->density, a, g);
  }
  SetOutlineIndex(p, 0);
  UpdateDrawPosition(p);
  p->value = 0;
  p->counter = 0;
}

void BallTick(Part* p) {
  // States outside 5 to 20 do not roll.
  if (p->state < 5 || p->state > 20) return;
  int32_t d;
  // Resting, the ball turns by the pixels it really moved; touching a surface, by its speed in
  // whole pixels. In free flight it goes on turning by the last counter, which after resting is
  // twice the last move.
  if (p->flags & PF_RESTING) {
    d = Sub(p->x, p->prevX);
    p->counter = Mul(2, d);
    p->value = Add(p->value, d);
  } else if (p->flags & PF_SURFACE_CONTACT) {
    d = Asr(p->velX, 9);
    p->counter = d;
    p->value = Add(p->value, d);
  } else {
    p->value = Add(p->value, p->counter);
  }
  // Every 6 pixels step one of eight frames, so a full turn takes 48. A value of 20 gives 20 / 6 =
  // 3; a value of -6 gives -1, which the mask turns into 7, so rolling back runs the frames
  // backwards.
  p->state = Add(p->startState, Div(p->value, 6) & 7);
  StateChanged(p);
}

// ---- Shooter (27) ---------------------------------------------------------------------------

FrameConstants<2> gShooter;  // F = S(5), E = S(4)

const int32_t* ShooterFrames() {
  gShooter.Fill([](int32_t* v) {
    v[0] = GetPartSequenceStart(27, 5);
    v[1] = GetPartSequenceStart(27, 4);
  });
  return gShooter.v;
}

int32_t ShooterSetup(Part* p) {
  ShooterFrames();
  // One shot by default; ShooterShape copies this to counter, the shots left.
  if (p) p->value = 1;
  return 1;
}

// The rope end shifts by 3 pixels in state 1. Mirrored and plain positions add up to 67, as 24 +
// 43 and 27 + 40. Call it after each change of state or the rope keeps the old point.
void ShooterTie(Part* p) {
  const bool m = p->extFlags & PX_MIRROR_H;
  const bool cocked = p->state == 1;
  p->tiePoints[0][0] = static_cast<int8_t>(m ? (cocked ? 43 : 40) : (cocked ? 24 : 27));
  p->tiePoints[0][1] = 32;
}

void ShooterShape(Part* p) {
  if (!p) return;
  p->counter = p->value;
  ShooterTie(p);
  SetOutlineIndex(p, MirrorIndex(p));
}

void ShooterTick(Part* p) {
  // Runs while a pull has set mode and shots are left. The shot leaves on frame f[0]; on f[1] the
  // cycle ends, and there the count drops and mode clears for the next pull.
  if (!p->mode || !p->counter) return;
  const int32_t* f = ShooterFrames();
  if (p->state == f[1]) {
    p->counter = Sub(p->counter, 1);
    p->state = 0;
    p->mode = 0;
    StateChanged(p);
    ShooterTie(p);
    return;
  }
  p->state = Add(p->state, 1);
  UpdateDrawPosition(p);
  ShooterTie(p);
  if (p->state != f[0]) return;
  Part* shot = ObtainPart(20);
  // Without a free part nothing is fired, but the cycle runs on and still uses up the shot.
  if (!shot) return;
  shot->flags |= PF_SPAWNED;
  InsertPartSorted(shot, &MovingPartList, 0);
  const bool m = p->extFlags & PX_MIRROR_H;
  if (m) {
    shot->extFlags |= PX_MIRROR_H;
    // The mirror flag was set after the part was obtained, so the shape is set again to suit it.
    const PartType* t = GetPartType(20);
    if (t && t->SetShape) t->SetShape(shot);
  }
  // x and prevX lie 24 pixels apart, one step at 12288 / 512 = 24, so the shot looks as if it were
  // already in flight.
  shot->x = m ? Sub(p->x, 26) : Add(p->x, 66);
  shot->prevX = m ? Sub(p->x, 2) : Add(p->x, 42);
  shot->velX = m ? -12288 : 12288;
  shot->velY = 0;
  shot->y = shot->prevY = Add(p->y, 13);
  ClampSpeed(shot);
  // Taken from the final pixel position so both forms agree.
  shot->subX = Shl(shot->x, 9);
  shot->subY = Shl(shot->y, 9);
  UpdateDrawPosition(shot);
}

int32_t ShooterPull(Part*, Part* p, int32_t, int32_t d, int32_t, int32_t) {
  if (!p) return 0;
  if ((d & 7) == 1) return CountRopePull(p, d);
  const int32_t s = d & 0x18;
  const bool m = p->extFlags & PX_MIRROR_H;
  const int32_t back = m ? 8 : 16, front = m ? 16 : 8;
  // A pull from the back, or from the front during a cycle, returns 1. The two direction bits swap
  // when the part is mirrored.
  if (s == back || (s == front && p->mode)) return 1;
  // With bit 0x8000 set, a front pull returns 0 as well but does not start the shooter.
  if ((d & 0x8018) == front && p->mode == 0) p->mode = 1;
  return 0;
}

// ---- Colour box (127) ------------------------------------------------------------------------

void ColourBoxResize(Part* p) {
  if (!p) return;
  // Drawing fills the shape size, so it has to follow the edited size.
  p->shapeWidth = p->width;
  p->shapeHeight = p->height;
}

void ColourBoxDraw(Part* p, int32_t) {
  if (!p) return;
  // Number 5 is black. This comes before the option test, so an unset colour is settled even when
  // nothing is drawn.
  if (p->value == 0) p->value = 5;
  if (!SceneryOptionSet()) return;
  GKBuffer* b = GKGetCurrentBuffer();
  if (!b) return;
  const GKColor c = GetColorRectColor(p, -1);
  b->SetColor(c);
  b->FillRect(GKRect(Sub(p->x, PlayfieldScrollX), Sub(p->y, PlayfieldScrollY), p->shapeWidth, p->shapeHeight), c);
}

// ---- Letter (136) ------------------------------------------------------------------------------

GKFont* gLetterFont = nullptr;

int32_t LetterSetup(Part* p) {
  // With a part, it gets the letter A (65); without one, the shared font is loaded, once until it
  // is released.
  if (p) {
    p->value = 65;
  } else if (!gLetterFont) {
    gLetterFont = GKFont::Load("Part136.gkf");
  }
  return 1;
}

void LetterShape(Part* p) {
  if (p) SetOutlineIndex(p, 0);
}

int32_t LetterContact(Part* mover) {
  Part* l = mover ? mover->contact : nullptr;
  if (!l || l->type != 136) return 1;
  // The first hit on edge 0 reveals the letter; mode then stays set, so later hits neither play
  // the sound nor change it.
  if (mover->contactEdge == 0 && l->mode == 0) {
    GKPlaySound(3136);
    l->mode = 1;
    l->state = 1;
    l->redrawLevel = 2;
  }
  return 1;
}

void LetterDraw(Part* p, int32_t layer) {
  // Drawn first so that the character lies on top.
  DrawPartDefault(p, layer);
  if (!p || !p->mode || !gLetterFont) return;
  GKBuffer* b = GKGetCurrentBuffer();
  if (!b) return;
  const char text[2] = {static_cast<char>(p->value & 0xFF), 0};
  const int32_t w = gLetterFont->GetTextWidth(text, -1, true);
  const int32_t h = gLetterFont->GetTextHeight(text, -1);
  b->SetColor(ResolveColorIndex(GKMakeColor24(255, 255, 255)));
  // Centred on the point (24, 14) inside the part: text 10 wide starts at x + 19.
  gLetterFont->DrawText(b, text, Add(Sub(Sub(p->x, PlayfieldScrollX), w / 2), 24),
                        Sub(Add(Sub(p->y, PlayfieldScrollY), 14), h / 2), -1);
}

}  // namespace

int32_t InitBallProperties(Part* p) {
  if (!p) return 1;
  // An existing record is kept, so a ball's own values survive another setup. The result is 0 just
  // when the record cannot be made.
  if (!p->extra) {
    if (!EnsureExtraRecord(p)) return 0;
    const PartType* t = GetPartType(87);
    BallProperties* r = Props(p);
    r->density = t ? t->density : 0;
    r->elasticity = t ? t->elasticity : 0;
    r->friction = t ? t->friction : 0;
  }
  p->state = p->startState = GetPartSequenceStart(87, 5);
  return 1;
}

// A choice of 0 or more ignores the part; a negative one asks for the part's own colour.
GKColor GetColorRectColor(const Part* p, int32_t choice) {
  if (choice < 0) {
    if (!p) return 0;
    choice = ChoiceOfNumber(p->value);
  }
  return ChoiceColour(choice);
}

int32_t SetColorRectChoice(Part* p, int32_t choice) {
  if (!p) return 0;
  const int32_t old = p->value;
  // An invalid choice changes nothing, so passing -1 merely reads. The result is the old number,
  // not a choice, and must not be passed back in as one.
  if (choice >= 0 && choice < kColourChoices) p->value = kChoices[choice].number;
  return old;
}

int32_t FindBackgroundChoice(GKColor colour, const GKPalette* palette) {
  GKColor c = ResolveColorIndex(colour);
  // Values from 0 to 255 are palette positions and need the palette; without an entry the answer
  // is choice 8, as it is when no colour matches.
  if (c >= 0 && c < 256) {
    const GKPaletteEntry* e = palette ? palette->GetEntry(c) : nullptr;
    if (!e) return 8;
    c = e->ToColor();
  }
  const GKColor want = To15(c);
  for (int32_t i = 0; i < kColourChoices; ++i) {
    // A 24-bit colour must match exactly; a 15-bit one (a palette entry)
    // matches the choice it shows.
    if (GKIsColor24(c) ? ChoiceColour(i) == c : To15(ChoiceColour(i)) == want) return i;
  }
  return 8;
}

GKColor GetBackgroundColor(int32_t choice) { return ChoiceColour(choice); }

void ReleaseLetterFont() {
  delete gLetterFont;
  // Cleared so that LetterDraw skips the text and a later setup can load the font again.
  gLetterFont = nullptr;
}

void InstallProgrammableBehaviours() {
  // Emptied so that the shooter's frame numbers are fetched again.
  gShooter = {};
  PartType* t = GetPartType(87);
  t->Setup = InitBallProperties;
  t->SetShape = BallShape;
  t->Tick = BallTick;
  t = GetPartType(27);
  t->Setup = ShooterSetup;
  t->SetShape = ShooterShape;
  t->Tick = ShooterTick;
  t->OnRopePull = ShooterPull;
  t = GetPartType(127);
  t->OnResize = ColourBoxResize;
  t->Draw = ColourBoxDraw;
  t = GetPartType(136);
  t->Setup = LetterSetup;
  t->SetShape = LetterShape;
  t->OnContact = LetterContact;
  t->Draw = LetterDraw;
}
