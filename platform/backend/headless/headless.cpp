// The headless back end and its test API: virtual clock,
// scripted user actions, a fake desktop, a temporary C: drive, fake instances.
#include "pf/headless.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/input.h"
#include "pf/png.h"
#include "pf/window.h"
#include "platform/backend/backend.h"
#include "platform/backend/common/fake_desktop.h"
#include "platform/core/host_files.h"
#include "platform/core/memory.h"
#include "platform/core/state.h"

namespace pf::headless {
namespace {

using backend::EventKind;
using backend::RawEvent;
using backend::ShowState;

// What Apply does when an item falls due. Each value but None is played on the fake desktop, which
// may queue ready events in turn.
enum class Action { None, Activate, Deactivate, Minimize, Maximize, Restore, Close, Move, Resize };

// One entry of the script. For Move and Resize, event carries just the coordinates or the size.
// The handle in wnd is turned into an OS window when the item is applied, not when it is scripted.
struct Item {
  uint64_t at = 0;
  Action action = Action::None;  // None: a ready event
  Wnd wnd = 0;
  RawEvent event;
};

class HeadlessBackend;
// Set at the end of the constructor; Hb compares it with the installed back end.
HeadlessBackend* g_current = nullptr;

std::string MakeRoot() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is passed over in favour of /tmp.
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  std::string templ = base + "/pf-headless-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with a closing zero.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    std::fprintf(stderr, "pf::headless: cannot make a temporary folder under %s\n", base.c_str());
    std::abort();
  }
  return std::string(buf.data());
}

// Runs the program on a virtual clock that moves only when someone waits, sleeps or calls Advance.
// Scripted actions and ready events share one queue sorted by time. PollEvents takes out what is
// due: ready events go to the caller, actions go to the fake desktop, whose own events come back
// into the same queue. Timers and audio are driven by MoveTo as the clock passes their instants.
class HeadlessBackend final : public backend::Backend {
 public:
  // Fields are built in the order of their declaration, so fake_ exists before items_ and seq_.
  // That works because the FakeDesktop constructor just stores the callback and emits nothing.
  explicit HeadlessBackend(const Desktop& d)
      : desktop_(d),
        abs_(d.startMs),
        root_(MakeRoot()),
        owner_(::getpid()),
        fake_([this](RawEvent e) { Schedule(abs_, Action::None, 0, std::move(e)); }) {
    memory_.totalPhys = 512u << 20;
    memory_.availPhys = 256u << 20;
    memory_.totalPageFile = 1024u << 20;
    memory_.availPageFile = 768u << 20;
    // The weekday is stored, not derived from the date, so the two have to be changed together.
    local_.year = 2001, local_.month = 6, local_.day = 15, local_.hour = 12, local_.dayOfWeek = 5;
    std::filesystem::create_directories(root_ + "/Temp");
    std::filesystem::create_directories(root_ + "/Windows");
    std::string prog = d.programFolder;
    // Mirrors the program folder below the root: "C:\Games\App" becomes root + "/Games/App". A
    // folder on another drive is not created.
    if (prog.size() >= 3 && (prog[0] == 'C' || prog[0] == 'c') && prog[1] == ':' && prog[2] == '\\') {
      std::string host = root_;
      std::string rest = ToUtf8(prog.substr(3));
      for (char& c : rest)
        if (c == '\\') c = '/';
      if (!rest.empty()) host += "/" + rest;
      std::filesystem::create_directories(host);
      // Opening the stream creates an empty file, so the module's path exists on disk.
      std::ofstream(host + "/" + fs::kModuleName).flush();
    }
    g_current = this;
  }
  ~HeadlessBackend() override {
    // When Reset replaces a back end, the new one is constructed before the old one is destroyed.
    // Without this test the old destructor would clear the pointer to its successor.
    if (g_current == this) g_current = nullptr;
    RemoveRoot();
  }
  // Reached from the destructor and from the abort and exit hooks, so it may run more than once; a
  // folder already gone is no error to remove_all. Setting PF_HEADLESS_KEEP to anything keeps the
  // folder for inspection.
  void RemoveRoot() {
    // Only the process that made it: a forked death-test child must not take it away.
    if (::getpid() == owner_ && !std::getenv("PF_HEADLESS_KEEP")) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
    }
  }

  const char* Name() const override { return "headless"; }
  backend::FsConfig FileSystem() override {
    backend::FsConfig fs;
    fs.drives['C'] = root_;
    // Trailing backslashes are cut, but three characters are left alone: "C:\Games\" becomes
    // "C:\Games", while "C:\" stays as it is.
    std::string prog = desktop_.programFolder;
    while (prog.size() > 3 && prog.back() == '\\') prog.pop_back();
    fs.moduleFolder = prog;
    fs.currentFolder = "C:\\";
    fs.tempFolder = "C:\\Temp\\";
    fs.windowsFolder = "C:\\Windows";
    return fs;
  }
  Size DesktopSize() override { return {desktop_.width, desktop_.height}; }

  // ---- Clock ------------------------------------------------------------------------
  uint32_t NowMs() override { return static_cast<uint32_t>(abs_.load()); }
  // Sleeping arms the frame cost, which the next wait or sleep pays first. With a cost of 5, two
  // sleeps of 10 from time 0 end at 10 and then at 25.
  void SleepMs(uint32_t ms) override {
    ChargeCost();
    MoveTo(abs_ + ms);
    armed_ = true;
  }
  // Returns at the deadline or at the first queued item, whichever is earlier. Just a wait that
  // reaches its deadline arms the frame cost; one cut short by an event does not, so a frame
  // broken up by events is charged once.
  void WaitUntil(uint32_t deadline) override {
    ChargeCost();
    if (HasDue()) return;
    uint64_t now = abs_;
    // The signed difference survives the wrap of the 32-bit clock: 5 ms before the wrap, a
    // deadline of 5 gives 10 ms left.
    int32_t left = static_cast<int32_t>(deadline - static_cast<uint32_t>(now));
    if (left <= 0) {
      armed_ = true;
      return;
    }
    uint64_t target = now + static_cast<uint64_t>(left);
    // The clock stops at the item's instant, so the caller can poll it on time.
    if (!items_.empty() && items_.begin()->first.first < target) {
      MoveTo(items_.begin()->first.first);
      return;
    }
    MoveTo(target);
    armed_ = true;
  }
  void WaitForEvent() override {
    ChargeCost();
    if (HasDue()) return;
    // Only queued items count here; running timers do not keep the wait alive.
    if (items_.empty()) {
      std::fputs(
          "pf::headless: GetMessage would wait for ever: the message queue is empty and no "
          "scripted event is pending (script one with pf::headless::Activate, Restore, Close, "
          "QuitRequest, ... or post a message first)\n",
          stderr);
      std::fflush(stderr);
      RemoveRoot();  // abort skips the destructor
      std::abort();
    }
    uint64_t at = items_.begin()->first.first;
    if (at > abs_) MoveTo(at);
  }
  LocalTime GetLocalTime() override { return local_; }
  void TimePeriod(bool begin, uint32_t ms) override {
    Log(Channel::TimePeriod, std::string(begin ? "begin " : "end ") + std::to_string(ms));
  }

  // ---- Events -------------------------------------------------------------------------
  void PollEvents(std::vector<RawEvent>& out) override {
    // The queue is looked at afresh on each round, because Apply may add events at the present
    // instant. They are due at once and leave in this same call.
    while (HasDue()) {
      auto it = items_.begin();
      // The item is taken out before it is applied, since Apply inserts into the same map.
      Item item = std::move(it->second);
      items_.erase(it);
      if (item.action == Action::None) {
        // The stamp is the scripted time, not the time of polling: an item for 100 polled at 130
        // says 100. Events that an action produces are queued, and so stamped, with the clock at
        // the moment of applying.
        item.event.time = static_cast<uint32_t>(item.at);
        out.push_back(std::move(item.event));
      } else {
        Apply(item);
      }
    }
  }

  // ---- OS windows ----------------------------------------------------------------------
  backend::OsWindow CreateWindow(const backend::OsWindowDesc& d) override { return fake_.Create(d); }
  void DestroyWindow(backend::OsWindow w) override { fake_.Destroy(w); }
  void SetTitle(backend::OsWindow w, const std::string& utf8) override { fake_.SetTitle(w, utf8); }
  void SetShowState(backend::OsWindow w, ShowState s, bool activate) override { fake_.SetShowState(w, s, activate); }
  void Raise(backend::OsWindow w, bool focus) override { fake_.Raise(w, focus); }
  void SetGeometry(backend::OsWindow w, const Rect& client) override { fake_.SetGeometry(w, client); }
  void SetLimits(backend::OsWindow w, Size mn, Size mx) override { fake_.SetLimits(w, mn, mx); }
  void SetKind(backend::OsWindow w, bool resizable, bool borderless) override { fake_.SetKind(w, resizable, borderless); }
  void SetFullscreen(backend::OsWindow w, bool on) override { fake_.SetFullscreen(w, on); }

  // ---- Desktop, display, pointer, message boxes ------------------------------------------------
  backend::NonClientMetrics Metrics() override {
    const headless::Metrics& m = desktop_.metrics;
    return {m.frameX, m.frameY, m.dlgFrameX, m.dlgFrameY, m.borderX, m.borderY, m.caption, m.menu};
  }
  int DesktopBits() override { return desktop_.bits; }
  int DesktopPaletteSize() override { return desktop_.paletteSize; }
  bool DisplayAvailable() override { return displayAvailable_; }
  dd::Caps DisplayCaps() override { return caps_; }
  // No pointer is moved; the answer is whatever SetWarpAllowed or the Desktop says.
  bool WarpPointer(backend::OsWindow, Point) override { return desktop_.warpAllowed; }
  void CapturePointer(bool on) override { hostCaptured_ = on; }
  bool OpenUrl(const std::string& urlUtf8) override {
    Log(Channel::Shell, "open|" + FromUtf8(urlUtf8));
    return openUrlResult_;
  }
  // Each dialog uses up one queued answer. An empty optional, like an empty queue, means the user
  // cancelled. The log line is written in both cases and ends in the path or "(cancel)".
  backend::FileDialogAnswer FileDialog(backend::OsWindow, const backend::FileDialogRequest& r) override {
    backend::FileDialogAnswer a;
    if (!fileAnswers_.empty()) {
      if (fileAnswers_.front()) {
        a.chosen = true;
        a.windowsForm = true;
        a.path = *fileAnswers_.front();
      }
      fileAnswers_.pop_front();
    }
    Log(Channel::FileDialog, std::string(r.save ? "save|" : "open|") + FromUtf8(r.titleUtf8) + "|" + r.folderWin + "|" +
                                 r.fileWin + "|" + FromUtf8(r.filterNameUtf8) + "|" + r.filterPattern + "|" +
                                 (a.chosen ? a.path : std::string("(cancel)")));
    return a;
  }
  bool OpenDocument(const std::string& hostPath) override {
    // A host path with no Windows form is logged as it stands, converted from UTF-8.
    const std::optional<std::string> win = fs::FromHost(hostPath);
    Log(Channel::Shell, "document|" + (win ? *win : FromUtf8(hostPath)));
    return openUrlResult_;
  }
  // Starts nothing; it logs one line such as "start|C:\App\tool.exe|-x|in C:\App" and returns the
  // result set by SetOpenUrlResult, which OpenUrl and OpenDocument share.
  bool StartProgram(const std::string& hostPath, const std::vector<std::string>& args,
                    const std::string& hostFolder) override {
    const std::optional<std::string> win = fs::FromHost(hostPath);
    std::string line = "start|" + (win ? *win : FromUtf8(hostPath));
    for (const std::string& a : args) {
      line += '|';
      line += FromUtf8(a);
    }
    if (!hostFolder.empty()) {
      const std::optional<std::string> f = fs::FromHost(hostFolder);
      line += "|in ";
      line += f ? *f : FromUtf8(hostFolder);
    }
    Log(Channel::Shell, line);
    return openUrlResult_;
  }
  int MessageBox(backend::OsWindow, const std::string& textUtf8, const std::string& captionUtf8,
                 uint32_t type) override {
    // With no queued answer, a yes/no box is answered No and any other type OK. A queued answer is
    // used unchecked, even if the box has no such button.
    int answer = (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    char typeHex[16];
    std::snprintf(typeHex, sizeof typeHex, "0x%X", type);
    Log(Channel::MessageBox,
        FromUtf8(captionUtf8) + "|" + FromUtf8(textUtf8) + "|" + typeHex + "|" + std::to_string(answer));
    return answer;
  }

  // ---- Instances -------------------------------------------------------------------------
  void RegisterClass(const std::string&) override {}
  void PublishWindows(const std::vector<backend::PublishedWindow>&) override {}
  bool FindOther(const std::string& c, const std::string*) override {
    // The name is folded just as AddOtherInstance folds it, otherwise the lookup would miss. Only
    // a hit is logged.
    if (!others_.count(core::Fold(c))) return false;
    Log(Channel::Instance, "find " + c);
    return true;
  }
  bool SendToOther(const std::string& c, const std::string& verb) override {
    if (!others_.count(core::Fold(c))) return false;
    Log(Channel::Instance, verb + " " + c);
    return true;
  }
  // A name held by another instance is never released, so the caller sits out the full timeout in
  // virtual time and fails. Any other name is granted at once. Names are compared exactly here,
  // without folding.
  bool LockNamed(const std::string& name, uint32_t ms) override {
    if (!heldByOthers_.count(name)) return true;
    MoveTo(abs_ + ms);
    Log(Channel::Instance, "wait " + name + " timed out");
    return false;
  }
  void UnlockNamed(const std::string&) override {}

  // ---- Process ---------------------------------------------------------------------------
  backend::HostMemory Memory() override { return host_; }
  // False means there is no override, and the figures from Memory count instead. SetMemoryStatus
  // and SetHostMemory flip the switch, so the later call wins.
  bool MemoryOverride(backend::MemoryStatusOverride& o) override {
    if (useHost_) return false;
    o = {memory_.totalPhys, memory_.availPhys, memory_.totalPageFile, memory_.availPageFile};
    return true;
  }
  int StartupShowCommand() override { return showCommand_; }
  void DebugOutput(const char* text) override { Log(Channel::Debug, text); }
  void Shutdown() override {}
  void BeforeAbort() override { RemoveRoot(); }
  void AtExit() override {
    Shutdown();
    RemoveRoot();
  }

  // ---- Test API --------------------------------------------------------------------------
  void Schedule(uint64_t at, Action a, Wnd w, RawEvent e = {}) {
    Item item;
    item.at = at;
    item.action = a;
    item.wnd = w;
    item.event = std::move(e);
    items_.emplace(std::make_pair(at, seq_++), std::move(item));
  }
  void ScheduleIn(uint32_t in, Action a, Wnd w, RawEvent e = {}) { Schedule(abs_ + in, a, w, std::move(e)); }
  void Advance(uint32_t ms) { MoveTo(abs_ + ms); }

  // ---- Timers and audio: both follow the virtual clock -----------------------------------
  TimerId StartTimer(uint32_t periodMs, TimerProc proc, void* user) override {
    const TimerId id = nextTimer_++;
    // The first call comes one full period after the start.
    timers_[id] = VirtualTimer{periodMs, proc, user, abs_ + periodMs};
    return id;
  }
  void KillTimer(TimerId id) override { timers_.erase(id); }
  bool OpenAudio(uint32_t wantRate, uint32_t& gotRate, AudioPull pull) override {
    if (!desktop_.audio) return false;
    // The first opening fixes the rate and the callback. A later one changes neither and is told
    // the rate in force: asking for 44100 after 22050 gets 22050.
    if (!pull_) {
      pull_ = pull;
      rate_ = wantRate;
      audioStart_ = abs_;
      framesDone_ = 0;
      capture_ = AudioCapture{};
      capture_.rate = rate_;
    }
    gotRate = rate_;
    return true;
  }
  // Moves the clock to target: due timers fire in order, each after the audio up
  // to its instant has been mixed.
  void MoveTo(uint64_t target) {
    // A target in the past is treated as now.
    if (target < abs_) target = abs_;
    if (moving_) {  // a timer callback that waits: time jumps, nothing fires inside
      RenderTo(target);
      abs_ = target;
      return;
    }
    moving_ = true;
    for (;;) {
      auto next = timers_.end();
      // Picks the earliest timer due by target. The strict comparison leaves ties to the lower id.
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
      if (next == timers_.end()) break;
      // An earlier callback may have waited and pushed the clock past this timer's instant. If the
      // timer was due at 20 and the clock is at 25, it fires at 25 and is next due one period
      // after that.
      const uint64_t due = std::max<uint64_t>(next->second.due, abs_);
      RenderTo(due);
      abs_ = due;
      // The due time is moved on and the entry copied before the call, because the callback may
      // kill its own timer and leave the iterator dangling.
      next->second.due = due + next->second.period;
      const TimerId id = next->first;
      const VirtualTimer t = next->second;
      t.proc(id, t.user);
    }
    RenderTo(target);
    abs_ = target;
    moving_ = false;
  }
  // Asks the mixer for the frames missing up to the given instant and appends them to the capture.
  // Calling it again for the same instant adds nothing.
  void RenderTo(uint64_t at) {
    if (!pull_ || at <= audioStart_) return;
    // Counted from the start of audio each time, so rounding does not pile up: at 22050 Hz, 20 ms
    // gives 441 frames, while adding 22 for each millisecond would give 440.
    const uint64_t want = (at - audioStart_) * rate_ / 1000;
    if (want <= framesDone_) return;
    const uint64_t n = want - framesDone_;
    std::vector<int16_t>& v = capture_.samples;
    const size_t old = v.size();
    // Two samples per frame, left then right. The new part is zeroed by resize before the callback
    // fills it.
    v.resize(old + 2 * n);
    pull_(v.data() + old, static_cast<int>(n));
    framesDone_ = want;
    // Keep the newest two minutes once three have piled up.
    const uint64_t cap = static_cast<uint64_t>(rate_) * 180, keep = static_cast<uint64_t>(rate_) * 120;
    if (v.size() / 2 > cap) {
      // Dropping frames raises firstFrame by the same number, so frame numbers stay valid. At a
      // rate of 1000, 180001 held frames lose the oldest 60001.
      const uint64_t drop = v.size() / 2 - keep;
      v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(2 * drop));
      capture_.firstFrame += drop;
    }
  }
  uint64_t FramesDone() const { return framesDone_; }
  AudioCapture capture_;
  // Looks at queued items, not at timers.
  bool NextTime(uint32_t& out) const {
    if (items_.empty()) return false;
    out = static_cast<uint32_t>(items_.begin()->first.first);
    return true;
  }
  void Log(Channel c, std::string line) { logs_[c].push_back(std::move(line)); }
  std::vector<std::string>& LogOf(Channel c) { return logs_[c]; }
  const backend::FakeDesktop& Fake() const { return fake_; }
  const std::string& Root() const { return root_; }

  Desktop desktop_;
  bool displayAvailable_ = true;
  dd::Caps caps_;
  bool hostCaptured_ = false;
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  bool openUrlResult_ = true;
  // The last scripted mouse position, which buttons and the wheel reuse.
  backend::OsWindow mouseOs_ = 0;
  int32_t mouseX_ = 0, mouseY_ = 0;
  uint32_t frameCost_ = 0;
  MemoryStatus memory_;
  backend::HostMemory host_;
  bool useHost_ = false;
  LocalTime local_;
  int showCommand_ = SW_SHOWNORMAL;
  // The values do not matter; a name counts as soon as its key is there.
  std::map<std::string, bool> others_;  // folded class names
  std::map<std::string, bool> heldByOthers_;

 private:
  // The map is sorted by time, so its first item decides.
  bool HasDue() const { return !items_.empty() && items_.begin()->first.first <= abs_; }
  // Charges the cost of a frame's work at most once after a completed wait. armed_ is cleared even
  // with a cost of 0.
  void ChargeCost() {
    if (armed_ && frameCost_) MoveTo(abs_ + frameCost_);
    armed_ = false;
  }
  void Apply(const Item& item) {
    // A result of 0 matches no record, since the fake desktop numbers its windows from 1, and the
    // action then does nothing.
    backend::OsWindow os = item.wnd ? core::OsWindowOf(item.wnd) : 0;
    switch (item.action) {
      case Action::Activate: fake_.UserActivate(true); break;
      case Action::Deactivate: fake_.UserActivate(false); break;
      case Action::Minimize: fake_.UserMinimize(os); break;
      case Action::Maximize: fake_.UserMaximize(os); break;
      case Action::Restore: fake_.UserRestore(os); break;
      case Action::Close: fake_.UserClose(os); break;
      case Action::Move: fake_.UserMove(os, item.event.x, item.event.y); break;
      case Action::Resize: fake_.UserResize(os, item.event.width, item.event.height); break;
      case Action::None: break;
    }
  }

  // Virtual milliseconds in 64 bits, so queue order and timers are untouched when the 32-bit value
  // from NowMs wraps.
  std::atomic<uint64_t> abs_;
  std::string root_;
  pid_t owner_;
  backend::FakeDesktop fake_;
  std::map<std::pair<uint64_t, uint64_t>, Item> items_;
  uint64_t seq_ = 0;
  bool armed_ = false;
  std::map<Channel, std::vector<std::string>> logs_;
  struct VirtualTimer {
    uint32_t period = 0;
    TimerProc proc = nullptr;
    void* user = nullptr;
    // Absolute time on the virtual clock, not a remaining delay.
    uint64_t due = 0;
  };
  std::map<TimerId, VirtualTimer> timers_;
  TimerId nextTimer_ = 1;
  bool moving_ = false;
  AudioPull pull_ = nullptr;
  uint32_t rate_ = 0;
  uint64_t audioStart_ = 0;
  uint64_t framesDone_ = 0;
};

// Gives access to the current back end, installing one with the default desktop if there is none
// or if another back end has been installed since. Some functions below call it just for that
// effect, before they ask the core.
HeadlessBackend& Hb() {
  if (!g_current || backend::Installed() != g_current) Reset();
  return *g_current;
}

}  // namespace

// A new back end brings a fresh clock, queue, set of logs and C: folder, so nothing scripted
// earlier carries over.
void Reset(const Desktop& desktop) { backend::Install(std::make_unique<HeadlessBackend>(desktop)); }
// Fires timers and mixes audio on the way, but queued items stay put until the program polls.
void Advance(uint32_t ms) { Hb().Advance(ms); }
void SetFrameCost(uint32_t ms) { Hb().frameCost_ = ms; }

// In this and the other scripting functions, "at" is a delay from the current virtual time, not an
// absolute time.
void Activate(bool on, uint32_t at) { Hb().ScheduleIn(at, on ? Action::Activate : Action::Deactivate, 0); }
void Minimize(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Minimize, w); }
void Maximize(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Maximize, w); }
void Restore(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Restore, w); }
void Close(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Close, w); }
// Queued as a ready event, so it goes straight to PollEvents without touching the fake desktop.
void QuitRequest(uint32_t at) {
  RawEvent e;
  e.kind = EventKind::QuitRequest;
  Hb().ScheduleIn(at, Action::None, 0, std::move(e));
}
void InstanceRequest(const char* className, const char* verb, uint32_t at) {
  RawEvent e;
  e.kind = EventKind::InstanceRequest;
  e.className = className ? className : "";
  e.verb = verb ? verb : "";
  Hb().ScheduleIn(at, Action::None, 0, std::move(e));
}
bool NextEventTime(uint32_t& out) { return Hb().NextTime(out); }

void SetMemoryStatus(const MemoryStatus& status) {
  Hb().memory_ = status;
  Hb().useHost_ = false;
}
void SetHostMemory(uint64_t memTotal, uint64_t memAvailable, uint64_t swapTotal, uint64_t swapFree) {
  Hb().host_ = {memTotal, memAvailable, swapTotal, swapFree};
  Hb().useHost_ = true;
}
void SetLocalTime(const LocalTime& time) { Hb().local_ = time; }
void SetStartupShowCommand(int showCmd) { Hb().showCommand_ = showCmd; }
void AddOtherInstance(const char* className, bool holdsMutex) {
  std::string c = className ? className : "";
  // The class is stored folded for FindOther, but the lock name is kept as given, because
  // LockNamed compares it exactly.
  Hb().others_[core::Fold(c)] = true;
  if (holdsMutex) Hb().heldByOthers_[c] = true;
}

std::string HostRoot() { return Hb().Root(); }
// Gives an empty string when the path has no place on the host.
std::string HostPath(std::string_view winPath) {
  Hb();
  return fs::ToHost(winPath, true).value_or(std::string());
}

void SetDiskFree(int64_t bytes) {
  Hb();
  core::SetDiskSpace(bytes);
}
void SeedRegistry(std::string_view text) {
  Hb();
  core::SeedRegistryText(text);
}
std::string RegistryText() {
  Hb();
  return core::RegistryText();
}

// The reference is to the live log, which grows as the program runs; take a copy to compare before
// and after.
const std::vector<std::string>& Log(Channel channel) { return Hb().LogOf(channel); }
void ClearLog(Channel channel) { Hb().LogOf(channel).clear(); }

// Shows the window as the fake desktop holds it. A scripted action is not visible here until it
// has been polled. A window without an OS window gives the default info.
OsWindowInfo OsWindow(Wnd topLevel) {
  OsWindowInfo info;
  HeadlessBackend& hb = Hb();
  backend::OsWindow os = core::OsWindowOf(topLevel);
  const backend::FakeDesktop::Record* r = os ? hb.Fake().Find(os) : nullptr;
  if (!r) return info;
  switch (r->state) {
    case ShowState::Hidden: info.state = OsState::Hidden; break;
    case ShowState::Normal: info.state = OsState::Normal; break;
    case ShowState::Minimized: info.state = OsState::Minimized; break;
    case ShowState::Maximized: info.state = OsState::Maximized; break;
  }
  info.focused = hb.Fake().Focused() == os;
  info.fullscreen = r->fullscreen;
  info.resizable = r->resizable;
  info.borderless = r->borderless;
  info.titleUtf8 = r->titleUtf8;
  info.rect = r->rect;
  info.minSize = r->minSize;
  info.maxSize = r->maxSize;
  return info;
}

namespace {

RawEvent InputEvent(EventKind k) {
  RawEvent e;
  e.kind = k;
  return e;
}

void ScheduleInput(RawEvent e, uint32_t at) { Hb().ScheduleIn(at, Action::None, 0, std::move(e)); }

}  // namespace

void UserMove(Wnd w, int x, int y, uint32_t at) {
  RawEvent e;
  e.x = x, e.y = y;
  Hb().ScheduleIn(at, Action::Move, w, std::move(e));
}
void UserResize(Wnd w, int width, int height, uint32_t at) {
  RawEvent e;
  e.width = width, e.height = height;
  Hb().ScheduleIn(at, Action::Resize, w, std::move(e));
}

// The OS window is looked up now, not when the event falls due, so the window must already exist.
void MouseMove(Wnd topLevel, int x, int y, uint32_t at) {
  HeadlessBackend& hb = Hb();
  RawEvent e = InputEvent(EventKind::MouseMove);
  e.window = core::OsWindowOf(topLevel);
  e.x = x, e.y = y;
  // Remembered at once, whatever the delay: after a move to (10, 20) scripted for 100, a click
  // scripted for 50 still carries (10, 20).
  hb.mouseOs_ = e.window, hb.mouseX_ = x, hb.mouseY_ = y;
  ScheduleInput(std::move(e), at);
}
void MouseButton(Button button, bool down, uint32_t at) {
  HeadlessBackend& hb = Hb();
  RawEvent e = InputEvent(EventKind::MouseButton);
  e.window = hb.mouseOs_;
  e.x = hb.mouseX_, e.y = hb.mouseY_;
  e.button = static_cast<int32_t>(button);
  e.down = down;
  ScheduleInput(std::move(e), at);
}
// Both events share one instant; the sequence number keeps down before up.
void Click(Button button, uint32_t at) {
  MouseButton(button, true, at);
  MouseButton(button, false, at);
}
void Wheel(int notches, uint32_t at) {
  HeadlessBackend& hb = Hb();
  RawEvent e = InputEvent(EventKind::MouseWheel);
  e.window = hb.mouseOs_;
  e.x = hb.mouseX_, e.y = hb.mouseY_;
  // WHEEL_DELTA is 120 per notch, so -2 notches give -240.
  e.wheel = notches * WHEEL_DELTA;
  ScheduleInput(std::move(e), at);
}
void Key(int vk, bool down, bool repeat, uint32_t at) {
  RawEvent e = InputEvent(EventKind::Key);
  e.vk = vk, e.down = down, e.repeat = repeat;
  ScheduleInput(std::move(e), at);
}
void AltGr(bool down, uint32_t at) {
  RawEvent e = InputEvent(EventKind::Key);
  e.vk = VK_RMENU, e.down = down, e.altGr = true;
  ScheduleInput(std::move(e), at);
}
void Text(const char* cp1252, uint32_t at) {
  RawEvent e = InputEvent(EventKind::Text);
  e.text = cp1252 ? cp1252 : "";
  ScheduleInput(std::move(e), at);
}
// Key down, text and key up share one instant and arrive in that order. Pass null or "" for keys
// that produce no text, such as the arrows.
void Type(int vk, const char* cp1252, uint32_t at) {
  Key(vk, true, false, at);
  if (cp1252 && *cp1252) Text(cp1252, at);
  Key(vk, false, false, at);
}

void SetWarpAllowed(bool allowed) { Hb().desktop_.warpAllowed = allowed; }
// Answers are used first in, first out, one per message box.
void QueueMessageBoxAnswer(int id) { Hb().answers_.push_back(id); }
void SetOpenUrlResult(bool opened) { Hb().openUrlResult_ = opened; }
void QueueFileDialogAnswer(std::optional<std::string> winPath) { Hb().fileAnswers_.push_back(std::move(winPath)); }
void SetDisplayAvailable(bool available) { Hb().displayAvailable_ = available; }
void SetDisplayCaps(const dd::Caps& caps) { Hb().caps_ = caps; }
void LoseSurfaces() {
  Hb();
  core::LoseAllSurfaces();
}

// Works for top-level windows with a readable store; a child window or an unknown handle gives the
// default image.
Image Snapshot(Wnd topLevel) {
  Hb();
  Image img;
  core::WindowRec* r = core::FindLocal(topLevel);
  if (!r || r->parent) return img;
  core::PixelStore* st = core::ReadableStore(*r);
  if (!st) return img;
  img.width = st->width;
  img.height = st->height;
  img.pixels = st->pixels;
  return img;
}

bool SavePng(const Image& image, const char* hostPath) {
  // The sizes are tested first because WriteRgb gets a bare pointer and has to rely on width and
  // height matching the data.
  if (!hostPath || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    return false;
  std::vector<uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  // The top byte of each pixel is dropped and the rest is written red first: 0x00FF8000 becomes
  // 255, 128, 0.
  for (uint32_t p : image.pixels) {
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  return png::WriteRgb(hostPath, image.width, image.height, rgb.data());
}

PresentStats Presents(Wnd topLevel) {
  Hb();
  PresentStats st;
  core::WindowRec* r = core::FindLocal(topLevel);
  // A window that has no store yet reports the default statistics.
  if (!r || !r->store) return st;
  st.count = r->store->presents;
  st.lastArea = r->store->lastPresent;
  st.lastRects = r->store->lastRects;
  return st;
}

// Gathers the core's view of the cursor, plus the capture flag last passed to CapturePointer.
CursorState CursorInfo() {
  HeadlessBackend& hb = Hb();
  core::State& s = core::S();
  CursorState c;
  c.cursor = s.currentCursor;
  // A system cursor is named by its system id; any other falls back to its number. A handle not in
  // the table leaves the default id.
  if (auto it = s.cursors.find(s.currentCursor); it != s.cursors.end())
    c.id = it->second.systemId ? it->second.systemId : it->second.number;
  c.showCount = s.showCount;
  // Both are needed: a cursor that is set, and a show count that has not dropped below zero.
  c.visible = c.cursor != 0 && s.showCount >= 0;
  c.pos = s.cursorPos;
  c.hostPos = s.hostPos;
  c.confined = s.clipOn;
  c.clip = s.clip;
  c.hostCaptured = hb.hostCaptured_;
  return c;
}

const AudioCapture& Audio() { return Hb().capture_; }
// Counts all frames since audio was opened, including those already dropped from the capture.
// Values read before and after an Advance therefore serve as the range for MeasureAudio.
uint64_t AudioFrame() { return Hb().FramesDone(); }
// Affects later openings; audio already open keeps running.
void SetAudioAvailable(bool available) { Hb().desktop_.audio = available; }

// Measures frames from fromFrame up to but not including toFrame, cut to what the capture still
// holds. If nothing is left, the default level is returned, which also avoids a division by zero.
AudioLevel MeasureAudio(uint64_t fromFrame, uint64_t toFrame) {
  const AudioCapture& c = Hb().capture_;
  AudioLevel lv;
  const uint64_t have = c.firstFrame + c.samples.size() / 2;
  fromFrame = std::max(fromFrame, c.firstFrame);
  toFrame = std::min(toFrame, have);
  if (toFrame <= fromFrame) return lv;
  double sl = 0, sr = 0;
  for (uint64_t f = fromFrame; f < toFrame; ++f) {
    // Frame numbers count from the opening of audio, so the dropped ones are subtracted: with
    // firstFrame 100, frame 103 starts at sample 6.
    const size_t i = static_cast<size_t>(f - c.firstFrame) * 2;
    // Converting to double first lets abs of -32768 give 32768, which a 16-bit sample could not
    // hold.
    const double l = c.samples[i], r = c.samples[i + 1];
    lv.peakL = std::max(lv.peakL, std::abs(l));
    lv.peakR = std::max(lv.peakR, std::abs(r));
    sl += l * l;
    sr += r * r;
  }
  const double n = static_cast<double>(toFrame - fromFrame);
  lv.rmsL = std::sqrt(sl / n);
  lv.rmsR = std::sqrt(sr / n);
  return lv;
}

Wnd Capture() {
  Hb();
  return GetCapture();
}
// This is the core's idea of the focus; the fake desktop's own is in OsWindowInfo::focused.
Wnd Focus() {
  Hb();
  return GetFocus();
}

}  // namespace pf::headless
