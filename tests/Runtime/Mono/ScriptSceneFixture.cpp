/*
 * Builds a scene around the managed runtime, drives it frame by frame and takes it down again.
 * Creation helpers record what they make in m_Objects, m_Slots and m_Scripts, and TearDown walks
 * those three records. Calls into test classes go through TestClass to mono_runtime_invoke;
 * CallStatic turns a failure into a failed expectation, while RunCheck returns it as text. Frame
 * advances a fake clock shared by the whole file, runs the player loop and hands back the script
 * trace. StartFrames has to come before Frame, since it installs that clock and the managers of
 * the loop.
 */
#include "ScriptSceneFixture.h"

#include "ManagedRuntimeFixture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
// Frames advance this clock, never the wall clock, so that frame times are exact.
double gFakeRealTime = 10.0;
// Handed to TimeManager as its time source; only StartFrames and Frame change the value it
// returns.
double FakeRealTime()
{
    return gFakeRealTime;
}
} // namespace

void ScriptSceneFixture::SetUp()
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    static bool registered = false;
    // Registration is process-wide, so the static flag lets only the first test that gets here do
    // it. If the assertion above fails, the flag stays unset for the next test.
    if (!registered)
    {
        registered = true;
        MonoBehaviour::InitializeClass();
        GameObject::BuildClassMessageTable();
    }
}

void ScriptSceneFixture::TearDown()
{
    // IDs are kept instead of pointers because a test may already have destroyed an object; its ID
    // then finds nothing and is skipped.
    for (int id : m_Objects)
    {
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    }
    // Managers and script assets stay in place until the game objects that may use them are gone.
    for (int slot : m_Slots)
    {
        if (GameManager* manager = GetGlobalManagerIfExists(slot))
            DeleteObject(manager);
        // Without this the table would carry a dangling pointer into the next test.
        GetGlobalManagerTable().managers[slot] = nullptr;
    }
    for (auto& entry : m_Scripts)
        DeleteObject(entry.second);
    TimeManager::SetRealTimeFunction(nullptr);
    // Comes last so that lines traced during the destruction above are dropped too.
    Take();
}

void ScriptFramesFixture::SetUp()
{
    ScriptSceneFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure must be
    // looked for here.
    if (HasFatalFailure())
        return;
    StartFrames();
    Take();
}

void ScriptSceneFixture::StartFrames()
{
    // The clock is rewound and installed before ResetTime, so time starts at 10.0 however far
    // earlier tests moved it.
    gFakeRealTime = 10.0;
    TimeManager::SetRealTimeFunction(&FakeRealTime);
    TimeManager* time = Object::Produce<TimeManager>();
    // The fixed step equals the default of Frame(), so a default frame advances the clock by one
    // step.
    time->SetFixedDeltaTime(0.02f);
    time->SetMaximumDeltaTime(1.0f);
    time->ResetTime();
    Place(kTimeManagerSlot, time);
    Place(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    ResetPlayerLoopState();
}

PhysicsManager* ScriptSceneFixture::PlacePhysicsManager()
{
    if (GetPhysicsSDK() == nullptr)
        PhysicsManager::InitializePhysics();
    EXPECT_NE(GetPhysicsSDK(), nullptr);
    PhysicsManager* manager = Object::Produce<PhysicsManager>();
    manager->Reset();
    // Placed before Awake, so that code run by Awake can already find the manager in its slot.
    Place(kPhysicsManagerSlot, manager);
    manager->Awake(kDefaultAwakeFromLoad);
    return manager;
}

void ScriptSceneFixture::Place(int slot, GameManager* manager)
{
    GetGlobalManagerTable().managers[slot] = manager;
    // The slot is remembered, not the pointer: tear-down deletes whichever manager occupies it by
    // then.
    m_Slots.push_back(slot);
}

MonoScript* ScriptSceneFixture::Script(const std::string& className)
{
    // A reference into the map, so the assignment below also stores the asset. A class not asked
    // for before gets a null entry here, which marks it as still to be made.
    MonoScript*& script = m_Scripts[className];
    if (script == nullptr)
    {
        script = Object::Produce<MonoScript>();
        script->SetName(className.c_str());
        script->SetScriptClassName(className);
        script->SetNameSpace("NivexTests");
        script->SetAssemblyName("NivexEngineTests.dll");
        // The names are complete before Awake and AddScript see the asset; namespace and assembly
        // match those TestClass searches.
        script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EnsureManagedRuntime().manager->AddScript(script);
    }
    return script;
}

MonoBehaviour* ScriptSceneFixture::AddScript(GameObject& gameObject, const std::string& className)
{
    std::string error;
    Component* component = AddComponentToGameObject(gameObject, MonoBehaviour::kClassID, Script(className), &error);
    EXPECT_NE(nullptr, component) << error;
    return static_cast<MonoBehaviour*>(component);
}

GameObject* ScriptSceneFixture::NewGameObject(const char* name, GameObject* parent)
{
    // The null ends the variable list of component names.
    GameObject* gameObject = NewGameObjectWithComponents(name, "Transform", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    return gameObject;
}

MonoBehaviour* ScriptSceneFixture::NewScripted(const std::string& className)
{
    return AddScript(*NewGameObject(className.c_str()), className);
}

// Null when there is no manager, which the callers report as a missing method.
MonoClass* ScriptSceneFixture::TestClass(const char* className)
{
    MonoManager* manager = EnsureManagedRuntime().manager;
    return manager != nullptr ? manager->FindClassInAssembly(className, "NivexTests", "NivexEngineTests.dll")
                              : nullptr;
}

// Arguments follow the Mono convention: value types by address, references as the object pointer
// itself. The lookup goes by name and count, so overloads with equal counts cannot be told apart.
MonoObject* ScriptSceneFixture::CallStatic(const char* className, const char* methodName, void** arguments,
                                           int count)
{
    MonoClass* klass = TestClass(className);
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, count) : nullptr;
    EXPECT_NE(nullptr, method) << className << "." << methodName;
    if (method == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << className << "." << methodName;
    return result;
}

std::string ScriptSceneFixture::RunCheck(const char* className, const char* methodName, void** arguments, int count,
                                         MonoObject** result)
{
    MonoClass* klass = TestClass(className);
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, count) : nullptr;
    if (method == nullptr)
        return std::string("no method ") + className + "." + methodName;
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (result != nullptr)
        *result = value;
    if (exception == nullptr)
        return "";
    // The message only: formatting the whole exception walks its stack trace.
    MonoMethod* getMessage = mono_class_get_method_from_name(mono_get_exception_class(), "get_Message", 0);
    // Catches what get_Message itself may raise, so that describing one exception does not raise
    // another.
    MonoObject* inner = nullptr;
    MonoObject* text = getMessage != nullptr ? mono_runtime_invoke(getMessage, exception, nullptr, &inner) : nullptr;
    return std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
           (text != nullptr ? ManagedStringToStdString(reinterpret_cast<MonoString*>(text)) : "");
}

std::string ScriptSceneFixture::Take()
{
    return ManagedStringToStdString(reinterpret_cast<MonoString*>(CallStatic("ScriptTrace", "Take", nullptr, 0)));
}

std::string ScriptSceneFixture::Frame(double realSeconds)
{
    // The clock moves before the loop runs: the first default frame after StartFrames sees 10.02.
    gFakeRealTime += realSeconds;
    PlayerLoop(false, true);
    return Take();
}

void ScriptSceneFixture::CollectGarbage()
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    // An object with a finalizer outlives the collection that finds it, and so does what it refers
    // to; later rounds reclaim what the finalizers released.
    for (int round = 0; round < 3; ++round)
    {
        mono_runtime_invoke(mono_class_get_method_from_name(gc, "Collect", 0), nullptr, nullptr, nullptr);
        mono_runtime_invoke(mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0), nullptr, nullptr,
                            nullptr);
    }
}
