#include "engine/core/app.h"

#include <string>

#include "engine/core/hooks.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "pf/fs.h"
#include "pf/window.h"

pf::Instance GKInstance = 0;
int GKShowCommand = 0;
pf::Wnd GKMainWindow = 0;
pf::Wnd GKModelessDialog = 0;
uint32_t GKAccelerators = 0;
int32_t GKSavedCursor = 0;
int GKExitCode = 0;
uint32_t GKPumpClock = 0;
char** GKArgs = nullptr;

// State kept by pump.cpp and instance.cpp.
void GKResetPumpState();
void GKResetSingleInstance();

void GKResetAppFrame() {
  GKInstance = 0;
  GKShowCommand = 0;
  GKMainWindow = 0;
  GKModelessDialog = 0;
  GKAccelerators = 0;
  GKSavedCursor = 0;
  GKExitCode = 0;
  GKPumpClock = 0;
  GKFree(GKArgs);
  GKArgs = nullptr;
  GKResetPumpState();
  GKResetSingleInstance();
}

int WinMain(pf::Instance instance, pf::Instance /*previous*/, const char* cmdLine, int show) {
  if (!instance) {
    GKHooks.fatalExit();
    return 1;  // only a test's FatalExit comes back
  }
  GKInstance = instance;
  GKShowCommand = show;

  const std::string module = pf::fs::ModuleFileName();
  const size_t cut = module.find_last_of('\\');
  if (cut != std::string::npos) {
    std::string folder = module.substr(0, cut);
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';  // "C:" alone would mean C's current folder
    GKSetCurrentDirectory(folder.c_str());
  }
  GKSplitCommandLine(cmdLine);

  GKHooks.gameMain();

  // Another copy runs and owns the settings, profiles and temporary files: no
  // shutdown steps here.
  if (GKMainWindow && pf::IsWindow(GKMainWindow)) pf::DestroyWindow(GKMainWindow);
  GKMainWindow = 0;
  return GKExitCode;
}

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Walks one argument (text at its first character): to the next blank outside
// double quotes. With out, copies it without the quotes and ends it with a NUL.
const char* TakeArgument(const char* text, char** out) {
  bool quoted = false;
  for (; *text && (quoted || !IsBlank(static_cast<unsigned char>(*text))); ++text) {
    if (*text == '"')
      quoted = !quoted;
    else if (out)
      *(*out)++ = *text;
  }
  if (out) *(*out)++ = '\0';
  return text;
}

const char* SkipBlanks(const char* text) {
  while (IsBlank(static_cast<unsigned char>(*text))) ++text;
  return text;
}

}  // namespace

int GKSplitCommandLine(const char* text) {
  GKFree(GKArgs);
  GKArgs = nullptr;
  if (!text) return 0;

  int count = 0;
  for (const char* p = SkipBlanks(text); *p; p = SkipBlanks(TakeArgument(p, nullptr))) ++count;

  // Pointers first, then the texts: each argument is no longer than its stretch
  // of the command line, and all but the last are followed by a blank there.
  const size_t bytes = (static_cast<size_t>(count) + 1) * sizeof(char*) + GKStrLen(text) + 1;
  char** args = static_cast<char**>(GKAlloc(bytes, GK_ALLOC_ZERO));
  if (!args) return 0;
  char* out = reinterpret_cast<char*>(args + count + 1);
  int i = 0;
  for (const char* p = SkipBlanks(text); *p; p = SkipBlanks(TakeArgument(p, &out))) args[i++] = out;
  GKArgs = args;
  return count;
}

bool GKSetCurrentDirectory(const char* path) {
  if (!path) return false;
  if (pf::fs::SetCurrentFolder(path)) return true;
  // A file name: its folder (the layer resolves "\.." lexically, as Windows does).
  const char* dot = GKStrRChr(path, '.');
  if (!dot) return false;
  for (const char* p = dot; *p; ++p)
    if (*p == '\\' || *p == '/') return false;  // the dot belongs to a folder
  std::string parent = path;
  parent += "\\..";
  return pf::fs::SetCurrentFolder(parent);
}
