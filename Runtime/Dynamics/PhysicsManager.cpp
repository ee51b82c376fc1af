/*
 * Drives the physics kit for the engine: sets up the SDK and its two scenes, steps the simulation,
 * copies poses into Transforms and answers ray, sweep and overlap queries. The SDK and scenes are
 * globals, so their lifetime is separate from that of a PhysicsManager, and a null pointer means
 * physics is not running. During a fixed step the kit's callbacks fill queues in the manager;
 * poses are written back first and the queues delivered as messages afterwards. Between steps,
 * interpolated bodies show smoothed poses, which must be undone before simulation resumes. Gravity
 * and layer flags are kept in the manager and pushed to the scene by Awake.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/VersionNumber.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CollisionConversion.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsMeshKit.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace physkit = nivex::physkit;
using physkit::Actor; using physkit::Pose; using physkit::Shape; using physkit::Scene; using physkit::Sdk; using physkit::ShapeDesc; using physkit::ActorDesc; using physkit::BodyDesc; using physkit::SweepHit; using physkit::CCDSkeleton; using physkit::Material; using physkit::MaterialDesc; using physkit::SimpleTriangleMesh; using physkit::Bounds; using physkit::SceneDesc; using physkit::SdkDesc; using physkit::ContactPair; using physkit::ContactPoint; using physkit::OutputStream; using physkit::Allocator; using physkit::TriggerReport; using physkit::ContactReport;
using namespace physkit::consts;

// Registers the two static functions as class callbacks. The manager's constructor uses the SDK
// and scene if they exist, so InitializePhysics has to run before a manager is made for the
// reports to be installed.
IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(PhysicsManager, &PhysicsManager::InitializePhysics, &PhysicsManager::CleanupPhysics)

namespace
{
// InitializePhysics sets these three and CleanupPhysics nulls them together. gDynamicScene is also
// replaced when a level is torn down, so a caller must not keep the scene pointer across that.
Sdk* gPhysicsSDK = nullptr;
Scene* gDynamicScene = nullptr;
Scene* gHoldingScene = nullptr;

// Kit error output into the engine log; the kit's debug warnings (206) are dropped.
class ErrorStream : public OutputStream
{
public:
    void reportError(int code, const char* message, const char* file, int line) override
    {
        if (code == kErrDebugWarning)
            return;
        ReportMessage(message, 0, file, line, kLogModeError, 0);
    }
    int reportAssertViolation(const char* message, const char* file, int line) override
    {
        ReportMessage(message, 0, file, line, kLogModeAssert, 0);
        return 0;
    }
    void print(const char* message) override { LogString(message); }
};

class NovodexAllocator : public Allocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Handed to the SDK by address, so both are file-level objects that exist as long as the SDK may
// call them.
ErrorStream gErrorStream;
NovodexAllocator gNovodexAllocator;

// Runs at start-up and again whenever the dynamic scene is rebuilt. The holding scene is made on
// the first run and kept afterwards, while gDynamicScene is overwritten without a release, so the
// caller must have released the old one.
void CreatePhysicsScenes()
{
    SceneDesc desc;
    desc.flags &= ~0x4u;  // never a simulation thread of its own
    if (gHoldingScene == nullptr)
    {
        SceneDesc holding = desc;
        holding.holding = true;
        gHoldingScene = gPhysicsSDK->createScene(holding);
    }
    gDynamicScene = gPhysicsSDK->createScene(desc);
    gDynamicScene->setGravity({0, -9.81f, 0});
    gDynamicScene->setTiming(1.0f, 8, 1);
    // Actor group 0 asks for no contact reports, 1 for enter and exit, 2 for stay too.
    const uint32_t t[3] = {0, 6, 14};
    // The flags of a pair are the union of what both groups ask for, so the more demanding actor
    // decides. Groups 0 and 1 give 0 | 6 = 6, groups 1 and 2 give 6 | 14 = 14, and two actors of
    // group 0 report nothing.
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            gDynamicScene->setActorGroupPairFlags(i, j, t[i] | t[j]);
    // Each new dynamic scene gets these two materials, in this order, before a PhysicMaterial is
    // made again in it.
    MaterialDesc plain;
    gDynamicScene->createMaterial(plain);
    MaterialDesc frictionless;
    frictionless.flags = kMaterialDisableFriction;
    gDynamicScene->createMaterial(frictionless);
}

// Layers index the 32 rows of the collision matrix and serve as shift counts on 32-bit values, so
// 32 and above would read past the rows and make the shift undefined.
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }

// Without an SDK a read gives 0 and SetParam does nothing, so the property accessors can be called
// before start-up or after cleanup.
float Param(int p) { return gPhysicsSDK != nullptr ? gPhysicsSDK->getParameter(p) : 0.0f; }
void SetParam(int p, float v)
{
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->setParameter(p, v);
}
} // namespace

physkit::Sdk* GetPhysicsSDK() { return gPhysicsSDK; }
physkit::Scene* GetDynamicsScene() { return gDynamicScene; }
physkit::Scene* GetHoldingScene() { return gHoldingScene; }

// Casts without a check, so it is for callers that know the slot holds a real PhysicsManager.
// Others should use GetPhysicsManagerIfExists and test for null.
PhysicsManager& GetPhysicsManager() { return static_cast<PhysicsManager&>(GetGlobalManager(kPhysicsManagerSlot)); }
PhysicsManager* GetPhysicsManagerIfExists()
{
    // The slot may hold a stand-in manager of another class (tests do that).
    GameManager* manager = GetGlobalManagerIfExists(kPhysicsManagerSlot);
    return manager != nullptr && manager->ClassID() == PhysicsManager::kClassID ? static_cast<PhysicsManager*>(manager)
                                                                                 : nullptr;
}

// The kit's report objects: they only collect, the fixed step delivers.
class PhysicsReports : public TriggerReport, public ContactReport, public physkit::Notify
{
public:
    // Keeps a plain reference to the manager that owns this object through m_Reports. The scene's
    // report pointers must therefore be cleared before the manager goes away, which its destructor
    // does.
    explicit PhysicsReports(PhysicsManager& manager) : m_Manager(manager) {}
    // The kit releases the broken joint itself once this answers true.
    bool onJointBreak(float impulse, void* kitJoint) override
    {
        Joint* joint = static_cast<Joint*>(static_cast<physkit::Joint*>(kitJoint)->userData);
        if (joint == nullptr)
            return true;
        // The Joint lets go of its kit joint now because the kit is about to release it; the Joint
        // object itself lives on until DispatchMessages.
        joint->ForgetBrokenKitJoint();
        // Stores the instance ID and not the pointer, since the Joint may be destroyed between
        // this callback and delivery. The ID is looked up again there and simply finds nothing in
        // that case.
        m_Manager.m_BrokenJoints.push_back({impulse, joint->GetInstanceID()});
        return true;
    }
    void onWake(Actor**, uint32_t) override {}
    void onSleep(Actor**, uint32_t) override {}
    void onTrigger(Shape& trigger, Shape& other, uint32_t status) override
    {
        m_Manager.m_TriggerEvents.push_back(
            {status, static_cast<Collider*>(trigger.userData), static_cast<Collider*>(other.userData)});
    }
    // Copies what a collision message needs out of the kit's pair, so delivery can happen after
    // the step without touching kit data. The actors' userData becomes the bodies and may be null,
    // in which case the message goes to the collider's object.
    void onContactNotify(ContactPair& pair, uint32_t events) override
    {
        ContactRecord record;
        record.events = events;
        record.body0 = static_cast<Rigidbody*>(pair.actors[0]->userData);
        record.body1 = static_cast<Rigidbody*>(pair.actors[1]->userData);
        record.collider0 = pair.shapes[0] != nullptr ? static_cast<Collider*>(pair.shapes[0]->userData) : nullptr;
        record.collider1 = pair.shapes[1] != nullptr ? static_cast<Collider*>(pair.shapes[1]->userData) : nullptr;
        record.normalForce = FromKit(pair.sumNormalForce);
        record.frictionForce = FromKit(pair.sumFrictionForce);
        // Velocity is asked only of dynamic actors; others count as standing still. A body moving
        // at (3, 0, 0) as actor 0 against a static one gives (3, 0, 0), and as actor 1 it gives
        // (-3, 0, 0).
        Vector3f v0 = pair.actors[0]->isDynamic() ? FromKit(pair.actors[0]->getLinearVelocity()) : Vector3f::zero;
        Vector3f v1 = pair.actors[1]->isDynamic() ? FromKit(pair.actors[1]->getLinearVelocity()) : Vector3f::zero;
        record.relativeVelocity = v0 - v1;
        for (const ContactPoint& p : pair.points)
            record.points.push_back({p.shape0 != nullptr ? static_cast<Collider*>(p.shape0->userData) : nullptr,
                                     p.shape1 != nullptr ? static_cast<Collider*>(p.shape1->userData) : nullptr,
                                     FromKit(p.point), FromKit(p.normal)});
        // Pairs lacking a collider on either side are dropped. DispatchMessages relies on this: it
        // dereferences the collider without a test when a side has no Rigidbody.
        if (record.collider0 != nullptr && record.collider1 != nullptr)
            m_Manager.m_ContactEvents.push_back(std::move(record));
    }

private:
    PhysicsManager& m_Manager;
};

// Order matters: scenes need the SDK, and the controller manager is started once the scenes exist.
// If the SDK can't be created, the globals stay null and the engine carries on without physics,
// which is why so many methods here test them first.
void PhysicsManager::InitializePhysics()
{
    InstallCollisionConversion();
    gPhysicsSDK = CreatePhysicsSDK(physkit::kSdkVersion, &gNovodexAllocator, &gErrorStream, SdkDesc());
    if (gPhysicsSDK == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    gPhysicsSDK->setParameter(kParamAsyncRaycast, 0);
    SetPhysicsMeshKit(&GetBulletPhysicsMeshKit());
    CreatePhysicsScenes();
    CharacterController::InitializeControllerManager();
}

// Does nothing if the SDK was never created or is already gone, so a second call is harmless.
void PhysicsManager::CleanupPhysics()
{
    if (gPhysicsSDK == nullptr)
        return;
    CharacterController::CleanupControllerManager();
    // Drops the report object while the manager may live on; its destructor then finds m_Reports
    // null and leaves the scene pointers alone.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->m_Reports.reset();
    if (gDynamicScene != nullptr)
    {
        gDynamicScene->setUserTriggerReport(nullptr);
        gDynamicScene->setUserContactReport(nullptr);
        gDynamicScene->setUserNotify(nullptr);
    }
    // The SDK frees every kit mesh: meshes must not hand theirs out again.
    std::vector<Object*> meshes;
    Object::FindObjectsOfClassID(Mesh::kClassID, &meshes);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->ForgetKitMeshes();
    // Uninstalls the mesh kit only if it is still the one InitializePhysics set, so a kit
    // installed by someone else in the meantime stays.
    if (GetPhysicsMeshKit() == &GetBulletPhysicsMeshKit())
        SetPhysicsMeshKit(nullptr);
    ReleasePhysicsSDK(gPhysicsSDK);
    // The scenes go with the SDK, so their pointers are cleared here too. Queries test
    // gDynamicScene and from now on answer with no hit.
    gPhysicsSDK = nullptr;
    gDynamicScene = nullptr;
    gHoldingScene = nullptr;
}

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
    , m_Gravity(0, -9.81f, 0)
    , m_RaycastsHitTriggers(true)
    , m_TransformMessagesEnabled(true)
    , m_CachedDefaultMaterial(nullptr)
    , m_SolverIterationCount(6)
    , m_LayerCollisionMatrix(32, 0xFFFFFFFFu)
{
    // Without an SDK the manager still holds valid settings, but it has no reports and an empty
    // collider class list, which turns SetTransformMessagesEnabled into a loop over nothing.
    if (gPhysicsSDK != nullptr)
    {
        gPhysicsSDK->setParameter(kParamSkinWidth, 0.01f);
        InstallReports();
        Object::CollectDerivedClassIDs(Collider::kClassID, m_ColliderClassIDs, true);
        std::sort(m_ColliderClassIDs.begin(), m_ColliderClassIDs.end());
    }
}

// Switches the transform-changed callback for the collider classes gathered in the constructor. It
// is turned off while poses coming from the kit are written to Transforms, so colliders don't
// treat them as moves made by the game. Calls don't nest: the first one with true turns the
// messages on again.
void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClassIDs)
        handler.SetMessageCallback(classID, kTransformChanged.GetMessageID(), enabled);
    m_TransformMessagesEnabled = enabled;
}

PhysicsManager::~PhysicsManager()
{
    // Detaches a report pointer only if it is still this manager's. A manager constructed later
    // installs its own reports over these, and destroying the older one must not silence the
    // newer.
    if (gDynamicScene != nullptr && m_Reports != nullptr)
    {
        if (gDynamicScene->getUserTriggerReport() == m_Reports.get())
            gDynamicScene->setUserTriggerReport(nullptr);
        if (gDynamicScene->getUserContactReport() == m_Reports.get())
            gDynamicScene->setUserContactReport(nullptr);
        if (gDynamicScene->getUserNotify() == m_Reports.get())
            gDynamicScene->setUserNotify(nullptr);
    }
}

// Makes a fresh report object and points the scene's three hooks at it. A new scene starts without
// them, so this is needed after each rebuild. gDynamicScene must exist.
void PhysicsManager::InstallReports()
{
    m_Reports = std::make_unique<PhysicsReports>(*this);
    gDynamicScene->setUserTriggerReport(m_Reports.get());
    gDynamicScene->setUserContactReport(m_Reports.get());
    gDynamicScene->setUserNotify(m_Reports.get());
}

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x800);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    // The kit holds these five; reading writes them to it, writing reads them back.
    float bounce = GetBounceThreshold(), sleep = GetSleepVelocity(), sleepAngular = GetSleepAngularVelocity();
    float maxAngular = GetMaxAngularVelocity(), penetration = GetMinPenetrationForPenalty();
    transfer.Transfer(bounce, "m_BounceThreshold");
    transfer.Transfer(sleep, "m_SleepVelocity");
    transfer.Transfer(sleepAngular, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngular, "m_MaxAngularVelocity");
    transfer.Transfer(penetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    if (transfer.IsReading())
    {
        // Going through the setters applies the same sign change and squaring as a call from game
        // code. Gravity and the layer matrix are only stored here and reach the scene in Awake.
        SetBounceThreshold(bounce);
        SetSleepVelocity(sleep);
        SetSleepAngularVelocity(sleepAngular);
        SetMaxAngularVelocity(maxAngular);
        SetMinPenetrationForPenalty(penetration);
        // Stored data may hold a count no body would accept, or a short matrix.
        m_SolverIterationCount = std::max(1, std::min(100, m_SolverIterationCount));
        // ApplyLayerCollisionMatrix reads 32 rows without a bounds check. With 20 stored rows,
        // rows 20 to 31 are filled with all bits set, so those layers collide with one another.
        if (m_LayerCollisionMatrix.size() < 32)
            m_LayerCollisionMatrix.resize(32, 0xFFFFFFFFu);
        // Cuts a longer stored matrix down; 40 rows become 32.
        m_LayerCollisionMatrix.resize(32);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::Awake(AwakeFromLoadMode)
{
    // The settings are already in the members at this point, and this pushes them to the scene. It
    // is also called by hand after a scene rebuild, because a new scene knows nothing of the old
    // gravity and layer flags.
    if (gPhysicsSDK == nullptr)
        return;
    gDynamicScene->setGravity(ToKit(m_Gravity));
    ApplyLayerCollisionMatrix();
    // Another PhysicsManager object may exist beside the one in the global slot; only the one in
    // the slot may rewrite the scene's default material.
    if (GetPhysicsManagerIfExists() == this)
        SetupDefaultMaterial();
}

// Sets the members back but leaves the scene's gravity and layer flags as they are until Awake
// runs.
void PhysicsManager::Reset()
{
    if (gPhysicsSDK == nullptr)
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_LayerCollisionMatrix.assign(32, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    gPhysicsSDK->setParameter(kParamSkinWidth, 0.01f);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (gDynamicScene != nullptr)
        gDynamicScene->setGravity(ToKit(gravity));
}

// The kit keeps the threshold as a negative number while the engine shows it as positive: setting
// 2 stores -2, and the getter negates it back to 2.
void PhysicsManager::SetBounceThreshold(float value) { SetParam(kParamBounceThreshold, -value); }
float PhysicsManager::GetBounceThreshold() const { return -Param(kParamBounceThreshold); }
// The kit compares squared speeds, so 0.2 is stored as 0.04 and the getter takes the root. The
// sign is lost on the way: -0.2 also reads back as 0.2.
void PhysicsManager::SetSleepVelocity(float value) { SetParam(kParamSleepLinVelSquared, value * value); }
// The clamp to 0 keeps the root from giving NaN should the kit hold a negative value.
float PhysicsManager::GetSleepVelocity() const { return std::sqrt(std::max(0.0f, Param(kParamSleepLinVelSquared))); }
void PhysicsManager::SetSleepAngularVelocity(float value) { SetParam(kParamSleepAngVelSquared, value * value); }
float PhysicsManager::GetSleepAngularVelocity() const
{
    return std::sqrt(std::max(0.0f, Param(kParamSleepAngVelSquared)));
}
void PhysicsManager::SetMaxAngularVelocity(float value) { SetParam(kParamMaxAngularVelocity, value); }
float PhysicsManager::GetMaxAngularVelocity() const { return Param(kParamMaxAngularVelocity); }
void PhysicsManager::SetMinPenetrationForPenalty(float value) { SetParam(kParamSkinWidth, value); }
float PhysicsManager::GetMinPenetrationForPenalty() const
{
    // Answers 1 without an SDK, unlike the other getters, which fall back to 0 through Param.
    return gPhysicsSDK != nullptr ? gPhysicsSDK->getParameter(kParamSkinWidth) : 1.0f;
}

// Clamps to 1 through 100, so 0 becomes 1 and 500 becomes 100. Without an SDK the call is ignored
// and the old count stays.
void PhysicsManager::SetSolverIterationCount(int count)
{
    if (gPhysicsSDK == nullptr)
        return;
    m_SolverIterationCount = std::max(1, std::min(100, count));
}

// Sets each unordered pair once, reading the upper half of the matrix: layers 2 and 5 are decided
// by bit 5 of row 2. The lower half is not consulted, so writers have to keep both halves equal,
// as IgnoreLayerCollision does.
void PhysicsManager::ApplyLayerCollisionMatrix()
{
    for (int i = 0; i < 32; ++i)
        for (int j = i; j < 32; ++j)
            gDynamicScene->setGroupCollisionFlag(uint16_t(i), uint16_t(j), (m_LayerCollisionMatrix[i] >> j) & 1);
}

// Updates the live scene and the stored matrix together, so the choice survives a scene rebuild
// and gets serialized. Ignoring layers 2 and 5 in a full matrix clears bit 5 of row 2, giving
// 0xFFFFFFDF, and bit 2 of row 5, giving 0xFFFFFFFB. An invalid layer changes nothing.
void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!ValidLayer(layer1) || !ValidLayer(layer2))
    {
        ErrorString(StringPrintf("layer numbers must be between 0 and %d", 32));
        return;
    }
    if (gDynamicScene != nullptr)
        gDynamicScene->setGroupCollisionFlag(uint16_t(layer1), uint16_t(layer2), !ignore);
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

// The live scene answers when there is one, and the stored matrix stands in otherwise. An invalid
// layer logs an error and counts as not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2)
{
    if (!ValidLayer(layer1) || !ValidLayer(layer2))
    {
        ErrorString(StringPrintf("layer numbers must be between 0 and %d", 32));
        return false;
    }
    if (gDynamicScene == nullptr)
        return !((m_LayerCollisionMatrix[layer1] >> layer2) & 1);
    return !gDynamicScene->getGroupCollisionFlag(uint16_t(layer1), uint16_t(layer2));
}

// The flag belongs to the pair of kit shapes the colliders have now and is not recorded in the
// manager, so both shapes must exist. Passing false writes 0, which clears the whole flag set of
// the pair.
void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.GetShape() == nullptr || b.GetShape() == nullptr || gDynamicScene == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    gDynamicScene->setShapePairFlags(*a.GetShape(), *b.GetShape(), ignore ? uint32_t(kIgnorePair) : 0u);
}

// Overwrites the settings of material 0 in place, so shapes that refer to index 0 need not be
// touched. They come from the chosen default material if it has a kit material in this scene,
// otherwise from a plain description with friction 0.6.
void PhysicsManager::SetupDefaultMaterial()
{
    if (gDynamicScene == nullptr)
        return;
    m_CachedDefaultMaterial = m_DefaultMaterial;
    Material* slot = gDynamicScene->getMaterialFromIndex(0);
    if (m_CachedDefaultMaterial != nullptr && m_CachedDefaultMaterial->HasKitMaterial())
    {
        if (Material* own = gDynamicScene->getMaterialFromIndex(uint16_t(m_CachedDefaultMaterial->GetMaterialIndex())))
            slot->desc = own->desc;
        return;
    }
    MaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    slot->desc = desc;
}

// Buckets are walked from 0 upwards when poses are written back, so a parent body is placed before
// its nested ones. Removing first keeps a body in a single bucket when its depth changes. Depths
// are clamped: -1 goes to bucket 0, and 70 to bucket 63 with an error, where order is merely that
// of insertion.
void PhysicsManager::AddBodyToDepthBucket(int depth, Rigidbody& body)
{
    RemoveBody(body);
    if (depth >= 63)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    m_BodyBuckets[std::max(0, std::min(depth, 63))].push_back(&body);
}

// Searches each bucket because a body's depth isn't remembered. Removing a body that was never
// added does nothing. The buckets hold raw pointers, so a body must be removed before it is
// destroyed.
void PhysicsManager::RemoveBody(Rigidbody& body)
{
    for (auto& bucket : m_BodyBuckets)
        bucket.erase(std::remove(bucket.begin(), bucket.end(), &body), bucket.end());
}

// Keeps the node's address, so the owner has to call RemoveInterpolatedBody before the node is
// freed or moved.
void PhysicsManager::AddInterpolatedBody(InterpolationNode& node) { m_InterpolatedBodies.push_back(&node); }

void PhysicsManager::RemoveInterpolatedBody(InterpolationNode& node)
{
    m_InterpolatedBodies.erase(std::remove(m_InterpolatedBodies.begin(), m_InterpolatedBodies.end(), &node),
                               m_InterpolatedBodies.end());
}

void PhysicsManager::PausedFrameStep()
{
    // Reports collected here would wait with raw collider pointers while
    // objects die or the level unloads: the paused step reports nothing.
    if (gDynamicScene == nullptr)
        return;
    gDynamicScene->simulate(0);
    gDynamicScene->flushStream();
    gDynamicScene->fetchResults(true);
}

// Puts interpolated bodies back at the pose the kit holds, replacing the smoothed one
// AfterFixedSteps wrote for display. Otherwise code running in the fixed step would read a
// position the body never had in the simulation. Sleeping bodies are skipped, as they are there.
void PhysicsManager::BeforeFixedSteps()
{
    for (InterpolationNode* node : m_InterpolatedBodies)
    {
        Actor* actor = node->body->GetActor();
        if (actor == nullptr || actor->isSleeping())
            continue;
        Pose pose = actor->getGlobalPose();
        node->body->GetGameObject().QueryComponent<Transform>()->SetWorldPoseWithoutNotification(FromKit(pose.p),
                                                                                                  FromKit(pose.q));
    }
}

void PhysicsManager::WriteBackPoses()
{
    // The poses come from the kit, so the colliders must not answer by sending them back.
    SetTransformMessagesEnabled(false);
    for (auto& bucket : m_BodyBuckets)
        for (Rigidbody* body : bucket)
        {
            Actor* actor = body->GetActor();
            // A sleeping body hasn't moved, and one moved as a kinematic target is excluded as
            // well, so their Transforms keep what they have.
            if (actor == nullptr || actor->isSleeping() || body->GetMovedAsKinematicTarget())
                continue;
            Pose pose = actor->getGlobalPose();
            if (Transform* transform = body->GetGameObject().QueryComponent<Transform>())
                transform->SetWorldPose(FromKit(pose.p), FromKit(pose.q));
        }
    SetTransformMessagesEnabled(true);
}

// Runs one simulation step in a fixed order: remember old poses, simulate, write poses back,
// deliver messages. Handlers therefore see Transforms that already match the contacts they are
// told about.
void PhysicsManager::FixedStep()
{
    if (gPhysicsSDK == nullptr)
        return;
    for (InterpolationNode* node : m_InterpolatedBodies)
    {
        node->skipThisFrame = 0;
        Actor* actor = node->body->GetActor();
        // Mode 1 blends between the last two steps, so the pose from before the step must be saved
        // now; after simulate it can no longer be read from the actor.
        if (node->body->GetInterpolation() == 1 && actor != nullptr)
        {
            node->previousPosition = FromKit(actor->getGlobalPosition());
            node->previousRotation = FromKit(actor->getGlobalOrientationQuat());
        }
    }
    gHoldingScene->flushCaches();
    float dt = TimeManagerInstance().GetFixedDeltaTime();
    gDynamicScene->simulate(dt);
    gDynamicScene->flushStream();
    gDynamicScene->fetchResults(true);
    WriteBackPoses();
    // The queued records hold raw collider and body pointers, so a handler that destroyed an
    // object on the spot would leave later records dangling.
    SetImmediateDestroyForbidden(true);
    DispatchMessages();
    SetImmediateDestroyForbidden(false);
}

// Delivers what the report object collected: triggers first, then contacts, then joint breaks.
// Must run with immediate destruction forbidden, as FixedStep arranges.
void PhysicsManager::DispatchMessages()
{
    // Targets destroyed with Destroy during delivery die later: pointers stay valid.
    std::vector<TriggerEvent> triggers;
    // Walking a local vector keeps the loop valid if a handler causes a new report: a push_back
    // into the vector being walked could invalidate its iterators. The emptied vector is swapped
    // back at the end so its capacity is reused.
    triggers.swap(m_TriggerEvents);
    for (const TriggerEvent& e : triggers)
    {
        // A status that is neither enter nor leave counts as stay.
        const MessageIdentifier& message =
            e.status == uint32_t(kTriggerEnter) ? kOnTriggerEnter : (e.status == uint32_t(kTriggerLeave) ? kOnTriggerExit : kOnTriggerStay);
        // The trigger's own object is told first and receives the other collider. The other side
        // gets the trigger, at its Rigidbody's object if it has one, so a body built of several
        // child colliders hears of it in one place.
        e.trigger->GetGameObject().SendMessage(message, MessageData::FromObject(Collider::kClassID, e.other));
        Rigidbody* otherBody = e.other->GetAttachedRigidbody();
        GameObject& target = otherBody != nullptr ? otherBody->GetGameObject() : e.other->GetGameObject();
        target.SendMessage(message, MessageData::FromObject(Collider::kClassID, e.trigger));
    }
    triggers.clear();
    m_TriggerEvents.swap(triggers);

    std::vector<ContactRecord> contacts;
    contacts.swap(m_ContactEvents);
    for (ContactRecord& record : contacts)
    {
        const uint32_t bits[3] = {kNotifyStartTouch, kNotifyEndTouch, kNotifyTouch};
        const MessageIdentifier* messages[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
        // One record can carry several events, since each bit is tested by itself. With both the
        // start and touch bits set, each side gets Enter and then Stay.
        for (int i = 0; i < 3; ++i)
        {
            if (!(record.events & bits[i]))
                continue;
            // The message carries the address of the record, valid only during delivery. The same
            // record serves both sides, and flipped tells the receiver which one it is, so it must
            // be set before each send.
            MessageData data(MessageIdentifier::kCollisionParameter, reinterpret_cast<intptr_t>(&record));
            record.flipped = false;
            if (record.body0 != nullptr)
                record.body0->GetGameObject().SendMessage(*messages[i], data);
            else
                record.collider0->GetGameObject().SendMessage(*messages[i], data);
            record.flipped = true;
            if (record.body1 != nullptr)
                record.body1->GetGameObject().SendMessage(*messages[i], data);
            else
                record.collider1->GetGameObject().SendMessage(*messages[i], data);
        }
    }
    contacts.clear();
    m_ContactEvents.swap(contacts);

    // Joint breaks: the message to an active joint's object, then the joint goes at once.
    std::vector<BrokenJointRecord> breaks;
    breaks.swap(m_BrokenJoints);
    for (const BrokenJointRecord& record : breaks)
    {
        Joint* joint = dynamic_pptr_cast<Joint>(InstanceIDToObjectIfLoaded(record.jointInstanceID));
        // An inactive joint gets no message but is still destroyed below.
        if (joint != nullptr && joint->IsActive())
            joint->GetGameObject().SendMessage(kOnJointBreak, MessageData::FromFloat(record.impulse));
        // Looked up a second time because the handler may have got rid of the joint; the pointer
        // from before the message can't be relied on.
        joint = dynamic_pptr_cast<Joint>(InstanceIDToObjectIfLoaded(record.jointInstanceID));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // Lifts the ban just for this one joint and restores it at once, so handlers of the
            // remaining breaks run under it again.
            SetImmediateDestroyForbidden(false);
            DestroyObjectImmediate(joint);
            SetImmediateDestroyForbidden(true);
        }
    }
}

void PhysicsManager::AfterBehaviourUpdate() { CharacterController::UpdateControllerPoses(); }

// Writes display poses for the time that has passed since the last fixed step, without telling the
// colliders. The simulation isn't changed, and BeforeFixedSteps restores the kit's poses later.
void PhysicsManager::AfterFixedSteps()
{
    TimeManager& time = TimeManagerInstance();
    SetTransformMessagesEnabled(false);
    float d = float(time.GetCurTime()) - float(time.GetFixedTime());
    float fixedDelta = time.GetFixedDeltaTime();
    // Fraction of a step elapsed, held to 0 through 1. With a fixed delta of 0.02 and 0.015
    // seconds passed, t is 0.75. A zero delta gives 1, the newest pose, and avoids the division.
    float t = fixedDelta > 0 ? std::max(0.0f, std::min(1.0f, d / fixedDelta)) : 1.0f;
    for (InterpolationNode* node : m_InterpolatedBodies)
    {
        Actor* actor = node->body->GetActor();
        if (node->skipThisFrame || actor == nullptr || actor->isSleeping())
            continue;
        Transform* transform = node->body->GetGameObject().QueryComponent<Transform>();
        Vector3f position = FromKit(actor->getGlobalPosition());
        Quaternionf rotation = FromKit(actor->getGlobalOrientationQuat());
        if (node->body->GetInterpolation() == 1)
        {
            // Blends from the pose saved before the last step to the current one: with x going
            // from 2 to 4 and t at 0.75, the body is shown at 3.5. The display thus trails the
            // simulation by up to one step.
            transform->SetWorldPose(node->previousPosition + (position - node->previousPosition) * t,
                                    Slerp(node->previousRotation, rotation, t));
        }
        else if (node->body->GetInterpolation() == 2)
        {
            // Mode 2 runs ahead of the last step using the current velocities and the unclamped
            // time d. At 2 units per second and d of 0.015, the body is shown 0.03 further on.
            Vector3f w = FromKit(actor->getAngularVelocity());
            float length = Magnitude(w);
            Quaternionf q = Quaternionf::identity;
            // Below this speed the rotation is left at identity, because s divides by the length.
            if (length > 1e-5f)
            {
                // Builds the quaternion for a turn of length * d around the axis w / length; the
                // division is folded into s. For w = (0, 2, 0) and d = 0.015 the half angle is
                // 0.015, so y is sin(0.015) and the last component cos(0.015).
                float s = std::sin(length * d / 2) / length;
                q = Quaternionf::NormalizeOrIdentity(Quaternionf(w.x * s, w.y * s, w.z * s, std::cos(length * d / 2)));
            }
            transform->SetWorldPose(position + FromKit(actor->getLinearVelocity()) * d, q * rotation);
        }
    }
    SetTransformMessagesEnabled(true);
}

// Replaces the dynamic scene with a new one between levels. While an actor or joint is left,
// nothing happens, since releasing the scene would pull it from under its owner. The holding scene
// is kept.
void PhysicsManager::AfterLevelObjectsDestroyed()
{
    if (gPhysicsSDK == nullptr || gDynamicScene->getNbActors() > 0 || gDynamicScene->getNbJoints() > 0)
        return;
    // Materials keep their settings: save them, rebuild, make them again.
    std::vector<PhysicMaterial*> materials;
    std::vector<Object*> found;
    Object::FindObjectsOfClassID(PhysicMaterial::kClassID, &found);
    for (Object* object : found)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        if (material->HasKitMaterial())
        {
            // Kit materials belong to the scene about to be released, so each must be dropped
            // beforehand. Only those that had one are remembered and made again.
            material->DropKitMaterial();
            materials.push_back(material);
        }
    }
    // The scene must stop pointing at the report object before that is freed on the next line.
    gDynamicScene->setUserTriggerReport(nullptr);
    gDynamicScene->setUserContactReport(nullptr);
    gDynamicScene->setUserNotify(nullptr);
    m_Reports.reset();
    gPhysicsSDK->releaseScene(*gDynamicScene);
    gDynamicScene = nullptr;
    CreatePhysicsScenes();
    InstallReports();
    // Materials come before the manager's own Awake, because that copies the default material's
    // kit settings into slot 0 and needs them to exist in the new scene.
    for (PhysicMaterial* material : materials)
        material->Awake(kDefaultAwakeFromLoad);
    Awake(kDefaultAwakeFromLoad);
    BuildSettings* settings = BuildSettingsInstanceIfExists();
    // Applies to projects whose version is at least the one named; for older ones, or without
    // BuildSettings, both parameters stay untouched.
    if (settings != nullptr && settings->numericVersion >= VersionStringToNumber("2.7a1"))
    {
        gPhysicsSDK->setParameter(kParamContinuousCD, 1.0f);
        gPhysicsSDK->setParameter(kParamCCDEpsilon, 0.01f);
    }
}

// ---- Queries ----

namespace
{
// Turns positive infinity into the largest finite float; other values pass unchanged.
float RayLength(float distance) { return std::isinf(distance) && distance > 0 ? 3.4028235e38f : distance; }
// Sweeps are given direction * length as one vector, so infinity must be replaced here: times a
// zero component it would give NaN. For (0, 0, 1) the motion becomes (0, 0, 1000000).
float SweepLength(float distance) { return std::isinf(distance) && distance > 0 ? 1000000.0f : distance; }

RaycastHit FromKitHit(const nivex::physkit::RaycastHit& h)
{
    RaycastHit hit;
    hit.point = FromKit(h.worldImpact);
    hit.normal = FromKit(h.worldNormal);
    hit.faceID = h.faceID;
    hit.distance = h.distance;
    hit.barycentric = Vector2f(h.u, h.v);
    hit.collider = h.shape != nullptr ? static_cast<Collider*>(h.shape->userData) : nullptr;
    return hit;
}

// The kit gives the hit as a fraction t of the whole motion, so it has to be scaled by the same
// length the sweep used, after SweepLength: t = 0.25 over 40 is a distance of 10. Assumes a
// direction of unit length.
RaycastHit FromSweepHit(const SweepHit& h, float distance)
{
    RaycastHit hit;
    hit.point = FromKit(h.point);
    hit.normal = FromKit(h.normal);
    hit.faceID = h.faceID;
    hit.distance = h.t * distance;
    hit.collider = h.hitShape != nullptr ? static_cast<Collider*>(h.hitShape->userData) : nullptr;
    return hit;
}
} // namespace

// Leaves hit untouched on a miss, so callers must check the result first.
bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    if (gDynamicScene == nullptr)
        return false;
    nivex::physkit::RaycastHit kitHit;
    if (gDynamicScene->raycastClosestShape(ToKit(ray.origin), ToKit(ray.direction), kAllShapes, kitHit,
                                           uint32_t(layerMask), RayLength(distance)) == nullptr)
        return false;
    hit = FromKitHit(kitHit);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask)
{
    return gDynamicScene != nullptr && gDynamicScene->raycastAnyShape(ToKit(ray.origin), ToKit(ray.direction),
                                                                      kAllShapes, uint32_t(layerMask),
                                                                      RayLength(distance));
}

// Returns a reference to a member that the next RaycastAll overwrites; copy it to keep it. Hits
// stay in the order the kit reports them, without sorting by distance.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    m_RaycastAllResults.clear();
    if (gDynamicScene != nullptr)
        gDynamicScene->raycastAllShapes(ToKit(ray.origin), ToKit(ray.direction), kAllShapes, uint32_t(layerMask),
                                        RayLength(distance), [&](const nivex::physkit::RaycastHit& h) {
                                            m_RaycastAllResults.push_back(FromKitHit(h));
                                            return true;
                                        });
    return m_RaycastAllResults;
}

bool PhysicsManager::CapsuleCast(const Vector3f& p1, const Vector3f& p2, float radius, const Vector3f& direction,
                                 RaycastHit& hit, float distance, int layerMask)
{
    if (gDynamicScene == nullptr)
        return false;
    float length = SweepLength(distance);
    SweepHit kitHit;
    if (gDynamicScene->linearCapsuleSweep(ToKit(p1), ToKit(p2), radius, ToKit(direction * length), 3, 1, &kitHit,
                                          uint32_t(layerMask)) == 0)
        return false;
    hit = FromSweepHit(kitHit, length);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& p1, const Vector3f& p2, float radius,
                                                              const Vector3f& direction, float distance, int layerMask)
{
    m_CapsuleCastAllResults.clear();
    if (gDynamicScene == nullptr)
        return m_CapsuleCastAllResults;
    float length = SweepLength(distance);
    // A fixed buffer on the stack limits the result to 128 hits. Like RaycastAll, the method hands
    // out a member vector that the next call refills.
    SweepHit hits[128];
    uint32_t n = gDynamicScene->linearCapsuleSweep(ToKit(p1), ToKit(p2), radius, ToKit(direction * length), 11, 128,
                                                   hits, uint32_t(layerMask));
    for (uint32_t i = 0; i < n; ++i)
        m_CapsuleCastAllResults.push_back(FromSweepHit(hits[i], length));
    return m_CapsuleCastAllResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, float radius, int layerMask)
{
    return gDynamicScene != nullptr &&
           gDynamicScene->checkOverlapSphere(ToKit(centre), radius, kAllShapes, uint32_t(layerMask));
}

bool PhysicsManager::CheckCapsule(const Vector3f& p1, const Vector3f& p2, float radius, int layerMask)
{
    return gDynamicScene != nullptr &&
           gDynamicScene->checkOverlapCapsule(ToKit(p1), ToKit(p2), radius, kAllShapes, uint32_t(layerMask));
}

// The result is a member vector cleared on each call, so it must be copied before another
// OverlapSphere. A collider appears once for each of its shapes the kit returns.
const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, int layerMask)
{
    m_OverlapResults.clear();
    if (gDynamicScene == nullptr)
        return m_OverlapResults;
    std::vector<Shape*> shapes;
    gDynamicScene->overlapSphereShapes(ToKit(centre), radius, kAllShapes, uint32_t(layerMask), shapes);
    for (Shape* s : shapes)
        m_OverlapResults.push_back(static_cast<Collider*>(s->userData));
    return m_OverlapResults;
}
