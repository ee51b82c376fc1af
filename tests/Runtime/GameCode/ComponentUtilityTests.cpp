/*
 * Tests the rules for adding components to game objects and for destroying them again. Adding
 * resolves a class name or ID, brings in required components first and refuses duplicates,
 * abstract classes and unusable scripts with fixed texts. Removal is blocked while another
 * component depends on the target, and immediate destruction runs callbacks in a set order that
 * the tests watch from inside. Refusals reach the caller through an error string or through the
 * log, so tests that expect log text hold a LogCapture. Game objects are registered by instance ID
 * for teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/ComponentRequirement.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"

namespace
{
typedef std::vector<std::string> Names;

// Make returns a game object without components, so the component lists and counts in the tests
// contain just what Add and its requirements brought in.
class ComponentUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSceneEngine(); }
    // Several tests destroy their own objects, so teardown goes by ID and handles just those still
    // alive.
    void TearDown() override
    {
        for (int id : m_GameObjects)
            DestroyGameObjectIfAlive(id);
    }
    GameObject& Make(const char* name)
    {
        GameObject* gameObject = NewActiveGameObject(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    // Leaving out the error string suits setup steps, where the returned pointer alone tells
    // whether the add worked.
    Component* Add(GameObject& gameObject, const char* name, std::string* error = nullptr)
    {
        return AddComponentByClassName(gameObject, name, error);
    }

    std::vector<int> m_GameObjects;
};
} // namespace

// Queries the class tables alone and builds no game object, so it does without the fixture and has
// to start the scene engine itself.
TEST(ComponentRequirementTest, DeclaredRequirementsApplyToDerivedClassesAndPermissionsAreExact)
{
    EnsureSceneEngine();
    const std::vector<int> transform = {Transform::kClassID};
    EXPECT_EQ(RequiredComponentsOf(Object::ClassIDForName("MeshRenderer")), transform);
    EXPECT_EQ(RequiredComponentsOf(Rigidbody::kClassID), transform);
    EXPECT_EQ(RequiredComponentsOf(BoxCollider::kClassID), transform);
    // Lists direct requirements only: Rigidbody needs a Transform itself, but that does not show
    // up here. The chain is followed when a component is actually added.
    EXPECT_EQ(RequiredComponentsOf(HingeJoint::kClassID), std::vector<int>({Rigidbody::kClassID}));
    EXPECT_EQ(RequiredComponentsOf(Object::ClassIDForName("GUILayer")), std::vector<int>({20}));
    // The requirement may name an abstract class; it is returned as declared, not expanded into
    // the concrete classes that would satisfy it.
    EXPECT_EQ(RequiredComponentsOf(AudioLowPassFilter::kClassID), std::vector<int>({AudioBehaviour::kClassID}));
    EXPECT_TRUE(RequiredComponentsOf(Transform::kClassID).empty());
    EXPECT_TRUE(RequiredComponentsOf(MonoBehaviour::kClassID).empty());
    EXPECT_TRUE(RequiredComponentsOf(Object::ClassIDForName("Animation")).empty());
    EXPECT_TRUE(RequiredComponentsOf(7).empty());

    // Permission is not inherited in either direction: HingeJoint may repeat, while its base Joint
    // and its sibling SpringJoint may not.
    EXPECT_TRUE(AllowsMultipleInstances(AudioSource::kClassID));
    EXPECT_TRUE(AllowsMultipleInstances(HingeJoint::kClassID));
    EXPECT_FALSE(AllowsMultipleInstances(AudioListener::kClassID));
    EXPECT_FALSE(AllowsMultipleInstances(BoxCollider::kClassID));
    EXPECT_FALSE(AllowsMultipleInstances(SpringJoint::kClassID));
    EXPECT_FALSE(AllowsMultipleInstances(Joint::kClassID));
    EXPECT_FALSE(AllowsMultipleInstances(7));
}

// Adding one component to an empty object also adds what it needs, placed before it in the
// component list.
TEST_F(ComponentUtilityTest, RequiredComponentsComeFirst)
{
    GameObject& gameObject = Make("Empty");
    std::string error;
    Component* renderer = Add(gameObject, "MeshRenderer", &error);
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ComponentClassNames(gameObject), Names({"Transform", "MeshRenderer"}));

    // HingeJoint asks for Rigidbody, and Rigidbody asks for Transform, so the deepest requirement
    // lands first. This object does not come from Make, so its ID is recorded by hand for
    // teardown.
    GameObject* created = NewGameObjectWithComponents("Jointed", "HingeJoint", nullptr);
    m_GameObjects.push_back(created->GetInstanceID());
    EXPECT_EQ(ComponentClassNames(*created), Names({"Transform", "Rigidbody", "HingeJoint"}));
    EXPECT_TRUE(created->IsActive());
}

// AudioBehaviour is abstract and cannot be added automatically, so the caller has to choose a
// concrete class first. This refusal goes to the log and leaves the error string empty, unlike the
// name and duplicate errors.
TEST_F(ComponentUtilityTest, AnAbstractRequirementListsItsConcreteClasses)
{
    LogCapture capture;
    GameObject& gameObject = Make("Filtered");
    std::string error;
    EXPECT_EQ(Add(gameObject, "AudioLowPassFilter", &error), nullptr);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(capture.Contains("Adding component failed. Add required component of type 'AudioListener' or "
                                 "'AudioSource' to the game object 'Filtered' first."));
    // The refused add leaves the object as empty as it was.
    EXPECT_EQ(gameObject.ComponentCount(), 0);

    ASSERT_NE(Add(gameObject, "AudioSource"), nullptr);
    // An AudioSource satisfies the requirement because a derived class counts when components are
    // added.
    EXPECT_NE(Add(gameObject, "AudioLowPassFilter", &error), nullptr) << error;
}

// A class without the permission is refused when the object already holds a component of that
// class or of one derived from it. SphereCollider is accepted beside BoxCollider, since neither is
// the other.
TEST_F(ComponentUtilityTest, SecondInstancesFollowTheExactClassPermission)
{
    GameObject& gameObject = Make("Physics");
    std::string error;
    ASSERT_NE(Add(gameObject, "BoxCollider"), nullptr);
    EXPECT_EQ(Add(gameObject, "BoxCollider", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'BoxCollider' to Physics because such a component is already added to the "
                     "game object!");
    EXPECT_NE(Add(gameObject, "SphereCollider"), nullptr);
    EXPECT_NE(Add(gameObject, "HingeJoint"), nullptr);
    EXPECT_NE(Add(gameObject, "HingeJoint"), nullptr);
    EXPECT_NE(Add(gameObject, "SpringJoint"), nullptr);
    EXPECT_EQ(Add(gameObject, "SpringJoint", &error), nullptr);
    // Collider is abstract, yet the text is the one for duplicates: the BoxCollider already counts
    // as a Collider, and that check comes before the abstract one. On an object without colliders
    // the same name gives the abstract error.
    EXPECT_EQ(Add(gameObject, "Collider", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Collider' to Physics because such a component is already added to the "
                     "game object!");
}

// A leading namespace is stripped before the lookup, the lookup is case-sensitive, and the
// messages quote the bare class name.
TEST_F(ComponentUtilityTest, NamesAreResolvedWithTheirErrorTexts)
{
    GameObject& gameObject = Make("Named");
    std::string error;
    Component* body = Add(gameObject, "NivexEngine.Rigidbody", &error);
    ASSERT_NE(body, nullptr) << error;
    EXPECT_EQ(body->ClassID(), Rigidbody::kClassID);

    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Material", "Can't add component because 'Material' is not derived from Component."},
        {"NivexEngine.Material", "Can't add component because 'Material' is not derived from Component."},
        {"NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"rigidbody", "Can't add component because class 'rigidbody' doesn't exist!"},
        {"Collider", "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
                     "derived from 'Collider' instead."},
    };
    for (const Case& c : cases)
    {
        // Without this, a call that wrote no text could pass on the message left by the case
        // before.
        error.clear();
        EXPECT_EQ(Add(gameObject, c.name, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.expected);
    }
    // Adding by class ID goes through the same check as adding by name and gives the same text.
    EXPECT_EQ(AddComponentToGameObject(gameObject, 21, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Material' is not derived from Component.");
}

// The joint pulled in the Rigidbody as its requirement, and from then on the Rigidbody is held
// until the last joint on the object is gone.
TEST_F(ComponentUtilityTest, ADependedOnComponentCannotBeRemovedUntilItsDependentIsGone)
{
    LogCapture capture;
    GameObject& gameObject = Make("Hinged");
    Component* joint = Add(gameObject, "HingeJoint");
    ASSERT_NE(joint, nullptr);
    Component* body = gameObject.FindComponentOfClass(Rigidbody::kClassID);
    ASSERT_NE(body, nullptr);

    std::string error;
    EXPECT_FALSE(CheckComponentRemovable(*body, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    // The same rule applies to direct destruction, where the reason is logged and the component
    // stays attached.
    DestroyObjectImmediate(body);
    EXPECT_TRUE(capture.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
    EXPECT_EQ(gameObject.FindComponentOfClass(Rigidbody::kClassID), body);

    // A second joint lists both dependents.
    ASSERT_NE(Add(gameObject, "FixedJoint"), nullptr);
    EXPECT_FALSE(CheckComponentRemovable(*body, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint, FixedJoint depends on it");

    DestroyObjectImmediate(gameObject.FindComponentOfClass(FixedJoint::kClassID));
    DestroyObjectImmediate(joint);
    // The string still holds the text of the previous refusal, so finding it empty shows that a
    // successful check clears it.
    EXPECT_TRUE(CheckComponentRemovable(*body, error));
    EXPECT_TRUE(error.empty());
    DestroyObjectImmediate(body);
    // The Transform that came with the Rigidbody stays; removing a component does not take its
    // requirements away.
    EXPECT_EQ(ComponentClassNames(gameObject), Names({"Transform"}));
}

// Adding and removing match differently: a derived class satisfies a requirement, but only a
// component whose own class ID is the required one is held in place.
TEST_F(ComponentUtilityTest, DependentsAreFoundByExactClassID)
{
    // The filter requires the abstract AudioBehaviour, not AudioSource itself,
    // so even the only source may leave.
    GameObject& gameObject = Make("Audio");
    Component* source = Add(gameObject, "AudioSource");
    ASSERT_NE(Add(gameObject, "AudioEchoFilter"), nullptr);
    std::string error;
    EXPECT_TRUE(CheckComponentRemovable(*source, error));
    EXPECT_TRUE(error.empty());
}

// A Transform can go only together with its game object. The IDs are read beforehand because the
// pointers and the reference no longer lead to living objects after the second destruction.
TEST_F(ComponentUtilityTest, TheTransformCannotBeDestroyedButItsGameObjectCan)
{
    LogCapture capture;
    GameObject& gameObject = Make("Solid");
    ASSERT_NE(Add(gameObject, "BoxCollider"), nullptr);
    Component* transform = gameObject.FindComponentOfClass(Transform::kClassID);
    ASSERT_NE(transform, nullptr);
    const int transformID = transform->GetInstanceID();
    const int objectID = gameObject.GetInstanceID();

    DestroyObjectImmediate(transform);
    EXPECT_TRUE(capture.Contains("Can't destroy Transform component. If you want to destroy the game object please "
                                 "call 'Destroy' on the game object instead. Destroying the transform component is "
                                 "not allowed."));
    EXPECT_EQ(InstanceIDToObjectIfLoaded(transformID), transform);

    DestroyObjectImmediate(&gameObject);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(transformID), nullptr);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(objectID), nullptr);
}

// The callback runs while the game object is being destroyed, so its attempts on the object and on
// the sibling are both turned away. Each logs the message once, hence the count of two, and the
// outer destruction still completes.
TEST_F(ComponentUtilityTest, DestroyingFromInsideDestructionIsRefused)
{
    LogCapture capture;
    GameObject& gameObject = Make("Doomed");
    CallbackComponent* component = NewTestObject<CallbackComponent>();
    gameObject.AttachComponent(*component);
    CallbackComponent* sibling = NewTestObject<CallbackComponent>();
    gameObject.AttachComponent(*sibling);
    const int objectID = gameObject.GetInstanceID();
    component->onBeforeDestroy = [&] {
        DestroyObjectImmediate(&gameObject);
        DestroyObjectImmediate(sibling);
    };

    DestroyObjectImmediate(&gameObject);
    EXPECT_EQ(capture.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                            "OnDisable or OnDestroy."),
              2u);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(objectID), nullptr);
}

// An active object's component is deactivated before its before-destroy callback runs; on an
// inactive object that step is left out.
TEST_F(ComponentUtilityTest, ComponentDestructionDeactivatesOnlyOnActiveObjects)
{
    GameObject& active = Make("Active");
    CallbackComponent* onActive = NewTestObject<CallbackComponent>();
    active.AttachComponent(*onActive);
    std::vector<int> modes;
    int beforeDestroyCalls = 0;
    onActive->onBeforeDestroy = [&] {
        // Copied out here because the component is deleted by the time DestroyObjectImmediate
        // returns and can no longer be read.
        modes = onActive->inactiveModes;
        beforeDestroyCalls = onActive->beforeDestroyCalls;
    };
    DestroyObjectImmediate(onActive);
    EXPECT_EQ(modes, std::vector<int>({kDestroyComponentDeactivate}));
    EXPECT_EQ(beforeDestroyCalls, 1);
    EXPECT_EQ(active.ComponentCount(), 0);

    GameObject& inactive = Make("Inactive");
    inactive.MakeInactive(kScriptDeactivate);
    CallbackComponent* onInactive = NewTestObject<CallbackComponent>();
    inactive.AttachComponent(*onInactive);
    onInactive->onBeforeDestroy = [&] { modes = onInactive->inactiveModes; };
    DestroyObjectImmediate(onInactive);
    // The list still held the entry from the active case, so it can be empty only if the second
    // callback ran and overwrote it.
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(inactive.ComponentCount(), 0);
}

// The component is destroyed again from within its own callback, so the outer call may find it
// gone afterwards and must not rely on its pointer.
TEST_F(ComponentUtilityTest, AComponentThatDestroysItselfInBeforeDestroyIsNotTouchedAgain)
{
    GameObject& gameObject = Make("Self");
    CallbackComponent* component = NewTestObject<CallbackComponent>();
    gameObject.AttachComponent(*component);
    component->onBeforeDestroy = [component] {
        component->onBeforeDestroy = nullptr;
        DestroyObjectImmediate(component, true);
    };
    DestroyObjectImmediate(component);
    EXPECT_EQ(gameObject.ComponentCount(), 0);
}

TEST_F(ComponentUtilityTest, ImmediateDestructionIsRefusedWhileForbidden)
{
    LogCapture capture;
    GameObject& gameObject = Make("Kept");
    // A global switch, so it is turned back right after the call; teardown could not destroy the
    // object otherwise.
    SetImmediateDestroyForbidden(true);
    DestroyObjectImmediate(&gameObject);
    SetImmediateDestroyForbidden(false);
    EXPECT_TRUE(capture.Contains("Destroying object immediately is not permitted during physics trigger and contact "
                                 "callbacks. You must use Destroy instead."));
    // A refused call must not leave the object marked, or later attempts would count as repeated
    // destruction.
    EXPECT_FALSE(gameObject.IsBeingDestroyed());
}

namespace
{
// Parent/child links kept beside the transforms for these tests.
class FakeHierarchy : public TransformHierarchyHooks
{
public:
    // Installs itself as the global hooks for its own lifetime. As a local of the test body it is
    // gone before TearDown runs, so teardown destroys objects without it.
    FakeHierarchy() { SetTransformHierarchyHooks(this); }
    ~FakeHierarchy() override { SetTransformHierarchyHooks(nullptr); }
    // Indexing the map creates an empty list for an unknown transform, which therefore reports no
    // children.
    int GetChildCount(Transform& transform) override { return int(children[&transform].size()); }
    Transform* GetChild(Transform& transform, int index) override { return children[&transform][size_t(index)]; }
    // Records the call and leaves the children map as it is, so a test can check which transforms
    // were unlinked.
    void RemoveFromParent(Transform& transform) override { removed.push_back(&transform); }
    std::map<Transform*, std::vector<Transform*>> children;
    std::vector<Transform*> removed;
};
} // namespace

// Destroying a root first marks, deactivates and calls back through the whole hierarchy, and
// deletes afterwards. Callbacks can therefore still reach other objects of the hierarchy.
TEST_F(ComponentUtilityTest, AHierarchyIsPreparedCompletelyBeforeAnythingIsDeleted)
{
    FakeHierarchy hierarchy;
    GameObject& root = Make("Root");
    GameObject& child = Make("Child");
    Add(root, "Transform");
    Add(child, "Transform");
    Transform* rootTransform = root.QueryComponent<Transform>();
    Transform* childTransform = child.QueryComponent<Transform>();
    hierarchy.children[rootTransform] = {childTransform};

    CallbackComponent* rootComponent = NewTestObject<CallbackComponent>();
    root.AttachComponent(*rootComponent);
    CallbackComponent* childComponent = NewTestObject<CallbackComponent>();
    child.AttachComponent(*childComponent);
    const int childID = child.GetInstanceID();
    bool childSeenPrepared = false;
    bool childAliveDuringRoot = false;
    // Looks the child up by ID, which gives null instead of a dangling pointer if the child were
    // already deleted.
    rootComponent->onBeforeDestroy = [&] { childAliveDuringRoot = InstanceIDToObjectIfLoaded(childID) != nullptr; };
    childComponent->onBeforeDestroy = [&] { childSeenPrepared = child.IsBeingDestroyed() && !child.IsActive(); };

    DestroyObjectImmediate(&root);
    EXPECT_TRUE(childAliveDuringRoot);
    EXPECT_TRUE(childSeenPrepared);
    // The root alone is unlinked from its parent. The child goes with it and needs no unlinking of
    // its own.
    EXPECT_EQ(hierarchy.removed, std::vector<Transform*>({rootTransform}));
    EXPECT_EQ(InstanceIDToObjectIfLoaded(childID), nullptr);
}

// Script classes declare requirements as types, which may be engine classes or other scripts.
// Adding a script brings these in first, and they are then protected from removal like those of
// built-in components.
TEST_F(ComponentUtilityTest, ScriptComponentsCheckTheirScriptAndItsRequirements)
{
    RecordingScriptingHooks scripting;
    RecordingScriptingHooks::FakeClass rigidbodyType{"NivexEngine", "Rigidbody"};
    RecordingScriptingHooks::FakeClass mover{"", "Mover"};
    RecordingScriptingHooks::FakeClass helper{"", "Helper"};
    RecordingScriptingHooks::FakeClass brokenClass{"", "BrokenClass"};
    RecordingScriptingHooks::FakeClass pendingClass{"", "PendingClass"};
    // The null entry in the middle must be skipped without ending the list, since Helper after it
    // is still added.
    mover.requiredTypes = {&rigidbodyType, nullptr, &helper};
    // Links the scripting type to the engine class ID, so that the requirement is met by a real
    // Rigidbody instead of a script.
    scripting.engineClasses[Rigidbody::kClassID] = &rigidbodyType;
    MonoScript* moverScript = scripting.AddScript("Mover", &mover);
    MonoScript* helperScript = scripting.AddScript("Helper", &helper);
    MonoScript* broken = scripting.AddScript("Broken", &brokenClass, kScriptClassNameMismatch);
    MonoScript* pending = scripting.AddScript("Pending", &pendingClass, kScriptClassNotCompiled);

    GameObject& gameObject = Make("Scripted");
    std::string error;
    Component* script = Add(gameObject, "Mover", &error);
    ASSERT_NE(script, nullptr) << error;
    // Transform comes through Rigidbody, then Helper at index 2 and Mover last. Both scripts share
    // one class name, so the lines below tell them apart by their MonoScript.
    EXPECT_EQ(ComponentClassNames(gameObject), Names({"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}));
    EXPECT_EQ(scripting.componentScripts[gameObject.GetComponentPtrAtIndex(2)], helperScript);
    EXPECT_EQ(scripting.componentScripts[script], moverScript);
    EXPECT_EQ(gameObject.FindComponentOfScriptClass(114, moverScript), script);
    EXPECT_EQ(ComponentDisplayName(*script), "Mover (Script)");
    // Mover has an empty namespace and is shown without a leading dot, while the Rigidbody's
    // description carries its namespace.
    EXPECT_EQ(DescribeObjectForScript(script), "Scripted (Mover)");
    EXPECT_EQ(DescribeObjectForScript(gameObject.GetComponentPtrAtIndex(1)), "Scripted (NivexEngine.Rigidbody)");
    EXPECT_EQ(DescribeObjectForScript(nullptr), "null");

    // The script's requirement keeps the rigidbody and the helper.
    Component* body = gameObject.FindComponentOfClass(Rigidbody::kClassID);
    EXPECT_FALSE(CheckComponentRemovable(*body, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because Mover (Script) depends on it");
    // Dependents on a script are matched by script class: Helper and Mover have the same component
    // class, yet Mover holds Helper in place.
    EXPECT_FALSE(CheckComponentRemovable(*gameObject.GetComponentPtrAtIndex(2), error));
    EXPECT_EQ(error, "Can't remove Helper (Script) because Mover (Script) depends on it");

    struct Case
    {
        MonoScript* script;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "Can't add script behaviour because the script couldn't be found."},
        {broken, "Can't add script behaviour Broken. The scripts file name does not match the name of the class "
                 "defined in the script!"},
        {pending, "Script Pending has not finished compilation yet. Please wait until compilation of the script has "
                  "finished and try again."},
    };
    for (const Case& c : cases)
    {
        error.clear();
        // The script is judged before anything is attached, and a missing one, a mismatched class
        // name and an unfinished compilation each have their own text.
        EXPECT_EQ(AddComponentToGameObject(gameObject, 114, c.script, &error), nullptr);
        EXPECT_EQ(error, c.expected);
    }
}
