// Machine files laid out byte by byte in any version from 256 to 277, so that
// tests (and the fuzz corpus) can make old, odd and damaged files on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine_bytes {

struct RopeFields {
  uint16_t has = 0;
  int8_t tieX = 0, tieY = 0;
  int16_t endA = -1, endB = -1;
  uint8_t slotA = 0, slotB = 0;
};

struct Record {
  uint16_t type = 103;
  uint16_t flags = 0;
  uint16_t extFlags = 0;
  uint16_t roleFlags = 0;
  int16_t state = 0, mode = 0;
  int16_t shapeW = 0, shapeH = 0, w = 0, h = 0;
  int16_t x = 0, y = 0;
  int16_t value = 0;
  uint16_t hasBelt = 0;
  uint8_t anchorX = 0, anchorY = 0;
  int16_t radius = 0;  // a diameter up to version 264
  int16_t wheelA = -1, wheelB = -1;
  RopeFields rope[2];
  int16_t links[4] = {-1, -1, -1, -1};  // 0, 1, 4, 5
  int16_t ropeOver = -1;                // type 7
  std::vector<uint16_t> oldExtra;       // before version 258
  int16_t ball[4] = {0, 0, 0, 0};       // type 87 after version 272
  int16_t ballWeight = 0, ballState = 0;
};

struct Goal {
  int16_t part = -1, minState = 0, maxState = 0, count = 0, x = 0, y = 0, w = 0, h = 0;
};

struct Hint {
  int16_t x = 0, y = 0, orientation = 0;
  std::string text;
};

struct Machine {
  uint16_t magic = 0xACEF;
  uint16_t version = 277;
  uint8_t reserved = 0;
  uint32_t background = 106;
  std::string title = "Demo", description;
  std::vector<Hint> hints;  // up to 8; the rest are written empty
  int16_t air = 67, gravity = 272, kept1 = 568, kept2 = 378, music = 1012;
  std::vector<Record> statics, movers;
  uint16_t goalsFlag = 0;
  std::vector<Goal> goals;  // up to 8
  uint16_t minimumFrames = 0;
};

std::vector<uint8_t> Encode(const Machine& machine);

// The small puzzle of the notes on the data set: a floor, a ramp and a ball
// whose goal is a zone.
Machine DemoPuzzle();

}  // namespace machine_bytes
