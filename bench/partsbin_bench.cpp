// The parts bin in free building: laying out and drawing every icon of the
// catalogue (what a drawer change or a scroll costs), beside one full redraw
// of a playfield of 175 parts in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "game/machine/draw/redraw.h"
#include "game/framework/profile.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/machinehooks.h"
#include "pf/headless.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

// One 40 x 30 icon per type, as the data set's, in the current folder.
void WriteIcons() {
  GKBitmapTable icons;
  icons.Create(281, 2, false);
  for (int32_t t = 0; t < 281; ++t) {
    std::vector<uint16_t> pixels(40 * 30, static_cast<uint16_t>(0x4000 + t));
    icons.SetCell(t, 40, 30, pixels.data(), pixels.size() * 2);
  }
  icons.WriteGKB("PartIcons.gkb", 0);
}

// The bin on an 800 x 600 buffer, 568 x 140 at (0, 450), with the whole
// catalogue of drawer 0 and no scroll bar.
struct CatalogueBin {
  std::unique_ptr<Playfield> field;
  CatalogueBin() {
    field = StartDrawingMachine();
    WriteIcons();
    ResetPartsBin();
    InstallPartsBinHooks();
    GameMode = 1;
    PartsBin& bin = PartsBin::Instance();
    bin.buffer = &field->buffer();
    bin.rect = GKRect(0, 250, 600, 140);
    bin.setUp = 600;
  }
  ~CatalogueBin() {
    ResetPartsBin();
    field.reset();
    ResetMachine();
  }
};

// Drawer 0 (every part that is not scenery) or 1 (all the scenery, the
// hidden kind too): between them every icon of the catalogue.
void BM_BinCatalogueLayoutAndDraw(benchmark::State& state) {
  CatalogueBin b;
  PartsBin& bin = PartsBin::Instance();
  ProfileOptions = 0x07;
  bin.drawer = static_cast<int32_t>(state.range(0));
  SceneryDrawerOpen = bin.drawer == 1;
  for (auto _ : state) {
    bin.Layout(1);
    bin.Draw();
    b.field->buffer().ClearDirty();
  }
  state.counters["icons"] = static_cast<double>(bin.layout.size());
}

void BM_BinCatalogueDrawOnly(benchmark::State& state) {
  CatalogueBin b;
  PartsBin& bin = PartsBin::Instance();
  bin.Layout(1);
  for (auto _ : state) {
    bin.Draw();
    b.field->buffer().ClearDirty();
  }
}

void BM_FullPlayfieldRedraw175(benchmark::State& state) {
  std::unique_ptr<Playfield> field = StartDrawingMachine();
  BuildCrowdedMachine(175);
  GKBuffer* previous = GKSetCurrentBuffer(&field->buffer());
  for (auto _ : state) {
    InvalidatePlayfield(1);
    RedrawPlayfield();
    field->buffer().ClearDirty();
  }
  GKSetCurrentBuffer(previous);
  field.reset();
  ResetMachine();
}

}  // namespace

BENCHMARK(BM_BinCatalogueLayoutAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinCatalogueDrawOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPlayfieldRedraw175)->Unit(benchmark::kMicrosecond);
