// The registry store: the few registry calls the engine makes (open, create,
// string values, value names), kept per user.
//
// SDL and host back ends: one text file, $XDG_CONFIG_HOME/blimbles/registry.ini
// (default ~/.config/blimbles/registry.ini), made on the first write. A section per
// key ("[HKEY_CURRENT_USER\Software\Kestrix\Blimbles]"), a line "name=value" per
// value ("@=..." for the key's unnamed value), in code page 1252; values are kept
// exactly (no trimming, no quotes). Every change is saved at once by an atomic
// replace; the file is read again when it changed on disk (an install step or
// another copy). A file above 16 MiB reads as empty.
// Headless: the same store in memory, empty after Reset (pf::headless::SeedRegistry).
//
// Key paths and value names ignore case (code page 1252 rules) and keep the
// spelling first given; '\' separates key names, empty names are skipped. A key
// exists once created, and so do the keys above it. Handles are for the game
// thread.
#pragma once

#include <cstdint>

#include "pf/base.h"

namespace pf::reg {

enum class Root : uint32_t {
  ClassesRoot = 1,
  CurrentUser,
  LocalMachine,
  Users,
  PerformanceData,
  CurrentConfig,
  DynData,
};
// "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA"; null for a value outside the enum.
const char* RootName(Root root);

// Results (0 is success; the others are the layer's own numbers).
constexpr long kSuccess = 0;
constexpr long kNotFound = 2;          // no such key or value
constexpr long kAccessDenied = 5;      // the store could not be saved
constexpr long kInvalidHandle = 6;     // closed or unknown key
constexpr long kInvalidParameter = 87; // null argument, bad root, a name that cannot be stored
constexpr long kMoreData = 234;        // the buffer is too small
constexpr long kNoMoreItems = 259;     // enumeration index past the last value

// RegOpenKeyEx (full access): kNotFound when the key does not exist. A null or
// empty sub key opens the root.
long OpenKey(Root root, const char* subKey, HKey& out);
// RegCreateKeyEx: opens the key, creating it (and the keys above it) when missing.
long CreateKey(Root root, const char* subKey, HKey& out);
// RegQueryValueEx of a string: in, `size` is the buffer's size in bytes; out, the
// value's size with its NUL. kMoreData when it does not fit (the buffer is left
// alone); a null `out` only asks for the size. A null or empty name is the
// unnamed value.
long QueryString(HKey key, const char* valueName, char* out, uint32_t& size);
// RegSetValueEx of a string (stored with its NUL). Refused (kInvalidParameter):
// a null value, a name holding '=' or a line break or starting with '[' or ';', a
// value holding a line break. kAccessDenied when the store could not be saved
// (nothing changes then).
long SetString(HKey key, const char* valueName, const char* value);
// RegEnumValue's name: the value names in the order they were first set (the
// unnamed value as ""). In, `size` is the buffer's size in bytes; out, the name's
// length without its NUL. kMoreData when name and NUL do not fit, kNoMoreItems past
// the last.
long EnumValueName(HKey key, uint32_t index, char* out, uint32_t& size);
// RegCloseKey; the handle is dead from then on.
void CloseKey(HKey key);

}  // namespace pf::reg
