// The whole type table against the families: every type of a family that
// has been built carries slots of its own, the types left to the default
// slots carry none, and the families still to come are named.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/parttype.h"
#include "tests/support/machine/machine_test.h"

namespace {

struct Family {
  const char* name;
  std::vector<int32_t> types;
};

const std::vector<Family> kFamilies = {
    {"rolling and free-moving parts", {0, 9, 20, 28, 32, 33, 34, 39, 43, 44, 59, 63, 64, 65, 68}},
    {"gears and belt-driven machinery", {5, 6, 8, 13, 14, 31, 40, 50, 86}},
    {"rope connectors and rope-pulled parts", {4, 7, 10, 11, 17, 22, 29, 49, 72, 75, 76, 108}},
    {"light beams", {91, 92, 93, 94, 95, 96, 148}},
    {"pipes", {57, 88, 97, 98}},
    {"wall pieces and joint caps", {1, 46, 48, 56, 60, 82, 83, 84, 85, 118, 125}},
    {"sized, oriented and decorative scenery", {2, 23, 47, 67, 71, 99, 100, 101, 102, 107, 121, 122, 123, 124, 126}},
    {"creatures and walkers", {12, 42, 54, 58, 61, 66, 109, 119}},
    {"pushers, blowers and launchers", {16, 24, 35, 51, 62, 69, 73, 81, 116, 117, 137}},
    {"explosives, flames and rockets", {15, 18, 19, 25, 30, 36, 41, 45, 55, 70, 74, 78, 79, 80, 138}},
    {"switches, sensors and signal links", {21, 26, 38, 53, 120}},
    {"programmable parts", {27, 87, 127, 136}},
    {"see-saws, strikers, winch and rope cutters", {3, 37, 77, 89, 90, 139}},
};

// Slots that are not a type's own behaviour: the defaults, the standard
// draws, and the shared flip and rope-pull rules every class member gets.
int32_t OwnSlots(const PartType* t) {
  int32_t n = 0;
  n += t->OnContact != DefaultOnContact;
  n += t->Tick != DefaultTick;
  n += t->SetShape != DefaultSetShape;
  n += t->Flip != DefaultFlip && t->Flip != FlipMirrorClass;
  n += t->OnResize != DefaultOnResize;
  n += t->OnRopePull != DefaultOnRopePull && t->OnRopePull != SharedRopePull;
  n += t->Draw != DefaultDraw && t->Draw != DrawStandardPart && t->Draw != DrawPartDefault &&
       t->Draw != DrawTiledPart && t->Draw != DrawRopePart && t->Draw != DrawBeltPart;
  n += t->Setup != nullptr;
  return n;
}

using CoverageTest = machine_fixture::MachineTest;

TEST_F(CoverageTest, EveryTypeHasTheSlotsOfItsFamily) {
  std::set<int32_t> seen;
  for (const Family& f : kFamilies)
    for (int32_t id : f.types) EXPECT_TRUE(seen.insert(id).second) << id << " in two families";
  EXPECT_EQ(seen.size(), 122u);

  std::string toCome;
  for (const Family& f : kFamilies) {
    std::vector<int32_t> missing;
    for (int32_t id : f.types)
      if (OwnSlots(GetPartType(id)) == 0) missing.push_back(id);
    if (missing.size() == f.types.size()) {
      // Not built yet on this branch.
      toCome += std::string(toCome.empty() ? "" : "; ") + f.name;
      continue;
    }
    for (int32_t id : missing) ADD_FAILURE() << "type " << id << " of the " << f.name << " has no slots";
  }
  if (!toCome.empty()) std::cout << "families still to come: " << toCome << "\n";

  // The types no family names keep the default slots, and the bin's shared
  // descriptor with them.
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    if (seen.count(id) || id == 203 || id == 205 || id == 271 || id == 280) continue;
    EXPECT_EQ(OwnSlots(GetPartType(id)), 0) << "type " << id << " belongs to no family";
  }
}

}  // namespace
