#include "game/framework/screens.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/focus.h"
#include "engine/interface/keyhandler.h"
#include "game/framework/message_dialog.h"
#include "game/framework/program_loop.h"
#include "engine/graphics/ddbuffer.h"
#include "game/framework/win_control.h"
#include "pf/fs.h"
#include "pf/input.h"
#include "pf/window.h"

int32_t DialogResult = DIALOG_NO_RESULT;
int32_t DialogDepth = 0;
ProgInterface* CurrentScreen = nullptr;

namespace {

void NoVoice() {}
constexpr ScreenHooks kDefaultHooks = {.stopVoice = NoVoice};

uint32_t closingControlId = 0;
std::string currentScreenFile;
std::vector<GKBuffer*> savedScreens;
// Screens replaced during the frame: out of the hotspot list, deleted between
// frames (a control of one may still be running its own callback).
struct RetiredScreen {
  ProgInterface* screen;
  GKHotspot* controls;  // the chain taken out of the list
};
std::vector<RetiredScreen> retiredScreens;
// The dialogs running now, innermost last (a test's process exit may unwind
// through them: ResetScreens frees what is left).
std::vector<ProgInterface*> runningDialogs;
// Parked group of a retired interface: no interface file hands it out.
constexpr uint32_t kRetiredGroup = 0xFFFFFF00u;
// Set when a nested dialog has just ended and DialogResult still holds its
// result; a result set since then is the outer dialog's own.
bool nestedResultPending = false;

// The dialog drag: grab offset from the control's corner.
int32_t grabX = 0, grabY = 0;

constexpr int32_t kKeyEscape = 27;

GKBuffer* MainBuffer() { return WinControl::Instance().GetMainBuffer(); }

// The main buffer becomes the drawing target with its clip on the whole buffer;
// the previous target is returned.
GKBuffer* TargetMainBuffer() {
  GKBuffer* main = MainBuffer();
  GKBuffer* previous = GKSetCurrentBuffer(main);
  if (main) main->SetClipRectXYWH(0, 0, main->GetWidth(), main->GetHeight());
  return previous;
}

// The lowest-id control of the group (the bottom of its stretch of the list).
GKHotspot* BottomOfGroup(uint32_t group) {
  GKHotspot* last = nullptr;
  for (GKHotspot* h = GKFindHotspot(0, group); h && h->group == group; h = h->next) last = h;
  return last;
}

void DrawSavedScreen(GKHotspot*) { SaveOrRestoreScreen(1); }

}  // namespace

ScreenHooks gScreenHooks = kDefaultHooks;

// ---- ProgInterface ------------------------------------------------------------------------

ProgInterface::~ProgInterface() {
  GKBuffer* own = ownBuffer ? GetBuffer() : nullptr;
  Unload();
  delete own;
}

GKIButton* ProgInterface::CreateButton(int32_t type, GKIRecordReader* record) {
  if (type < 0 || type > 13 || type == GK_BUTTON_PUSH_HOVER_TOGGLE) {
    GKTrace("ProgInterface::CreateButton()\nButton type %d is unsupported.", type);
    GKLastError = 11;
    return nullptr;
  }
  return GKInterface::CreateButton(type, record);
}

void ProgInterface::Setup(uint32_t flags, ScreenClickCallback click) {
  GKBuffer* main = MainBuffer();
  GKBuffer* buffer = main;
  ownBuffer = 0;
  if (flags & 1) {
    const GKRect& b = GetBounds();
    auto* own = new (std::nothrow) GKWinBuffer(b.w, b.h, main ? main->GetBytesPerPixel() * 8 : 16, true);
    if (own && own->GetPixels()) {
      own->SetFlags(GK_DIRTY_TRACKING);
      buffer = own;
      ownBuffer = 1;
    } else {
      delete own;
      GKTrace("Interface Buffer Allocation Failed");
    }
  }
  SetBuffer(buffer);
  if (buffer) buffer->Clear(0);
  if (click && GetGroup() != 0) {
    for (GKHotspot* h = GKFindHotspot(0, GetGroup()); h && h->group == GetGroup(); h = h->next)
      h->notifyCallback = click;
  }
}

void ProgInterface::FocusFirstControl() {
  if (GetGroup() == 0) return;
  for (GKHotspot* h = GKFindHotspot(0, GetGroup()); h && h->group == GetGroup(); h = h->next) {
    if (h->flags & GK_HOT_DEFAULT) {
      GKSetFocusHotspot(h->id, true);
      return;
    }
  }
}

GameScreen::GameScreen(const char* name) {
  if (name) GoToScreen(name, nullptr, nullptr, nullptr);
}

// ---- Loading ------------------------------------------------------------------------------

ProgInterface* LoadProgInterface(const char* name, uint32_t flags, ScreenClickCallback click) {
  if (!name) return nullptr;
  if (flags & 1) flags |= 2;
  auto* screen = new (std::nothrow) ProgInterface();
  if (!screen) return nullptr;
  // Loose files of the interface are looked for beside it: its folder is made
  // current for the load.
  const std::string folder = pf::fs::CurrentFolder();
  const std::string path = name;
  const size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) GKSetCurrentDirectory(path.substr(0, cut).c_str());
  const uint32_t group = screen->Load(cut != std::string::npos ? name + cut + 1 : name, flags & 2);
  if (cut != std::string::npos) pf::fs::SetCurrentFolder(folder);
  if (group == 0) {
    delete screen;
    GKTrace("%s Interface Load Failed", name);
    return nullptr;
  }
  screen->Setup(flags, click);
  return screen;
}

void DeleteProgInterface(ProgInterface* screen) { delete screen; }

void RetireProgInterface(ProgInterface* screen) {
  if (!screen) return;
  const uint32_t group = screen->GetGroup();
  GKHotspot* chain = group != 0 ? GKRemoveHotspot(0, group) : nullptr;
  // The group number goes back at once, so the next screen takes it.
  if (group != 0) screen->SetGroupId(kRetiredGroup);
  retiredScreens.push_back({screen, chain});
}

const char* CurrentScreenFile() { return currentScreenFile.c_str(); }

int32_t RetiredScreenCount() { return static_cast<int32_t>(retiredScreens.size()); }

void DeleteRetiredScreens() {
  std::vector<RetiredScreen> retired;
  retired.swap(retiredScreens);
  for (RetiredScreen& r : retired) {
    for (GKHotspot* h = r.controls; h;) {
      GKHotspot* following = h->next;
      h->next = h->prev = nullptr;
      if (GKIButton* b = dynamic_cast<GKIButton*>(h)) delete b;
      h = following;
    }
    delete r.screen;
  }
}

void RedrawProgInterface(int32_t count, uint32_t id) {
  if (GKInterface* owner = GKFindInterface(id, 0)) GKSetHotspotRedraw(count, 0, owner->GetGroup());
}

const char* ScreenPaletteName(const char* gkiName) {
  static std::string out;
  out = gkiName ? gkiName : "";
  const size_t slash = out.find_last_of("\\/");
  if (slash != std::string::npos) out.erase(0, slash + 1);
  const size_t dot = out.find_last_of('.');
  if (dot != std::string::npos) out.erase(dot);
  out += ".pal";
  return out.c_str();
}

// ---- Screens ------------------------------------------------------------------------------

void GoToScreen(const char* name, ScreenClickCallback click, ScreenInitCallback init, ProgramLoop* loop) {
  gScreenHooks.stopVoice();
  GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
  if (closingControlId != 0) {
    if (GKHotspot* h = GKFindHotspot(closingControlId, 0); h && h->notifyCallback)
      h->notifyCallback(static_cast<uint32_t>(-1), 0);
  }
  closingControlId = 0;
  ProgInterface* old = CurrentScreen;
  CurrentScreen = nullptr;
  RetireProgInterface(old);

  if (loop)
    CurrentProgramLoop = loop;
  else
    SelectProgramLoop(0);
  currentScreenFile.clear();
  if (!name) return;

  GKBuffer* previous = TargetMainBuffer();
  ProgInterface* screen = LoadProgInterface(name, 2, click);
  GKSetCurrentBuffer(previous);
  if (!screen) return;
  CurrentScreen = screen;
  currentScreenFile = ScreenPaletteName(name);
  currentScreenFile.resize(currentScreenFile.size() - 4);

  GKPalette palette(ScreenPaletteName(name), true);
  if (GKBuffer* b = screen->GetBuffer()) b->SetPalette(&palette);
  if (init) init(screen, name);
  if (CurrentScreen != screen) return;  // the init went elsewhere
  if (GKHotspot* bottom = BottomOfGroup(screen->GetGroup())) closingControlId = bottom->id;
  GKDrawHotspots(0, screen->GetGroup());
  screen->FocusFirstControl();
  GKPumpMessages(0, false);
  GKLatchInput();
  GKFlushInput();
}

// ---- Modal dialogs --------------------------------------------------------------------------

void StoreDialogResult(int32_t result) {
  DialogResult = result;
  nestedResultPending = false;
}

void DropNestedDialogResult(int32_t result) {
  if (!nestedResultPending) return;
  DialogResult = result;
  nestedResultPending = false;
}
void SetDialogResult(int32_t result) { StoreDialogResult(result); }

bool SaveOrRestoreScreen(int32_t op) {
  GKBuffer* main = MainBuffer();
  if (op == -1) {
    if (!main) return false;
    auto* copy = new (std::nothrow) GKBuffer(main->GetWidth(), main->GetHeight(), main->GetBytesPerPixel() * 8, true);
    if (!copy || !copy->GetPixels()) {
      delete copy;
      return false;
    }
    copy->SetPixelFormat(main->GetPixelFormat());
    main->CopyAllTo(copy);
    savedScreens.push_back(copy);
    return true;
  }
  if (savedScreens.empty()) return false;
  GKBuffer* top = savedScreens.back();
  if (main) top->CopyAllTo(main);
  if (op == 0) {
    savedScreens.pop_back();
    delete top;
  }
  return true;
}

int32_t SavedScreenCount() { return static_cast<int32_t>(savedScreens.size()); }

uint32_t DragModalDialog(GKHotspot* control, uint32_t state) {
  if ((state & GK_TRACK_OVER) && (GKInput.buttons[0] & GK_BUTTON_PRESSED)) {
    grabX = GKInput.mouseX - control->x;
    grabY = GKInput.mouseY - control->y;
    if (pf::Wnd view = WinControl::Instance().GetViewWindow()) {
      pf::Rect client;
      pf::GetClientRect(view, client);
      pf::Point a{client.left, client.top}, b{client.right, client.bottom};
      pf::ClientToScreen(view, a);
      pf::ClientToScreen(view, b);
      const pf::Rect screen{a.x, a.y, b.x, b.y};
      pf::ClipCursor(&screen);
    }
    GKCapturedHotspot = control;
  }
  if (GKCapturedHotspot == control) {
    if (GKInput.buttons[0] == 0) {
      GKCapturedHotspot = nullptr;
      pf::ClipCursor(nullptr);
      return 0;
    }
    const int32_t dx = GKInput.mouseX - grabX - control->x;
    const int32_t dy = GKInput.mouseY - grabY - control->y;
    if (GKInterface* owner = GKFindInterface(control->id, control->group)) {
      owner->MoveBy(dx, dy);
      RedrawProgInterface(1, control->id);
    }
    return GK_TRACK_CONSUMED;
  }
  return 0;
}

void RunModalDialog(const char* name, ScreenClickCallback click, ScreenInitCallback init, ProgramLoop* loop) {
  if (!name) return;
  GKBuffer* previous = TargetMainBuffer();
  GKBuffer* main = MainBuffer();

  // From inside a hotspot pass: the holder of the mouse lets it go and what it
  // drew is brought up to date before the picture is kept.
  if (GKHotspot* holder = GKCapturedHotspot) {
    GKReleaseHotspots(0, 0, 0);
    if (GKCapturedHotspot == holder) GKTrackHotspot(holder->id, GK_TRACK_LOST);
    GKDrawHotspots(0, 0);
  }

  gScreenHooks.stopVoice();
  GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
  if (loop) CurrentProgramLoop = loop;

  if (!SaveOrRestoreScreen(-1)) {
    GKSetCurrentBuffer(previous);
    return;
  }
  ProgInterface* dialog = nullptr;
  if (GKStrICmp(name, "Generic.") == 0) {
    dialog = BuildMessageDialog();
    if (dialog) dialog->Setup(2, click);
  } else {
    dialog = LoadProgInterface(name, 2, click);
  }
  if (!dialog) {
    SaveOrRestoreScreen(0);
    GKSetCurrentBuffer(previous);
    return;
  }

  runningDialogs.push_back(dialog);
  GKHotspot* captured = GKCapturedHotspot;
  const uint32_t capturedId = captured ? captured->id : 0;
  GKCapturedHotspot = nullptr;

  // Centred in the view (laid out at the origin).
  const GKRect& bounds = dialog->GetBounds();
  const int32_t viewW = main ? main->GetWidth() : bounds.w, viewH = main ? main->GetHeight() : bounds.h;
  dialog->MoveBy((viewW - bounds.w) / 2, (viewH - bounds.h) / 2);
  GKRect placed;
  if (!dialog->GetImageBounds(&placed)) placed = bounds;
  placed.x = bounds.x + (viewW - bounds.w) / 2;
  placed.y = bounds.y + (viewH - bounds.h) / 2;
  placed.w = bounds.w;
  placed.h = bounds.h;

  // The background control of a dialog beneath is out of the list meanwhile.
  GKHotspot* beneath = GKRemoveHotspot(DIALOG_BACKGROUND_ID, 0);

  auto* background = new GKIUserButton(dialog, GK_BUTTON_USER, nullptr);
  background->id = DIALOG_BACKGROUND_ID;
  background->group = dialog->GetGroup();
  background->x = placed.x;
  background->y = placed.y;
  background->w = placed.w;
  background->h = placed.h;
  background->buffer = dialog->GetBuffer();
  background->trackCallback = DragModalDialog;
  background->drawCallback = DrawSavedScreen;
  // A control of the dialog's interface: deleted with its controls.
  GKAddHotspot(background);

  const uint32_t oldModal = GKModalGroup;
  GKModalGroup = dialog->GetGroup();
  ++DialogDepth;
  if (init) init(dialog, name);
  GKDrawHotspots(0, dialog->GetGroup());

  // The last control above the background is the dialog's picture: it takes no
  // tracking unless it asks to be tracked.
  GKHotspot* picture = nullptr;
  for (GKHotspot* h = GKFindHotspot(0, dialog->GetGroup()); h && h->group == dialog->GetGroup(); h = h->next) {
    if (h == background) break;
    picture = h;
  }
  if (picture && !(picture->flags & GK_HOT_TRACK_ALWAYS)) picture->flags |= GK_HOT_NO_TRACK;

  dialog->FocusFirstControl();
  GKPumpMessages(0, false);
  GKLatchInput();
  GKFlushInput();

  DialogResult = DIALOG_NO_RESULT;
  while (DialogResult == DIALOG_NO_RESULT && GKInput.virtualKey != kKeyEscape) DialogLoop.RunFrame(20);
  const int32_t result = DialogResult;

  --DialogDepth;
  if (GKHotspot* top = GKFindHotspot(0, dialog->GetGroup()); top && top->notifyCallback)
    top->notifyCallback(static_cast<uint32_t>(-1), 0);

  runningDialogs.pop_back();
  delete dialog;
  GKModalGroup = oldModal;
  SaveOrRestoreScreen(0);
  if (beneath) {
    beneath->next = beneath->prev = nullptr;
    GKAddHotspot(beneath);
  }
  if (captured && capturedId != 0 && GKFindHotspot(capturedId, 0) == captured) GKCapturedHotspot = captured;

  // The dialog's result stays readable; the Escape that ended it is spent, and
  // the dialog beneath (if any) finds its own result as it left it.
  GKFlushInput();
  GKInput.virtualKey = 0;
  GKInput.character = 0;
  DialogResult = result;
  nestedResultPending = DialogDepth > 0;
  GKSetCurrentBuffer(previous);
}

void HandleInterfaceKeys() {
  if (GKDispatchKey() != 0) return;
  const uint32_t target = GKNavigateHotspots(GKInput.virtualKey, static_cast<uint32_t>(GKInput.modifiers) | 0x1400);
  if (static_cast<int32_t>(target) > 0) GKActivateByKey(target);
}

bool BringControlWindowToTop(uint32_t id) {
  GKBuffer* b = GKGetHotspotBuffer(id, 0);
  pf::Wnd window = b ? b->GetWindow() : 0;
  return window != 0 && pf::BringWindowToTop(window);
}

void ResetScreens() {
  delete CurrentScreen;
  CurrentScreen = nullptr;
  DeleteRetiredScreens();
  while (!runningDialogs.empty()) {
    delete runningDialogs.back();
    runningDialogs.pop_back();
  }
  currentScreenFile.clear();
  closingControlId = 0;
  for (GKBuffer* b : savedScreens) delete b;
  savedScreens.clear();
  DialogResult = DIALOG_NO_RESULT;
  DialogDepth = 0;
  grabX = grabY = 0;
  nestedResultPending = false;
  gScreenHooks = kDefaultHooks;
}
