#pragma once
// The managed runtime for fuzz targets that run scripts: started once over
// the test data folder that the build lays out beside the executable
// (tests/managed/Data), with the test assembly loaded, and the test
// scripts made on demand.

#include <cstdio>
#include <string>

#include "FuzzDataFolder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"

// The script manager with the test assembly; null (and a message) when the
// runtime did not start. The class registry is built first.
inline MonoManager* StartFuzzManagedRuntime()
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    const std::string data = ManagedTestDataBesideExecutable();
    const std::string managed = data + "/Managed";
    SetBaseDirectory(data);
    if (!StartMonoRuntime({managed}, managed))
    {
        std::fprintf(stderr, "The managed runtime did not start over %s; inputs are not read\n", managed.c_str());
        return nullptr;
    }
    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    return manager;
}

// The script asset of a class of the test assembly (namespace NivexTests).
inline MonoScript* MakeFuzzTestScript(MonoManager& manager, const char* className)
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->SetName(className);
    script->SetScriptClassName(className);
    script->SetNameSpace("NivexTests");
    script->SetAssemblyName("NivexEngineTests.dll");
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    manager.AddScript(script);
    return script;
}
