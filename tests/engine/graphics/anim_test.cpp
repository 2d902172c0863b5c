/*
 * Loads small animation files, written to disk by the test writer, and checks what the animation
 * class reads, draws, shares and refuses. Most draws go into a subclass that turns the overridden
 * drawing and sound calls into strings, so a test compares positions, flags and order as text; one
 * test draws real pixels instead. The fixture first writes a two-cell bitmap table for the
 * animations to refer to and makes its own buffer the current one, whose colour and fill flag the
 * drawing code uses. Each test that loads an animation ends with Remove() returning true, the sign
 * that no use of it is left.
 */
#include "engine/graphics/anim.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/graphics/table_env.h"
#include "tests/support/graphics/bytes.h"
#include "tests/support/graphics/gka_writer.h"

namespace {

using fixture::GkaAnim;
using fixture::GkaFrame;
namespace op = fixture::gka;

// The attribute makes the compiler check the arguments against the format string, which is
// argument 1, with the values starting at argument 2.
std::string Format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 255 characters by the fixed buffer, so a longer call description would compare
// as truncated text.
std::string Format(const char* f, ...) {
  char text[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

// Records what a frame asks of the buffer and the sound devices.
class RecordingAnim : public GKAnim {
 public:
  std::vector<std::string> calls;
  // Writes the inherited scale fields directly and unchecked, which lets a test set a zero
  // denominator.
  void SetScale(int32_t xNum, int32_t xDen, int32_t yNum, int32_t yDen) {
    xScaleNum_ = xNum;
    xScaleDen_ = xDen;
    yScaleNum_ = yNum;
    yScaleDen_ = yDen;
  }

 protected:
  void DrawBitmap(GKBitmap* b, int32_t x, int32_t y, uint32_t flags) override {
    calls.push_back(Format("bitmap %dx%d at %d,%d flags %u", b->width, b->height, x, y, flags));
  }
  void DrawBitmapScaled(GKBitmap* b, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) override {
    calls.push_back(Format("scaled %dx%d at %d,%d size %dx%d flags %u", b->width, b->height, x, y, w, h, flags));
  }
  void DrawRect(const GKRect& r) override {
    // Only the rectangle is passed in, so colour and fill mode are read from the current buffer at
    // the moment of the call. The string thus shows the state DrawFrame() had set up before it
    // drew.
    GKBuffer* b = GKGetCurrentBuffer();
    calls.push_back(Format("rect %d,%d %dx%d %s colour %u", r.x, r.y, r.w, r.h,
                           (b->GetFlags() & GK_FILLED) ? "filled" : "outline", b->GetColor()));
  }
  void DrawLine(const GKLine& l) override {
    calls.push_back(Format("line %d,%d-%d,%d colour %u", l.x1, l.y1, l.x2, l.y2, GKGetCurrentBuffer()->GetColor()));
  }
  int32_t PlaySound(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                    int32_t frequency) override {
    calls.push_back(Format("play %d %d %u %d %d %d", id, priority, flags, pan, volume, frequency));
    // Nothing is played; the call just reports a non-zero result to the drawing code.
    return 1;
  }
  void StopSound(int32_t id) override { calls.push_back(Format("stop %d", id)); }
};

using Calls = std::vector<std::string>;

class AnimTest : public TableFilesTest {
 protected:
  void SetUp() override {
    TableFilesTest::SetUp();
    // Cells 0 (10 x 5) and 1 (3 x 4) of an 8-bit table beside the anims.
    GKBitmapTable t;
    ASSERT_TRUE(t.Create(2, 1, false));
    // 12 * 5 bytes give the 10 x 5 cell two spare bytes a row and are more than the 3 x 4 cell
    // needs. Every byte is 1, so the row layout cannot alter the picture.
    const std::vector<uint8_t> px(12 * 5, 1);
    ASSERT_TRUE(t.SetCell(0, 10, 5, px.data(), px.size()));
    ASSERT_TRUE(t.SetCell(1, 3, 4, px.data(), px.size()));
    // The folder has to exist before the table is written into it. Animations are saved in the
    // same folder because their tags name the table without a path.
    ASSERT_TRUE(files_fixture::MakeFolder("C:\\Work\\anims"));
    // The result is the number of cells written, here both.
    ASSERT_EQ(t.WriteGKB("anims\\cells.gkb", 0), 2);
    buffer_ = std::make_unique<GKBuffer>(64, 64, 8, true);
    previous_ = GKSetCurrentBuffer(buffer_.get());
  }
  void TearDown() override {
    // The global pointer is put back before the buffer is freed; in the other order it would point
    // at a destroyed buffer for a moment.
    GKSetCurrentBuffer(previous_);
    buffer_.reset();
    TableFilesTest::TearDown();
  }

  // Saves the animation and loads it into a recording object.
  RecordingAnim* LoadRecording(const GkaAnim& a, const std::string& name = "anims\\test.gka") {
    EXPECT_TRUE(Put(name, fixture::WriteGka(a)));
    auto* anim = new RecordingAnim;
    // On success Load() returns the very object it was given. On failure the object still belongs
    // to the caller, so it is deleted here and the test sees null.
    if (GKAnim::Load(name.c_str(), anim) != anim) {
      delete anim;
      return nullptr;
    }
    return anim;
  }

  // One 20 x 10 frame at (2, 3) in a 40 x 30 animation, drawing cell 0 of table tag 1 at (4, 1)
  // within the frame. The numbers in the tests below build on these.
  static GkaAnim Basic() {
    GkaAnim a;
    a.width = 40;
    a.height = 30;
    a.tags = {{1, "cells.gkb"}};
    GkaFrame f;
    f.x = 2;
    f.y = 3;
    f.w = 20;
    f.h = 10;
    f.ops = op::Draw(1, 0, 4, 1);
    a.frames.push_back(f);
    return a;
  }

  std::unique_ptr<GKBuffer> buffer_;
  GKBuffer* previous_ = nullptr;
};

TEST_F(AnimTest, DrawsCellsMirroredAndScaled) {
  GkaAnim a = Basic();
  // Frame 1 is 40 wide at 0, 0: a 10-wide cell at x = 4 lands at 26 mirrored.
  GkaFrame wide;
  wide.w = 40;
  wide.h = 30;
  wide.ops = op::Draw(1, 0, 4, 2, 1);
  a.frames.push_back(wide);
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  ASSERT_EQ(anim->GetFrameCount(), 2);
  struct Case {
    int32_t frame;
    uint32_t flags;
    const char* call;
  } cases[] = {
      {0, 0, "bitmap 10x5 at 106,204 flags 0"},
      // Mirror x: frame at 40 - 20 - 2 = 18, the cell at 20 - 4 - 10 = 6.
      {0, 1, "bitmap 10x5 at 124,204 flags 1"},
      // Mirror y: frame at 30 - 10 - 3 = 17, the cell at 10 - 5 - 1 = 4.
      {0, 2, "bitmap 10x5 at 106,221 flags 2"},
      {1, 1, "bitmap 10x5 at 126,202 flags 0"},
      {1, 0, "bitmap 10x5 at 104,202 flags 1"},
  };
  // Unmirrored, frame 0 puts the cell at 100 + 2 + 4 = 106 and 200 + 3 + 1 = 204. In frame 1 the
  // cell carries its own mirror bit, so drawing with flag 1 cancels it and gives flags 0, while
  // the position is still mirrored: 100 + 26 = 126.
  for (const Case& c : cases) {
    anim->calls.clear();
    EXPECT_TRUE(anim->DrawFrame(c.frame, 100, 200, c.flags));
    EXPECT_EQ(anim->calls, Calls{c.call}) << c.frame << " flags " << c.flags;
  }
  // Each offset is scaled and truncated by itself before the sum: 200 + 3 / 2 + 1 / 2 = 201.
  // Adding first and halving (3 + 1) would give 202.
  anim->SetScale(2, 1, 1, 2);
  anim->calls.clear();
  EXPECT_TRUE(anim->DrawFrame(0, 100, 200, 0));
  // Origin (2 x 2, 3 / 2), cell at (4 x 2, 1 / 2), size (10 x 2, 5 / 2).
  EXPECT_EQ(anim->calls, Calls{"scaled 10x5 at 112,201 size 20x2 flags 0"});
  // A zero denominator makes DrawFrame() return false.
  anim->SetScale(1, 0, 1, 1);
  EXPECT_FALSE(anim->DrawFrame(0, 0, 0, 0));
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, RectanglesLinesAndSounds) {
  GkaAnim a = Basic();
  a.frames[0].ops.clear();
  // Appends one operation's words to the frame, so the operations are drawn in the order they are
  // added.
  auto add = [&](std::vector<uint16_t> words) { a.frames[0].ops.insert(a.frames[0].ops.end(), words.begin(), words.end()); };
  add(op::Rect(1, 2, 5, 4, 9, 0x8000 | 9));  // outline as the fill: drawn once
  add(op::Rect(1, 2, 5, 4, 7, 0x8000 | 9));  // filled, then outlined
  add(op::Rect(1, 2, 5, 4, 7, 9));           // outline only
  add(op::Line(1, 2, 6, 8, 12));
  add(op::Sound(3001));
  add(op::StopSound(3002));
  add(op::SoundWith(3003, 4, 2));
  // A reference only stores a keyed rectangle for lookup: it leaves no entry among the expected
  // calls.
  add(op::Reference(5, 1, 1, 2, 2));
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  // Known values that differ from what the operations use, so the checks after the draw can tell
  // whether colour and fill flag were restored.
  buffer_->SetColor(33);
  buffer_->ClearFlags(GK_FILLED);
  EXPECT_TRUE(anim->DrawFrame(0, 0, 0, 0));
  EXPECT_EQ(anim->calls, (Calls{
                             "rect 3,5 5x4 filled colour 9",
                             "rect 3,5 5x4 filled colour 9",
                             "rect 3,5 5x4 outline colour 7",
                             "rect 3,5 5x4 outline colour 7",
                             "line 3,5-8,11 colour 12",
                             "play 3001 1 0 0 -1 0",
                             "stop 3002",
                             "play 3003 4 2 0 -1 0",
                         }));
  EXPECT_EQ(buffer_->GetColor(), 33u);
  EXPECT_EQ(buffer_->GetFlags() & GK_FILLED, 0u);

  // Mirrored: rectangles at frame w - x - w, line ends at frame w - x.
  anim->calls.clear();
  // The second pass starts with the fill flag set, to show that the earlier state is restored and
  // not simply cleared.
  buffer_->SetFlags(GK_FILLED);
  // Flags 3 mirror both axes. The frame goes to (40 - 20 - 2, 30 - 10 - 3) = (18, 17) and the
  // rectangle to (20 - 1 - 5, 10 - 2 - 4) = (14, 4) inside it, together (32, 21). A line end has
  // no width to subtract: 18 + 20 - 1 = 37.
  EXPECT_TRUE(anim->DrawFrame(0, 0, 0, 3));
  EXPECT_EQ(anim->calls[2], "rect 32,21 5x4 outline colour 7");
  EXPECT_EQ(anim->calls[4], "line 37,25-32,19 colour 12");
  EXPECT_EQ(buffer_->GetColor(), 33u);
  EXPECT_NE(buffer_->GetFlags() & GK_FILLED, 0u);
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, ColourOfA16BitBufferComesBackExactly) {
  GkaAnim a = Basic();
  // Colour 3 differs from the colours set below, so the line forces a change that has to be
  // undone.
  a.frames[0].ops = op::Line(0, 0, 1, 1, 3);
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  GKBuffer b16(8, 8, 16, true);
  GKSetCurrentBuffer(&b16);
  // Palette index 1 is the pixel 7 (blue 56): a pixel value that would read
  // as a palette index if it were set back as it is.
  *GKSystemPalette.GetEntry(1) = {0, 0, 56, 0};
  GKSystemPalette.BuildRemapTable();
  // Two palette indices and two tagged pixel values, because SetColor() accepts both forms.
  for (GKColor colour : {1, 0, GK_COLOR_TAG15 | 0x7FFF, GK_COLOR_TAG15 | 200}) {
    b16.SetColor(colour);
    const uint32_t before = b16.GetColor();
    anim->DrawFrame(0, 0, 0, 0);
    // Only the low 16 bits, the pixel itself, must match.
    EXPECT_EQ(b16.GetColor() & 0xFFFF, before & 0xFFFF) << colour;
  }
  // Confirms the premise of the loop: index 1 really becomes pixel 7 in this buffer.
  b16.SetColor(1);
  EXPECT_EQ(b16.GetColor(), 7u);
  // b16 is a local, so the current buffer is switched back before it goes out of scope.
  GKSetCurrentBuffer(buffer_.get());
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, OldFilesSwapTheirMirrorBits) {
  GkaAnim a = Basic();
  a.version = 1001;
  // In version 1001 the two mirror bits are stored the other way round: 1 is read as 2, while 3
  // has both bits set and stays 3.
  a.frames[0].ops = op::Draw(1, 1, 0, 0, 1);
  const auto more = op::Draw(1, 1, 0, 0, 3);
  a.frames[0].ops.insert(a.frames[0].ops.end(), more.begin(), more.end());
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->DrawFrame(0, 0, 0, 0));
  EXPECT_EQ(anim->calls, (Calls{"bitmap 3x4 at 2,3 flags 2", "bitmap 3x4 at 2,3 flags 3"}));
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, FirstWordsPast65536Carry) {
  GkaAnim a;
  a.width = a.height = 10;
  a.hasRawOps = true;
  a.rawOps.assign(65600, 0);
  const auto ref = op::Reference(0, 1, 2, 3, 4);
  // 65546 is 65536 + 10, the place the third frame must reach although its stored first word is
  // only 10.
  std::copy(ref.begin(), ref.end(), a.rawOps.begin() + 65546);
  a.rawOps.back() = 1;
  // A first word smaller than the one before it means the 16-bit value wrapped: 10 after 65530
  // becomes 65546. The frames therefore have to stay in this order.
  for (int32_t first : {65000, 65530, 10}) {
    GkaFrame f;
    f.firstWord = first;
    a.frames.push_back(f);
  }
  a.writeTags = false;
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetFrame(0)->firstWord, 65000u);
  EXPECT_EQ(anim->GetFrame(1)->firstWord, 65530u);
  EXPECT_EQ(anim->GetFrame(2)->firstWord, 65546u);
  GKRect r;
  EXPECT_TRUE(anim->GetReferenceRect(2, 0, r));
  EXPECT_EQ(r, GKRect(1, 2, 3, 4));
  // Frame 1 starts on zero words, which end its operations at once, so it has no reference to
  // find.
  EXPECT_FALSE(anim->GetReferenceRect(1, 0, r));
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, SequencesFramesAndReferences) {
  GkaAnim a = Basic();
  a.width = 100;
  a.height = 50;
  for (int i = 0; i < 5; ++i) {
    GkaFrame f;
    f.x = static_cast<int16_t>(10 * i);
    f.y = 5;
    f.w = 20;
    f.h = 20;
    f.ops = op::Reference(i == 3 ? 7 : 8, 1, 2, 3, 4);
    a.frames.push_back(f);
  }
  // Maps public frame numbers to file records: public 0 to 4 are records 1 to 5, and public 5 is
  // record 0, the one from Basic().
  a.frameMap = {1, 2, 3, 4, 5, 0};
  // Each entry is a start frame and an id. GetSequenceInfo() keeps this file order, so index 1 is
  // id 10.
  a.sequences = {{4, 30}, {0, 10}, {2, 20}};  // not in frame order
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetFrameCount(), 6);
  EXPECT_EQ(anim->GetFrame(0)->x, 0);   // public frame 0 is record 1
  EXPECT_EQ(anim->GetFrame(5)->x, 2);   // record 0
  EXPECT_EQ(anim->GetSequenceAtFrame(2), 20);
  // Frame 1 lies inside sequence 10 but does not start it, so the answer is 0; -1 is kept for
  // frames outside the count.
  EXPECT_EQ(anim->GetSequenceAtFrame(1), 0);
  EXPECT_EQ(anim->GetSequenceAtFrame(6), -1);
  EXPECT_EQ(anim->GetSequenceAtFrame(-1), -1);
  int32_t id = 0, start = 0;
  EXPECT_TRUE(anim->GetSequenceInfo(1, &id, &start));
  EXPECT_EQ(id, 10);
  EXPECT_EQ(start, 0);
  EXPECT_TRUE(anim->GetSequenceInfo(2, nullptr, &start));
  EXPECT_FALSE(anim->GetSequenceInfo(3, &id, &start));
  EXPECT_FALSE(anim->GetSequenceInfo(-1, &id, &start));
  EXPECT_EQ(anim->GetSequenceStart(30), 4);
  // An unknown id gives 0, the same value as a real start at frame 0. The id -1 stands for the
  // whole animation and gives the frame count.
  EXPECT_EQ(anim->GetSequenceStart(99), 0);
  EXPECT_EQ(anim->GetSequenceStart(-1), 6);
  EXPECT_EQ(anim->GetSequenceLength(10), 2);
  // The end is the nearest later start, wherever it stands in the file: 20 is the last entry, yet
  // it ends at the first entry's start, 4 - 2 = 2.
  EXPECT_EQ(anim->GetSequenceLength(20), 2);
  EXPECT_EQ(anim->GetSequenceLength(30), 2);  // the last runs to the frame count
  EXPECT_EQ(anim->GetSequenceLength(99), 0);
  EXPECT_EQ(anim->GetSequenceLength(-1), 6);

  GKRect r;
  EXPECT_TRUE(anim->GetFrameRect(1, r));
  EXPECT_EQ(r, GKRect(10, 5, 20, 20));
  EXPECT_FALSE(anim->GetFrameRect(6, r));
  EXPECT_FALSE(anim->GetFrameRect(-1, r));
  EXPECT_TRUE(anim->GetFrameRect(GK_ALL_FRAMES, r));
  EXPECT_EQ(r, GKRect(0, 0, 100, 50));
  // With a size too small for its frames, the whole rectangle grows from the origin to cover them:
  // the right edge is 40 + 20 = 60 and the bottom 5 + 20 = 25.
  anim->SetSize(30, 10);
  EXPECT_TRUE(anim->GetFrameRect(GK_ALL_FRAMES, r));
  EXPECT_EQ(r, GKRect(0, 0, 60, 25));

  // Public frame 3 is record 4, the one with key 7.
  EXPECT_TRUE(anim->GetReferenceRect(GK_ALL_FRAMES, 7, r));
  EXPECT_EQ(r, GKRect(31, 7, 3, 4));
  // Key 0 matches any reference, here the one with key 8; asking the same frame for key 7 fails.
  EXPECT_TRUE(anim->GetReferenceRect(0, 0, r));
  EXPECT_EQ(r, GKRect(1, 7, 3, 4));
  EXPECT_FALSE(anim->GetReferenceRect(0, 7, r));
  EXPECT_FALSE(anim->GetReferenceRect(9, 0, r));
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, FramesOutsideTheCountAndMissingTablesDrawNothing) {
  GKBitmapTable::SetDefaultFlags(GK_TABLE_READ_HEADER);  // as the game sets it: a missing table fails
  GkaAnim a = Basic();
  a.frames[0].ops = op::Draw(9, 0, 0, 0);  // tag past the table list
  const auto missingCell = op::Draw(1, 7, 0, 0);
  a.frames[0].ops.insert(a.frames[0].ops.end(), missingCell.begin(), missingCell.end());
  const auto good = op::Draw(1, 1, 0, 0);
  a.frames[0].ops.insert(a.frames[0].ops.end(), good.begin(), good.end());
  a.tags[2] = "nowhere.gkb";
  RecordingAnim* anim = LoadRecording(a);
  ASSERT_NE(anim, nullptr);
  // The count is the highest tag plus one, so unused tag 0 has a slot too. A table that cannot be
  // loaded leaves its slot null without failing the animation.
  EXPECT_EQ(anim->GetTableCount(), 3);
  EXPECT_EQ(anim->GetTable(2), nullptr);
  EXPECT_FALSE(anim->DrawFrame(-1, 0, 0, 0));
  EXPECT_FALSE(anim->DrawFrame(1, 0, 0, 0));
  EXPECT_FALSE(anim->DrawFrame(INT32_MIN, 0, 0, 0));
  EXPECT_TRUE(anim->calls.empty());
  // The bad tag and the missing cell are skipped one by one; the draw goes on to the good cell and
  // still returns true.
  EXPECT_TRUE(anim->DrawFrame(0, 0, 0, 0));
  EXPECT_EQ(anim->calls, Calls{"bitmap 3x4 at 2,3 flags 0"});
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, BrokenFilesAreRefused) {
  auto with = [](auto change) {
    GkaAnim a = AnimTest::Basic();
    change(a);
    return fixture::WriteGka(a);
  };
  // Overwrites one 16-bit word, low byte first, in a copy of the file, so the good bytes serve
  // every case. Counts are read as signed: 0xFFFF is -1 and 0x8000 is -32768.
  auto patched = [](std::vector<uint8_t> bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    return bytes;
  };
  const auto good = fixture::WriteGka(Basic());
  // ANM: data starts at 8: magic 8, version 10, counts 12, 14, 16.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"version 1006", patched(good, 10, 1006)},
      {"wrong magic", patched(good, 8, 'K' | 'G' << 8)},
      {"negative frame records", patched(good, 14, 0xFFFF)},
      {"negative sequence count", patched(good, 16, 0x8000)},
      {"negative index count", patched(good, 12, 0xFFFE)},
      {"frame map past the records", with([](GkaAnim& a) { a.frameMap = {0, 1}; })},
      {"first word past the operations", with([](GkaAnim& a) { a.frames[0].firstWord = 500; })},
      {"unknown operation", with([](GkaAnim& a) { a.frames[0].ops = {9, 0, 0}; })},
      {"operation cut by the block's end", with([](GkaAnim& a) {
         a.hasRawOps = true;
         // Starting at word 1, operation 2 has just two words left before the block ends, fewer
         // than it needs.
         a.rawOps = {0, 2, 1, 0};
         a.frames[0].firstWord = 1;
       })},
      {"no terminator", with([](GkaAnim& a) {
         a.hasRawOps = true;
         // The block ends without the zero word that closes a frame's operations.
         a.rawOps = {5, 3000};
         a.frames[0].firstWord = 0;
       })},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"no ANM: chunk", [] {
         fixture::Bytes b;
         b.BeginChunk("TAG:").U16(0).EndChunk();
         return b.Data();
       }()},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Put("bad.gka", c.file));
    RecordingAnim keep;
    // A recognisable size, to show that a refused load leaves the caller's object untouched.
    keep.SetSize(7, 8);
    // Cleared for each case, so an error left by the previous one cannot satisfy the check.
    GKLastError = 0;
    EXPECT_EQ(GKAnim::Load("bad.gka", &keep), nullptr) << c.what;
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.what;
    EXPECT_EQ(keep.GetWidth(), 7) << c.what;  // left as it was
    // All cases share one name. A refused file that stayed registered could be handed out by the
    // next load instead of being read again.
    EXPECT_EQ(GKFindResource("bad.gka"), nullptr) << c.what;
  }
  EXPECT_EQ(GKAnim::Load("absent.gka"), nullptr);
}

TEST_F(AnimTest, SharedLoadsAndTablesGoWithTheAnim) {
  ASSERT_TRUE(Put("anims\\shared.gka", fixture::WriteGka(Basic())));
  GKAnim* a = GKAnim::Load("anims\\shared.gka");
  ASSERT_NE(a, nullptr);
  // The full path in another letter case finds the same resource, so the use count rises and no
  // second object is made.
  EXPECT_EQ(GKAnim::Load("C:\\Work\\anims\\Shared.gka"), a);
  EXPECT_EQ(a->GetUseCount(), 2);
  ASSERT_NE(a->GetTable(1), nullptr);
  EXPECT_NE(GKFindResource("anims\\cells.gkb"), nullptr);
  // Remove() returns false while another use remains. Only the last one returns true, and then the
  // table loaded for the animation goes as well.
  EXPECT_FALSE(a->Remove());
  EXPECT_TRUE(a->Remove());
  EXPECT_EQ(GKFindResource("anims\\cells.gkb"), nullptr);
  EXPECT_EQ(GKFindResource("anims\\shared.gka"), nullptr);
  // The keyed table used while loading is left empty.
  EXPECT_EQ(GKStringTableCount(GK_TABLE_ANIM_BITMAPS), 0);
}

TEST_F(AnimTest, FrameLoadingUnloadingAndLocks) {
  GKBitmapTable::SetDefaultFlags(GK_TABLE_LAZY);
  GkaAnim a = Basic();
  GkaFrame second;
  second.ops = op::Draw(1, 1, 0, 0);
  a.frames.push_back(second);
  ASSERT_TRUE(Put("anims\\frames.gka", fixture::WriteGka(a)));
  GKAnim* anim = GKAnim::Load("anims\\frames.gka");
  ASSERT_NE(anim, nullptr);
  GKBitmapTable* t = anim->GetTable(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->PeekCell(0), nullptr);  // lazy: nothing read yet
  // Frame 1 draws cell 1 only. Cell 0 now has an entry, but its pixels stay unread until a frame
  // that draws it is loaded.
  anim->LoadFrame(1);
  EXPECT_EQ(t->PeekCell(0)->bits, nullptr);
  EXPECT_NE(t->PeekCell(1)->bits, nullptr);
  anim->LoadFrame(GK_ALL_FRAMES);
  EXPECT_NE(t->PeekCell(0)->bits, nullptr);
  anim->UnloadFrame(1);
  EXPECT_EQ(t->PeekCell(1)->bits, nullptr);
  EXPECT_NE(t->PeekCell(0)->bits, nullptr);
  anim->UnloadFrame(GK_ALL_FRAMES);
  EXPECT_EQ(t->PeekCell(0)->bits, nullptr);

  anim->LockFrame(1, 0);
  EXPECT_EQ(t->GetLockCount(), 1);
  // The first argument is added to the table's lock count. Both frames use the same table, yet it
  // is counted once per call: 1 + 2 = 3, not 5. A negative amount unlocks.
  anim->LockFrame(2, GK_ALL_FRAMES);
  EXPECT_EQ(t->GetLockCount(), 3);
  anim->LockFrame(-3, GK_ALL_FRAMES);
  EXPECT_EQ(t->GetLockCount(), 0);
  EXPECT_EQ(anim->GetBitDepth(), 8);
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, BitDepthFollowsTheDeepestTable) {
  GKBitmapTable deep;
  // One cell at two bytes per pixel, against one byte in the fixture's table.
  ASSERT_TRUE(deep.Create(1, 2, false));
  const uint16_t px[2] = {1, 2};
  ASSERT_TRUE(deep.SetCell(0, 2, 1, px, sizeof px));
  ASSERT_EQ(deep.WriteGKB("anims\\deep.gkb", 0), 1);
  GkaAnim a = Basic();
  a.tags[4] = "deep.gkb";
  ASSERT_TRUE(Put("anims\\deep.gka", fixture::WriteGka(a)));
  GKAnim* anim = GKAnim::Load("anims\\deep.gka");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetBitDepth(), 16);
  EXPECT_TRUE(anim->Remove());

  GkaAnim none = Basic();
  // Without tables there is nothing to measure, and the depth falls back to 8.
  none.tags.clear();
  ASSERT_TRUE(Put("anims\\none.gka", fixture::WriteGka(none)));
  anim = GKAnim::Load("anims\\none.gka");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetTableCount(), 0);
  EXPECT_EQ(anim->GetBitDepth(), 8);
  EXPECT_TRUE(anim->Remove());
}

TEST_F(AnimTest, DrawsIntoTheCurrentBuffer) {
  GkaAnim a = Basic();
  a.frames[0].ops = op::Draw(1, 1, 0, 0);
  const auto rect = op::Rect(10, 0, 2, 2, 5, 0x8000 | 5);
  a.frames[0].ops.insert(a.frames[0].ops.end(), rect.begin(), rect.end());
  ASSERT_TRUE(Put("anims\\real.gka", fixture::WriteGka(a)));
  GKAnim* anim = GKAnim::Load("anims\\real.gka");
  ASSERT_NE(anim, nullptr);
  buffer_->ClearFlags(GK_TRANSPARENT);
  // Zero differs from both drawn values, so an untouched pixel can be recognised. The stride, not
  // the width, covers any padding at the row ends.
  std::memset(buffer_->GetPixels(), 0, static_cast<size_t>(buffer_->GetStride()) * buffer_->GetHeight());
  ASSERT_TRUE(anim->DrawFrame(0, 1, 1, 0));
  // The 3 x 4 cell of 1s at (1 + 2, 1 + 3), the filled square of 5s at (13, 4).
  EXPECT_EQ(*buffer_->PixelAddress(3, 4), 1);
  // The far corner of the cell, which spans x 3 to 5 and y 4 to 7; x = 6 is the first column
  // outside. The square is checked in the same way, spanning x 13 to 14 and y 4 to 5.
  EXPECT_EQ(*buffer_->PixelAddress(5, 7), 1);
  EXPECT_EQ(*buffer_->PixelAddress(6, 4), 0);
  EXPECT_EQ(*buffer_->PixelAddress(13, 4), 5);
  EXPECT_EQ(*buffer_->PixelAddress(14, 5), 5);
  EXPECT_EQ(*buffer_->PixelAddress(15, 4), 0);
  EXPECT_TRUE(anim->Remove());
}

}  // namespace
