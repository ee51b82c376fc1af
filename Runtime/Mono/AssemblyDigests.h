#pragma once
// The digest list of a data folder's script assemblies ("Managed/digests"):
// one line "HEX  NAME" per assembly, HEX its SHA-256 in lowercase (the form
// sha256sum reads back). The data builder writes it; the player checks every
// listed file before the runtime opens any of them, since the runtime aborts
// the process on many a damaged image instead of failing.

#include <string>

extern const char* const kAssemblyDigestsFileName;

// Lists every ".dll" of the folder, by name; false with the reason when an
// assembly cannot be read or the list cannot be written.
bool WriteAssemblyDigests(const std::string& managedFolder, std::string& error);

// True when the folder has no list (a folder made by hand, as the engine's
// test fixtures are) or every listed file has its digest. Otherwise false
// with the name of the first file missing or damaged, or the list's own
// name when the list cannot be read.
bool CheckAssemblyDigests(const std::string& managedFolder, std::string& damagedFile);
