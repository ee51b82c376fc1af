#pragma once
// Start-up and shutdown of the embedded managed runtime, the classification
// of the assemblies it loads, and the attachment of engine threads to it.
// No runtime headers here: engine code outside the bridge includes this.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"

// The root domain's name and the runtime version it is created with (the
// runtime has no older profile; asking for one prints a fallback warning).
extern const char* const kRootDomainName;
extern const char* const kManagedRuntimeVersion;

// Registers the engine's internal calls. The bindings install theirs when
// start-up registers them; it runs once, when both the runtime has started
// and the installer is set, in either order.
typedef void (*InternalCallInstaller)();
void SetInternalCallInstaller(InternalCallInstaller installer);

// Whether the runtime can hold the path as its own text: its start turns
// the assembly folders into UTF-16 and aborts the process (an assertion,
// then a crash) on bytes its conversion refuses, such as 0xFE and 0xFF,
// which no UTF-8 text holds. Decided by that same conversion, so a path it
// takes today (a Latin-1 "\xe9" among others) is never refused.
bool ScriptRuntimeTakesPath(const std::string& path);

// Prints "Mono path[i] = '<folder>'" for every folder, points the runtime at
// the folders (the first is its assembly root, all of them its search path)
// and at configFolder, creates the root domain and registers every internal
// call. False when the runtime did not start, or would not (a folder
// ScriptRuntimeTakesPath refuses). Runs once per process.
bool StartMonoRuntime(const std::vector<std::string>& folders, const std::string& configFolder);
// Detaches the engine from the runtime at quit (log callbacks, handle
// services) and marks the runtime as shutting down, without the runtime's own
// final clean-up (see the .cpp): the process must end soon after, without
// running managed code again. Engine threads must have detached first.
void CleanupMonoRuntime();
bool IsManagedRuntimeRunning();
MonoDomain* GetRootManagedDomain();

// The folders given to StartMonoRuntime.
extern std::vector<std::string> gPlatformAssemblyFolders;
// Whether an assembly image's path lies directly in one of those folders;
// prints which kind of assembly it is (the runtime calls this).
bool ClassifyAssembly(const char* assemblyPath);
bool IsPlatformAssemblyFolder(const std::string& folder);
// Runs before every (re)load of the assemblies.
void InstallRuntimeSecurityHooks();

// For threads other than the main thread that run managed code (the loading
// thread): the main thread records the domain before starting the thread;
// the thread attaches with it first and detaches before it ends. Both are
// harmless when the runtime is not running.
void* GetCurrentManagedDomain();
void AttachCurrentThreadToManagedRuntime(void* domain);
void DetachCurrentThreadFromManagedRuntime();
