#pragma once
// The scene that script tests run in: the managed runtime started and script
// components registered, script assets of NivexEngineTests.dll made on
// demand, game objects and global managers that tear-down destroys again,
// and frames of the player loop over a fake real-time clock. Test suites
// derive from it and add what only they need.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"

class GameManager;
class PhysicsManager;
class GameObject;
class MonoBehaviour;
class MonoScript;

class ScriptSceneFixture : public ::testing::Test
{
protected:
    // Fails the test when the managed runtime did not start; a derived
    // SetUp checks HasFatalFailure() before it goes on.
    void SetUp() override;
    // Destroys the objects of m_Objects, the managers placed with Place()
    // and the script assets of Script(), and drops what the scripts traced.
    void TearDown() override;

    // A TimeManager over the fake clock and a DelayedCallManager in their
    // slots, and a player loop that starts afresh.
    void StartFrames();
    // Puts the manager in the global slot; tear-down deletes it.
    void Place(int slot, GameManager* manager);
    // Starts the physics kit once per process and places a fresh, awake
    // physics manager.
    PhysicsManager* PlacePhysicsManager();

    // The script asset of the test class, made once per test.
    MonoScript* Script(const std::string& className);
    MonoBehaviour* AddScript(GameObject& gameObject, const std::string& className);
    GameObject* NewGameObject(const char* name, GameObject* parent = nullptr);
    // A new game object named after the class, carrying that script.
    MonoBehaviour* NewScripted(const std::string& className);

    static MonoClass* TestClass(const char* className);
    // Calls a static method of a test class; the method must exist and must
    // not raise.
    static MonoObject* CallStatic(const char* className, const char* methodName, void** arguments, int count);
    // Calls a static check method of a test class: "" when it returned, else
    // the class and message of what it raised. The method's result, if any,
    // goes to result.
    static std::string RunCheck(const char* className, const char* methodName, void** arguments, int count,
                                MonoObject** result = nullptr);
    // What the scripts traced since the last Take.
    static std::string Take();
    // One frame after realSeconds; what the scripts traced in it.
    static std::string Frame(double realSeconds = 0.02);
    // Runs the finalizers of every dropped handle.
    static void CollectGarbage();

    // Destroyed at tear-down: the game objects of NewGameObject() and
    // whatever else a test adds.
    std::vector<int> m_Objects;
    std::vector<int> m_Slots;
    std::map<std::string, MonoScript*> m_Scripts;
};

// The scene with frames set up before each test starts, and nothing traced yet.
class ScriptFramesFixture : public ScriptSceneFixture
{
protected:
    void SetUp() override;
};
