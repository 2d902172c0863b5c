/*
 * Turns a machine file into the parts, goals, hints and settings in memory, and back. A read goes
 * in passes, because a record may name one that comes after it: ReadMachineFile reserves the part
 * records, fills them field by field, turns file indices into pointers, then ties belts and ropes
 * and reads the goals. WriteMachineFile puts out the same fields in the newest layout, numbering
 * parts by their place in the static list and then the moving list. LoadMachine wraps a read for a
 * game mode: reset, read, parts back to their start, then either unlock them or send puzzle parts
 * to the bin.
 */
#include "game/machine/files/machinefile.h"

#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/hooks.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/files/fieldio.h"
#include "game/machine/files/filehooks.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/runhooks.h"
#include "pf/fs.h"

// These start values are repeated in ResetMachineSettings, ClearMachineTexts and, for background
// and music, ReadMachineFile; change them together.
MachineSettings Machine = {0, 106, {}, {}, 67, 272, 568, 378, 1012};
char MachineFileName[260];
// Set by a write, and by a read once the file is open. PreparePuzzleParts does nothing unless it
// holds kMachineMagic, so a file of a refused version, which leaves 0 here, gets no puzzle setup.
uint16_t MachineFileMagic;
uint16_t MachineFileVersion;

namespace {

// ---- Reading state ---------------------------------------------------------------------

struct RopeFields {
  uint16_t has;
  int8_t tieX, tieY;
  int16_t endA, endB;
  uint8_t slotA, slotB;
};

// A record as the file gives it; links are file indices until resolved.
struct RecordFields {
  uint16_t type;
  uint16_t hasBelt;
  int16_t wheelA, wheelB;
  RopeFields rope[2];
  int16_t links[4];  // 0, 1, 4, 5
  int16_t ropeOver;  // type 7: the rope running over it
  int16_t ball[4];
  int16_t ballWeight;
  bool ballFields;
};

// The records reserved for the file being read, by file index.
std::vector<Part*>* gReading = nullptr;
// Runs parallel to gReading; an entry turns true once its record is read and its type is known.
// Both point at locals of ReadMachineFile, which sets them back to null before it returns.
std::vector<bool>* gKnown = nullptr;

// Null for -1, for an index beyond the file, for a record of unknown type and outside a read, so a
// bad index ends as a missing link.
Part* Reserved(int32_t index) {
  if (!gReading || index < 0 || index >= static_cast<int32_t>(gReading->size())) return nullptr;
  if (!(*gKnown)[static_cast<size_t>(index)]) return nullptr;
  return (*gReading)[static_cast<size_t>(index)];
}

// Goal states of types 12, 13 and 15 in files before version 277: (new, old).
struct Renumber {
  int16_t now, old;
};
// Rows run from the highest old to the lowest, since RenumberState takes the first row whose old
// is at or below the state.
const Renumber kRenumber12[] = {{248, 324}, {237, 314}, {187, 262}, {164, 245}, {130, 171},
                                {129, 170}, {119, 160}, {108, 149}, {58, 97},   {35, 75}};
const Renumber kRenumber13[] = {{59, 29}};
const Renumber kRenumber15[] = {{334, 299}, {303, 255}};

// Shifts a state by the difference in its row. Type 12, state 250: rows 324, 314 and 262 are too
// high, 245 fits, so it becomes 250 + 164 - 245 = 169. States below the last row stay as they are.
int32_t RenumberState(int32_t type, int32_t state) {
  const Renumber* table = nullptr;
  size_t n = 0;
  if (type == 12) {
    table = kRenumber12;
    n = sizeof(kRenumber12) / sizeof(kRenumber12[0]);
  } else if (type == 13) {
    table = kRenumber13;
    n = 1;
  } else if (type == 15) {
    table = kRenumber15;
    n = 2;
  }
  for (size_t i = 0; i < n; ++i)
    if (table[i].old <= state) return state + table[i].now - table[i].old;
  return state;
}

int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Takes the fields in file order, the version deciding which exist. A record of unknown type is
// read to its end as well, so that the next one starts in the right place; its type and flags
// aren't stored in the part.
bool ReadRecordFields(FieldReader& in, int32_t version, Part* p, RecordFields& f) {
  f.type = in.U16();
  const uint16_t flags = in.U16();
  const uint16_t ext = in.U16();
  const uint16_t role = version > 256 ? in.U16() : 0;
  const PartType* t = GetPartType(f.type);
  if (t) {
    p->type = f.type;
    // The type table sets the base flags and the file can add just the bits named here; other bits
    // in the file have no effect.
    p->flags = t->initFlags | (flags & PF_LOCKED);
    p->extFlags = t->initExtFlags | (ext & (PX_BELT_ON | PX_MIRROR_H | PX_MIRROR_V));
    p->roleFlags = t->initRoleFlags | (role & (PR_FIXED | PR_KEPT_0x100));
  }
  p->startExtFlags = p->extFlags;
  p->startState = in.S16();
  p->startMode = in.S16();
  p->shapeWidth = in.S16();
  p->shapeHeight = in.S16();
  p->width = in.S16();
  p->height = in.S16();
  p->startX = in.S16();
  p->startY = in.S16();
  p->value = in.S16();
  f.hasBelt = in.U16();
  int32_t ax = static_cast<int8_t>(in.U8()), ay = static_cast<int8_t>(in.U8());
  int32_t radius = in.S16();
  // Up to version 264 the stored number is halved, rounding up, and both anchors move by the
  // result: 15 with an anchor of 3 gives radius 8 and anchor 11.
  if (version <= 264) {
    radius = (radius + 1) / 2;
    ax += radius;
    ay += radius;
  }
  p->beltAnchorX = static_cast<int8_t>(ax);
  p->beltAnchorY = static_cast<int8_t>(ay);
  p->beltRadius = radius;
  f.wheelA = f.wheelB = -1;
  if (f.hasBelt) {
    f.wheelA = in.S16();
    f.wheelB = in.S16();
  }
  for (int32_t s = 0; s < 2; ++s) {
    RopeFields& r = f.rope[s];
    r.has = in.U16();
    r.tieX = in.S8();
    r.tieY = in.S8();
    p->tiePoints[s][0] = r.tieX;
    p->tiePoints[s][1] = r.tieY;
    r.endA = r.endB = -1;
    if (r.has) {
      r.endA = in.S16();
      r.endB = in.S16();
      r.slotA = in.U8();
      r.slotB = in.U8();
    }
  }
  f.links[0] = in.S16();
  f.links[1] = in.S16();
  f.links[2] = f.links[3] = -1;
  if (version > 256) {
    f.links[2] = in.S16();
    f.links[3] = in.S16();
  }
  f.ropeOver = -1;
  if (f.type == 7) f.ropeOver = in.S16();
  // Before 258 a count and that many 16-bit values stand here; they are skipped to reach the next
  // record.
  if (version < 258) in.Skip(static_cast<int32_t>(in.U16()) * 2);
  f.ballFields = false;
  if (f.type == 87 && version > 272) {
    for (int16_t& w : f.ball) w = in.S16();
    f.ballWeight = in.S16();
    p->startState = in.S16();
    f.ballFields = true;
  }
  return in.Ok();
}

// A slot takes one rope: when two records name the same slot, the first resolved gets it and the
// later rope stays untied. Slot 1 needs PX_TWO_TIES, and a part that owns a rope record can't be
// an end.
bool AcceptsRope(const Part* end, int32_t slot) {
  if (!end || (end->extFlags & PX_NO_REST_PRESS) == 0 || OwnsRopeRecord(end->type)) return false;
  if (slot != 0 && slot != 1) return false;
  if (slot == 1 && !(end->extFlags & PX_TWO_TIES)) return false;
  return end->ropes[slot] == nullptr;
}

// A pulley chain that loops (links 0 naming each other) would hang every walk
// along it: its pulleys lose their links.
void BreakPulleyCycles(const std::vector<Part*>& parts) {
  const int32_t n = static_cast<int32_t>(parts.size());
  for (Part* p : parts) {
    if (!p || p->type != 7) continue;
    Part* q = p;
    int32_t steps = 0;
    // A chain without a loop has at most n pulleys, so step n + 1 proves a repeat. With 3 records,
    // a loop of 2 pulleys is caught when steps reaches 4.
    while (q && q->type == 7 && steps <= n) {
      q = q->links[0];
      ++steps;
    }
    if (steps <= n) continue;
    q = p;
    for (int32_t i = 0; i <= n && q; ++i) {
      Part* next = q->type == 7 ? q->links[0] : nullptr;
      // Clearing the links on the way makes a second visit to the same pulley find null, which
      // ends the walk.
      if (q->type == 7)
        for (Part*& l : q->links) l = nullptr;
      q = next;
    }
  }
}

// Needs a known type, and the links of the whole file already set, since it reaches into other
// records. Records are resolved in file order, so earlier ones have first claim on wheels and rope
// slots. It ends by copying the start values to the live ones and building the shape.
void ResolveRecord(Part* p, const RecordFields& f, int32_t version) {
  const PartType* t = GetPartType(p->type);
  // Belt: only a belt part's own record, over two distinct free wheels.
  if (p->type == 8) {
    // A belt part gets its record even when its wheels are refused; the belt then has two null
    // wheels. A wheel already on another belt isn't free.
    p->belt = static_cast<BeltRecord*>(GKAlloc(sizeof(BeltRecord), GK_ALLOC_ZERO));
    if (p->belt) {
      p->belt->beltPart = p;
      Part* a = Reserved(f.wheelA);
      Part* b = Reserved(f.wheelB);
      auto freeWheel = [p](const Part* w) { return w && w != p && (w->extFlags & PX_BELT_WHEEL) && !w->belt; };
      if (f.hasBelt && freeWheel(a) && freeWheel(b) && a != b) {
        p->belt->wheelA = a;
        p->belt->wheelB = b;
        a->belt = b->belt = p->belt;
      }
    }
  }
  // Ropes: the record of slot 0 of a rope or pulley, tied to parts that take
  // ropes in free, existing slots.
  if (OwnsRopeRecord(p->type)) {
    RopeRecord* r = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
    p->ropes[0] = r;
    if (r) {
      r->owner = p;
      const RopeFields& rf = f.rope[0];
      Part* a = Reserved(rf.endA);
      Part* b = Reserved(rf.endB);
      if (rf.has && a && b && a != b && AcceptsRope(a, rf.slotA) && AcceptsRope(b, rf.slotB)) {
        r->endA = r->startEndA = a;
        r->endB = r->startEndB = b;
        r->slotA = r->startSlotA = static_cast<int8_t>(rf.slotA);
        r->slotB = r->startSlotB = static_cast<int8_t>(rf.slotB);
        // The ends are set in the rope first so that the chain can be checked, and the end parts
        // get the rope once it passes. A refused rope keeps its record but has no ends.
        if (RopeChainIsSound(r)) {
          a->ropes[rf.slotA] = r;
          b->ropes[rf.slotB] = r;
        } else {
          r->endA = r->startEndA = r->endB = r->startEndB = nullptr;
          r->slotA = r->startSlotA = r->slotB = r->startSlotB = 0;
        }
      }
    }
  }
  if (p->type == 7) {
    Part* rope = Reserved(f.ropeOver);
    p->ropes[1] = (rope && IsRopeType(rope->type)) ? rope->ropes[0] : nullptr;
  }
  switch (p->type) {
    case 21: case 26: case 38: case 96: case 120:
      if (p->links[4]) p->links[4]->signalInput = 0;
      if (p->links[5]) p->links[5]->signalInput = 1;
      break;
    case 87:
      // Files up to version 272 carry no ball fields; the ball then keeps what its extra record
      // and weight already hold.
      if (EnsureExtraRecord(p) && f.ballFields) {
        BallProperties* b = static_cast<BallProperties*>(p->extra);
        b->density = f.ball[0];
        b->elasticity = f.ball[1];
        b->friction = f.ball[2];
        b->gravity = f.ball[3];
        p->weight = ClampTo(f.ballWeight, 1, 32000);
      }
      break;
    case 91: case 92: case 93: case 95:
      if (t->Setup) t->Setup(p);
      break;
    default:
      break;
  }
  (void)version;
  p->vertexCount = t->vertsPerShape;
  p->extFlags = p->startExtFlags;
  p->state = p->startState;
  p->mode = p->startMode;
  p->x = p->startX;
  p->y = p->startY;
  UpdateDrawPosition(p);
  // A part with vertices whose type has no outline table gets an outline of its own, before
  // SetShape runs.
  if (p->vertexCount > 0 && !t->outlineTable) EnsureOwnOutline(p);
  if (t->SetShape) t->SetShape(p);
}

// Frees what a refused read reserved and leaves the empty machine.
void AbandonRead(std::vector<Part*>& parts) {
  for (Part* p : parts) {
    if (!p) continue;
    // Parts may already be in a list when the goal block fails, so each is unlinked before it is
    // freed.
    UnlinkPart(p);
    FreePart(p);
  }
  parts.clear();
  gFileHooks.resetPlayfield();
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------

void ResetMachineSettings() {
  FreeBinParts();
  gEditingHooks.layoutPartsBin(1);
  Machine.air = 67;
  Machine.gravity = 272;
  Machine.kept1 = 568;
  Machine.kept2 = 378;
  // Has to run again after each change of air or gravity; ReadMachineFile and LoadMachine do the
  // same.
  ComputeTypeGravity();
}

void ClearMachineTexts() {
  std::memset(Machine.title, 0, sizeof(Machine.title));
  std::memset(Machine.description, 0, sizeof(Machine.description));
  Machine.title[1] = static_cast<char>(0xFF);
  Machine.description[1] = static_cast<char>(0xFF);
  Machine.reserved = 0;
  Machine.background = 106;
  Machine.kept1 = 568;
  Machine.kept2 = 378;
}

// ---- Hint block ------------------------------------------------------------------------

void ClearHintBlock(HintBlock& block) { std::memset(&block, 0, sizeof(block)); }

bool ReadHintBlock(FieldReader& in, int32_t version, HintBlock& block) {
  ClearHintBlock(block);
  // The stored count is read and dropped. block.count is taken from the markers that have text, so
  // the two can't disagree.
  in.U16();
  for (HintMarkerData& m : block.markers) {
    m.x = in.S16();
    m.y = in.S16();
    m.orientation = version >= 274 ? in.S16() : 0;
    in.Text(m.text, sizeof(m.text), kHintTextSize, false);
    if (m.text[0]) ++block.count;
  }
  return in.Ok();
}

void WriteHintBlock(FieldWriter& out, const HintBlock& block) {
  int32_t count = 0;
  for (const HintMarkerData& m : block.markers)
    if (m.text[0]) ++count;
  out.U16(static_cast<uint16_t>(count));
  // Markers without text are written too, because the reader expects a fixed number of them.
  for (const HintMarkerData& m : block.markers) {
    out.S16(m.x);
    out.S16(m.y);
    out.S16(m.orientation);
    char text[kHintTextSize];
    std::memcpy(text, m.text, sizeof(text));
    text[kHintTextSize - 1] = 0;
    out.Text(text);
  }
}

// ---- Goal block ------------------------------------------------------------------------

bool ReadGoalBlock(FieldReader& in, int32_t version) {
  ClearGoals();
  Goals.goalsFlag = in.U16();
  for (GoalSlot& g : Goals.slots) {
    // Works just while ReadMachineFile still holds its record table, so this block has to be read
    // before gReading is cleared.
    g.part = PartAtFileIndex(in.S16());
    g.minState = in.S16();
    // Before 266 a goal had one state, so the maximum equals the minimum.
    g.maxState = version >= 266 ? in.S16() : g.minState;
    g.count = in.S16();
    g.areaX = in.S16();
    g.areaY = in.S16();
    g.areaW = in.S16();
    g.areaH = in.S16();
    if (version < 277 && g.part) {
      g.minState = RenumberState(g.part->type, g.minState);
      g.maxState = RenumberState(g.part->type, g.maxState);
    }
  }
  Goals.minimumFrames = in.U16();
  return in.Ok();
}

void WriteGoalBlock(FieldWriter& out) {
  for (int32_t i = 0; i < kGoalSlots;) {
    const GoalSlot& g = Goals.slots[i];
    if (g.part && PartFileIndex(g.part) < 0) {
      // i stays put after a removal, so whatever now stands in slot i is tested as well. The loop
      // relies on RemoveGoalSlot taking the part out of that slot. Saving therefore changes Goals
      // itself.
      RemoveGoalSlot(i);
      continue;
    }
    ++i;
  }
  out.U16(static_cast<uint16_t>(Goals.goalsFlag));
  for (const GoalSlot& g : Goals.slots) {
    out.S16(PartFileIndex(g.part));
    out.S16(g.minState);
    out.S16(g.maxState);
    out.S16(g.count);
    out.S16(g.areaX);
    out.S16(g.areaY);
    out.S16(g.areaW);
    out.S16(g.areaH);
  }
  out.U16(static_cast<uint16_t>(Goals.minimumFrames));
}

// ---- Indices ----------------------------------------------------------------------------

int32_t PartFileIndex(const Part* part) {
  // The walk has to meet the parts in the order WriteMachineFile writes them, static before
  // moving: with 3 static parts, the second moving one gets 3 + 1 = 4. Null and parts off the
  // playfield give -1, which reads back as no link.
  if (!part || !OnPlayfield(part)) return -1;
  int32_t i = 0;
  for (const Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask), ++i)
    if (p == part) return i;
  return -1;
}

Part* PartAtFileIndex(int32_t index) { return Reserved(index); }

// ---- Reading ---------------------------------------------------------------------------

bool ReadMachineFile(const char* path) {
  GKFile file;
  if (!path || !file.Open(path, "rb")) return false;
  FieldReader in(file);
  MachineFileMagic = in.U16();
  // A file with another magic ends here before any record is reserved, so there is nothing to
  // undo.
  if (!in.Ok() || MachineFileMagic != kMachineMagic) return false;
  const int32_t v = in.U16();
  MachineFileVersion = static_cast<uint16_t>(v);
  std::vector<Part*> parts;
  if (!in.Ok() || v < kOldestMachineVersion || v > kMachineVersion) {
    MachineFileMagic = 0;
    AbandonRead(parts);
    return false;
  }
  if (v > 274) Machine.reserved = in.U8();
  if (v >= 275) {
    // Versions 275 and 276 hold the background in one byte, later ones in 32 bits. A 3 becomes
    // 106, the start value.
    const uint32_t bg = v >= 277 ? in.U32() : in.U8();
    Machine.background = bg == 3 ? 106 : bg;
  }
  gFileHooks.clearHints();
  in.Text(Machine.title, sizeof(Machine.title), INT32_MAX);
  in.Text(Machine.description, sizeof(Machine.description), INT32_MAX);
  HintBlock hints;
  ClearHintBlock(hints);
  bool haveHints = false;
  // From 272 on the hints stand here; 264 and 265 have them behind the goals, read further down.
  // For 266 to 271 none are read.
  if (v >= 272) haveHints = ReadHintBlock(in, v, hints);
  // The environment dialog's ranges; values beyond them divide by zero or
  // give an empty speed range.
  Machine.air = ClampTo(in.S16(), 0, 128);
  Machine.gravity = ClampTo(in.S16(), 0, 512);
  ComputeTypeGravity();
  Machine.kept1 = in.S16();
  Machine.kept2 = in.S16();
  // Both values are read in every version to keep the file position, then replaced for files
  // before 276.
  if (v < 276) {
    Machine.kept1 = 568;
    Machine.kept2 = 378;
  }
  const int32_t music = in.S16();
  Machine.music = music < 1000 ? 1012 : music;
  const int32_t staticCount = in.U16(), movingCount = in.U16();
  in.U16();
  const int32_t total = staticCount + movingCount;
  // Checked before any record is taken, so that the pool has enough free ones for the whole file.
  if (!in.Ok() || total > FreePartCount()) {
    AbandonRead(parts);
    return false;
  }
  std::vector<bool> known(static_cast<size_t>(total), false);
  std::vector<RecordFields> fields(static_cast<size_t>(total));
  for (int32_t i = 0; i < total; ++i) parts.push_back(TakePartRecord());
  gReading = &parts;
  gKnown = &known;
  bool ok = true;
  for (int32_t i = 0; i < total && ok; ++i) {
    ok = ReadRecordFields(in, v, parts[static_cast<size_t>(i)], fields[static_cast<size_t>(i)]);
    known[static_cast<size_t>(i)] = IsKnownPartType(fields[static_cast<size_t>(i)].type);
  }
  if (ok) {
    // Links name reserved records; those of unknown types are none.
    for (int32_t i = 0; i < total; ++i) {
      Part* p = parts[static_cast<size_t>(i)];
      const RecordFields& f = fields[static_cast<size_t>(i)];
      // Links 2 and 3 start as copies of 0 and 1; the file has no fields for them.
      p->links[0] = p->links[2] = Reserved(f.links[0]);
      p->links[1] = p->links[3] = Reserved(f.links[1]);
      p->links[4] = Reserved(f.links[2]);
      p->links[5] = Reserved(f.links[3]);
    }
    BreakPulleyCycles(parts);
    for (int32_t i = 0; i < total; ++i) {
      if (!known[static_cast<size_t>(i)]) continue;
      Part* p = parts[static_cast<size_t>(i)];
      ResolveRecord(p, fields[static_cast<size_t>(i)], v);
      InsertPartSorted(p, i < staticCount ? &StaticPartList : &MovingPartList, 1);
    }
    if (v > 262) ok = ReadGoalBlock(in, v);
    if (ok && (v == 264 || v == 265)) haveHints = ReadHintBlock(in, v, hints);
    ok = ok && in.Ok();
  }
  gReading = nullptr;
  gKnown = nullptr;
  if (!ok) {
    AbandonRead(parts);
    return false;
  }
  // Records of unknown types stay out of the machine.
  for (int32_t i = 0; i < total; ++i)
    if (!known[static_cast<size_t>(i)]) FreePart(parts[static_cast<size_t>(i)]);
  // Handed over at the very end, so a refused file passes on no hints.
  if (haveHints) gFileHooks.hintsRead(hints);
  return true;
}

// ---- Writing ---------------------------------------------------------------------------

namespace {

// Must write field for field what ReadRecordFields takes at kMachineVersion. State, mode and
// position come from the start values, not the live ones, so a machine that has been run is still
// saved with its starting layout.
void WriteRecord(FieldWriter& out, const Part* p) {
  out.U16(static_cast<uint16_t>(p->type));
  out.U16(static_cast<uint16_t>(p->flags));
  out.U16(static_cast<uint16_t>(p->startExtFlags));
  // Scenery is stored as fixed even after UnlockAllParts has cleared that bit in memory.
  out.U16(static_cast<uint16_t>(p->roleFlags | ((p->roleFlags & PR_SCENERY) ? uint32_t{PR_FIXED} : 0u)));
  out.S16(p->startState);
  out.S16(p->startMode);
  out.S16(p->shapeWidth);
  out.S16(p->shapeHeight);
  out.S16(p->width);
  out.S16(p->height);
  out.S16(p->startX);
  out.S16(p->startY);
  out.S16(p->value);
  const bool belt = p->type == 8;
  out.U16(belt ? 1 : 0);
  out.U8(static_cast<uint8_t>(p->beltAnchorX));
  out.U8(static_cast<uint8_t>(p->beltAnchorY));
  out.S16(p->beltRadius);
  if (belt) {
    // The 1 written above promises two wheel indices, so -1 fills in for a missing belt record.
    out.S16(p->belt ? PartFileIndex(p->belt->wheelA) : -1);
    out.S16(p->belt ? PartFileIndex(p->belt->wheelB) : -1);
  }
  const RopeRecord* r = OwnsRopeRecord(p->type) ? p->ropes[0] : nullptr;
  out.U16(r ? 1 : 0);
  out.U8(static_cast<uint8_t>(p->tiePoints[0][0]));
  out.U8(static_cast<uint8_t>(p->tiePoints[0][1]));
  if (r) {
    out.S16(PartFileIndex(r->startEndA));
    out.S16(PartFileIndex(r->startEndB));
    out.U8(static_cast<uint8_t>(r->startSlotA));
    out.U8(static_cast<uint8_t>(r->startSlotB));
  }
  // The second rope entry is stored as absent: a tied part gets its rope from the rope's own
  // record.
  out.U16(0);
  out.U8(static_cast<uint8_t>(p->tiePoints[1][0]));
  out.U8(static_cast<uint8_t>(p->tiePoints[1][1]));
  out.S16(PartFileIndex(p->links[0]));
  out.S16(PartFileIndex(p->links[1]));
  out.S16(PartFileIndex(p->links[4]));
  out.S16(PartFileIndex(p->links[5]));
  if (p->type == 7) {
    const RopeRecord* over = p->ropes[1];
    out.S16(over ? PartFileIndex(over->owner) : -1);
  }
  if (p->type == 87) {
    const BallProperties* b = static_cast<const BallProperties*>(p->extra);
    out.S16(b ? b->density : 0);
    out.S16(b ? b->elasticity : 0);
    out.S16(b ? b->friction : 0);
    out.S16(b ? b->gravity : 0);
    out.S16(p->weight);
    out.S16(p->startState);
  }
}

}  // namespace

int32_t WriteMachineFile(const char* path) {
  if (!path || !*path) return -1;
  FieldWriter out;
  out.U16(kMachineMagic);
  out.U16(kMachineVersion);
  out.U8(Machine.reserved);
  out.U32(Machine.background);
  // The copies let a terminator be forced at the end without touching Machine.
  char title[sizeof(Machine.title)], description[sizeof(Machine.description)];
  std::memcpy(title, Machine.title, sizeof(title));
  std::memcpy(description, Machine.description, sizeof(description));
  title[sizeof(title) - 1] = 0;
  description[sizeof(description) - 1] = 0;
  out.Text(title);
  out.Text(description);
  HintBlock hints;
  ClearHintBlock(hints);
  gFileHooks.hintsForWrite(hints);
  WriteHintBlock(out, hints);
  out.S16(Machine.air);
  out.S16(Machine.gravity);
  out.S16(Machine.kept1);
  out.S16(Machine.kept2);
  out.S16(Machine.music);
  int32_t staticCount = 0, movingCount = 0;
  for (const Part* p = StaticPartList.next; p; p = p->next) ++staticCount;
  for (const Part* p = MovingPartList.next; p; p = p->next) ++movingCount;
  out.U16(static_cast<uint16_t>(staticCount));
  out.U16(static_cast<uint16_t>(movingCount));
  out.U16(0);
  for (const Part* p = StaticPartList.next; p; p = p->next) WriteRecord(out, p);
  for (const Part* p = MovingPartList.next; p; p = p->next) WriteRecord(out, p);
  WriteGoalBlock(out);
  MachineFileMagic = kMachineMagic;
  MachineFileVersion = kMachineVersion;
  // Written to a temporary file and renamed over the target: a failed save
  // leaves the old file whole.
  return pf::fs::ReplaceFileContents(path, out.Data()) ? 1 : -1;
}

int32_t SaveMachine(const char* path) { return WriteMachineFile(path); }

// ---- Loading for a game mode ---------------------------------------------------------

namespace {

void Shape(Part* p) {
  const PartType* t = GetPartType(p->type);
  if (t && t->SetShape) t->SetShape(p);
}

// The rope running over a pulley: the first pulley along its links 0 that
// names one.
Part* RopeOverPulley(Part* pulley) {
  Part* n = pulley;
  // The step limit ends the walk even if the links form a loop.
  for (int32_t i = 0; n && n->type == 7 && i <= kPartPoolSize; ++i) {
    if (n->ropes[1] && n->ropes[1]->owner) return n->ropes[1]->owner;
    n = n->links[0];
  }
  return nullptr;
}

// A puzzle part back to the bin as the player gets it: unflipped, at its
// default size, in state 0.
void ResetPuzzlePart(Part* p) {
  const PartType* t = GetPartType(p->type);
  p->startState = 0;
  if (p->type == 87 && EnsureExtraRecord(p)) {
    BallProperties* b = static_cast<BallProperties*>(p->extra);
    b->density = t->density;
    b->elasticity = t->elasticity;
    b->friction = t->friction;
    p->weight = t->weight;
  }
  p->state = p->startState;
  // The flips come before startExtFlags is copied, or the mirrored look would be kept as the
  // start. The size is restored next, so that OnResize and Shape work on the default size.
  if (p->extFlags & PX_MIRROR_H) t->Flip(p, 1);
  if (p->extFlags & PX_MIRROR_V) t->Flip(p, 2);
  p->startExtFlags = p->extFlags;
  RestoreTypeSize(p);
  t->OnResize(p);
  UpdateDrawPosition(p);
  Shape(p);
  UpdateGoalFrames(p);
}

}  // namespace

void UnlockAllParts() {
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    p->flags &= ~PF_LOCKED;
    // Takes back the bit WriteRecord adds to scenery; a part that is fixed without being scenery
    // stays fixed.
    if (p->roleFlags & PR_SCENERY) p->roleFlags &= ~PR_FIXED;
    p->roleFlags &= ~PR_KEPT_0x100;
  }
  FreeBinParts();
  gEditingHooks.layoutPartsBin(1);
}

void PreparePuzzleParts() {
  // What follows locks the whole playfield, then sends each part that isn't fixed to the bin. In
  // mode 9 a part with neither PR_FIXED nor PR_KEPT_0x100 is unlocked and left in place, while one
  // with PR_KEPT_0x100 alone still goes to the bin.
  if (MachineFileMagic != kMachineMagic) return;
  const int32_t editAction = EditAction, runState = RunState;
  FreeBinParts();
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) p->flags |= PF_LOCKED;
  PartList* lists[2] = {&MovingPartList, &StaticPartList};
  for (PartList* list : lists) {
    // Each restart follows a part leaving the list, so the walk ends.
    int32_t restarts = 0;
    Part* p = list->next;
    while (p && restarts <= kPartPoolSize * 2) {
      Part* next = p->next;
      const bool fixed = p->roleFlags & PR_FIXED;
      if (GameMode == 9 && !(p->roleFlags & (PR_FIXED | PR_KEPT_0x100))) {
        p->flags &= ~PF_LOCKED;
        p = next;
        continue;
      }
      if (fixed) {
        p = next;
        continue;
      }
      EditAction = 8;
      RunState = RUN_STOPPED;
      if (p->type == 7) {
        if (Part* rope = RopeOverPulley(p)) gEditingHooks.returnPartToBin(rope, true);
        gEditingHooks.returnPartToBin(p, true);
      } else {
        EditAction = 9;
        ResetPuzzlePart(p);
        gEditingHooks.returnPartToBin(p, false);
      }
      EditAction = editAction;
      ++restarts;
      // Starts over at the head, because returning a part can take others with it, such as the
      // rope over a pulley, and next may then be stale.
      p = list->next;
    }
  }
  EditAction = editAction;
  RunState = runState;
  SelectedPart = nullptr;
}

bool LoadMachine(const char* path, int32_t mode) {
  GKHooks.setCursor(-5, -1);
  // Copied before the reset and the read overwrite Machine; needed when path is null.
  const MachineSettings kept = Machine;
  const bool hintsShown = gRunHooks.hintMarkersShown();
  gFileHooks.resetPlayfield();
  // Compares addresses, not text: a caller may pass MachineFileName itself, which needs no copy. A
  // null path reloads the name kept there.
  if (path && path != MachineFileName) {
    GKStrCopyN(MachineFileName, path, sizeof(MachineFileName) - 1);
    MachineFileName[sizeof(MachineFileName) - 1] = 0;
  }
  // A failed read doesn't stop the load: the mode setup below still runs, and the caller learns of
  // the failure from the result.
  const bool whole = ReadMachineFile(MachineFileName);
  ResetPartsToStart();
  SavePreviousState();
  SavePreviousState();
  // A reload by null path outside mode 9 keeps the settings held before, such as air and gravity,
  // over those in the file.
  if (!path && mode != 9) {
    Machine = kept;
    ComputeTypeGravity();
  }
  // Set before PreparePuzzleParts, which tests GameMode.
  GameMode = mode;
  if (mode == 1 || mode == 6)
    UnlockAllParts();
  else
    PreparePuzzleParts();
  // The check mode keeps the markers as the player had them (reading shows or
  // hides them by series).
  if (mode == 9) gRunHooks.showHintMarkers(hintsShown ? 2 : 0);
  gFileHooks.afterMachineLoad(path, mode);
  gEditingHooks.layoutPartsBin(1);
  return whole;
}
