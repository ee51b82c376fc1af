// The managed test host: starts the runtime as the player does (the data
// folder's "Managed" folder as search path and configuration folder, the
// script manager loading the assembly list), registers the internal calls the
// tests use, and runs every [Test] method of NivexEngineTests.dll. Prints one
// "N passed, N failed" line; the exit status is 0 only when nothing failed.
//
// usage: managed_test_host <data folder>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::string gLastReviewRequest;

// Test internal calls. The raisers hold nothing with a destructor.
void RaiseNullReference()
{
    RaiseNullReferenceException();
}
// Raising unwinds past C++ frames without running destructors, so the
// message is copied into a plain stack buffer and the runtime's copy freed
// before the raiser is called.
typedef char RaisedMessage[6000 * 3 + 1];
void CopyManagedText(MonoString* message, RaisedMessage& copy)
{
    char* text = mono_string_to_utf8(message);
    std::snprintf(copy, sizeof(copy), "%s", text);
    mono_free(text);
}
void RaiseNullReferenceFormat(MonoString* message)
{
    RaisedMessage copy;
    CopyManagedText(message, copy);
    RaiseNullReferenceExceptionFormat("%s", copy);
}
void RaiseIndexOutOfRange(MonoString* message)
{
    RaisedMessage copy;
    CopyManagedText(message, copy);
    RaiseIndexOutOfRangeException("%s", copy);
}
void RaiseSecurity(MonoString* message)
{
    RaisedMessage copy;
    CopyManagedText(message, copy);
    RaiseSecurityException("%s", copy);
}
void RaiseNivex(MonoString* message)
{
    RaisedMessage copy;
    CopyManagedText(message, copy);
    RaiseNivexException("%s", copy);
}
MonoObject* CreateEngineObject()
{
    return GetOrCreateManagedObject(Object::Produce<TextAsset>());
}
void DestroyEngineObject(MonoObject* wrapper)
{
    Object* object = NativeObjectFromManagedIfExists(wrapper);
    if (object != nullptr)
        DeleteObject(object);
}
int NativeInstanceID(MonoObject* wrapper)
{
    return NativeObjectFromManaged<Object>(wrapper)->GetInstanceID();
}
MonoArray* EngineInternalCallNames()
{
    size_t count = 0;
    const char* const* names = GetEngineInternalCallNames(&count);
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), count);
    for (size_t i = 0; i < count; ++i)
        mono_array_setref(array, i, CStringToManagedString(names[i]));
    return array;
}
void ReportError(MonoString* message)
{
    ErrorString(ManagedStringToStdString(message));
}
MonoString* LastReviewRequest()
{
    return StdStringToManagedString(gLastReviewRequest);
}
void EmptyCall()
{
}
// Input as the shell delivers it: one touch event (its full set being the
// touch alone), key states, and the repaint that closes the input frame.
void FeedTouch(int64_t identity, int phase, float x, float y, double time)
{
    PlatformTouch touch;
    touch.identity = uint64_t(identity);
    touch.phase = phase;
    touch.location = Vector2f(x, y);
    touch.previousLocation = Vector2f(x, y);
    touch.tapCount = 1;
    touch.timestamp = time;
    HandleTouches(&touch, 1, &touch, 1);
}
void SetKeyState(int key, mono_bool down)
{
    InputManagerInstance().SetKeyState(key, down != 0);
}
void EndInputFrame()
{
    TouchesEndFrame();
    InputManagerInstance().ProcessInput(1.0f / 30.0f);
}
void NextInputFrame()
{
    InputManagerInstance().NextFrame();
}

void RegisterTestInternalCalls()
{
    mono_add_internal_call("NivexTests.Native::RaiseNullReference", reinterpret_cast<const void*>(&RaiseNullReference));
    mono_add_internal_call("NivexTests.Native::RaiseNullReferenceFormat", reinterpret_cast<const void*>(&RaiseNullReferenceFormat));
    mono_add_internal_call("NivexTests.Native::RaiseIndexOutOfRange", reinterpret_cast<const void*>(&RaiseIndexOutOfRange));
    mono_add_internal_call("NivexTests.Native::RaiseSecurity", reinterpret_cast<const void*>(&RaiseSecurity));
    mono_add_internal_call("NivexTests.Native::RaiseNivex", reinterpret_cast<const void*>(&RaiseNivex));
    mono_add_internal_call("NivexTests.Native::CreateEngineObject", reinterpret_cast<const void*>(&CreateEngineObject));
    mono_add_internal_call("NivexTests.Native::DestroyEngineObject", reinterpret_cast<const void*>(&DestroyEngineObject));
    mono_add_internal_call("NivexTests.Native::NativeInstanceID", reinterpret_cast<const void*>(&NativeInstanceID));
    mono_add_internal_call("NivexTests.Native::EngineInternalCallNames", reinterpret_cast<const void*>(&EngineInternalCallNames));
    mono_add_internal_call("NivexTests.Native::ReportError", reinterpret_cast<const void*>(&ReportError));
    mono_add_internal_call("NivexTests.Native::LastReviewRequest", reinterpret_cast<const void*>(&LastReviewRequest));
    mono_add_internal_call("NivexTests.Native::EmptyCall", reinterpret_cast<const void*>(&EmptyCall));
    mono_add_internal_call("NivexTests.Native::FeedTouch", reinterpret_cast<const void*>(&FeedTouch));
    mono_add_internal_call("NivexTests.Native::SetKeyState", reinterpret_cast<const void*>(&SetKeyState));
    mono_add_internal_call("NivexTests.Native::EndInputFrame", reinterpret_cast<const void*>(&EndInputFrame));
    mono_add_internal_call("NivexTests.Native::NextInputFrame", reinterpret_cast<const void*>(&NextInputFrame));
}
}

// The review prompt as managed code imports it; here it only records its arguments.
extern "C" __attribute__((visibility("default"))) void _askForReview(const char* title, const char* message,
                                                                     const char* storeUrl)
{
    gLastReviewRequest = std::string(title ? title : "") + "|" + (message ? message : "") + "|" + (storeUrl ? storeUrl : "");
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    SetMainThreadID();
    char resolved[4096];
    if (realpath(argv[1], resolved) == nullptr)
    {
        std::fprintf(stderr, "No data folder %s\n", argv[1]);
        return 2;
    }
    std::string dataFolder = resolved;
    SetBaseDirectory(dataFolder);
    // No player settings here: the console prints from the start.
    SetConsoleGate(nullptr);
    InitializeEngineClassRegistry();

    std::string managedFolder = PathJoin(dataFolder, "Managed");
    if (!StartMonoRuntime({managedFolder}, managedFolder))
    {
        std::printf("   mono intialization failed\n");
        return 1;
    }
    RegisterTestInternalCalls();

    // The input and time managers the Input and Time classes read.
    GetGlobalManagerTable().managers[kInputManagerSlot] = Object::Produce<InputManager>();
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    InputStart();

    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);

    MonoClass* runner = manager->FindClassInAssembly("TestRunner", "NivexTests", "NivexEngineTests.dll");
    MonoMethod* run = runner != nullptr ? mono_class_get_method_from_name(runner, "Run", 2) : nullptr;
    if (run == nullptr)
    {
        std::printf("0 passed, 1 failed\n");
        std::printf("The test assembly or its runner is missing\n");
        return 1;
    }
    int passed = 0;
    int failed = 0;
    void* args[2] = {&passed, &failed};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(run, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        ++failed;
    }
    std::fflush(stdout);
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);

    GetGlobalManagerTable().managers[kMonoManagerSlot] = nullptr;
    DeleteObject(manager);
    CleanupMonoRuntime();
    return failed == 0 ? 0 : 1;
}
