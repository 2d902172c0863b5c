// The headless back end and its test API: virtual clock,
// scripted user actions, a fake desktop, a temporary C: drive, fake instances.
#include "pf/headless.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "pf/constants.h"
#include "pf/fs.h"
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

enum class Action { None, Activate, Deactivate, Minimize, Maximize, Restore, Close };

struct Item {
  uint64_t at = 0;
  Action action = Action::None;  // None: a ready event
  Wnd wnd = 0;
  RawEvent event;
};

class HeadlessBackend;
HeadlessBackend* g_current = nullptr;

std::string MakeRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  std::string templ = base + "/pf-headless-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    std::fprintf(stderr, "pf::headless: cannot make a temporary folder under %s\n", base.c_str());
    std::abort();
  }
  return std::string(buf.data());
}

class HeadlessBackend final : public backend::Backend {
 public:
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
    local_.year = 2001, local_.month = 6, local_.day = 15, local_.hour = 12, local_.dayOfWeek = 5;
    std::filesystem::create_directories(root_ + "/Temp");
    std::filesystem::create_directories(root_ + "/Windows");
    std::string prog = d.programFolder;
    if (prog.size() >= 3 && (prog[0] == 'C' || prog[0] == 'c') && prog[1] == ':' && prog[2] == '\\') {
      std::string host = root_;
      std::string rest = ToUtf8(prog.substr(3));
      for (char& c : rest)
        if (c == '\\') c = '/';
      if (!rest.empty()) host += "/" + rest;
      std::filesystem::create_directories(host);
      std::ofstream(host + "/" + fs::kModuleName).flush();
    }
    g_current = this;
  }
  ~HeadlessBackend() override {
    if (g_current == this) g_current = nullptr;
    RemoveRoot();
  }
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
  void SleepMs(uint32_t ms) override {
    ChargeCost();
    abs_ += ms;
    armed_ = true;
  }
  void WaitUntil(uint32_t deadline) override {
    ChargeCost();
    if (HasDue()) return;
    uint64_t now = abs_;
    int32_t left = static_cast<int32_t>(deadline - static_cast<uint32_t>(now));
    if (left <= 0) {
      armed_ = true;
      return;
    }
    uint64_t target = now + static_cast<uint64_t>(left);
    if (!items_.empty() && items_.begin()->first.first < target) {
      abs_ = items_.begin()->first.first;
      return;
    }
    abs_ = target;
    armed_ = true;
  }
  void WaitForEvent() override {
    ChargeCost();
    if (HasDue()) return;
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
    if (at > abs_) abs_ = at;
  }
  LocalTime GetLocalTime() override { return local_; }
  void TimePeriod(bool begin, uint32_t ms) override {
    Log(Channel::TimePeriod, std::string(begin ? "begin " : "end ") + std::to_string(ms));
  }

  // ---- Events -------------------------------------------------------------------------
  void PollEvents(std::vector<RawEvent>& out) override {
    while (HasDue()) {
      auto it = items_.begin();
      Item item = std::move(it->second);
      items_.erase(it);
      if (item.action == Action::None) {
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

  // ---- Instances -------------------------------------------------------------------------
  void RegisterClass(const std::string&) override {}
  void PublishWindows(const std::vector<backend::PublishedWindow>&) override {}
  bool FindOther(const std::string& c, const std::string*) override {
    if (!others_.count(core::Fold(c))) return false;
    Log(Channel::Instance, "find " + c);
    return true;
  }
  bool SendToOther(const std::string& c, const std::string& verb) override {
    if (!others_.count(core::Fold(c))) return false;
    Log(Channel::Instance, verb + " " + c);
    return true;
  }
  bool LockNamed(const std::string& name, uint32_t ms) override {
    if (!heldByOthers_.count(name)) return true;
    abs_ += ms;
    Log(Channel::Instance, "wait " + name + " timed out");
    return false;
  }
  void UnlockNamed(const std::string&) override {}

  // ---- Process ---------------------------------------------------------------------------
  backend::HostMemory Memory() override { return host_; }
  bool MemoryOverride(backend::MemoryStatusOverride& o) override {
    if (useHost_) return false;
    o = {memory_.totalPhys, memory_.availPhys, memory_.totalPageFile, memory_.availPageFile};
    return true;
  }
  int StartupShowCommand() override { return showCommand_; }
  void DebugOutput(const char* text) override { Log(Channel::Debug, text); }
  void Shutdown() override {}
  void BeforeAbort() override { RemoveRoot(); }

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
  void Advance(uint32_t ms) { abs_ += ms; }
  bool NextTime(uint32_t& out) const {
    if (items_.empty()) return false;
    out = static_cast<uint32_t>(items_.begin()->first.first);
    return true;
  }
  void Log(Channel c, std::string line) { logs_[c].push_back(std::move(line)); }
  std::vector<std::string>& LogOf(Channel c) { return logs_[c]; }
  const backend::FakeDesktop& Fake() const { return fake_; }
  const std::string& Root() const { return root_; }

  uint32_t frameCost_ = 0;
  MemoryStatus memory_;
  backend::HostMemory host_;
  bool useHost_ = false;
  LocalTime local_;
  int showCommand_ = SW_SHOWNORMAL;
  std::map<std::string, bool> others_;  // folded class names
  std::map<std::string, bool> heldByOthers_;

 private:
  bool HasDue() const { return !items_.empty() && items_.begin()->first.first <= abs_; }
  void ChargeCost() {
    if (armed_ && frameCost_) abs_ += frameCost_;
    armed_ = false;
  }
  void Apply(const Item& item) {
    backend::OsWindow os = item.wnd ? core::OsWindowOf(item.wnd) : 0;
    switch (item.action) {
      case Action::Activate: fake_.UserActivate(true); break;
      case Action::Deactivate: fake_.UserActivate(false); break;
      case Action::Minimize: fake_.UserMinimize(os); break;
      case Action::Maximize: fake_.UserMaximize(os); break;
      case Action::Restore: fake_.UserRestore(os); break;
      case Action::Close: fake_.UserClose(os); break;
      case Action::None: break;
    }
  }

  Desktop desktop_;
  std::atomic<uint64_t> abs_;
  std::string root_;
  pid_t owner_;
  backend::FakeDesktop fake_;
  std::map<std::pair<uint64_t, uint64_t>, Item> items_;
  uint64_t seq_ = 0;
  bool armed_ = false;
  std::map<Channel, std::vector<std::string>> logs_;
};

HeadlessBackend& Hb() {
  if (!g_current || backend::Installed() != g_current) Reset();
  return *g_current;
}

}  // namespace

void Reset(const Desktop& desktop) { backend::Install(std::make_unique<HeadlessBackend>(desktop)); }
void Advance(uint32_t ms) { Hb().Advance(ms); }
void SetFrameCost(uint32_t ms) { Hb().frameCost_ = ms; }

void Activate(bool on, uint32_t at) { Hb().ScheduleIn(at, on ? Action::Activate : Action::Deactivate, 0); }
void Minimize(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Minimize, w); }
void Maximize(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Maximize, w); }
void Restore(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Restore, w); }
void Close(Wnd w, uint32_t at) { Hb().ScheduleIn(at, Action::Close, w); }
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
  Hb().others_[core::Fold(c)] = true;
  if (holdsMutex) Hb().heldByOthers_[c] = true;
}

std::string HostRoot() { return Hb().Root(); }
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

const std::vector<std::string>& Log(Channel channel) { return Hb().LogOf(channel); }
void ClearLog(Channel channel) { Hb().LogOf(channel).clear(); }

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
  info.titleUtf8 = r->titleUtf8;
  return info;
}

void UserMove(Wnd, int, int, uint32_t) {}
void UserResize(Wnd, int, int, uint32_t) {}
void MouseMove(Wnd, int, int, uint32_t) {}
void MouseButton(Button, bool, uint32_t) {}
void Click(Button, uint32_t) {}
void Wheel(int, uint32_t) {}
void Key(int, bool, bool, uint32_t) {}
void AltGr(bool, uint32_t) {}
void Text(const char*, uint32_t) {}
void Type(int, const char*, uint32_t) {}
void SetWarpAllowed(bool) {}
void QueueMessageBoxAnswer(int) {}
void SetDisplayAvailable(bool) {}
void SetDisplayCaps(const dd::Caps&) {}
void LoseSurfaces() {}
Image Snapshot(Wnd) { return {}; }
bool SavePng(const Image&, const char*) { return false; }
PresentStats Presents(Wnd) { return {}; }
CursorState CursorInfo() { return {}; }
Wnd Capture() { return 0; }
Wnd Focus() { return 0; }

}  // namespace pf::headless
