#pragma once
// The game's scripts compiled into its assembly: every "*.cs" below each
// scripts folder, compiled by the system's C# compiler (mcs, found on PATH
// as the build finds it) against the engine assembly. The compiler runs as
// a child process with an argument vector; no shell sees a path.

#include <string>
#include <vector>

// Every "*.cs" below each folder, recursively, in path order (the assembly
// is the same bytes for the same sources). False with one line per folder
// that does not exist or holds no script.
bool FindScriptSources(const std::vector<std::string>& folders, std::vector<std::string>& sources,
                       std::vector<std::string>& errors);

// Compiles sources into assembly (a library referring to engineAssembly),
// warnings counted as errors as in the bundled game. False with the
// compiler's own lines ("FILE(LINE,COL): error CSnnnn: ...") in errors, or
// one line when the compiler cannot be started.
bool CompileScripts(const std::vector<std::string>& sources, const std::string& engineAssembly,
                    const std::string& assembly, std::vector<std::string>& errors);
