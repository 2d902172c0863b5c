/*
 * Checks how a machine is written to a file and read back, with the live globals (Machine, Goals
 * and the part lists) as the state on both sides. Some tests place parts and call SaveMachine;
 * others fill a machine_bytes::Machine by hand, encode it with Put and load it, which gives them
 * versions and field values of their choosing. Since one test may load many files into the same
 * globals, the loops call ResetMachine before each read, so nothing left from the last case can
 * satisfy the next. After loads, the count of free and listed part records shows whether any were
 * lost.
 */
#include "game/machine/files/machinefile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"
#include "pf/headless.h"
#include "tests/support/files/files.h"
#include "tests/support/machine/machine_bytes.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;
using machine_bytes::Record;

// Helpers shared by the file tests. Put and Bytes reach the files directly, without the machine
// reader or writer, so a test can prepare bytes or compare them independently of the code under
// test. BuildMachine leaves its result in the globals and returns nothing.
class MachineFileTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The gears (14) and the special ball (87) get a 32 x 32 image here in addition to what the
    // base fixture installs. A test that resets the machine and wants these images has to install
    // them again, as RoundTrip does.
    for (int32_t t : {14, 87}) InstallPartAnim(t, {PartRect{0, 0, 32, 32}});
  }

  // A failed ASSERT_TRUE leaves only this helper, not the test that called it; the test is still
  // marked as failed but runs on to its load.
  static void Put(const std::string& path, const machine_bytes::Machine& m) {
    ASSERT_TRUE(files_fixture::WriteFile(path, machine_bytes::Encode(m)));
  }
  static std::vector<uint8_t> Bytes(const std::string& path) { return files_fixture::ReadHostFile(path); }
  static void Rewind() {
    ResetPartsToStart();
    SavePreviousState();
    SavePreviousState();
  }
  // Every record is either free or in a list.
  static void ExpectPoolWhole() { EXPECT_EQ(FreePartCount() + PartsInLists(), kPartPoolSize); }

  // A machine with every kind of connection.
  static void BuildMachine() {
    Machine.reserved = 5;
    Machine.background = 0x10000 | 0x1234;
    std::strcpy(Machine.title, "Machine a \xe9toiles");
    std::strcpy(Machine.description, "Une description.");
    Machine.air = 80;
    Machine.gravity = 300;
    Machine.music = 1020;
    // Hints are not part of Machine: they are filled in a local block and handed over through
    // gFileHooks.hintsRead, and RoundTrip fetches them again with hintsForWrite.
    HintBlock hints;
    ClearHintBlock(hints);
    hints.markers[0] = HintMarkerData{10, 20, 1, "Le premier indice"};
    hints.markers[1] = HintMarkerData{30, 40, 3, "Le second"};
    hints.markers[5].orientation = 2;  // a free slot keeps its orientation
    gFileHooks.hintsRead(hints);
    PlacePart(1, 0, 380, 640, 16);
    Part* ramp = PlacePart(2, 100, 348, 64, 32);
    ramp->flags |= PF_LOCKED;
    ramp->roleFlags |= PR_FIXED;
    Part* ball = PlacePart(0, 104, 300);
    Part* g1 = PlacePart(14, 300, 300);
    Part* g2 = PlacePart(14, 400, 300);
    // The anchor (16, 16) is the middle of the 32 x 32 image installed in SetUp. Anchors and radii
    // are set before HookBelt joins the two wheels.
    for (Part* g : {g1, g2}) {
      g->beltAnchorX = g->beltAnchorY = 16;
      g->beltRadius = 12;
    }
    HookBelt(g1, g2);
    Part* pulley = PlacePart(7, 300, 100);
    Part* a = PlacePart(11, 250, 200);
    Part* b = PlacePart(11, 340, 200);
    for (Part* p : {a, b}) {
      p->tiePoints[0][0] = 16;
      p->tiePoints[0][1] = -2;
    }
    TieRope(a, 0, {pulley}, b, 0);
    Part* special = PlacePart(87, 500, 100, -1, -1, 3);
    // Has to come before the next statement, which writes through special->extra as a
    // BallProperties.
    EnsureExtraRecord(special);
    *static_cast<BallProperties*>(special->extra) = BallProperties{40, 200, 10, 99};
    special->weight = 1234;
    Part* hub = PlacePart(21, 200, 50);
    Part* attached = PlacePart(24, 210, 60);
    // The link is made by hand, so both directions are set: the hub names the attached part in
    // slot 5 and the attached part names the hub in slot 4.
    hub->links[5] = attached;
    attached->links[4] = hub;
    attached->signalInput = 1;
    AddGoalPart(ball);
    Goals.slots[0].areaX = 300;
    Goals.slots[0].areaY = 300;
    Goals.slots[0].areaW = 200;
    Goals.slots[0].areaH = 80;
    AddGoalPart(special);
    Goals.slots[1].minState = 2;
    Goals.slots[1].maxState = 5;
    Goals.slots[1].count = 0;
    Goals.minimumFrames = 30;
    // Runs once air, gravity and the special ball's weight have their final values.
    ComputeTypeGravity();
    // Brings the parts to their start state before anything is compared, so that the description
    // taken by the caller is that of a rewound machine.
    Rewind();
  }
};

// Compares in two ways: field by field against values noted before the save, then as a whole, by
// the text of DescribeMachine and by the bytes of a second save. The field checks tell which value
// was lost; the whole comparison catches what they don't name.
TEST_F(MachineFileTest, RoundTrip) {
  BuildMachine();
  const std::string before = DescribeMachine();
  const MachineSettings settings = Machine;
  // The goal is remembered by its part's index in the file, because the load builds new parts and
  // a Part pointer from before the reset would mean nothing afterwards.
  const int32_t goalIndex = PartFileIndex(Goals.slots[0].part);
  ASSERT_EQ(SaveMachine("C:\\Home0001.pim"), 1);
  ResetMachine();
  InstallDemoTypes();
  for (int32_t t : {14, 87}) InstallPartAnim(t, {PartRect{0, 0, 32, 32}});
  LoadMachine("C:\\Home0001.pim", 1);
  EXPECT_EQ(GameMode, 1);
  EXPECT_STREQ(Machine.title, settings.title);
  EXPECT_STREQ(Machine.description, settings.description);
  EXPECT_EQ(Machine.reserved, 5);
  EXPECT_EQ(Machine.background, settings.background);
  EXPECT_EQ(Machine.air, 80);
  EXPECT_EQ(Machine.gravity, 300);
  EXPECT_EQ(Machine.music, 1020);
  EXPECT_EQ(Goals.minimumFrames, 30);
  EXPECT_EQ(PartFileIndex(Goals.slots[0].part), goalIndex);
  EXPECT_EQ(Goals.slots[1].maxState, 5);
  EXPECT_EQ(Goals.slots[0].areaW, 200);
  HintBlock hints;
  gFileHooks.hintsForWrite(hints);
  EXPECT_STREQ(hints.markers[1].text, "Le second");
  EXPECT_EQ(hints.markers[1].orientation, 3);
  EXPECT_EQ(hints.markers[5].orientation, 2);
  const Part* ball87 = nullptr;
  // The walk starts in the playfield lists and goes on with kMovingMask, which covers the static
  // parts and then the moving ones. The other whole-playfield loops in these tests have the same
  // form.
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
    if (p->type == 87) ball87 = p;
  ASSERT_NE(ball87, nullptr);
  ASSERT_NE(ball87->extra, nullptr);
  EXPECT_EQ(static_cast<const BallProperties*>(ball87->extra)->elasticity, 200);
  EXPECT_EQ(ball87->weight, 1234);
  EXPECT_EQ(ball87->state, 3);
  // Once the free-build unlock is undone the machine is the same, and written
  // again, the file is the same byte for byte.
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    // The ramp is the only part BuildMachine locks, and loading in mode 1 cleared that flag, so it
    // is set again before the descriptions are compared.
    if (p->type == 2) p->flags |= PF_LOCKED;
  }
  EXPECT_EQ(DescribeMachine(), before);
  ASSERT_EQ(SaveMachine("C:\\Home0002.pim"), 1);
  const std::vector<uint8_t> first = Bytes("C:\\Home0001.pim"), second = Bytes("C:\\Home0002.pim");
  // The sizes must agree first, since the loop below indexes both vectors by the length of the
  // first.
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "byte " << i;
  ExpectPoolWhole();
}

TEST_F(MachineFileTest, TheV277Layout) {
  // A v277 record without belt, ropes or extras is 48 bytes; an empty hint
  // block is 58 and the goal block 132.
  machine_bytes::Machine m;
  m.title = "";
  m.statics = {Record{}};
  // Encoding with one record and then with two makes the difference the size of exactly one
  // record, whatever the blocks around it take.
  const std::vector<uint8_t> one = machine_bytes::Encode(m);
  m.statics.push_back(Record{});
  EXPECT_EQ(machine_bytes::Encode(m).size() - one.size(), 48u);
  // The sum is 265 bytes. It holds only with an empty title, which is why m.title is cleared
  // above: any text would lengthen the file.
  EXPECT_EQ(one.size(), 2u + 2 + 1 + 4 + 1 + 1 + 58 + 10 + 6 + 48 + 132);
  // What we write has that layout.
  PlacePart(103, 10, 20);
  ASSERT_EQ(SaveMachine("C:\\TEMP.LEV"), 1);
  std::vector<uint8_t> ours = Bytes("C:\\TEMP.LEV");
  ClearMachineTexts();
  Machine.title[0] = 0;
  EXPECT_EQ(ours.size(), 2u + 2 + 1 + 4 + 1 + 1 + 58 + 10 + 6 + 48 + 132);
  // The first two bytes are the magic 0xACEF with its low byte first. The version follows at
  // offset 2, where 277 (0x115) leaves 0x15.
  EXPECT_EQ(ours[0], 0xEF);
  EXPECT_EQ(ours[1], 0xAC);
  EXPECT_EQ(ours[2], 277 & 0xFF);
}

TEST_F(MachineFileTest, OlderVersionsLoad) {
  struct Case {
    uint16_t version;
  };
  // The versions stand on both sides of the changes checked below: goals are read from 263, the
  // belt radius is no longer a diameter from 265, a goal has its own maximum from 266, hint
  // orientation counts from 274, the reserved field from 275 and the two kept fields from 276.
  for (uint16_t v : {256, 257, 258, 262, 263, 264, 265, 266, 272, 274, 275, 276, 277}) {
    machine_bytes::Machine m = machine_bytes::DemoPuzzle();
    m.version = v;
    m.background = 3;
    m.reserved = 9;
    m.kept1 = 1;
    m.kept2 = 2;
    m.music = 500;
    m.hints = {{5, 6, 1, "Indice"}};
    Record belt;
    belt.type = 8;
    belt.hasBelt = 1;
    belt.anchorX = 4;
    belt.anchorY = 6;
    belt.radius = 9;  // a diameter up to 264
    // Wheels are named by record index. The demo puzzle brings two static records (0 and 1), the
    // belt pushed below becomes 2 and the two gears 3 and 4, which leaves 5 for the ball that the
    // goal names.
    belt.wheelA = 3;
    belt.wheelB = 4;
    Record gear;
    gear.type = 14;
    gear.oldExtra = {1, 2, 3};
    m.statics.push_back(belt);
    m.statics.push_back(gear);
    m.statics.push_back(gear);
    m.goals[0].part = 5;  // the ball after the five static records
    m.goals[0].minState = 330;
    m.goals[0].maxState = 340;
    Put("C:\\old.lev", m);
    ResetMachine();
    InstallDemoTypes();
    ASSERT_TRUE(ReadMachineFile("C:\\old.lev")) << v;
    // The music 500 comes out as 1012 and the background 3 as 106 in every version, while the 1020
    // and the large background value of RoundTrip are kept as they are.
    EXPECT_EQ(Machine.music, 1012) << v;
    EXPECT_EQ(Machine.background, v >= 275 ? 106u : 106u) << v;
    EXPECT_EQ(Machine.reserved, v > 274 ? 9 : 0) << v;
    EXPECT_EQ(Machine.kept1, v < 276 ? 568 : 1) << v;
    EXPECT_EQ(Machine.kept2, v < 276 ? 378 : 2) << v;
    // The list head is no part itself; the first static part is its next.
    const Part* beltPart = StaticPartList.next;
    while (beltPart && beltPart->type != 8) beltPart = beltPart->next;
    ASSERT_NE(beltPart, nullptr) << v;
    // Up to 264 the radius was a diameter, and the anchors moved by it.
    EXPECT_EQ(beltPart->beltRadius, v <= 264 ? 5 : 9) << v;
    EXPECT_EQ(beltPart->beltAnchorX, v <= 264 ? 9 : 4) << v;
    ASSERT_NE(beltPart->belt, nullptr);
    EXPECT_NE(beltPart->belt->wheelA, nullptr) << v;
    // The hookup has to hold in both directions: the belt names its wheel and the wheel names the
    // same belt.
    EXPECT_EQ(beltPart->belt->wheelA->belt, beltPart->belt);
    HintBlock hints;
    gFileHooks.hintsForWrite(hints);
    // Of the versions listed, 264, 265 and 272 onwards are checked for their hint text. At 272 the
    // text is there but the orientation is still 0, though the file says 1.
    if (v >= 264 && v != 266 && (v >= 272 || v <= 265)) {
      EXPECT_STREQ(hints.markers[0].text, "Indice") << v;
      EXPECT_EQ(hints.markers[0].orientation, v >= 274 ? 1 : 0) << v;
    }
    if (v > 262) {
      ASSERT_NE(Goals.slots[0].part, nullptr) << v;
      EXPECT_EQ(Goals.slots[0].part->type, 0);
      // Before 266 the maximum is taken from the minimum, so the 340 in the file is ignored and
      // both become 330.
      EXPECT_EQ(Goals.slots[0].maxState, v >= 266 ? 340 : 330) << v;
    } else {
      EXPECT_EQ(Goals.slots[0].part, nullptr) << v;
    }
    ExpectPoolWhole();
  }
}

// Before version 277 the goal states of types 12, 13 and 15 used another numbering. The shift
// depends on the range: for type 12, 74 stays, 75 becomes 35 (40 less) and 330 becomes 254 (76
// less). The same 330 in a version 277 file is left alone.
TEST_F(MachineFileTest, OldGoalStatesAreRenumbered) {
  struct Case {
    uint16_t type;
    int16_t state;
    uint16_t version;
    int32_t expected;
  };
  const Case cases[] = {{12, 330, 276, 254}, {12, 330, 277, 330}, {12, 74, 276, 74}, {12, 75, 276, 35},
                        {13, 29, 276, 59},   {13, 28, 276, 28},   {15, 300, 276, 335}, {15, 260, 276, 308}};
  for (const Case& c : cases) {
    machine_bytes::Machine m;
    m.version = c.version;
    Record r;
    r.type = c.type;
    m.movers = {r};
    m.goalsFlag = 1;
    machine_bytes::Goal g;
    g.part = 0;
    // Minimum and maximum carry the same state, so one expected value proves that both fields are
    // converted.
    g.minState = g.maxState = c.state;
    m.goals = {g};
    Put("C:\\goal.lev", m);
    ResetMachine();
    ASSERT_TRUE(ReadMachineFile("C:\\goal.lev"));
    EXPECT_EQ(Goals.slots[0].minState, c.expected) << c.type << " " << c.state << " v" << c.version;
    EXPECT_EQ(Goals.slots[0].maxState, c.expected);
  }
}

TEST_F(MachineFileTest, RefusedFilesLeaveAnEmptyMachine) {
  machine_bytes::Machine good = machine_bytes::DemoPuzzle();
  good.title = "Un titre";
  struct Case {
    const char* what;
    machine_bytes::Machine m;
  };
  std::vector<Case> cases;
  // Each case is the good machine with a single change, so a refusal can only come from that
  // change.
  auto add = [&](const char* what, auto change) {
    machine_bytes::Machine m = good;
    change(m);
    cases.push_back({what, m});
  };
  add("wrong magic", [](machine_bytes::Machine& m) { m.magic = 0xACEE; });
  add("version 255", [](machine_bytes::Machine& m) { m.version = 255; });
  add("version 278", [](machine_bytes::Machine& m) { m.version = 278; });
  add("more parts than the pool", [](machine_bytes::Machine& m) { m.movers.resize(200); });
  for (const Case& c : cases) {
    ResetMachine();
    InstallDemoTypes();
    // This part and the odd air value make the outcome visible: a refused load must not leave the
    // previous machine standing but an empty one with the default air 67 and background 106.
    PlacePart(103, 0, 0);  // whatever stood there goes
    Machine.air = 99;
    Put("C:\\bad.lev", c.m);
    LoadMachine("C:\\bad.lev", 1);
    EXPECT_EQ(FirstPart(kPlayfieldMask | kBinMask), nullptr) << c.what;
    EXPECT_EQ(Machine.air, 67) << c.what;
    EXPECT_EQ(Machine.background, 106u) << c.what;
    EXPECT_FALSE(HasGoals()) << c.what;
    EXPECT_EQ(FreePartCount(), kPartPoolSize) << c.what;
  }
  // A file cut short anywhere is refused the same way, never read past.
  const std::vector<uint8_t> whole = machine_bytes::Encode(good);
  // Tries each length from 0 to one byte less than the whole file. ASSERT is used for the pool and
  // the list because a lost record would make all later lengths fail as well.
  for (size_t n = 0; n < whole.size(); ++n) {
    ResetMachine();
    InstallDemoTypes();
    ASSERT_TRUE(files_fixture::WriteFile("C:\\cut.lev", std::vector<uint8_t>(whole.begin(), whole.begin() + n)));
    EXPECT_FALSE(ReadMachineFile("C:\\cut.lev")) << n;
    ASSERT_EQ(FreePartCount(), kPartPoolSize) << n;
    ASSERT_EQ(FirstPart(kPlayfieldMask), nullptr) << n;
  }
  ResetMachine();
  InstallDemoTypes();
  ASSERT_TRUE(files_fixture::WriteFile("C:\\cut.lev", whole));
  // The uncut bytes do load, which shows that the refusals above came from the missing end and not
  // from the content.
  EXPECT_TRUE(ReadMachineFile("C:\\cut.lev"));
  EXPECT_FALSE(ReadMachineFile("C:\\missing.lev"));
}

TEST_F(MachineFileTest, HostileFieldsAreDropped) {
  machine_bytes::Machine m;
  Record anchor;  // 0
  anchor.type = 23;
  Record pulley;  // 1
  pulley.type = 7;
  pulley.links[0] = 900;   // out of range
  pulley.links[1] = -7;    // below -1
  pulley.ropeOver = 0;     // names a part that is no rope
  Record unknown;          // 2
  unknown.type = 300;
  Record rope;  // 3: a rope over nothing, with slot 5 at end B
  rope.type = 10;
  rope.rope[0] = {1, 0, 0, 5, 6, 0, 5};
  rope.rope[1] = {1, 0, 0, 5, 6, 0, 0};  // slot 1 of a rope is never written
  Record beltOnBlock;  // 4: "has belt" on a part that is no belt
  beltOnBlock.type = 103;
  beltOnBlock.hasBelt = 1;
  beltOnBlock.wheelA = 7;
  beltOnBlock.wheelB = 7;
  Record belt;  // 5: a belt over one wheel twice
  belt.type = 8;
  belt.hasBelt = 1;
  belt.wheelA = 7;
  belt.wheelB = 7;
  Record hub;  // 6: a switch whose outputs are out of range
  hub.type = 21;
  hub.links[2] = 2;
  hub.links[3] = 999;
  Record gear;  // 7
  gear.type = 14;
  m.statics = {anchor, pulley, unknown, rope, beltOnBlock, belt, hub, gear};
  Record bucket;  // 8: a rope record on a part that is no rope
  bucket.type = 11;
  bucket.rope[0] = {1, 0, 0, 8, 9, 0, 0};
  bucket.links[0] = 2;  // names the unknown part
  Record bucket2;  // 9
  bucket2.type = 11;
  Record ball87;  // 10: no weight
  ball87.type = 87;
  ball87.ballWeight = -5;
  m.movers = {bucket, bucket2, ball87};
  m.air = -5;
  m.gravity = 9999;
  m.goalsFlag = 1;
  // The first goal names record 2, the part of unknown type. The second names 50, while the file
  // has only 11 records: 0 to 7 static and 8 to 10 moving.
  m.goals = {machine_bytes::Goal{2, 0, 0, 0, 0, 0, 0, 0}, machine_bytes::Goal{50, 0, 0, 0, 0, 0, 0, 0}};
  Put("C:\\hostile.lev", m);
  ASSERT_TRUE(ReadMachineFile("C:\\hostile.lev"));
  ExpectPoolWhole();
  // Values out of range are brought to the nearest limit and do not make the file fail: air -5
  // becomes 0 and gravity 9999 becomes 512.
  EXPECT_EQ(Machine.air, 0);
  EXPECT_EQ(Machine.gravity, 512);
  std::vector<Part*> parts;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) parts.push_back(p);
  ASSERT_EQ(parts.size(), 10u);  // the unknown type is not in the machine
  for (Part* p : parts) {
    EXPECT_NE(p->type, 300);
    // A link is either empty or leads to a part still on the playfield, so nothing may point to
    // the record that was left out.
    for (Part* l : p->links) {
      EXPECT_TRUE(!l || OnPlayfield(l)) << p->type;
    }
    if (p->type == 7) {
      EXPECT_EQ(p->links[0], nullptr);
      EXPECT_EQ(p->links[1], nullptr);
      EXPECT_EQ(p->ropes[1], nullptr);
    }
    if (p->type == 10) {
      ASSERT_NE(p->ropes[0], nullptr);
      EXPECT_EQ(p->ropes[0]->endA, nullptr);  // slot 5 drops the rope
      EXPECT_EQ(p->ropes[1], nullptr);
    }
    if (p->type == 103) {
      EXPECT_EQ(p->belt, nullptr);
    }
    if (p->type == 8) {
      ASSERT_NE(p->belt, nullptr);
      EXPECT_EQ(p->belt->wheelA, nullptr);
    }
    if (p->type == 14) {
      // Gear 7 is named as a wheel by the belt, twice, and by the block that is no belt. Neither
      // may leave it hooked.
      EXPECT_EQ(p->belt, nullptr);
    }
    if (p->type == 11) {
      EXPECT_EQ(p->ropes[0], nullptr);
      EXPECT_EQ(p->links[0], nullptr);
    }
    if (p->type == 21) {
      EXPECT_EQ(p->links[4], nullptr);
      EXPECT_EQ(p->links[5], nullptr);
    }
    if (p->type == 87) {
      // The weight -5 in the file is raised to 1.
      EXPECT_EQ(p->weight, 1);
    }
  }
  // Goals naming the unknown part or no part are empty.
  EXPECT_EQ(Goals.slots[0].part, nullptr);
  EXPECT_EQ(Goals.slots[1].part, nullptr);
  // Rewinding, saving and loading this machine again is safe.
  ResetPartsToStart();
  ASSERT_EQ(SaveMachine("C:\\again.lev"), 1);
  LoadMachine("C:\\again.lev", 0);
  ExpectPoolWhole();
}

// Records 0 and 1 are pulleys that lead to each other, 2 is the rope and 3 and 4 are the buckets
// at its ends. Following links[0] from bucket 3 gives 0, 1, 0, 1 and so on without meeting 4, so a
// walk that waits for the other end would never stop.
TEST_F(MachineFileTest, CyclicPulleyChainsDoNotHang) {
  machine_bytes::Machine m;
  Record p1, p2, rope, a, b;
  p1.type = p2.type = 7;
  p1.links[0] = 1;  // p1 -> p2 -> p1 -> ...
  p2.links[0] = 0;
  p1.links[1] = 3;
  p1.ropeOver = 2;
  p2.ropeOver = 2;
  rope.type = 10;
  rope.rope[0] = {1, 0, 0, 3, 4, 0, 0};
  a.type = b.type = 11;
  a.links[0] = 0;  // a -> p1 -> p2 -> p1 ...: never reaches b
  b.links[0] = 1;
  m.statics = {p1, p2, rope};
  m.movers = {a, b};
  Put("C:\\cycle.lev", m);
  LoadMachine("C:\\cycle.lev", 0);  // puzzle mode walks the pulley chains
  ExpectPoolWhole();
  LoadMachine("C:\\cycle.lev", 1);
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    if (p->type == 10) {
      // A rope whose chain doesn't reach its other end is taken off its ends, and the pulleys lose
      // their links with it. The rope part itself stays in the machine.
      EXPECT_EQ(p->ropes[0]->endA, nullptr);
      EXPECT_TRUE(RopeChainIsSound(p->ropes[0]));
    }
    if (p->type == 7) {
      EXPECT_EQ(p->links[0], nullptr);
    }
  }
  StepMachine(5);
  ResetPartsToStart();
  ExpectPoolWhole();
}

TEST_F(MachineFileTest, SavingDropsGoalsOfBinPartsAndFailuresKeepTheOldFile) {
  Part* a = PlacePart(0, 100, 100);
  Part* b = PlacePart(103, 200, 100);
  // The part that will go to the bin is added first, so it holds slot 0 and the ball slot 1. Only
  // this order shows the later goal moving down.
  AddGoalPart(b);
  AddGoalPart(a);
  ASSERT_EQ(SaveMachine("C:\\Home0003.pim"), 1);
  const std::vector<uint8_t> saved = Bytes("C:\\Home0003.pim");
  MovePartToBin(b);
  std::strcpy(Machine.title, "Autre");
  // A full disk: the save fails and the old file is whole.
  pf::headless::SetDiskFree(10);
  EXPECT_EQ(SaveMachine("C:\\Home0003.pim"), -1);
  EXPECT_EQ(Bytes("C:\\Home0003.pim"), saved);
  // Lifts the limit again, so the next failure is due to the missing folder alone and the later
  // save can succeed.
  pf::headless::SetDiskFree(-1);
  // A folder that does not exist.
  EXPECT_EQ(SaveMachine("C:\\Nowhere\\Home0004.pim"), -1);
  // The goal of the part in the bin went with the failed save already; the
  // later slots moved down.
  EXPECT_EQ(Goals.slots[0].part, a);
  EXPECT_EQ(Goals.slots[1].part, nullptr);
  ASSERT_EQ(SaveMachine("C:\\Home0003.pim"), 1);
  ResetMachine();
  InstallDemoTypes();
  ASSERT_TRUE(ReadMachineFile("C:\\Home0003.pim"));
  EXPECT_STREQ(Machine.title, "Autre");
  ASSERT_NE(Goals.slots[0].part, nullptr);
  EXPECT_EQ(Goals.slots[0].part->type, 0);
  EXPECT_EQ(Goals.slots[1].part, nullptr);
}

// The file holds five parts: the two fixed ones and the ball of the demo puzzle, and the two
// blocks added here. Mode 0 leaves 2 in place and 3 in the bin, mode 9 leaves 4 and 1, and mode 1
// puts none in the bin.
TEST_F(MachineFileTest, LoadingForAGameMode) {
  machine_bytes::Machine m = machine_bytes::DemoPuzzle();
  Record mirrored;  // a placed, flipped and resized part of the player's
  mirrored.type = 103;
  mirrored.extFlags = 0x10;
  mirrored.state = 2;
  mirrored.x = 400;
  mirrored.y = 100;
  m.movers.push_back(mirrored);
  Record kept;  // 0x100: stays in place in the check mode
  kept.type = 103;
  kept.roleFlags = 0x100;
  kept.x = 500;
  m.movers.push_back(kept);
  m.title = "Le puzzle";
  Put("C:\\Blmb0101.lev", m);
  // Puzzle mode: the fixed parts stay locked; the others wait in the bin,
  // reset and unmirrored.
  LoadMachine("C:\\Blmb0101.lev", 0);
  int32_t placed = 0, inBin = 0;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    ++placed;
    EXPECT_TRUE(p->flags & PF_LOCKED);
    EXPECT_TRUE(p->roleFlags & PR_FIXED);
  }
  for (Part* p = BinPartList.next; p; p = p->next) {
    ++inBin;
    EXPECT_FALSE(p->flags & PF_LOCKED);
    EXPECT_EQ(p->state, 0);
    EXPECT_EQ(p->startState, 0);
    EXPECT_FALSE(p->extFlags & PX_MIRROR_H);
  }
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(inBin, 3);
  EXPECT_EQ(TestGoals(), 1);  // the goal part is in the bin
  // The check mode plays with the player's parts in place and unlocked;
  // parts with 0x100 go to the bin.
  LoadMachine("C:\\Blmb0101.lev", 9);
  placed = inBin = 0;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    ++placed;
    // The fixed parts are counted but not tested for the lock, since only the player's parts have
    // to be movable here.
    if (!(p->roleFlags & PR_FIXED)) {
      EXPECT_FALSE(p->flags & PF_LOCKED);
    }
  }
  for (Part* p = BinPartList.next; p; p = p->next) ++inBin;
  EXPECT_EQ(placed, 4);
  EXPECT_EQ(inBin, 1);
  // A reload without a name keeps the texts and settings in memory.
  std::strcpy(Machine.title, "Tape");
  Machine.air = 90;
  // With no name the parts come from the file loaded last, whose name stays in MachineFileName.
  // The title and air changed just above must survive, unlike in the named load at the end.
  LoadMachine(nullptr, 1);
  EXPECT_STREQ(Machine.title, "Tape");
  EXPECT_EQ(Machine.air, 90);
  EXPECT_STREQ(MachineFileName, "C:\\Blmb0101.lev");
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    EXPECT_FALSE(p->flags & PF_LOCKED);
  }
  EXPECT_EQ(BinPartList.next, nullptr);
  // A named load takes the file's.
  LoadMachine("C:\\Blmb0101.lev", 1);
  EXPECT_STREQ(Machine.title, "Le puzzle");
  ExpectPoolWhole();
}

// In puzzle mode the pulley and the rope of BuildMachine go to the bin together, so the rope must
// let go of its ends, the pulley and the buckets. Otherwise parts in the bin would still be tied
// to one another.
TEST_F(MachineFileTest, APuzzlePulleyGoesBackWithItsRope) {
  BuildMachine();
  ASSERT_EQ(SaveMachine("C:\\rope.lev"), 1);
  LoadMachine("C:\\rope.lev", 0);
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    EXPECT_NE(p->type, 7);
    EXPECT_NE(p->type, 10);
  }
  int32_t pulleys = 0, ropes = 0;
  for (Part* p = BinPartList.next; p; p = p->next) {
    // Each comparison adds 1 when true, so these two lines count the pulleys and ropes; exactly
    // one of each shows that neither was lost or doubled.
    pulleys += p->type == 7;
    ropes += p->type == 10;
    if (p->type == 10) {
      EXPECT_EQ(p->ropes[0]->endA, nullptr);  // the rope left its ends
      EXPECT_EQ(p->ropes[0]->endB, nullptr);
    }
    if (p->type == 7) {
      EXPECT_EQ(p->links[0], nullptr);
      EXPECT_EQ(p->ropes[1], nullptr);
    }
    if (p->type == 11) {
      EXPECT_EQ(p->ropes[0], nullptr);
    }
  }
  EXPECT_EQ(pulleys, 1);
  EXPECT_EQ(ropes, 1);
  ExpectPoolWhole();
}

}  // namespace
