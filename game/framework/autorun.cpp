/*
 * Runs the launcher from start to finish through RunAutorun, with the interface, buffer, window
 * and program list shared in the single state g. It settles the game's path, loads the texts and
 * the interface, draws the picture once, cuts the window to that drawing and only then shows it.
 * Each pass of the loop latches input and processes the hotspots, which call back into
 * AutorunClick for buttons and DragAutorunWindow for the background. Those callbacks end the
 * launcher only by setting g.done; ResetAutorun then releases what g holds.
 */
#include "game/framework/autorun.h"

#include <cstring>
#include <new>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/core/window.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/interface.h"
#include "game/framework/startup.h"
#include "pf/constants.h"
#include "pf/dialog.h"
#include "pf/fs.h"
#include "pf/gdi.h"
#include "pf/input.h"
#include "pf/process.h"
#include "pf/window.h"

namespace {

constexpr int32_t kTextFirstId = 32000;
constexpr const char* kTitle = "Le Zuvezo des Bidulards du Prof.Pim - Ex\xE9" "cution automatique";

// One extra program on the second page, filled from the text table. An empty registryKey skips the
// installed copy, and an empty discFile skips the one on the disc.
struct Program {
  std::string discFolder, discFile, installedFile, registryKey, name;
};

// Owns ui, buffer and window until ResetAutorun. dragX and dragY are the window corner relative to
// the cursor, and mean something only during a drag.
struct State {
  std::string gamePath;
  GKInterface* ui = nullptr;
  GKWinBuffer* buffer = nullptr;
  pf::Wnd window = 0;
  bool done = false;
  int32_t dragX = 0, dragY = 0;
  Program programs[4];
};
State g;

void Hide(uint32_t id) { GKSetHotspotFlags(GK_HOT_HIDDEN | GK_HOT_DISABLED, id, 0); }
void Show(uint32_t id) {
  GKClearHotspotFlags(GK_HOT_HIDDEN | GK_HOT_DISABLED, id, 0);
  GKSetHotspotRedraw(1, id, 0);
}

// text with its first "%s" replaced by word; a data text is never a format.
std::string WithName(const char* text, const std::string& word) {
  std::string s = text ? text : "";
  const size_t at = s.find("%s");
  // Only the first mark is replaced, and a text without one comes back unchanged.
  if (at != std::string::npos) s.replace(at, 2, word);
  return s;
}

// The first non-empty answer wins: the default registry, then the program's section of the
// settings, then the same section in the named ini file. Empty when none of them has it.
std::string InstallPath() {
  std::string path = GKDefaultRegistry.GetSetting(nullptr, "InstallPath", "");
  if (path.empty()) path = GKGetSetting(GKGetProgramSection(), "InstallPath", "");
  if (path.empty()) path = GKGetSetting(GKGetProgramSection(), "InstallPath", "", "Vantor.ini");
  return path;
}

void OpenProgram(const std::string& path, const char* folder) {
  if (!pf::StartProgram(path.c_str(), {}, folder)) GKTrace("Autorun\nCan't start %s.", path.c_str());
}

}  // namespace

bool WantsAutorun(char** args) {
  for (char** a = args; a && *a; ++a)
    if ((*a)[0] == '-' && (*a)[1] == 'a') return true;
  return false;
}

const char* AutorunText(int32_t n) {
  // A line such as "12 Jouer" gives "Jouer", and one of exactly three characters gives its own
  // terminator, so the result is never null.
  const char* t = GKGetText(kTextFirstId + n);
  return t && std::strlen(t) >= 3 ? t + 3 : "";
}

pf::Wnd AutorunWindow() { return g.window; }

void (*gAutorunFrameProbe)() = [] {};

// Must follow GKLoadText, since it copies the texts. File, installed file, key and name come in
// fours from 7, and the folders sit together from 23: program 0 takes 7 to 10 and 23, program 3
// takes 19 to 22 and 26.
void LoadAutorunPrograms() {
  for (int k = 0; k < 4; ++k) {
    Program& p = g.programs[k];
    p.discFolder = AutorunText(23 + k);
    p.discFile = AutorunText(7 + 4 * k);
    p.installedFile = AutorunText(8 + 4 * k);
    p.registryKey = AutorunText(9 + 4 * k);
    p.name = AutorunText(10 + 4 * k);
  }
}

// The game's program is this one (whatever its host file is called), or a
// program file where "InstallPath" says.
bool IsGameInstalled() {
  return !g.gamePath.empty() && (g.gamePath == pf::fs::ModuleFileName() || pf::fs::Exists(g.gamePath));
}

// Bit 0 of flags asks for a buffer of the picture's size and forces bit 1, which is handed to
// Load, so 1 acts as 3. The caller owns the returned interface, while the buffer is kept in
// g.buffer. Each failure frees what was made so far and returns null.
GKInterface* LoadAutorunInterface(const char* name, uint32_t flags) {
  if (flags & 1) flags |= 2;
  GKInterface* ui = new (std::nothrow) GKInterface();
  if (!ui) {
    GKTrace("%s", AutorunText(35));
    return nullptr;
  }
  GKLatchInput();
  if (!ui->Load(name, flags & 2)) {
    delete ui;
    GKTrace("%s", AutorunText(33));
    return nullptr;
  }
  if (flags & 1) {
    const GKRect& b = ui->GetBounds();
    GKWinBuffer* buffer = new (std::nothrow) GKWinBuffer(b.w, b.h, 16, true);
    // A buffer of width 0 counts as a failed one, just like a failed allocation; deleting null
    // does nothing.
    if (!buffer || buffer->GetWidth() == 0) {
      delete buffer;
      ui->Unload();
      delete ui;
      GKTrace("%s", AutorunText(34));
      return nullptr;
    }
    // Pixel value 0 is the outside of the picture.
    buffer->Prepare(0);
    buffer->FillRect(GKRect(0, 0, b.w, b.h), static_cast<GKColor>(0x1000000));
    buffer->Finish(0);
    GKPalette palette;
    if (palette.Read("AutoPlay.pal")) buffer->SetPalette(&palette);
    ui->SetBuffer(buffer);
    g.buffer = buffer;
  }
  return ui;
}

// Closing the window by any route arrives here as WM_DESTROY and stops the loop through g.done;
// the message still goes on to the default procedure.
intptr_t AutorunWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case pf::WM_DESTROY:
      g.done = true;
      break;
    case pf::WM_SIZE:
      return 0;
    case pf::WM_GETMINMAXINFO:
      if (g.ui && lParam) {
        auto* mmi = reinterpret_cast<pf::MinMaxInfo*>(lParam);
        const GKRect& b = g.ui->GetBounds();
        // Caps the window at the picture plus a dialog frame on both sides: a 400 wide picture
        // with a 3 pixel frame gives 406. Before the interface is loaded the limits stay as they
        // came.
        mmi->maxTrackSize.x = b.w + 2 * pf::GetSystemMetric(pf::Metric::DlgFrameWidth);
        mmi->maxTrackSize.y =
            b.h + 2 * pf::GetSystemMetric(pf::Metric::DlgFrameHeight) + pf::GetSystemMetric(pf::Metric::CaptionHeight);
      }
      return 0;
    default:
      break;
  }
  return GKDefaultWindowProc(window, message, wParam, lParam);
}

// A press over the background captures it and stores the corner's offset, later calls move the
// window, and the release drops the capture. With the window at 100 and the cursor at 130, dragX
// is -30, so a cursor at 150 puts the window at 120. GK_TRACK_OVER matters only for starting, so a
// fast cursor may leave the picture without ending the drag.
uint32_t DragAutorunWindow(GKHotspot* control, uint32_t state) {
  const int32_t left = GKInput.buttons[0];
  pf::Point cursor{};
  pf::GetCursorPos(cursor);
  pf::Rect r{};
  pf::GetWindowRect(g.window, r);
  if ((state & GK_TRACK_OVER) && (left & GK_BUTTON_PRESSED) && GKCapturedHotspot != control) {
    g.dragX = r.left - cursor.x;
    g.dragY = r.top - cursor.y;
    GKCapturedHotspot = control;
  } else if (GKCapturedHotspot == control && left == 0) {
    GKCapturedHotspot = nullptr;
  } else if (GKCapturedHotspot == control && (left & GK_BUTTON_HELD)) {
    pf::SetWindowPos(g.window, 0, cursor.x + g.dragX, cursor.y + g.dragY, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER);
  }
  return GK_TRACK_CONSUMED;
}

// Only the outermost set pixels of a row count, so holes stay inside the outline, and blank rows
// are skipped. Right and bottom coordinates are one past the pixel: a solid 3 by 2 picture gives
// (3,0), (3,2), (0,2), (0,0). A blank picture gives no points.
std::vector<pf::Point> TraceAutorunShape(GKBuffer& buffer) {
  std::vector<pf::Point> points;
  const int32_t w = buffer.GetWidth(), h = buffer.GetHeight();
  buffer.Prepare(0);
  // The pixel's own value (GetPixel tags 16-bit ones as a colour value).
  auto set = [&](int32_t x, int32_t y) { return (buffer.GetPixel(x, y) & 0xFFFF) != 0; };
  auto rightmost = [&](int32_t y) {
    for (int32_t x = w - 1; x >= 0; --x)
      if (set(x, y)) return x;
    return -1;
  };
  auto leftmost = [&](int32_t y) {
    for (int32_t x = 0; x < w; ++x)
      if (set(x, y)) return x;
    return -1;
  };
  // Down the right edge.
  int32_t previous = -1, heldSince = -1, lastRow = -1;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t r = rightmost(y);
    if (r < 0) continue;
    const int32_t x = r + 1;
    if (x != previous) {
      // A straight run adds its end point only when it is longer than one row. With the edge at 5
      // on rows 0 to 3 and at 6 on row 4, the points are (5,0), (5,3), (6,4).
      if (previous >= 0 && lastRow > heldSince) points.push_back({previous, y - 1});
      points.push_back({x, y});
      previous = x;
      heldSince = y;
    }
    lastRow = y;
  }
  // The last run has no following change to close it, so it is closed here, one past the last row
  // in use.
  if (previous >= 0 && lastRow > heldSince) points.push_back({previous, lastRow + 1});
  // Up the left edge.
  previous = -1;
  heldSince = -1;
  lastRow = -1;
  for (int32_t y = h - 1; y >= 0; --y) {
    const int32_t x = leftmost(y);
    if (x < 0) continue;
    if (x != previous) {
      if (previous >= 0 && lastRow < heldSince) points.push_back({previous, y + 1});
      points.push_back({x, y + 1});
      previous = x;
      heldSince = y;
    }
    lastRow = y;
  }
  if (previous >= 0 && lastRow < heldSince) points.push_back({previous, lastRow});
  buffer.Finish(0);
  return points;
}

void ShapeAutorunWindow(pf::Wnd window, GKBuffer& buffer) {
  const std::vector<pf::Point> points = TraceAutorunShape(buffer);
  // Even a plain rectangle traces to four points, so with three or fewer the window keeps its
  // ordinary outline.
  if (points.size() <= 3) return;
  const pf::Gdi region = pf::gdi::CreatePolygonRegion(points.data(), static_cast<int>(points.size()), true);
  if (region) pf::gdi::SetWindowRegion(window, region, false);
}

// Notify callback shared by the launcher's buttons; result is passed back untouched whatever the
// id.
uint32_t AutorunClick(uint32_t id, uint32_t result) {
  switch (id) {
    case AUTORUN_PLAY:
      if (!pf::StartProgram(g.gamePath.c_str(), {}, nullptr)) GKTrace("%s", AutorunText(29));
      g.done = true;
      break;
    case AUTORUN_README: {
      // Beside the game's data, found along its search path.
      const char* found = GKFindFile("Lisez-moi.txt");
      if (!found || !pf::OpenDocument(found)) GKTrace("%s", AutorunText(30));
      break;
    }
    case AUTORUN_MORE:
      // The two pages overlap at 32006, the Install button: i = 32001 shows it as i + 5, and i =
      // 32006 hides it again. Counting upwards is what leaves it hidden here, with 32007 to 32011
      // shown.
      for (uint32_t i = AUTORUN_PLAY; i <= AUTORUN_INSTALL; ++i) {
        Hide(i);
        Show(i + 5);
      }
      break;
    case AUTORUN_QUIT:
      g.done = true;
      break;
    case AUTORUN_INSTALL:
      // Nothing to run here: the system's package tools install and remove the game.
      pf::MessageBox(g.window, AutorunText(39), AutorunText(38), pf::MB_OK);
      break;
    case AUTORUN_EXTRA:
    case AUTORUN_EXTRA + 1:
    case AUTORUN_EXTRA + 2:
    case AUTORUN_EXTRA + 3: {
      const Program& p = g.programs[id - AUTORUN_EXTRA];
      GKRegistry where(AutorunText(36));
      const std::string folder = p.registryKey.empty() ? "" : where.GetSetting(p.registryKey.c_str(), "directory", "");
      const std::string disc = "..\\" + p.discFolder + "\\" + p.discFile;
      // An installed copy comes first and runs in its own folder. Failing that, the disc copy is
      // tried by a path relative to the current folder, and with neither a message names the
      // program.
      if (!folder.empty() && !p.installedFile.empty()) {
        OpenProgram(folder + "\\" + p.installedFile, folder.c_str());
      } else if (!p.discFile.empty() && pf::fs::Exists(disc)) {
        OpenProgram(disc, nullptr);
      } else {
        const std::string text = WithName(AutorunText(32), p.name);
        pf::MessageBox(g.window, text.c_str(), AutorunText(31), pf::MB_OK);
      }
      break;
    }
    case AUTORUN_BACK:
      GKEraseButton(AUTORUN_EXTRA);
      // The same overlap in reverse: j = 32001 hides 32006 and j = 32006 shows it again last. Play
      // returns only if the game is installed.
      for (uint32_t j = AUTORUN_PLAY; j <= AUTORUN_INSTALL; ++j) {
        Hide(j + 5);
        if (j != AUTORUN_PLAY || IsGameInstalled()) Show(j);
      }
      break;
    default:
      break;
  }
  return result;
}

bool RunAutorun() {
  if (!WantsAutorun(GKArgs)) return false;
  // A match on either name ends this process before anything is loaded.
  if (GKCheckSingleInstance("Blimbles") || GKCheckSingleInstance("Blimbles - Autorun")) return true;
  // "InstallPath" names where the game's files are; without a program file
  // there, the game is this program's own file.
  const std::string install = InstallPath();
  // Joins with exactly one backslash, whether or not the setting already ends with one.
  g.gamePath = install.empty() ? "" : install + (install.back() == '\\' ? "" : "\\") + pf::fs::kModuleName;
  if (g.gamePath.empty() || !pf::fs::Exists(g.gamePath)) g.gamePath = pf::fs::ModuleFileName();
  // The volumes are found along the program's search path (its data folder).
  BuildFileSearchPath();
  GKAddVolume("Interfaces.gkv", 0);
  GKAddVolume("AutoPlay.gkv", 0);
  // Loaded before the programs and the interface, because both the program list and the failure
  // messages read these texts.
  GKLoadText(kTextFirstId, "AutoPlay.gkt", 0);
  LoadAutorunPrograms();
  // Flag bit 0 is set, so a non-null interface also means g.buffer is set; the code below uses it
  // unchecked.
  g.ui = LoadAutorunInterface("AutoPlay.gki", 3);
  if (!g.ui) {
    GKTrace("%s", AutorunText(27));
    return true;
  }
  const GKRect& b = g.ui->GetBounds();
  const pf::Rect desktop{0, 0, pf::GetSystemMetric(pf::Metric::ScreenWidth), pf::GetSystemMetric(pf::Metric::ScreenHeight)};
  // Each axis is centred only when the screen exceeds 640 by 480 on it: an 800 by 480 screen
  // centres across and starts at 0 down.
  const int32_t x = desktop.right > 640 ? GK_CENTRE : 0, y = desktop.bottom > 480 ? GK_CENTRE : 0;
  // Created without the visible style, so the unshaped, undrawn window never appears.
  g.window = GKWindow::CreateParent(kTitle, AutorunWindowProc, 0x90020000u & ~pf::WS_VISIBLE, x, y, b.w, b.h);
  if (!g.window) {
    ResetAutorun();
    return true;
  }
  GKSetTrackCallback(AUTORUN_BACKGROUND, DragAutorunWindow);
  g.buffer->SetWindow(g.window);
  for (uint32_t id : {AUTORUN_PLAY, AUTORUN_README, AUTORUN_MORE, AUTORUN_QUIT, AUTORUN_EXTRA, AUTORUN_EXTRA + 1,
                      AUTORUN_EXTRA + 3, AUTORUN_EXTRA + 2, AUTORUN_BACK, AUTORUN_INSTALL})
    if (GKHotspot* h = GKFindHotspot(id, 0)) h->notifyCallback = AutorunClick;
  if (!IsGameInstalled()) Hide(AUTORUN_PLAY);
  g.buffer->SetFlags(GK_DIRTY_TRACKING);
  GKSetCurrentBuffer(g.buffer);
  GKSetHotspotRedraw(1, 0, g.ui->GetGroup());
  GKDrawHotspots(0, g.ui->GetGroup());
  // The outline is read from the drawn pixels, so this must come after GKDrawHotspots and before
  // the window is shown.
  ShapeAutorunWindow(g.window, *g.buffer);
  pf::ShowWindow(g.window, pf::SW_SHOWNORMAL);
  g.buffer->Show(GKRect(0, 0, b.w, b.h));
  // A click that sets g.done still lets its pass finish drawing; the loop stops at the next test,
  // after one more pump.
  while (GKPumpMessages(20, false) == 1 && !g.done) {
    GKLatchInput();
    GKServiceSounds();
    GKProcessHotspots(0);
    GKDrawHotspots(0, 0);
    if (g.buffer->GetDirtyList()) g.buffer->FlushDirty(1);
    gAutorunFrameProbe();
  }
  ResetAutorun();
  return true;
}

// Detaches the buffer from the interface and from the current-buffer slot before freeing it, so
// neither is left pointing at freed memory. The window may already be gone if the user closed it,
// hence the IsWindow test. Clearing g comes last, which also wipes the g.done that destroying the
// window can set.
void ResetAutorun() {
  if (g.ui) {
    g.ui->SetBuffer(nullptr);
    g.ui->Unload();
    delete g.ui;
  }
  if (GKGetCurrentBuffer() == g.buffer) GKResetCurrentBuffer();
  delete g.buffer;
  if (g.window && pf::IsWindow(g.window)) GKDestroyWindow(g.window);
  g = State{};
}
