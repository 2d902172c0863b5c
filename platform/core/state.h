// The layer's state behind the public calls (internal to platform/).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"
#include "pf/window.h"

namespace pf::core {

struct IniCache;       // core/ini.cpp
struct RegistryStore;  // core/registry_store.cpp

struct ClassRec {
  std::string name;  // as registered
  uint32_t style = 0;
  WndProc proc = nullptr;
};

struct WindowRec {
  Wnd id = 0;
  bool remote = false;  // a window of another instance (FindWindow)
  std::string className;
  uint32_t classStyle = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  std::string title;
  WndProc proc = nullptr;
  Wnd parent = 0;
  uintptr_t idOrMenu = 0;
  Rect normalRect{};  // rectangle in the normal state (parent client / desktop)
  backend::ShowState state = backend::ShowState::Normal;  // Normal / Minimized / Maximized
  bool restoreToMaximized = false;
  std::vector<Wnd> children;  // z-order, top first
  std::vector<std::pair<std::string, intptr_t>> props;
  backend::OsWindow os = 0;
  Wnd lastActivePopup = 0;
  bool destroying = false;
};

struct State {
  // Windows-path namespace.
  std::map<char, std::string> drives;
  std::map<char, std::string> driveFolders;  // per-drive current folder
  char currentDrive = 'C';
  std::string moduleFolder;
  std::string tempFolder;
  std::string windowsFolder;
  bool changeHostFolder = false;
  std::string windowsFolderToCreate;  // host folder WindowsFolder() creates once

  // Windows.
  std::vector<ClassRec> classes;
  std::map<Wnd, std::unique_ptr<WindowRec>> windows;
  std::vector<Wnd> topLevels;                // z-order, top first
  std::map<std::string, Wnd> remoteByClass;  // folded class name -> remote handle
  uint32_t nextWnd = 0x00010001;
  Wnd active = 0;
  Wnd focus = 0;

  // Queue.
  std::deque<Msg> posted;
  bool quitPending = false;
  int quitCode = 0;
  uint32_t messageTime = 0;

  // Process.
  std::string commandLine;
  std::map<uint32_t, std::string> moduleStrings;  // the executable's string table

  // Settings stores (made on first use; shared_ptr so the types stay private).
  std::shared_ptr<IniCache> ini;
  std::shared_ptr<RegistryStore> registry;
  std::string registryFile;  // host path of the registry store; empty: in memory
  std::map<std::string, uint32_t> mutexCounts;  // in-process NamedMutex ownership
};

State& S();
// Fresh state for the installed back end (called by backend::Install).
void ResetState(backend::Backend& b);

// Window lookups for the back ends' test APIs.
WindowRec* FindLocal(Wnd wnd);
backend::OsWindow OsWindowOf(Wnd wnd);
Wnd WindowOfOs(backend::OsWindow os);
// Called by ResetState.
void InitWindowState();

// The registry store in its text form (the headless test API).
void SeedRegistryText(std::string_view text);
std::string RegistryText();

// Folded (upper-case 1252) copy, for case-insensitive keys.
std::string Fold(std::string_view s);

}  // namespace pf::core
