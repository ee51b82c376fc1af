#pragma once
// Starts the managed runtime once per test process, the way the player does,
// over the tests' data folder, and keeps what start-up and assembly loading
// printed and logged for the tests that check it.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"

class MonoManager;

struct ManagedRuntimeStartup
{
    std::string dataFolder;
    std::string managedFolder;
    bool started = false;
    std::string startupOutput;
    std::string loadOutput;
    std::vector<std::string> loadLog;
    MonoManager* manager = nullptr;
};

// The assembly list loaded at start: engine, placeholder (index 1), tests,
// a missing file and a corrupt one.
const ManagedRuntimeStartup& EnsureManagedRuntime();
MonoObject* NewTestObject(const char* className);
