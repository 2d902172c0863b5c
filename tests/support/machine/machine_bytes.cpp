/*
 * Turns a Machine description into file bytes, low byte first, in the layout its version number
 * selects. Encode writes header, texts, settings, part records and goals in one fixed order, and
 * the helpers append to the same Out buffer. Values are written as given, without checks.
 * DemoPuzzle fills in a description that a caller can change before encoding.
 */
#include "tests/support/machine/machine_bytes.h"

#include <initializer_list>

namespace machine_bytes {

namespace {

// Wider writes go through the narrower ones, so U16(0x1234) appends 34 then 12; bits above the
// width are dropped.
struct Out {
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& s) {
    for (char c : s) U8(static_cast<uint8_t>(c));
    U8(0);
  }
};

// The count takes in the hints that have text, but eight slots follow whatever it says; slots past
// the vector come from a default Hint, with zero position and empty text.
void HintBlock(Out& o, const Machine& m) {
  int32_t count = 0;
  for (const Hint& h : m.hints)
    if (!h.text.empty()) ++count;
  o.U16(count);
  for (size_t i = 0; i < 8; ++i) {
    const Hint h = i < m.hints.size() ? m.hints[i] : Hint{};
    o.U16(static_cast<uint16_t>(h.x));
    o.U16(static_cast<uint16_t>(h.y));
    if (m.version >= 274) o.U16(static_cast<uint16_t>(h.orientation));
    o.Text(h.text);
  }
}

// Fields have no tags, so each version or flag test here moves all later bytes. The belt wheels
// and rope ends are present only when their has word is nonzero.
void RecordBytes(Out& o, const Record& r, uint16_t v) {
  o.U16(r.type);
  o.U16(r.flags);
  o.U16(r.extFlags);
  if (v > 256) o.U16(r.roleFlags);
  for (int16_t f : {r.state, r.mode, r.shapeW, r.shapeH, r.w, r.h, r.x, r.y, r.value}) o.U16(static_cast<uint16_t>(f));
  o.U16(r.hasBelt);
  o.U8(r.anchorX);
  o.U8(r.anchorY);
  o.U16(static_cast<uint16_t>(r.radius));
  if (r.hasBelt) {
    o.U16(static_cast<uint16_t>(r.wheelA));
    o.U16(static_cast<uint16_t>(r.wheelB));
  }
  for (const RopeFields& rope : r.rope) {
    o.U16(rope.has);
    o.U8(static_cast<uint8_t>(rope.tieX));
    o.U8(static_cast<uint8_t>(rope.tieY));
    if (rope.has) {
      o.U16(static_cast<uint16_t>(rope.endA));
      o.U16(static_cast<uint16_t>(rope.endB));
      o.U8(rope.slotA);
      o.U8(rope.slotB);
    }
  }
  o.U16(static_cast<uint16_t>(r.links[0]));
  o.U16(static_cast<uint16_t>(r.links[1]));
  if (v > 256) {
    o.U16(static_cast<uint16_t>(r.links[2]));
    o.U16(static_cast<uint16_t>(r.links[3]));
  }
  if (r.type == 7) o.U16(static_cast<uint16_t>(r.ropeOver));
  if (v < 258) {
    o.U16(static_cast<uint32_t>(r.oldExtra.size()));
    for (uint16_t w : r.oldExtra) o.U16(w);
  }
  if (r.type == 87 && v > 272) {
    for (int16_t w : r.ball) o.U16(static_cast<uint16_t>(w));
    o.U16(static_cast<uint16_t>(r.ballWeight));
    o.U16(static_cast<uint16_t>(r.ballState));
  }
}

}  // namespace

std::vector<uint8_t> Encode(const Machine& m) {
  Out o;
  o.U16(m.magic);
  o.U16(m.version);
  const uint16_t v = m.version;
  if (v > 274) o.U8(m.reserved);
  if (v >= 275 && v < 277) o.U8(m.background);
  if (v >= 277) o.U32(m.background);
  o.Text(m.title);
  o.Text(m.description);
  if (v >= 272) HintBlock(o, m);
  for (int16_t f : {m.air, m.gravity, m.kept1, m.kept2, m.music}) o.U16(static_cast<uint16_t>(f));
  o.U16(static_cast<uint32_t>(m.statics.size()));
  o.U16(static_cast<uint32_t>(m.movers.size()));
  // A third count, fixed at zero: no records are written for it.
  o.U16(0);
  for (const Record& r : m.statics) RecordBytes(o, r, v);
  for (const Record& r : m.movers) RecordBytes(o, r, v);
  if (v > 262) {
    o.U16(m.goalsFlag);
    // Eight goal slots go out however many goals are set; an unused slot has part -1. The maxState
    // word exists from version 266 on.
    for (size_t i = 0; i < 8; ++i) {
      const Goal g = i < m.goals.size() ? m.goals[i] : Goal{};
      o.U16(static_cast<uint16_t>(g.part));
      o.U16(static_cast<uint16_t>(g.minState));
      if (v >= 266) o.U16(static_cast<uint16_t>(g.maxState));
      for (int16_t f : {g.count, g.x, g.y, g.w, g.h}) o.U16(static_cast<uint16_t>(f));
    }
    o.U16(m.minimumFrames);
  }
  // Versions 264 and 265 carry the hint block at the very end, 272 and later right after the
  // description, and 266 to 271 have none.
  if (v == 264 || v == 265) HintBlock(o, m);
  return o.b;
}

Machine DemoPuzzle() {
  Machine m;
  Record floor;
  floor.type = 1;
  floor.flags = 0x8000;
  floor.roleFlags = 0x40;
  floor.shapeW = floor.w = 640;
  floor.shapeH = floor.h = 16;
  floor.x = 0;
  floor.y = 380;
  Record ramp;
  ramp.type = 2;
  ramp.flags = 0x8000;
  ramp.roleFlags = 0x40;
  ramp.shapeW = ramp.w = 64;
  ramp.shapeH = ramp.h = 32;
  ramp.x = 100;
  // The ramp stands on the floor: 348 + 32 = 380, the floor's y.
  ramp.y = 348;
  Record ball;
  ball.type = 0;
  ball.x = 104;
  ball.y = 300;
  m.statics = {floor, ramp};
  m.movers = {ball};
  m.goalsFlag = 1;
  Goal g;
  // Statics are counted before movers: floor 0, ramp 1, ball 2.
  g.part = 2;
  g.x = 300;
  g.y = 300;
  g.w = 200;
  g.h = 80;
  m.goals = {g};
  return m;
}

}  // namespace machine_bytes
