// Back-end installation and the layer state.
#include "platform/core/state.h"

#include "platform/core/font_face.h"
#include "platform/core/host_files.h"

#include <cstdio>
#include <mutex>

namespace pf::backend {
namespace {
// Never destroyed: objects destroyed at exit after the first install (a static
// NamedMutex, say) still call the layer. ExitHook shuts the back end down instead.
std::unique_ptr<Backend>& Slot() {
  static auto* slot = new std::unique_ptr<Backend>();
  return *slot;
}
std::recursive_mutex& InstallLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
struct ExitHook {
  ~ExitHook() {
    if (Backend* b = Slot().get()) b->AtExit();
  }
};
}  // namespace

void Install(std::unique_ptr<Backend> b) {
  std::lock_guard<std::recursive_mutex> lock(InstallLock());
  static ExitHook hook;  // runs at exit before the destructors of objects made earlier
  core::StopThreadTimers();
  if (Slot()) Slot()->Shutdown();
  core::ResetAudio();
  Slot() = std::move(b);
  core::ResetState(*Slot());
}

Backend& Current() {
  Backend* b = Slot().get();
  if (b) return *b;
  std::lock_guard<std::recursive_mutex> lock(InstallLock());
  if (!Slot()) Install(MakeHostBackend());
  return *Slot();
}

Backend* Installed() { return Slot().get(); }

}  // namespace pf::backend

namespace pf::core {

State& S() {
  static State* state = new State();  // never destroyed: static destructors may still call in
  if (!backend::Installed()) backend::Current();
  return *state;
}

static State& RawState() {
  // S() without the lazy install (ResetState runs inside Install).
  return S();
}

void ResetState(backend::Backend& b) {
  State& s = RawState();
  s = State();
  ResetHostFiles();
  backend::FsConfig fs = b.FileSystem();
  s.drives = fs.drives;
  s.moduleFolder = fs.moduleFolder;
  s.tempFolder = fs.tempFolder;
  s.windowsFolder = fs.windowsFolder;
  s.changeHostFolder = fs.changeHostFolder;
  s.windowsFolderToCreate = fs.windowsFolderToCreate;
  s.registryFile = fs.registryFile;
  if (fs.currentFolder.size() >= 2 && fs.currentFolder[1] == ':') {
    s.currentDrive = static_cast<char>(ToUpper1252(static_cast<unsigned char>(fs.currentFolder[0])));
    s.driveFolders[s.currentDrive] = fs.currentFolder;
  }
  InitWindowState();
  fonts::ResetFonts();
  ResetClipboard();
}

std::string Fold(std::string_view in) {
  std::string out(in);
  for (char& c : out) c = static_cast<char>(ToUpper1252(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace pf::core
