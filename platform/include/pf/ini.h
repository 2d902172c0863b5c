// The INI store: GetPrivateProfileString / WritePrivateProfileString over text
// files in code page 1252.
//
// File: a file name without a folder ("VANTOR.INI") lies in the Windows folder,
// any other path is taken against the current folder; names resolve ignoring case.
// A missing or unreadable file reads as empty (as does one above 16 MiB).
//
// Reading: section and key names ignore case (code page 1252 rules); the first
// section of a name and the first of duplicate keys in it win; names and values
// are trimmed of blanks and tabs, and one pair of enclosing double or single
// quotes is removed from a value; a line whose first non-blank is ';' is a
// comment; a line in a section without '=' is a key with an empty value; lines
// before the first section are ignored. Lines end at LF, CR LF or CR.
// The parsed file is kept and read again when the file changed on disk (its
// modification time, size or identity), so another copy's or a hand edit's
// changes are seen.
//
// Writing keeps every other line, their order and their bytes; a new key goes
// after the last key of its section, a new section at the end of the file; the
// file is created when missing (its folder must exist). Every write is an atomic
// replace (pf::fs::OpenReplacing): a failed write leaves the file as it was.
#pragma once

#include <cstdint>

namespace pf::ini {

// GetPrivateProfileString. With a key: its value, else `deflt` (null: empty; its
// trailing blanks dropped), copied as at most size - 1 bytes and a NUL. With a
// null key: the names of the section's keys (each once, first spelling), with a
// null section: the names of the sections; each name ended by a NUL and the list
// by a second NUL, in file order; only whole names are copied (a list that does
// not fit is cut before the first name that does not). A missing file or section
// gives the empty list (two NULs, never the default). Returns the bytes copied
// without the final NUL. Null `out` or size 0: 0.
uint32_t GetString(const char* section, const char* key, const char* deflt, char* out, uint32_t size,
                   const char* winFile);

// WritePrivateProfileString: sets the key (the first of duplicates, keeping its
// spelling; a new key takes the spelling given); a null value deletes the key (every
// duplicate in the section), a null key the section (every section of that name).
// Deleting what is not there is true and creates no file. False when refused: a
// null section or file, a name or value holding a CR or LF (it would make lines of
// its own), a key holding '=' or starting with '[' or ';', a section holding ']',
// a file that cannot be written. All three null: true (nothing is cached unwritten).
bool WriteString(const char* section, const char* key, const char* value, const char* winFile);

}  // namespace pf::ini
