/*
 * Compares the class registry with a hand-written table of IDs, names, bases and abstract flags,
 * then checks inheritance, lookups and object creation. The fixture's tests work on the full
 * engine registry, which SetUp ensures. The callback tests at the end empty the registry and
 * register classes of their own, first the callbacks, then SetupClassRegistry, then the queries.
 * The registry is static state shared by the whole test program, so they must rebuild the engine
 * classes before they return.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

namespace
{
// One expected class. The base is given by ID and may appear later in the table, as with
// GameObject (1), whose base is 18.
struct ClassRow
{
    int classID;
    const char* name;
    int baseClassID;  // -1: no base
    bool isAbstract;
};

// The engine's class table as serialized files know it.
const ClassRow kEngineClasses[] = {
    {0, "Object", -1, true},
    {1, "GameObject", 18, false},
    {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true},
    {4, "Transform", 2, false},
    {5, "TimeManager", 6, false},
    {6, "GlobalGameManager", 9, true},
    {8, "Behaviour", 2, true},
    {9, "GameManager", 0, true},
    {11, "AudioManager", 6, false},
    {12, "ParticleAnimator", 2, false},
    {13, "InputManager", 6, false},
    {15, "EllipsoidParticleEmitter", 88, false},
    {16, "Filter", 2, true},
    {17, "Pipeline", 2, false},
    {18, "EditorExtension", 0, false},
    {20, "Camera", 8, false},
    {21, "Material", 130, false},
    {23, "MeshRenderer", 25, false},
    {25, "Renderer", 2, true},
    {26, "ParticleRenderer", 25, false},
    {27, "Texture", 130, true},
    {28, "Texture2D", 27, false},
    {29, "Scene", 3, false},
    {30, "RenderManager", 6, false},
    {33, "MeshFilter", 2, false},
    {43, "Mesh", 130, false},
    {45, "Skybox", 8, false},
    {47, "QualitySettings", 6, false},
    {48, "Shader", 49, false},
    {49, "TextAsset", 130, false},
    {52, "NotificationManager", 6, false},
    {54, "Rigidbody", 2, false},
    {55, "PhysicsManager", 6, false},
    {56, "Collider", 2, true},
    {57, "Joint", 2, true},
    {59, "HingeJoint", 57, false},
    {64, "MeshCollider", 56, false},
    {65, "BoxCollider", 56, false},
    {67, "RenderLayer", 8, true},
    {71, "AnimationManager", 6, false},
    {74, "AnimationClip", 130, false},
    {75, "ConstantForce", 8, false},
    {76, "WorldParticleCollider", 2, false},
    {78, "TagManager", 6, false},
    {81, "AudioListener", 180, false},
    {82, "AudioSource", 180, false},
    {83, "AudioClip", 130, false},
    {84, "RenderTexture", 27, false},
    {87, "MeshParticleEmitter", 88, false},
    {88, "ParticleEmitter", 2, true},
    {89, "Cubemap", 28, false},
    {92, "GUILayer", 67, false},
    {94, "ScriptMapper", 6, false},
    {96, "TrailRenderer", 25, false},
    {98, "DelayedCallManager", 6, false},
    {102, "TextMesh", 2, false},
    {104, "RenderSettings", 3, false},
    {108, "Light", 8, false},
    {109, "CGProgram", 49, false},
    {111, "Animation", 8, false},
    {114, "MonoBehaviour", 8, false},
    {115, "MonoScript", 49, false},
    {116, "MonoManager", 6, false},
    {117, "Texture3D", 28, false},
    {119, "Projector", 8, false},
    {120, "LineRenderer", 25, false},
    {121, "Flare", 130, false},
    {122, "Halo", 8, false},
    {123, "LensFlare", 8, false},
    {124, "FlareLayer", 67, false},
    {125, "HaloLayer", 67, false},
    {127, "HaloManager", 3, false},
    {128, "Font", 130, false},
    {129, "PlayerSettings", 6, false},
    {130, "NamedObject", 18, true},
    {131, "GUITexture", 133, false},
    {132, "GUIText", 133, false},
    {133, "GUIElement", 8, true},
    {134, "PhysicMaterial", 130, false},
    {135, "SphereCollider", 56, false},
    {136, "CapsuleCollider", 56, false},
    {137, "SkinnedMeshRenderer", 25, false},
    {138, "FixedJoint", 57, false},
    {140, "RaycastCollider", 56, false},
    {141, "BuildSettings", 6, false},
    {142, "AssetBundle", 130, false},
    {143, "CharacterController", 56, false},
    {144, "CharacterJoint", 57, false},
    {145, "SpringJoint", 57, false},
    {146, "WheelCollider", 56, false},
    {147, "ResourceManager", 6, false},
    {148, "NetworkView", 8, false},
    {149, "NetworkManager", 6, false},
    {150, "PreloadData", 130, false},
    {153, "ConfigurableJoint", 57, false},
    {155, "MasterServerInterface", 6, false},
    {157, "LightmapSettings", 3, false},
    {164, "AudioReverbFilter", 181, false},
    {165, "AudioHighPassFilter", 181, false},
    {166, "AudioChorusFilter", 181, false},
    {167, "AudioReverbZone", 8, false},
    {168, "AudioEchoFilter", 181, false},
    {169, "AudioLowPassFilter", 181, false},
    {170, "AudioDistortionFilter", 181, false},
    {180, "AudioBehaviour", 8, true},
    {181, "AudioFilter", 8, true},
    {182, "WindZone", 8, false},
    {192, "OcclusionArea", 2, false},
    {193, "Tree", 2, false},};

class ClassRegistryTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so none of them relies on the registry left by
    // another.
    void SetUp() override { EnsureEngineClassRegistry(); }
};
} // namespace

TEST_F(ClassRegistryTest, EveryEngineClassIsRegisteredWithItsIDNameBaseAndAbstractFlag)
{
    // The loop below finds rows that are missing from the registry; this count finds classes that
    // are missing from the table. A newly registered class therefore needs a row as well.
    EXPECT_EQ(Object::GetRegisteredClasses().size(), std::size(kEngineClasses));
    // The maximum is an exclusive bound chosen in advance. The highest ID in the table is 193,
    // which would give 194 if the registry sized itself.
    EXPECT_EQ(Object::GetMaxClassID(), 200);
    for (const ClassRow& row : kEngineClasses)
    {
        SCOPED_TRACE(row.name);
        const ClassInfo* info = Object::FindClassInfo(row.classID);
        // Stops the whole test, not just this row, because info is dereferenced next.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->className, row.name);
        EXPECT_EQ(info->isAbstract, row.isAbstract);
        // The root has no base pointer, which is mapped to the -1 used in the table.
        EXPECT_EQ(info->base != nullptr ? info->base->classID : -1, row.baseClassID);
        // The lookup from name back to ID works only while names are unique, so two rows must not
        // share one.
        EXPECT_EQ(Object::ClassIDForName(row.name), row.classID);
        EXPECT_TRUE(Object::IsClassDerivedFrom(row.classID, 0));
        // A class counts as derived from itself, so a test against a base also accepts the base.
        EXPECT_TRUE(Object::IsClassDerivedFrom(row.classID, row.classID));

        // Concrete classes produce an object of their own class; abstract ones nothing.
        Object* object = Object::CreateObjectOfClass(row.classID);
        if (row.isAbstract)
            EXPECT_EQ(object, nullptr);
        else
        {
            ASSERT_NE(object, nullptr);
            // The ID is asked of the object itself, so a class registered with another class's
            // creation function would fail here.
            EXPECT_EQ(object->ClassID(), row.classID);
            EXPECT_EQ(Object::ClassName(object), row.name);
            // The test owns what it creates and frees it row by row.
            DeleteObject(object);
        }
    }
}

TEST_F(ClassRegistryTest, InheritanceIsReadFromTheDerivedFromMatrix)
{
    const int kMeshCollider = 64;
    // The chain read from the table is 64, 56, 2, 18, 0, and each ancestor must answer directly,
    // not just the nearest one.
    EXPECT_TRUE(Object::IsClassDerivedFrom(kMeshCollider, 56));   // Collider
    EXPECT_TRUE(Object::IsClassDerivedFrom(kMeshCollider, 2));    // Component
    EXPECT_TRUE(Object::IsClassDerivedFrom(kMeshCollider, 18));   // EditorExtension
    EXPECT_TRUE(Object::IsClassDerivedFrom(kMeshCollider, 0));    // Object
    EXPECT_FALSE(Object::IsClassDerivedFrom(kMeshCollider, 25));  // Renderer
    EXPECT_FALSE(Object::IsClassDerivedFrom(56, kMeshCollider));  // not upwards
    // 200 equals the maximum and is the first ID outside the tables. It and -1 below must give
    // false without an access out of bounds.
    EXPECT_FALSE(Object::IsClassDerivedFrom(kMeshCollider, 200)); // out of range
    EXPECT_FALSE(Object::IsClassDerivedFrom(-1, 0));

    Object* collider = Object::CreateObjectOfClass(kMeshCollider);
    ASSERT_NE(collider, nullptr);
    // The same question asked of an object instead of a class ID.
    EXPECT_TRUE(Object::IsDerivedFrom(collider, 56));
    EXPECT_FALSE(Object::IsDerivedFrom(collider, 25));
    DeleteObject(collider);
}

TEST_F(ClassRegistryTest, DerivedClassIDsAreCollectedInAscendingOrder)
{
    std::vector<int> concrete;
    // With true as the last argument abstract classes are left out, and that includes the starting
    // class: 56 is abstract and appears only in the second list, where the argument is false.
    Object::CollectDerivedClassIDs(56, concrete, true);
    EXPECT_EQ(concrete, (std::vector<int>{64, 65, 135, 136, 140, 143, 146}));

    std::vector<int> all;
    Object::CollectDerivedClassIDs(56, all, false);
    EXPECT_EQ(all, (std::vector<int>{56, 64, 65, 135, 136, 140, 143, 146}));
}

TEST_F(ClassRegistryTest, LookupsOfUnknownNamesAndIDs)
{
    EXPECT_EQ(Object::ClassIDForName("Collider"), 56);
    // Names are matched with their case.
    EXPECT_EQ(Object::ClassIDForName("collider"), -1);
    EXPECT_EQ(Object::ClassIDForStringName(std::string("MeshCollider")), 64);
    // A null name is answered like an unknown one, with -1.
    EXPECT_EQ(Object::ClassIDForName(nullptr), -1);
    // 7 is a gap in the table between two registered IDs, so it lies within range and still has no
    // class: the name is empty and the info null.
    EXPECT_EQ(Object::ClassNameOf(7), "");
    EXPECT_EQ(Object::FindClassInfo(7), nullptr);
    EXPECT_EQ(Object::BaseClassIDOf(64), 56);
    // The root returns its own ID here and not -1. A loop that climbs with BaseClassIDOf has to
    // stop at 0 or it never ends.
    EXPECT_EQ(Object::BaseClassIDOf(0), 0);

    // Abstract and unregistered classes both give null, so the result alone does not tell the two
    // apart.
    EXPECT_EQ(Object::CreateObjectOfClass(8), nullptr);  // Behaviour, abstract
    EXPECT_EQ(Object::CreateObjectOfClass(7), nullptr);  // unregistered
    EXPECT_EQ(Object::CreateObjectOfClass(0), nullptr);  // Object
}

namespace
{
// The callbacks are plain function pointers and cannot capture anything, so they count in globals,
// which a test must zero before use.
int gInitCalls = 0;
int gSecondInitCalls = 0;
void CountInit() { ++gInitCalls; }
void CountSecondInit() { ++gSecondInitCalls; }
void RegisterTestRoot() { Object::AddClassInfo(0, -1, "Object", 0, nullptr, true); }
// Registers the root too, because 250 names 0 as its base and the test that uses this function
// registers no other callback.
void RegisterHighClass()
{
    Object::AddClassInfo(0, -1, "Object", 0, nullptr, true);
    Object::AddClassInfo(250, 0, "TooHigh", 0, nullptr, false);
}
} // namespace

TEST(ClassRegistryCallbacks, ASecondRegistrationOfOneIDIsReportedAndReplacesTheFirst)
{
    // The registry must be empty first, so that ID 0 is free for the first registration and the
    // one expected error belongs to the second.
    ResetClassRegistryForTests();
    {
        LogCapture log;
        RegisterClassCallbacks(0, &RegisterTestRoot, &CountInit, nullptr);
        RegisterClassCallbacks(0, &RegisterTestRoot, &CountSecondInit, nullptr);
        EXPECT_EQ(log.Count("ClassID: 0 is already registered. ClassID's have to be unique"), 1u);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    }
    Object::SetupClassRegistry();
    // Zeroed right before the call so that the counts cover this one round of callbacks. Only the
    // second function may run, as the later registration took the place of the first.
    gInitCalls = gSecondInitCalls = 0;
    Object::CallClassInitCallbacks();
    EXPECT_EQ(gInitCalls, 0);
    EXPECT_EQ(gSecondInitCalls, 1);
    // Without a preset maximum the registry sizes itself to the highest ID.
    EXPECT_EQ(Object::GetMaxClassID(), 1);

    // Puts the engine classes back for the tests that follow; without this they would find a
    // registry holding only Object.
    ResetClassRegistryForTests();
    EnsureEngineClassRegistry();
}

TEST(ClassRegistryCallbacks, AClassAboveTheMaximumIsReportedAndKeptOutOfTheTables)
{
    ResetClassRegistryForTests();
    {
        LogCapture log;
        // The preset has to be in place before SetupClassRegistry, which checks the IDs against
        // it.
        Object::SetMaxClassID(200);
        RegisterClassCallbacks(0, &RegisterHighClass, nullptr, nullptr);
        Object::SetupClassRegistry();
        EXPECT_TRUE(log.Contains("ms_MaxClassID < (--gRTTI.end ())->first + 1"));
    }
    // 250 is above the maximum of 200, so the query answers false although the class was added
    // with base 0. The root from the same callback stays usable.
    EXPECT_FALSE(Object::IsClassDerivedFrom(250, 0));
    EXPECT_TRUE(Object::IsClassDerivedFrom(0, 0));

    ResetClassRegistryForTests();
    EnsureEngineClassRegistry();
}
