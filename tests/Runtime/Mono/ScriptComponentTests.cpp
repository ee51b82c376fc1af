// Script assets, script components, their coroutines, timed invokes and
// messages, driven by frames of the player loop over the test scripts of
// NivexEngineTests.dll (tests/managed/Tests/ScriptComponentScripts.cs). Each
// script writes its callbacks to ScriptTrace; a frame returns what it wrote.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScriptSceneFixture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Support/LogCapture.h"
#include "Support/SanitizerSkips.h"

namespace
{
// Drives script components frame by frame and mostly compares the exact trace, which pins down
// both which callbacks ran and their order. Creating a script already writes entries such as Awake
// and OnEnable, so many tests call Take before they read a frame. The fixture's helpers call
// methods on a script's instance, box arguments and set the static C# state that tells
// CoroutineScript what to do; this state outlives a test and is cleared by the tests that set it.
// ManualOperation completes when a test sets its flag, which lets a test choose the moment at
// which a waiting coroutine resumes.
class ManualOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

class ScriptComponentTest : public ScriptFramesFixture
{
protected:
    // Finds the method by name and number of arguments. Null comes back for a missing method as
    // well as for one without a result, so callers assert on the result before they unbox it. A
    // managed exception is handed back through the last argument of the invoke and fails the test
    // without ending it.
    static MonoObject* CallOn(MonoBehaviour& behaviour, const char* methodName, void** arguments = nullptr,
                              int count = 0)
    {
        MonoMethod* method = mono_class_get_method_from_name(behaviour.GetClass(), methodName, count);
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, behaviour.GetInstance(), arguments, &exception);
        EXPECT_EQ(nullptr, exception);
        return result;
    }

    // Only for methods that return a string: the cast of the result is not checked.
    static std::string CallOnForString(MonoBehaviour& behaviour, const char* methodName, void** arguments = nullptr,
                                       int count = 0)
    {
        return ManagedStringToStdString(reinterpret_cast<MonoString*>(CallOn(behaviour, methodName, arguments, count)));
    }

    // The mode is static in C#, so it has to be set before the script is created and stays until
    // it is set again. Tests therefore call this once more at their end.
    static void SetMode(const char* mode)
    {
        void* arguments[1] = {CStringToManagedString(mode)};
        CallStatic("CoroutineScript", "SetMode", arguments, 1);
    }

    // Null takes the script's reference away again; until then the static field keeps the handle
    // from being collected.
    static void SetOperation(MonoObject* operation)
    {
        void* arguments[1] = {operation};
        CallStatic("CoroutineScript", "SetOperation", arguments, 1);
    }

    // The overload decides the managed type: Box(3) makes an Int32 and Box(2.9) a Double. Boxing
    // copies the value, so the address of the parameter need not outlive the call.
    static MonoObject* Box(int value)
    {
        return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    }
    static MonoObject* Box(double value)
    {
        return mono_value_box(mono_domain_get(), mono_get_double_class(), &value);
    }
};
} // namespace

// Signatures ---------------------------------------------------------------------

TEST_F(ScriptComponentTest, UnfitSignaturesAreReportedOnceAndLeaveTheirSlotsEmpty)
{
    // Opened before the script asset is made, since the complaints come while its methods are
    // looked up and not when they are called.
    LogCapture log;
    MonoScript* script = Script("BadSignatureScript");
    // Unfit methods do not spoil the class: it still counts as a behaviour, and only the slots
    // concerned stay empty.
    ASSERT_EQ(kScriptTypeMonoBehaviourDerived, script->GetScriptType());
    const MonoScript::MethodCache& cache = script->GetMethodCache();
    EXPECT_EQ(nullptr, cache[kUpdateSlot]);
    EXPECT_EQ(nullptr, cache[kLateUpdateSlot]);
    EXPECT_TRUE(log.Contains("Script error: Update() can not be a coroutine."));
    EXPECT_TRUE(log.Contains("Script error: LateUpdate() can not take parameters."));
    EXPECT_TRUE(log.Contains("Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\n"
                             "The message will be ignored."));
    EXPECT_TRUE(log.Contains("Script error: OnBecameVisible\nThe message may not have any parameters.\n"
                             "The message will be ignored."));
    EXPECT_TRUE(log.Contains("Script error: OnApplicationPause\nThis message parameter has to be of type: \n"
                             "The message will be ignored."));
    // A well-formed handler of the same class still gets its slot. Messages follow the fixed
    // callbacks, so message n lies at kFirstMessageSlot + n; a negative ID would mean that the
    // name is unknown.
    const int accepted = GetMessageHandler().MessageNameToID("OnTriggerExit");
    ASSERT_GE(accepted, 0);
    EXPECT_NE(nullptr, cache[size_t(kFirstMessageSlot + accepted)]);
    // Two complaints about the update methods and three about messages, so none was reported
    // twice.
    EXPECT_EQ(5u, log.Entries().size());
}

TEST_F(ScriptComponentTest, AnUnfitUpdateIsReportedAndNeverCalled)
{
    struct Case
    {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"BadSignatureScript", "Script error: Update() can not be a coroutine."},
        {"UpdateWithParameterScript", "Script error: Update() can not take parameters."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that the count of one belongs to this script alone.
        LogCapture log;
        MonoScript* script = Script(c.script);
        EXPECT_EQ(1u, log.Count(c.error)) << c.script;
        EXPECT_EQ(nullptr, script->GetMethodCache()[kUpdateSlot]) << c.script;
        NewScripted(c.script);
        // The component is live here, so an empty trace shows that the rejected method was not
        // reached by another way either.
        EXPECT_EQ("", Frame()) << c.script;
    }
}

TEST_F(ScriptComponentTest, StartAsPlainMethodOrCoroutineFillsItsSlots)
{
    // A plain Start fills both slots, while one that returns an iterator fills only the coroutine
    // slot; the pair tells the two kinds apart.
    const MonoScript::MethodCache& plain = Script("LifeCycleScript")->GetMethodCache();
    EXPECT_NE(nullptr, plain[kStartSlot]);
    EXPECT_NE(nullptr, plain[kCoroutineStartSlot]);
    const MonoScript::MethodCache& coroutine = Script("CoroutineStartScript")->GetMethodCache();
    EXPECT_EQ(nullptr, coroutine[kStartSlot]);
    EXPECT_NE(nullptr, coroutine[kCoroutineStartSlot]);

    NewScripted("CoroutineStartScript");
    // The two entries come in separate frames, so Start was stepped as a coroutine and its yield
    // waited for the next frame.
    EXPECT_EQ("Start0", Frame());
    EXPECT_EQ("Start1", Frame());
}

namespace
{
// Writes the object through its virtual transfer into a vector that starts empty. Finish has to
// come before the return, as the writer may still hold bytes that have not reached the vector.
std::vector<uint8_t> WriteObject(Object& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer transfer;
    transfer.Attach(store);
    object.VirtualTransferWrite(transfer);
    transfer.Finish();
    return bytes;
}

// Takes the bytes by value, so the reader works on a copy and the caller's vector stays as
// written. The result is the position where reading ended; callers compare it with the size to
// notice a reader that consumes more or less than the writer produced.
size_t ReadObject(Object& object, std::vector<uint8_t> bytes)
{
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer;
    transfer.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    return transfer.End();
}
}

// Update, FixedUpdate, LateUpdate and coroutine steps keep compiled entry
// points; methods of other shapes keep none and go through the runtime's invoke.
TEST_F(ScriptComponentTest, CallbacksAndCoroutineStepsKeepCompiledEntryPoints)
{
    MonoScript* script = Script("LifeCycleScript");
    ASSERT_NE(script, nullptr);
    const MonoScript::EntryPointCache& entryPoints = script->GetEntryPointCache();
    for (int slot : {int(kUpdateSlot), int(kLateUpdateSlot), int(kFixedUpdateSlot)})
        EXPECT_NE(entryPoints[size_t(slot)], nullptr) << "slot " << slot;
    MonoDomain* domain = mono_domain_get();
    MonoClass* klass = TestClass("CoroutineScript");
    EXPECT_EQ(GetCompiledMethodThunk(domain, mono_class_get_method_from_name(klass, "SetMode", 1)), nullptr)
        << "a static method with an argument";
    // A null method is allowed and gives null, so the result of a failed look-up can be passed
    // straight on.
    EXPECT_EQ(GetCompiledMethodThunk(domain, nullptr), nullptr);

    MonoBehaviour* coroutine = NewScripted("CoroutineStartScript");
    ASSERT_NE(coroutine, nullptr);
    EXPECT_EQ("Start0", Frame());
    // After its first step the waiting coroutine hangs in the behaviour's list, and the node leads
    // to the state through its owner. The cast relies on this list holding nothing but
    // CoroutineListNode entries.
    IntrusiveListNode* node = coroutine->GetCoroutineList().GetFirst();
    ASSERT_NE(node, nullptr);
    const CoroutineState* state = static_cast<CoroutineListNode*>(node)->owner;
    EXPECT_NE(state->m_MoveNextEntryPoint, nullptr);
    EXPECT_NE(state->m_CurrentEntryPoint, nullptr);
    EXPECT_EQ("Start1", Frame()) << "the next step through the entry points";
}

// A throwing Update is logged once a frame, through its entry point, with
// the text, file and line the runtime's invoke gives, and frames go on.
TEST_F(ScriptComponentTest, AThrowingUpdateIsLoggedEachFrameLikeTheGenericInvoke)
{
    MonoBehaviour* behaviour = NewScripted("ThrowingUpdateScript");
    ASSERT_NE(behaviour, nullptr);
    // Without an entry point the frames would use the generic invoke as well, and the test would
    // compare that path with itself.
    ASSERT_NE(behaviour->GetEntryPoint(kUpdateSlot), nullptr);
    // The first frame runs outside the capture, so anything written only at the start of the
    // script's life stays out of the comparison.
    Frame();
    Take();

    testing::internal::CaptureStdout();
    std::string traced = Frame() + ";" + Frame();
    std::string throughEntryPoint = testing::internal::GetCapturedStdout();
    EXPECT_EQ(traced, "Update;Update");

    testing::internal::CaptureStdout();
    behaviour->CallMethodIfActive(behaviour->GetMethod(kUpdateSlot), nullptr);
    std::string throughInvoke = testing::internal::GetCapturedStdout();
    Take();

    const std::string expected = "InvalidOperationException: update failed";
    // Checked before the equality, which two empty outputs would satisfy as well.
    ASSERT_NE(throughInvoke.find(expected), std::string::npos) << throughInvoke;
    ASSERT_NE(throughInvoke.find("(Filename: "), std::string::npos) << throughInvoke;
    // Two frames were captured through the entry point but only one call through the invoke, hence
    // the text twice.
    EXPECT_EQ(throughEntryPoint, throughInvoke + throughInvoke);
}

// A script with OnGUI joins the GUI manager; releasing the manager and the
// class clean-up at shut-down leave no node behind, and a behaviour still
// alive then goes safely later.
TEST_F(ScriptComponentTest, ShutDownEmptiesTheGUIAndRenderObjectLists)
{
    // Has to exist before the script is created, since the script joins it on the way to becoming
    // active.
    CreateImmediateGUIManager();
    MonoBehaviour* behaviour = NewScripted("GUIAndRenderObjectScript");
    ASSERT_NE(behaviour, nullptr);
    ASSERT_TRUE(GetImmediateGUIManager().HasGUIScripts());
    ASSERT_FALSE(GetRenderObjectBehaviourList().IsEmpty());
    // The behaviour stays alive across the release and the clean-up on purpose. When it is
    // destroyed afterwards it leaves lists that are already empty, and must not reach into the
    // freed manager.
    ReleaseImmediateGUIManager();
    MonoBehaviour::CleanupClass();
    EXPECT_TRUE(GetRenderObjectBehaviourList().IsEmpty());
    DestroyObjectImmediate(&behaviour->GetGameObject());
    // Asked without creating one: the late destruction must not have brought the manager back.
    EXPECT_EQ(GetImmediateGUIManagerIfExists(), nullptr);
}

TEST_F(ScriptComponentTest, StreamsHoldTheClassNamingAndTheScriptReference)
{
    MonoScript* script = Script("LifeCycleScript");
    MonoScript* scriptCopy = Object::Produce<MonoScript>();
    std::vector<uint8_t> scriptBytes = WriteObject(*script);
    EXPECT_EQ(scriptBytes.size(), ReadObject(*scriptCopy, scriptBytes));
    EXPECT_EQ("LifeCycleScript", scriptCopy->GetScriptClassName());
    EXPECT_EQ("NivexTests", scriptCopy->GetNameSpace());
    EXPECT_EQ("NivexEngineTests.dll", scriptCopy->GetAssemblyName());
    EXPECT_EQ(std::string("LifeCycleScript"), scriptCopy->GetName());
    // The stream is aligned to four bytes; names of 15 and 10 characters, like the class name and
    // namespace here, must not leave its end uneven.
    EXPECT_EQ(0u, scriptBytes.size() % 4);
    DeleteObject(scriptCopy);

    // A read script reference builds the instance.
    MonoBehaviour* behaviour = NewScripted("LifeCycleScript");
    std::vector<uint8_t> behaviourBytes = WriteObject(*behaviour);
    MonoBehaviour* behaviourCopy = Object::Produce<MonoBehaviour>();
    EXPECT_EQ(behaviourBytes.size(), ReadObject(*behaviourCopy, behaviourBytes));
    // The reference resolves to the script that is already loaded and not to a second copy of it.
    EXPECT_EQ(script, behaviourCopy->GetScript());
    EXPECT_TRUE(behaviourCopy->IsInstanceAlive());
    DeleteObject(behaviourCopy);
}

// Life cycle -----------------------------------------------------------------------

TEST_F(ScriptComponentTest, ActiveScriptRunsItsCallbacksInFrameOrder)
{
    MonoBehaviour* behaviour = NewScripted("LifeCycleScript");
    // These two run while the component is being added, before any frame. Start waits for the
    // first frame, where it precedes FixedUpdate, and is missing from the second.
    EXPECT_EQ("Awake,OnEnable", Take());
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Frame());
    EXPECT_EQ("FixedUpdate,Update,LateUpdate", Frame());
    DestroyObjectImmediate(&behaviour->GetGameObject());
    EXPECT_EQ("OnDisable,OnDestroy", Take());
}

TEST_F(ScriptComponentTest, InactiveScriptGetsNothingUntilActivated)
{
    GameObject* gameObject = NewGameObject("Inactive");
    // Made inactive before the script is added; on an active object Awake would already run inside
    // AddScript.
    gameObject->MakeInactive(kScriptDeactivate);
    AddScript(*gameObject, "LifeCycleScript");
    EXPECT_EQ("", Take());
    EXPECT_EQ("", Frame());
    // Activation delivers the Awake that was held back as well as OnEnable, and Start follows in
    // the next frame as usual.
    gameObject->MakeActive();
    EXPECT_EQ("Awake,OnEnable", Take());
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Frame());
}

TEST_F(ScriptComponentTest, DisablingBeforeStartDelaysStartUntilEnabledAgain)
{
    MonoBehaviour* behaviour = NewScripted("LifeCycleScript");
    Take();
    // Awake has run by now but Start has not. Disabling only postpones Start: it comes in the
    // first frame after the script is enabled again, without a second Awake.
    behaviour->SetEnabled(false);
    EXPECT_EQ("OnDisable", Take());
    EXPECT_EQ("", Frame());
    behaviour->SetEnabled(true);
    EXPECT_EQ("OnEnable", Take());
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Frame());
}

TEST_F(ScriptComponentTest, MainRunsBeforeStartInTheSameCall)
{
    NewScripted("MainAndStartScript");
    EXPECT_EQ("Main,Start", Frame());
}

TEST_F(ScriptComponentTest, MissingScriptLeavesTheComponentWithoutInstance)
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->SetName("Nowhere");
    script->SetScriptClassName("NoSuchClass");
    script->SetNameSpace("NivexTests");
    script->SetAssemblyName("NivexEngineTests.dll");
    // Comes after the names are set, so that the class look-up sees them.
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_Scripts["NoSuchClass"] = script;
    EXPECT_EQ(kScriptTypeClassNotFound, script->GetScriptType());

    // Assigning the script is what tries to build the instance and reports the failure, so the
    // capture has to be open before that.
    LogCapture log;
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script));
    EXPECT_FALSE(behaviour->HasInstance());
    EXPECT_TRUE(log.Contains("The class defined in script file named 'Nowhere' does not match the file name!"));
    // Without a class there are no handlers, hence no bits in the mask.
    EXPECT_EQ(0u, behaviour->MessageInterestMask());
    DeleteObject(behaviour);
}

// Coroutines -----------------------------------------------------------------------

TEST_F(ScriptComponentTest, CoroutineWaitsResumeInTheirPasses)
{
    struct Case
    {
        const char* mode;
        std::vector<std::string> frames;
    };
    // Each string is the whole trace of one frame, so a coroutine that resumes in the wrong pass
    // shows up as a word in the wrong place: in the second frame f1 stands before Update, but c1
    // after it.
    const std::vector<Case> cases = {
        // Null resumes in the next frame, after Update.
        {"YieldNull", {"FixedUpdate,Update,c0,LateUpdate", "FixedUpdate,Update,c1,LateUpdate"}},
        // The next fixed step comes in the next frame, before Update.
        {"FixedStep", {"FixedUpdate,Update,f0,LateUpdate", "FixedUpdate,f1,Update,LateUpdate"}},
        // The end of the frame comes after rendering, in the same frame.
        {"EndOfFrame", {"FixedUpdate,Update,e0,LateUpdate,e1", "FixedUpdate,Update,LateUpdate"}},
        // A coroutine waiting on another resumes in the other's last step.
        {"Outer", {"FixedUpdate,Update,outer0,inner0,LateUpdate", "FixedUpdate,Update,inner1,outer1,LateUpdate"}},
    };
    for (const Case& c : cases)
    {
        SetMode(c.mode);
        MonoBehaviour* behaviour = NewScripted("CoroutineScript");
        Take();
        for (const std::string& expected : c.frames)
            EXPECT_EQ(expected, Frame()) << c.mode;
        // Destroyed before the next case, or its callbacks would turn up in that case's traces
        // too.
        DestroyObjectImmediate(&behaviour->GetGameObject());
    }
    SetMode("");
}

TEST_F(ScriptComponentTest, WaitForSecondsResumesAtTheFirstPassAfterTheDelay)
{
    SetMode("Seconds");
    NewScripted("CoroutineScript");
    Take();
    TimeManager* time = dynamic_pptr_cast<TimeManager>(GetGlobalManagerIfExists(kTimeManagerSlot));
    EXPECT_EQ("FixedUpdate,Update,s0,LateUpdate", Frame(0.25));
    // Read after the frame that wrote s0, so this is the time at which the wait began. In steps of
    // 0.25 a delay of two seconds is over at the eighth frame; the bounds below allow one more
    // step, up to 2.25, and 1e-6 for rounding.
    const double started = time->GetCurTime();
    int frames = 0;
    std::string trace;
    // Twenty frames of 0.25 make five seconds, so a coroutine that never resumes ends the loop and
    // fails the search for s1.
    while (trace.find("s1") == std::string::npos && frames < 20)
    {
        trace = Frame(0.25);
        ++frames;
    }
    EXPECT_NE(std::string::npos, trace.find("Update,s1"));
    EXPECT_GE(time->GetCurTime() - started, 2.0 - 1e-6);
    EXPECT_LT(time->GetCurTime() - started, 2.25 + 1e-6);
    SetMode("");
}

TEST_F(ScriptComponentTest, ASecondWaiterOnOneCoroutineIsRefusedAndTheFirstResumes)
{
    SetMode("TwoWaiters");
    LogCapture log;
    NewScripted("CoroutineScript");
    Take();
    EXPECT_EQ("FixedUpdate,Update,inner0,LateUpdate", Frame());
    EXPECT_EQ(1u, log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                            "can wait for another coroutine!"));
    EXPECT_EQ("FixedUpdate,Update,inner1,waiter1,LateUpdate", Frame());
    // A frame with nothing but the callbacks: the refused waiter is not resumed later, after the
    // inner coroutine has ended.
    EXPECT_EQ("FixedUpdate,Update,LateUpdate", Frame());
    SetMode("");
}

TEST_F(ScriptComponentTest, DeactivatingStopsCoroutinesAndDisablingDoesNot)
{
    SetMode("Ticking");
    MonoBehaviour* behaviour = NewScripted("CoroutineScript");
    Take();
    EXPECT_EQ("FixedUpdate,Update,tick,LateUpdate", Frame());
    // From here the callbacks vanish from the trace while the tick goes on: coroutines depend on
    // the game object being active and not on the script being enabled.
    behaviour->SetEnabled(false);
    EXPECT_EQ("tick", Frame());
    EXPECT_EQ("tick", Frame());
    behaviour->GetGameObject().MakeInactive(kScriptDeactivate);
    EXPECT_EQ("", Frame());
    // The coroutine was ended and not paused, so activating the object does not bring it back. The
    // callbacks stay away too, because the script is still disabled.
    behaviour->GetGameObject().MakeActive();
    EXPECT_EQ("", Frame());
    SetMode("");
}

TEST_F(ScriptComponentTest, CoroutineThatFinishesInItsFirstStepGivesNoHandle)
{
    MonoBehaviour* behaviour = NewScripted("CoroutineScript");
    // The only step runs inside the call that starts the coroutine, so nothing is left to wait for
    // when that call returns. The check itself is made in C#, and its result arrives as a boxed
    // bool.
    MonoObject* result = CallOn(*behaviour, "FinishedCoroutineGivesNoHandle");
    ASSERT_NE(nullptr, result);
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(result)));
    EXPECT_EQ("once", Take());
}

TEST_F(ScriptComponentTest, WaitingOnAnOperationResumesWhenItCompletesAndASecondWaiterDoesNotLeak)
{
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    CollectGarbage();
    // Taken after a forced collection, so that records still held by dead handles of earlier tests
    // are not counted.
    const int recordsBefore = GetLiveCoroutineRecordCount();
    // The test keeps the reference that comes with the new object, so the operation can be
    // inspected until the Release at the end, whatever happens to its handle.
    ManualOperation* operation = new ManualOperation();
    operation->AddRef();  // the handle's reference
    MonoObject* handle = NewManagedAsyncOperation(operation);
    ASSERT_NE(nullptr, handle);
    SetOperation(handle);

    LogCapture log;
    MonoBehaviour* behaviour = NewScripted("CoroutineScript");
    CallOn(*behaviour, "StartBothOperationWaiters");
    EXPECT_EQ("op0", Take());
    EXPECT_TRUE(log.Contains("This asynchronous operation is already being yielded from another coroutine. An "
                             "asynchronous operation can only be yielded once."));
    // The refused waiter simply goes on in the next frame, as after a null yield, and writes op2.
    // The accepted one stays silent, since the operation is not done.
    EXPECT_EQ("FixedUpdate,Update,op2,LateUpdate", Frame());
    EXPECT_EQ("FixedUpdate,Update,LateUpdate", Frame());
    EXPECT_EQ(3, operation->GetRefCount()) << "ours, the handle's and the waiting coroutine's";

    operation->done = true;
    // The flag alone only changes what IsDone reports. This call resumes the waiter at once,
    // outside any frame, and the coroutine gives up its reference: three become two.
    operation->InvokeCoroutine();
    EXPECT_EQ("op1", Take());
    EXPECT_EQ(2, operation->GetRefCount());
    CollectGarbage();
    EXPECT_EQ(recordsBefore, GetLiveCoroutineRecordCount()) << "no record outlives its coroutine";

    // Frees the handle for collection, which is what gives up the handle's own reference; the line
    // after it gives up the test's.
    SetOperation(nullptr);
    operation->Release();
}

TEST_F(ScriptComponentTest, TenThousandDroppedHandlesUnderCollectionsLeakNothing)
{
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    CollectGarbage();
    const int recordsBefore = GetLiveCoroutineRecordCount();
    NewScripted("ManyCoroutinesScript");
    Frame();
    // All the records exist at once at this point. Without this check the comparison at the end
    // could pass merely because no coroutine was started.
    EXPECT_GE(GetLiveCoroutineRecordCount(), recordsBefore + 10000);
    // Further frames let the coroutines run to their end, so that the collection finds only
    // dropped handles.
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    CollectGarbage();
#if defined(__SANITIZE_ADDRESS__)
    // The collector scans the stack conservatively; the address sanitizer's
    // larger frames leave a stale pointer to one record where it looks.
    EXPECT_LE(GetLiveCoroutineRecordCount(), recordsBefore + 1);
#else
    EXPECT_EQ(recordsBefore, GetLiveCoroutineRecordCount());
#endif
}

// Invokes --------------------------------------------------------------------------

TEST_F(ScriptComponentTest, InvalidRepeatRatesRaiseInTheScript)
{
    MonoBehaviour* behaviour = NewScripted("InvokeScript");
    const std::string refusal = "Invoke repeat rate has to be larger than 0.00001F)";
    // The limit itself is refused, as the rate has to be larger. NaN is in the list because every
    // comparison with it is false: a check written as "rate <= limit" would let it through.
    for (float rate : {0.00001f, -1.0f, std::nanf("")})
    {
        void* arguments[1] = {&rate};
        EXPECT_EQ(refusal, CallOnForString(*behaviour, "TryRepeatRate", arguments, 1)) << rate;
    }
    // 0.00002 lies just above the limit. Zero lies below it and is still accepted, so the check
    // has to treat zero apart from other small rates.
    for (float rate : {0.00002f, 0.0f})
    {
        void* arguments[1] = {&rate};
        EXPECT_EQ("accepted", CallOnForString(*behaviour, "TryRepeatRate", arguments, 1)) << rate;
    }
}

TEST_F(ScriptComponentTest, CancelInvokeByNameLeavesTheOthers)
{
    MonoBehaviour* behaviour = NewScripted("InvokeScript");
    EXPECT_EQ("False True True", CallOnForString(*behaviour, "CancelOnlyA"));
    std::string trace;
    // Twelve frames of 0.5 cover six seconds. The traces are joined without a separator, so a lone
    // "B" means that the cancelled invoke never ran and the other ran exactly once.
    for (int frame = 0; frame < 12; ++frame)
        trace += Frame(0.5);
    EXPECT_EQ("B", trace);
    EXPECT_FALSE(behaviour->IsInvoking());
}

// Messages -------------------------------------------------------------------------

TEST_F(ScriptComponentTest, CallsByNameAdaptTheArgument)
{
    MonoBehaviour* behaviour = NewScripted("MessageScript");
    GameObject& gameObject = behaviour->GetGameObject();
    Take();
    // The argument is converted to the parameter's type: the Int32 3 arrives as 3.0, the Double
    // 2.9 is cut to 2 and not rounded, and a method without parameters is called with the argument
    // dropped.
    EXPECT_TRUE(SendMessageToScripts(gameObject, "TakeFloat", Box(3)));
    EXPECT_TRUE(SendMessageToScripts(gameObject, "TakeInt", Box(2.9)));
    EXPECT_TRUE(SendMessageToScripts(gameObject, "NoParameters", Box(1)));
    EXPECT_TRUE(SendMessageToScripts(gameObject, "TakeString", reinterpret_cast<MonoObject*>(CStringToManagedString("text"))));
    EXPECT_EQ("float 3.0,int 2,none,string text", Take());

    LogCapture log;
    // True means that a method of this name was found, not that it ran: TwoParameters only logs
    // the mismatch, while the unknown name further down gives false.
    EXPECT_TRUE(SendMessageToScripts(gameObject, "TwoParameters", Box(1)));
    EXPECT_TRUE(log.Contains("Failed to call function TwoParameters of class MessageScript\nCalling function "
                             "TwoParameters with 1 parameter but the function requires 2."));
    EXPECT_FALSE(SendMessageToScripts(gameObject, "Missing", nullptr));

    // On an inactive object even a method that exists is not found, so the result is false and
    // nothing reaches the trace.
    gameObject.MakeInactive(kScriptDeactivate);
    EXPECT_FALSE(SendMessageToScripts(gameObject, "NoParameters", nullptr));
    EXPECT_EQ("", Take());
}

TEST_F(ScriptComponentTest, AHandlerReturningAnIteratorRunsAsCoroutine)
{
    MonoBehaviour* behaviour = NewScripted("MessageScript");
    Take();
    EXPECT_TRUE(SendMessageToScripts(behaviour->GetGameObject(), "AsCoroutine", nullptr));
    // The first step runs inside the send itself, before any frame; the second has to wait for
    // one.
    EXPECT_EQ("m0", Take());
    EXPECT_EQ("m1", Frame());
}

TEST_F(ScriptComponentTest, MessageInterestMaskFollowsTheHandlers)
{
    // The mask is a sum of bits: 18 is 16 + 2, two bits for a script with two handlers. Life-cycle
    // callbacks such as Update add none, which is why LifeCycleScript gives 0.
    EXPECT_EQ(1u, NewScripted("OnlyCollisionStay")->MessageInterestMask());
    EXPECT_EQ(18u, NewScripted("CollisionEnterAndRender")->MessageInterestMask());
    EXPECT_EQ(0u, NewScripted("LifeCycleScript")->MessageInterestMask());
}

// A second load of the assemblies (logged as an error, then done in full)
// leaves every script with a new instance holding its fields, references to
// other scripts included, and its callbacks running, without Awake or Start
// again.
TEST_F(ScriptComponentTest, ASecondAssemblyReloadKeepsScriptsWithTheirInstancesAndFields)
{
    MonoBehaviour* first = NewScripted("Enemy");
    MonoBehaviour* second = NewScripted("Enemy");
    MonoBehaviour* callbacks = NewScripted("LifeCycleScript");
    ASSERT_TRUE(first != nullptr && second != nullptr && callbacks != nullptr);
    // The Enemy scripts write nothing to the trace, so all these entries belong to the third
    // script.
    EXPECT_EQ("Awake,OnEnable,Start,FixedUpdate,Update,LateUpdate", Frame());
    // Once the assemblies are loaded again, this pointer serves only for the comparison with the
    // new instance.
    MonoObject* oldInstance = first->GetInstance();
    int health = 42;
    // Valid for the current load only. After the reload the class is asked for again through
    // GetClass before a field is looked up.
    MonoClass* enemy = first->GetClass();
    mono_field_set_value(oldInstance, mono_class_get_field_from_name(enemy, "health"), &health);
    // A reference field takes the object pointer itself, whereas the int above is passed by
    // address.
    mono_field_set_value(oldInstance, mono_class_get_field_from_name(enemy, "partner"), second->GetInstance());

    MonoManager& manager = *MonoManagerInstanceIfExists();
    {
        LogCapture log;
        // Keeps the expected error out of the test's own output; the captured text is thrown away,
        // as the log capture does the checking.
        testing::internal::CaptureStdout();
        manager.ReloadAssemblies(manager.GetAvailableAssemblies());
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Contains("Reload Assembly may not be called multiple times in the player"));
    }

    for (MonoBehaviour* behaviour : {first, second, callbacks})
    {
        ASSERT_TRUE(behaviour->HasInstance());
        EXPECT_TRUE(behaviour->IsInstanceAlive());
        // Passes when exactly one side is true: Enemy has no Update, so its slot is empty, while
        // LifeCycleScript must have found its method again in the new load.
        EXPECT_NE(behaviour->GetMethod(kUpdateSlot) == nullptr, behaviour == callbacks);
    }
    EXPECT_NE(first->GetInstance(), oldInstance);
    int restored = 0;
    mono_field_get_value(first->GetInstance(), mono_class_get_field_from_name(first->GetClass(), "health"), &restored);
    EXPECT_EQ(42, restored);
    // The partner field has to point to the second script's new instance; a field copied as it was
    // would still refer to the old one. The comparison is made in C#.
    void* arguments[1] = {second->GetInstance()};
    MonoObject* same = CallOn(*first, "PartnerIs", arguments, 1);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(same)));
    EXPECT_EQ("FixedUpdate,Update,LateUpdate", Frame());
}

// OnGUI through the GUI manager: Start runs first, the script sees a managed
// copy of the event, using it marks the mouse used, an unused click drops
// the keyboard control, and an exception is logged without ending the pass.
TEST_F(ScriptComponentTest, OnGUIRunsThroughTheGUIManager)
{
    CreateImmediateGUIManager();
    ASSERT_NE(NewScripted("GUIEventScript"), nullptr);
    // The GUI script keeps a log of its own in static state, apart from the trace. Each call takes
    // what was written since the one before.
    auto take = [] {
        return ManagedStringToStdString(reinterpret_cast<MonoString*>(CallStatic("GUIEventScript", "TakeLog", nullptr, 0)));
    };
    // The arguments name the event type to use and the one to throw on; -1 turns either off.
    auto configure = [](int use, int raise) {
        void* arguments[2] = {&use, &raise};
        CallStatic("GUIEventScript", "Configure", arguments, 2);
    };
    auto keyboardControl = [] {
        return *static_cast<int*>(mono_object_unbox(CallStatic("GUIEventScript", "KeyboardControl", nullptr, 0)));
    };
    // Any control but 0 would do, since 0 is what remains when the keyboard control is dropped.
    int control = 5;
    void* controlArgument[1] = {&control};
    CallStatic("GUIEventScript", "SetKeyboardControl", controlArgument, 1);

    ImmediateGUIManager& gui = GetImmediateGUIManager();
    InputEvent down;
    down.type = InputEvent::kMouseDown;
    down.mousePosition = Vector2f(12.0f, 3.0f);
    gui.QueueEvent(down);
    gui.SendQueuedEvents();
    // The script is called twice for the one event: an entry 8 comes first, then the event itself
    // with the x of its mouse position, 12. The repaint below has the same pair with 7.
    EXPECT_EQ(take(), "Start 8 0@12 ");
    EXPECT_EQ(keyboardControl(), 0) << "a click nothing used drops the keyboard control";
    EXPECT_FALSE(gui.GetMouseUsed());

    configure(InputEvent::kMouseDown, -1);
    CallStatic("GUIEventScript", "SetKeyboardControl", controlArgument, 1);
    gui.QueueEvent(down);
    gui.SendQueuedEvents();
    // Start is missing this time, as it ran before the first event. This click was used, so the
    // keyboard control stays at 5.
    EXPECT_EQ(take(), "8 0@12 ");
    EXPECT_TRUE(gui.GetMouseUsed());
    EXPECT_EQ(keyboardControl(), 5);

    configure(-1, InputEvent::kRepaint);
    testing::internal::CaptureStdout();
    gui.Repaint();
    const std::string output = testing::internal::GetCapturedStdout();
    // Both calls left their entry although the repaint threw: the exception ends up as text on
    // standard output and does not escape from the pass.
    EXPECT_EQ(take(), "8 7 ");
    EXPECT_NE(output.find("InvalidOperationException: GUI failed"), std::string::npos) << output;
    // These settings are static and would still hold for the next test that uses the script.
    configure(-1, -1);
    ReleaseImmediateGUIManager();
}

// A list handle whose object is gone is replaced by a new list, with an
// error naming the script, and the script's passes go on.
TEST_F(ScriptComponentTest, AStaleGUIIDListHandleIsRecreatedWithAnError)
{
    CreateImmediateGUIManager();
    // Given a telling name because the expected error quotes it together with the class.
    GameObject* holder = NewGameObject("Menu Holder");
    MonoBehaviour* behaviour = AddScript(*holder, "GUIEventScript");
    ASSERT_NE(behaviour, nullptr);
    auto take = [] {
        return ManagedStringToStdString(reinterpret_cast<MonoString*>(CallStatic("GUIEventScript", "TakeLog", nullptr, 0)));
    };
    ImmediateGUIManager& gui = GetImmediateGUIManager();
    // The first pass also brings Start; with its log thrown away, the pass after the damage can be
    // compared with a plain "8 7 ".
    gui.Repaint();
    take();
    MonoObject* first = behaviour->GetOrCreateGUIIDList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, behaviour->GetOrCreateGUIIDList()) << "a live list is kept";

    // Brings about the state under test: the behaviour still has a handle, but no list stands
    // behind it.
    behaviour->FreeGUIIDListHandleForTests();
    {
        LogCapture log;
        gui.Repaint();
        // Asserted and not just expected, since the next statement reads the first entry.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "GUI ID List is invalid. Recreating GUI ID List: Menu Holder class: GUIEventScript");
    }
    EXPECT_EQ(take(), "8 7 ") << "the pass ran on the new list";
    MonoObject* second = behaviour->GetOrCreateGUIIDList();
    EXPECT_NE(second, first);
    {
        LogCapture log;
        gui.Repaint();
        EXPECT_TRUE(log.Entries().empty()) << "the new list is kept";
    }
    EXPECT_EQ(behaviour->GetOrCreateGUIIDList(), second);
    take();
    // The manager is global, so it goes before another test creates one.
    ReleaseImmediateGUIManager();
}
