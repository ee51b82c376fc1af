/*
 * Starts the managed runtime and loads the test assemblies on the first call, then hands the same
 * record to later callers. NewTestObject goes through it as well, so a test can run alone or in
 * any order.
 */
#include "ManagedRuntimeFixture.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

const ManagedRuntimeStartup& EnsureManagedRuntime()
{
    static ManagedRuntimeStartup startup;
    static bool done = false;
    if (done)
        return startup;
    // Set before the work, so a failed start is not tried again: later calls get the same record,
    // with started false and manager null.
    done = true;

    SetMainThreadID();
    EnsureEngineClassRegistry();
    SetConsoleGate(nullptr);
    startup.dataFolder = NIVEX_TEST_DATA_FOLDER;
    startup.managedFolder = PathJoin(startup.dataFolder, "Managed");
    SetBaseDirectory(startup.dataFolder);

    // Googletest allows one stdout capture at a time, so this one ends before the capture around
    // Awake begins.
    testing::internal::CaptureStdout();
    startup.started = StartMonoRuntime({startup.managedFolder}, startup.managedFolder);
    startup.startupOutput = testing::internal::GetCapturedStdout();
    if (!startup.started)
        return startup;

    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    // Tests look images up by position in this list, so new names belong at the end.
    manager->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll", "NivexEngineTests.dll", "Missing.dll",
                                "Corrupt.dll"};
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        manager->Awake(kDidLoadFromDisk);
        startup.loadOutput = testing::internal::GetCapturedStdout();
        for (const LogCapture::Entry& entry : log.Entries())
            startup.loadLog.push_back(entry.message);
    }
    startup.manager = manager;
    return startup;
}

MonoObject* NewTestObject(const char* className)
{
    MonoManager* manager = EnsureManagedRuntime().manager;
    MonoClass* klass = manager->FindClassInAssembly(className, "NivexTests", "NivexEngineTests.dll");
    if (klass == nullptr)
        return nullptr;
    // mono_object_new only allocates; the next call runs the parameterless constructor.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    mono_runtime_object_init(object);
    return object;
}
