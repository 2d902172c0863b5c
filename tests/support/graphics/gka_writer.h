// Animation files (".gka") made in code, for tests and the data-set builder:
// the "ANM:" chunk with header, frame map, frames, sequences and operation
// words, and the "TAG:" chunk naming the bitmap tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture {

// Operation words, operation word first.
namespace gka {
std::vector<uint16_t> Draw(int32_t tag, int32_t cell, int32_t x, int32_t y, int32_t mirror = 0);
std::vector<uint16_t> Rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t outline, int32_t fill);
std::vector<uint16_t> Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
std::vector<uint16_t> Sound(int32_t id);
std::vector<uint16_t> StopSound(int32_t id);
std::vector<uint16_t> Reference(int32_t key, int32_t x, int32_t y, int32_t w, int32_t h);
std::vector<uint16_t> SoundWith(int32_t id, int32_t priority, int32_t flags);
}  // namespace gka

struct GkaFrame {
  int16_t x = 0, y = 0, w = 0, h = 0;
  std::vector<uint16_t> ops;  // the frame's operations; the writer ends them with 0
  int32_t firstWord = -1;     // -1: where its operations are written (low 16 bits stored)
};

struct GkaSequence {
  uint16_t start = 0;
  uint16_t id = 0;
};

struct GkaAnim {
  int16_t version = 1005;
  uint16_t width = 0, height = 0;
  std::vector<uint16_t> frameMap;
  std::vector<GkaFrame> frames;
  std::vector<GkaSequence> sequences;
  std::map<uint16_t, std::string> tags;  // tag id -> bitmap-table file name
  // When set, these words are the whole operation block (frames' ops are
  // ignored and firstWord must be given).
  std::vector<uint16_t> rawOps;
  bool hasRawOps = false;
  bool writeTags = true;
};

// Words of all frames' operations, each frame ended by 0, then 1.
std::vector<uint16_t> GkaOperationWords(const GkaAnim& anim, std::vector<uint32_t>* firstWords = nullptr);
std::vector<uint8_t> WriteGka(const GkaAnim& anim);
bool SaveGka(const GkaAnim& anim, const std::string& path);

}  // namespace fixture
