/*
 * Builds an animation file from a description in memory. The gka helpers make the words of single
 * operations, GkaOperationWords joins those of all frames into one block and notes where each
 * frame begins, and WriteGka puts these positions into the frame records that precede the block.
 * The version decides which fields are written and how wide the block length is.
 */
#include "tests/support/graphics/gka_writer.h"

#include "tests/support/graphics/bytes.h"

namespace fixture {

namespace gka {
namespace {
// Keeps the low 16 bits, so negative values are stored in two's complement: -1 becomes 0xFFFF.
uint16_t W(int32_t v) { return static_cast<uint16_t>(v); }
}  // namespace
std::vector<uint16_t> Draw(int32_t tag, int32_t cell, int32_t x, int32_t y, int32_t mirror) {
  return {2, W(tag), W(cell), W(x), W(y), W(mirror)};
}
std::vector<uint16_t> Rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t outline, int32_t fill) {
  return {3, W(x), W(y), W(w), W(h), W(outline), W(fill)};
}
std::vector<uint16_t> Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  return {4, W(x1), W(y1), W(x2), W(y2), W(colour)};
}
std::vector<uint16_t> Sound(int32_t id) { return {5, W(id)}; }
std::vector<uint16_t> StopSound(int32_t id) { return {6, W(id)}; }
std::vector<uint16_t> Reference(int32_t key, int32_t x, int32_t y, int32_t w, int32_t h) {
  return {7, W(key), W(x), W(y), W(w), W(h)};
}
std::vector<uint16_t> SoundWith(int32_t id, int32_t priority, int32_t flags) {
  return {8, W(id), W(priority), W(flags)};
}
}  // namespace gka

std::vector<uint16_t> GkaOperationWords(const GkaAnim& anim, std::vector<uint32_t>* firstWords) {
  // Raw words leave firstWords untouched, so WriteGka stores 0 for a frame that gives no firstWord
  // itself.
  if (anim.hasRawOps) return anim.rawOps;
  std::vector<uint16_t> words;
  for (const GkaFrame& f : anim.frames) {
    // Positions count words, not bytes. Two frames with one Draw of 6 words each start at 0 and 7,
    // because the closing 0 takes a word too.
    if (firstWords) firstWords->push_back(static_cast<uint32_t>(words.size()));
    words.insert(words.end(), f.ops.begin(), f.ops.end());
    words.push_back(0);
  }
  // Written even without frames; the two frames of the example make 15 words in all.
  words.push_back(1);
  return words;
}

std::vector<uint8_t> WriteGka(const GkaAnim& anim) {
  std::vector<uint32_t> firstWords;
  const std::vector<uint16_t> words = GkaOperationWords(anim, &firstWords);
  const bool wide = anim.version >= 1005;
  const bool extended = anim.version > 1001;

  Bytes b;
  b.BeginChunk("ANM:");
  b.U8('G').U8('K').U16(static_cast<uint16_t>(anim.version));
  b.U16(static_cast<uint16_t>(anim.frameMap.size()));
  b.U16(static_cast<uint16_t>(anim.frames.size()));
  b.U16(static_cast<uint16_t>(anim.sequences.size()));
  // The length is in bytes, 30 for 15 words. Versions below 1005 store only its low 16 bits.
  const uint32_t opBytes = static_cast<uint32_t>(words.size() * 2);
  if (wide)
    b.U32(opBytes);
  else
    b.U16(opBytes);
  b.U16(anim.width).U16(anim.height);
  if (extended) b.Zeros(6);
  for (uint16_t m : anim.frameMap) b.U16(m);
  for (size_t i = 0; i < anim.frames.size(); ++i) {
    const GkaFrame& f = anim.frames[i];
    // A firstWord of 0 or more wins over the computed position, which lets a test point a frame
    // elsewhere.
    const uint32_t first = f.firstWord >= 0 ? static_cast<uint32_t>(f.firstWord)
                                            : (i < firstWords.size() ? firstWords[i] : 0);
    b.U16(static_cast<uint16_t>(f.x)).U16(static_cast<uint16_t>(f.y));
    b.U16(static_cast<uint16_t>(f.w)).U16(static_cast<uint16_t>(f.h));
    // Only the low 16 bits fit: a start at word 70000 is stored as 4464.
    b.U16(first & 0xFFFF);
    if (extended) b.Zeros(2);
  }
  for (const GkaSequence& s : anim.sequences) b.U16(s.start).U16(s.id);
  for (uint16_t w : words) b.U16(w);
  b.EndChunk();

  if (anim.writeTags) {
    b.BeginChunk("TAG:");
    b.U16(static_cast<uint16_t>(anim.tags.size()));
    // The map is sorted, so tags are written by ascending id, whatever order they were added in.
    for (const auto& [id, name] : anim.tags) b.U16(id).Text(name);
    b.EndChunk();
  }
  return b.Data();
}

bool SaveGka(const GkaAnim& anim, const std::string& path) { return SaveBytes(path, WriteGka(anim)); }

}  // namespace fixture
