#pragma once
// The physics kit: rigid bodies, shapes, materials, contact and trigger
// reports and scene queries. Declared here, beside the engine code that
// drives it, and implemented over Bullet in Platform/Physics (as the audio and
// network kits are). Plain float structs only: no engine type and no Bullet
// header crosses this interface (the implementation's objects appear only as
// forward-declared private members). Single precision and
// single-threaded: every call runs on the caller's thread, and the reports
// run inside Scene::fetchResults.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class btCollisionObject;
class btRigidBody;
class btCompoundShape;
class btCollisionShape;
class btDiscreteDynamicsWorld;
class btConvexShape;
class btTransform;
class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;
class btGeneric6DofSpring2Constraint;
struct btJointFeedback;

namespace nivex::physkit {

constexpr uint32_t kSdkVersion = 0x02080300;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
struct Pose {
    Quat q;
    Vec3 p;
};
struct Bounds {
    Vec3 min, max;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
    virtual int reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* malloc(size_t size) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
};

// Byte stream interface of cooked data (the engine implements it over memory).
class Stream {
public:
    virtual ~Stream() = default;
    virtual uint8_t readByte() const = 0;
    virtual uint16_t readWord() const = 0;
    virtual uint32_t readDword() const = 0;
    virtual float readFloat() const = 0;
    virtual double readDouble() const = 0;
    virtual void readBuffer(void* buffer, uint32_t size) const = 0;
    virtual Stream& storeByte(uint8_t b) = 0;
    virtual Stream& storeWord(uint16_t w) = 0;
    virtual Stream& storeDword(uint32_t d) = 0;
    virtual Stream& storeFloat(float f) = 0;
    virtual Stream& storeDouble(double f) = 0;
    virtual Stream& storeBuffer(const void* buffer, uint32_t size) = 0;
};

namespace consts {
// Error codes of the output stream: 206 is a debug warning that callers may
// drop; everything the layer refuses is reported as 1 (invalid parameter) or
// 2 (invalid operation).
enum ErrorCode : int { kErrInvalidParameter = 1, kErrInvalidOperation = 2, kErrDebugWarning = 206 };

enum ShapeType : int { kShapeSphere = 1, kShapeBox = 2, kShapeCapsule = 3, kShapeWheel = 4, kShapeConvex = 5, kShapeMesh = 6 };
// Wheel flags: 2 and 4 give the slips as velocities (the only model the layer has).
enum WheelFlag : uint32_t { kWheelAxleSpeedOverride = 1, kWheelLongitudinalSlipVelocity = 2, kWheelLateralSlipVelocity = 4 };
// Capsule flags: the swept shape (a sphere moving from one cap to the other).
enum CapsuleFlag : uint32_t { kCapsuleSweptShape = 1 };
// Mesh shape flags: smooth sphere collisions (stored only).
enum MeshShapeFlag : uint32_t { kMeshSmoothSphereCollisions = 1 };
// Cooking flags of a mesh description.
enum CookingFlag : uint32_t { kCookFlipNormals = 1, kCookComputeConvex = 4 };

// Shape flags.
enum ShapeFlag : uint32_t {
    kShapeTriggerEnter = 1,
    kShapeTriggerLeave = 2,
    kShapeTriggerStay = 4,
    kShapeTriggerMask = 7,
    kShapeDisableRaycasting = 0x40,
    kShapeDynamicDynamicCCD = 0x2000,
};
// Body flags.
enum BodyFlag : uint32_t {
    kBodyDisableGravity = 1,
    kBodyFrozenPosX = 2,
    kBodyFrozenPosY = 4,
    kBodyFrozenPosZ = 8,
    kBodyFrozenRotX = 16,
    kBodyFrozenRotY = 32,
    kBodyFrozenRotZ = 64,
    kBodyFrozenMask = 0x7E,
    kBodyKinematic = 0x80,
};
// Actor flags.
enum ActorFlag : uint32_t { kActorDisableCollision = 1, kActorNoConeFriction = 32 };
// Contact-pair events (actor-group-pair flags).
enum ContactEvent : uint32_t { kNotifyStartTouch = 2, kNotifyEndTouch = 4, kNotifyTouch = 8 };
// Trigger status.
enum TriggerStatus : uint32_t { kTriggerEnter = 1, kTriggerLeave = 2, kTriggerStay = 4 };
// Shape-pair flags.
enum PairFlag : uint32_t { kIgnorePair = 1 };
// Material flags.
enum MaterialFlag : uint32_t { kMaterialAnisotropic = 1, kMaterialDisableFriction = 0x10 };
// Combine modes.
enum CombineMode : int { kCombineAverage = 0, kCombineMin = 1, kCombineMultiply = 2, kCombineMax = 3 };
// Force modes.
enum ForceMode : int {
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kSmoothImpulse = 3,
    kSmoothVelocityChange = 4,
    kAcceleration = 5
};
// Query shape types and sweep flags.
enum QueryShapes : uint32_t { kStaticShapes = 1, kDynamicShapes = 2, kAllShapes = 3 };
enum SweepFlags : uint32_t { kSweepStatics = 1, kSweepDynamics = 2, kSweepAllHits = 8 };

// SDK parameters: 1 skin width (linear slop), 2 and 3 squared default sleep
// velocities, 4 negated bounce threshold, 7 default maximum angular
// velocity; 8, 73 and 98 are stored and read back only.
enum Parameter : int {
    kParamSkinWidth = 1,
    kParamSleepLinVelSquared = 2,
    kParamSleepAngVelSquared = 3,
    kParamBounceThreshold = 4,
    kParamMaxAngularVelocity = 7,
    kParamContinuousCD = 8,
    kParamCCDEpsilon = 73,
    kParamAsyncRaycast = 98,
};

}  // namespace consts
using namespace consts;

struct MaterialDesc {
    float dynamicFriction = 0.5f;
    float staticFriction = 0.5f;
    float restitution = 0;
    float dynamicFrictionV = 0;
    float staticFrictionV = 0;
    Vec3 dirOfAnisotropy{1, 0, 0};
    uint32_t flags = 0;
    int frictionCombineMode = kCombineAverage;
    int restitutionCombineMode = kCombineAverage;
};

class CCDSkeleton;
class Joint;
class ConvexMesh;
class TriangleMesh;
class Actor;
class Scene;
class Sdk;
struct SweptCore;

// Tyre force against slip: rising to the extremum, falling to the asymptote,
// then flat, all times the stiffness factor.
struct TireFunctionDesc {
    float extremumSlip = 1, extremumValue = 0.02f, asymptoteSlip = 2, asymptoteValue = 0.01f, stiffnessFactor = 1000000;
    float force(float slip) const;
};
struct SpringDesc {
    float spring = 0, damper = 0, targetValue = 0;
};
struct WheelDesc {
    float suspensionTravel = 1;
    SpringDesc suspension;
    TireFunctionDesc longitudalTireForceFunction, lateralTireForceFunction;
    float inverseWheelMass = 1;
    uint32_t wheelFlags = 0;
    float motorTorque = 0, brakeTorque = 0, steerAngle = 0;
};
// What a wheel touches: the first fifteen values as the kit gives them.
struct WheelContactData {
    Vec3 contactPoint, contactNormal, longitudalDirection, lateralDirection;
    float contactForce = 0, longitudalSlip = 0, lateralSlip = 0;
    float contactPosition = 0;
};

struct ShapeDesc {
    ShapeType type = kShapeBox;
    Pose localPose;
    Vec3 dimensions{1, 1, 1};  // box half extents
    float radius = 1;          // sphere and capsule
    float height = 1;          // capsule: distance between the cap centres
    uint32_t capsuleFlags = 0;
    uint32_t shapeFlags = 0;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    void* userData = nullptr;
    CCDSkeleton* ccdSkeleton = nullptr;
    // Wheels (type 4): radius above, the rest here.
    WheelDesc wheel;
    // Convex (type 5) and triangle-mesh (type 6) shapes: the kit mesh and its flags.
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
};

struct BodyDesc {
    Pose massLocalPose;
    Vec3 massSpaceInertia{1, 1, 1};
    float mass = 1;
    Vec3 linearVelocity, angularVelocity;
    float wakeUpCounter = 0.4f;
    float linearDamping = 0;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1;  // < 0: the SDK's parameter 7
    float sleepLinearVelocity = -1;  // < 0: the SDK's parameter 2
    float sleepAngularVelocity = -1;
    uint32_t solverIterationCount = 4;
    uint32_t flags = 0;
};

struct ActorDesc {
    Pose globalPose;
    std::vector<ShapeDesc> shapes;
    const BodyDesc* body = nullptr;  // null: a static actor
    float density = 0;
    uint32_t flags = 0;
    uint16_t group = 0;
    void* userData = nullptr;
};

struct SceneDesc {
    Vec3 gravity;
    uint32_t flags = 0x4;  // 0x4: simulate on a thread of its own (ignored; the layer is single-threaded)
    // A holding scene is never simulated: its actors stay outside every Bullet world.
    bool holding = false;
};

class Shape {
public:
    ShapeType getType() const { return m_Desc.type; }
    Actor& getActor() const { return *m_Actor; }
    void* userData = nullptr;

    void setLocalPose(const Pose& pose);
    Pose getLocalPose() const { return m_Desc.localPose; }
    void setGlobalPose(const Pose& pose);
    Pose getGlobalPose() const;
    void setGroup(uint16_t group);
    uint16_t getGroup() const { return m_Desc.group; }
    void setMaterial(uint16_t index);
    uint16_t getMaterial() const { return m_Desc.materialIndex; }
    void setFlag(uint32_t flag, bool value);
    bool getFlag(uint32_t flag) const { return (m_Desc.shapeFlags & flag) != 0; }
    uint32_t getFlags() const { return m_Desc.shapeFlags; }
    // Box, sphere and capsule sizes; a refused value changes nothing.
    void setDimensions(const Vec3& halfExtents);
    Vec3 getDimensions() const { return m_Desc.dimensions; }
    void setRadius(float radius);
    float getRadius() const { return m_Desc.radius; }
    void setHeight(float height);
    float getHeight() const { return m_Desc.height; }
    Bounds getWorldBounds() const;
    CCDSkeleton* getCCDSkeleton() const { return m_Desc.ccdSkeleton; }
    ConvexMesh* getConvexMesh() const { return m_Desc.convexMesh; }
    TriangleMesh* getTriangleMesh() const { return m_Desc.triangleMesh; }
    uint32_t getMeshFlags() const { return m_Desc.meshFlags; }
    uint32_t getCapsuleFlags() const { return m_Desc.capsuleFlags; }
    // Wheels; refused values (the descriptor's rules) change nothing.
    void setSuspensionTravel(float travel);
    float getSuspensionTravel() const { return m_Desc.wheel.suspensionTravel; }
    void setSuspension(const SpringDesc& spring);
    void setLongitudalTireForceFunction(const TireFunctionDesc& f);
    void setLateralTireForceFunction(const TireFunctionDesc& f);
    void setInverseWheelMass(float inverseMass);
    float getInverseWheelMass() const { return m_Desc.wheel.inverseWheelMass; }
    void setMotorTorque(float torque);
    float getMotorTorque() const { return m_Desc.wheel.motorTorque; }
    void setBrakeTorque(float torque);
    float getBrakeTorque() const { return m_Desc.wheel.brakeTorque; }
    void setSteerAngle(float radians);
    float getSteerAngle() const { return m_Desc.wheel.steerAngle; }
    float getAxleSpeed() const { return m_AxleSpeed; }
    // The touched shape (null when airborne) and its contact data.
    Shape* getContact(WheelContactData& data) const;
    const WheelDesc& getWheel() const { return m_Desc.wheel; }

    bool checkOverlapSphere(const Vec3& centre, float radius) const;
    // Ray cast against this shape only.
    bool raycast(const Vec3& origin, const Vec3& dir, float maxDistance, struct RaycastHit& hit) const;

private:
    friend class Actor;
    friend class Scene;
    Shape(Actor& actor, const ShapeDesc& desc);
    ~Shape();
    void rebuildGeometry();

    Actor* m_Actor;
    ShapeDesc m_Desc;
    std::unique_ptr<btCollisionShape> m_Geometry;
    // Triggers are objects of their own without contact response.
    std::unique_ptr<btCollisionObject> m_TriggerObject;
    int m_ChildIndex = -1;  // index in the body's compound
    uint32_t m_Serial = 0;
    // Wheels: the axle's speed and the last step's contact.
    void wheelStep(float dt, uint32_t groundedWheels);
    bool wheelProbe();
    bool setWheel(const WheelDesc& wheel);
    template <class Edit> void changeWheel(Edit&& edit) {
        WheelDesc w = m_Desc.wheel;
        edit(w);
        setWheel(w);
    }
    float m_AxleSpeed = 0;
    float m_LastCompression = -1;
    uint32_t m_ContactSerial = 0;
    WheelContactData m_Contact;
};

struct RaycastHit {
    Shape* shape = nullptr;
    Vec3 worldImpact;
    Vec3 worldNormal;
    uint32_t faceID = 0;
    float distance = 0;
    float u = 0, v = 0;
};

struct SweepHit {
    Shape* hitShape = nullptr;
    Vec3 point;
    Vec3 normal;
    uint32_t faceID = 0;
    float t = 0;  // fraction of the motion
};

class Actor {
public:
    void* userData = nullptr;
    Scene& getScene() const { return *m_Scene; }
    bool isDynamic() const { return m_Body != nullptr; }
    const std::vector<Shape*>& getShapes() const { return m_Shapes; }
    Shape* createShape(const ShapeDesc& desc);
    void releaseShape(Shape& shape);

    void setGroup(uint16_t group) { m_Group = group; }
    uint16_t getGroup() const { return m_Group; }
    void raiseActorFlag(uint32_t flag);
    void clearActorFlag(uint32_t flag);
    bool readActorFlag(uint32_t flag) const { return (m_ActorFlags & flag) != 0; }
    void raiseBodyFlag(uint32_t flag);
    void clearBodyFlag(uint32_t flag);
    bool readBodyFlag(uint32_t flag) const { return (m_BodyFlags & flag) != 0; }

    // Pose of the actor frame (not the centre of mass).
    void setGlobalPose(const Pose& pose);
    void setGlobalPosition(const Vec3& p);
    void setGlobalOrientationQuat(const Quat& q);
    Pose getGlobalPose() const;
    Vec3 getGlobalPosition() const { return getGlobalPose().p; }
    Quat getGlobalOrientationQuat() const { return getGlobalPose().q; }
    void moveGlobalPose(const Pose& pose);
    void moveGlobalPosition(const Vec3& p);
    void moveGlobalOrientationQuat(const Quat& q);

    // Mass properties (dynamic actors; statics answer zeros).
    void setMass(float mass);
    float getMass() const { return m_Mass; }
    void setCMassOffsetLocalPose(const Pose& pose);
    void setCMassOffsetLocalPosition(const Vec3& p);
    void setCMassOffsetLocalOrientation(const Quat& q);
    Pose getCMassLocalPose() const { return m_ActorToCom; }
    Pose getCMassGlobalPose() const;
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    // Closed-form mass of the non-trigger shapes; density 0 with a total mass
    // spreads that mass by volume. Answers false when nothing counts.
    bool updateMassFromShapes(float density, float totalMass);

    void setLinearDamping(float d);
    float getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(float d);
    float getAngularDamping() const { return m_AngularDamping; }
    void setLinearVelocity(const Vec3& v);
    void setAngularVelocity(const Vec3& w);
    Vec3 getLinearVelocity() const;
    Vec3 getAngularVelocity() const;
    void setMaxAngularVelocity(float w);
    float getMaxAngularVelocity() const;
    void setSleepLinearVelocity(float v);
    float getSleepLinearVelocity() const;
    void setSleepAngularVelocity(float v);
    float getSleepAngularVelocity() const;
    void setSolverIterationCount(uint32_t n);
    uint32_t getSolverIterationCount() const { return m_SolverIterations; }
    bool isSleeping() const;
    void putToSleep();
    void wakeUp(float wakeCounter = 0.4f);

    void addForce(const Vec3& f, int mode = kForce, bool wakeup = true);
    void addLocalForce(const Vec3& f, int mode = kForce, bool wakeup = true);
    void addTorque(const Vec3& t, int mode = kForce, bool wakeup = true);
    void addLocalTorque(const Vec3& t, int mode = kForce, bool wakeup = true);
    void addForceAtPos(const Vec3& f, const Vec3& pos, int mode = kForce, bool wakeup = true);
    Vec3 getPointVelocity(const Vec3& worldPoint) const;
    Vec3 getLocalPointVelocity(const Vec3& localPoint) const;

    // Sweeps every non-trigger shape of the actor along motion; answers the
    // number of hits written (closest first when flags lack kSweepAllHits).
    uint32_t linearSweep(const Vec3& motion, uint32_t flags, uint32_t maxHits, SweepHit* hits) const;
    void saveBodyToDesc(BodyDesc& desc) const;

private:
    friend class Scene;
    friend class Shape;
    friend class Joint;
    Actor(Scene& scene, const ActorDesc& desc, uint32_t serial);
    ~Actor();
    bool movable() const;
    void rebuildCompound();
    void syncTriggers();
    void updateBodyMassProps();
    void applyBodyFlags();
    void beforeStep(float dt);
    void afterStep(float dt);
    void clampContinuousMotion();
    Pose comPose() const;

    Scene* m_Scene;
    uint32_t m_Serial;
    std::vector<Shape*> m_Shapes;
    std::unique_ptr<btCollisionObject> m_Static;  // static: one object, one shape
    std::unique_ptr<btRigidBody> m_Body;
    std::unique_ptr<btCompoundShape> m_Compound;
    Pose m_StaticPose;
    Pose m_ActorToCom;
    Vec3 m_Inertia{1, 1, 1};
    float m_Mass = 0;
    float m_LinearDamping = 0, m_AngularDamping = 0;
    float m_MaxAngularVelocity = -1, m_SleepLin = -1, m_SleepAng = -1;
    uint32_t m_SolverIterations = 4;
    uint32_t m_BodyFlags = 0, m_ActorFlags = 0;
    uint16_t m_Group = 0;
    bool m_HasKinematicTarget = false;
    Pose m_KinematicTarget;
    bool m_InWorld = false;
    void stepWheels(float dt);
    float m_CcdRadius = 0;
    Vec3 m_ComBeforeStep;
};


// ---- Joints ----
enum JointType : int { kJointD6 = 1, kJointRevolute = 2, kJointDistance = 3 };
enum JointState : int { kJointUnbound = 0, kJointSimulating = 1, kJointBroken = 2 };
enum D6Motion : int { kMotionLocked = 0, kMotionLimited = 1, kMotionFree = 2 };
enum D6DriveType : int { kDrivePosition = 1, kDriveVelocity = 2 };
enum D6Flag : uint32_t { kD6SlerpDrive = 1 };
enum RevoluteFlag : uint32_t { kRevoluteLimitEnabled = 1, kRevoluteMotorEnabled = 2, kRevoluteSpringEnabled = 4 };
enum DistanceFlag : uint32_t { kDistanceMaxEnabled = 1, kDistanceMinEnabled = 2, kDistanceSpringEnabled = 4 };

constexpr float kMaxFloat = 3.40282347e38f;

struct SoftLimitDesc {
    float value = 0, restitution = 0, spring = 0, damping = 0;
};
struct SoftLimitPairDesc {
    SoftLimitDesc low, high;
};
struct DriveDesc {
    int driveType = 0;  // bit set of D6DriveType
    float spring = 0, damping = 0, forceLimit = kMaxFloat;
};
struct LimitDesc {
    float value = 0, restitution = 0, hardness = 1;
};
struct LimitPairDesc {
    LimitDesc low, high;
};
struct MotorDesc {
    float velTarget = 0, maxForce = 0;
    bool freeSpin = false;
};

// One descriptor for every kind; each kind reads its own part. Frames: the
// anchor with axis = X, normal = Y and axis x normal = Z, in each actor's frame
// (the world's when the actor is null).
struct JointDesc {
    int type = kJointD6;
    Actor* actor[2] = {nullptr, nullptr};
    Vec3 localAnchor[2];
    Vec3 localAxis[2] = {{1, 0, 0}, {1, 0, 0}};
    Vec3 localNormal[2] = {{0, 1, 0}, {0, 1, 0}};
    float maxForce = kMaxFloat, maxTorque = kMaxFloat;
    void* userData = nullptr;

    // D6.
    int xMotion = kMotionFree, yMotion = kMotionFree, zMotion = kMotionFree;
    int swing1Motion = kMotionFree, swing2Motion = kMotionFree, twistMotion = kMotionFree;
    SoftLimitDesc linearLimit, swing1Limit, swing2Limit;
    SoftLimitPairDesc twistLimit;
    DriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    Vec3 drivePosition;
    Quat driveOrientation;
    Vec3 driveLinearVelocity, driveAngularVelocity;
    int projectionMode = 0;
    float projectionDistance = 1, projectionAngle = 0.0872f;
    uint32_t d6Flags = 0;

    // Revolute.
    LimitPairDesc limit;
    MotorDesc motor;
    SpringDesc spring;
    uint32_t revoluteFlags = 0;

    // Distance.
    float minDistance = 0, maxDistance = 0;
    SpringDesc distanceSpring;
    uint32_t distanceFlags = 0;
};

// The first rule a descriptor breaks, or null when it is valid.
const char* JointDescProblem(const JointDesc& desc);

class Joint {
public:
    void* userData = nullptr;
    int getType() const { return m_Desc.type; }
    int getState() const { return m_State; }
    Actor* getActor(int i) const { return m_Desc.actor[i]; }
    // The descriptor as loaded (actors, frames and every kind's fields).
    void saveToDesc(JointDesc& desc) const { desc = m_Desc; }
    // Refused (with the rule) when the new descriptor is not valid; a broken joint takes nothing.
    bool loadFromDesc(const JointDesc& desc);
    void setBreakable(float maxForce, float maxTorque);
    // Revolute.
    void setSpring(const SpringDesc& spring);
    void setMotor(const MotorDesc& motor);
    void setLimits(const LimitPairDesc& limits);
    void setFlags(uint32_t revoluteFlags);
    uint32_t getFlags() const { return m_Desc.revoluteFlags; }
    float getAngle() const;
    float getVelocity() const;
    // D6 drive targets.
    void setDrivePosition(const Vec3& p);
    void setDriveOrientation(const Quat& q);
    void setDriveLinearVelocity(const Vec3& v);
    void setDriveAngularVelocity(const Vec3& w);
    ~Joint();

private:
    friend class Scene;
    Joint(Scene& scene, const JointDesc& desc);
    bool reload(const JointDesc& desc);
    template <class Edit> void change(Edit&& edit) {
        JointDesc d = m_Desc;
        edit(d);
        reload(d);
    }
    void build();
    void unbuild();
    void refreshFrames();
    void beforeStep(float dt);
    bool checkBreak(float dt, float& impulse);
    Scene* m_Scene;
    JointDesc m_Desc;
    int m_State = kJointSimulating;
    std::unique_ptr<btGeneric6DofSpring2Constraint> m_Constraint;
    std::unique_ptr<btJointFeedback> m_Feedback;
    Vec3 m_DistanceForce;  // the distance joint's force of the last step
};


// ---- Character controllers ----
struct DVec3 {
    double x = 0, y = 0, z = 0;
};
enum ControllerFlag : uint32_t { kCollisionSides = 1, kCollisionUp = 2, kCollisionDown = 4 };
class Controller;
struct ControllerShapeHit {
    Controller* controller = nullptr;
    Shape* shape = nullptr;
    DVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0;
};
struct ControllerHitReport {
    virtual ~ControllerHitReport() = default;
    // Every shape a move touches, before the move returns; answers 0 (no action).
    virtual int onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual int onControllerHit(Controller& controller, Controller& other) = 0;
};
struct CapsuleControllerDesc {
    DVec3 position;       // the capsule's centre
    float slopeLimit = 0.707f;  // cosine of the steepest walkable slope
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    float radius = 0.5f, height = 1;  // height: between the cap centres
    int upDirection = 1;
    int climbingMode = 1;
    uint32_t interactionFlag = 0;
    ControllerHitReport* callback = nullptr;
    void* userData = nullptr;
};
// The refusal of a controller descriptor, or null when it is valid.
const char* ControllerDescProblem(const CapsuleControllerDesc& desc);

class Controller {
public:
    void* userData = nullptr;
    // Collide and slide by disp; collisionFlags gets the kit's flags. Moves
    // shorter than minDist do nothing; activeGroups masks the shapes met.
    void move(const Vec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags, float sharpness = 1.0f);
    bool setPosition(const DVec3& position);
    DVec3 getPosition() const { return m_Position; }
    DVec3 getFilteredPosition() const { return m_Position; }
    Actor* getActor() const { return m_Actor; }
    void setStepOffset(float offset);
    float getStepOffset() const { return m_Desc.stepOffset; }
    void setCollision(bool enabled);
    void reportSceneChanged() {}
    bool setRadius(float radius);
    bool setHeight(float height);
    float getRadius() const { return m_Desc.radius; }
    float getHeight() const { return m_Desc.height; }
    float getSlopeLimit() const { return m_Desc.slopeLimit; }
    float getSkinWidth() const { return m_Desc.skinWidth; }

private:
    friend class ControllerManager;
    Controller(class ControllerManager& manager, Scene& scene, const CapsuleControllerDesc& desc);
    ~Controller();
    void placeActor();
    class ControllerManager* m_Manager;
    Scene* m_Scene;
    CapsuleControllerDesc m_Desc;
    DVec3 m_Position;
    Actor* m_Actor = nullptr;
};

class ControllerManager {
public:
    explicit ControllerManager(Allocator* allocator) : m_Allocator(allocator) {}
    ~ControllerManager();
    // Null, with the rule on the scene's output stream, when the descriptor is refused.
    Controller* createController(Scene* scene, const CapsuleControllerDesc& desc);
    void releaseController(Controller& controller);
    void purgeControllers();
    // Refreshes the filtered positions (they equal the positions).
    void updateControllers() {}
    uint32_t getNbControllers() const { return uint32_t(m_Controllers.size()); }
    Controller* controllerOfActor(const Actor* actor) const;

private:
    Allocator* m_Allocator;
    std::vector<Controller*> m_Controllers;
};
ControllerManager* CreateControllerManager(Allocator* allocator);
void ReleaseControllerManager(ControllerManager* manager);

struct TriggerReport {
    virtual ~TriggerReport() = default;
    virtual void onTrigger(Shape& triggerShape, Shape& otherShape, uint32_t status) = 0;
};

struct ContactPoint {
    Shape* shape0 = nullptr;
    Shape* shape1 = nullptr;
    Vec3 point;
    Vec3 normal;  // from actor 1's shape towards actor 0's
    float separation = 0;
};

struct ContactPair {
    Actor* actors[2] = {nullptr, nullptr};
    Shape* shapes[2] = {nullptr, nullptr};  // the first touching shapes
    Vec3 sumNormalForce;
    Vec3 sumFrictionForce;
    std::vector<ContactPoint> points;
};

struct ContactReport {
    virtual ~ContactReport() = default;
    virtual void onContactNotify(ContactPair& pair, uint32_t events) = 0;
};

struct Notify {
    virtual ~Notify() = default;
    virtual bool onJointBreak(float breakingImpulse, void* joint) = 0;
    virtual void onWake(Actor** actors, uint32_t count) = 0;
    virtual void onSleep(Actor** actors, uint32_t count) = 0;
};

struct Material {
    MaterialDesc desc;
    uint16_t index = 0;
    bool inUse = false;
};

class Scene {
public:
    Sdk& getSdk() const { return *m_Sdk; }
    bool isHolding() const { return m_Holding; }

    void setGravity(const Vec3& g);
    Vec3 getGravity() const { return m_Gravity; }
    void setTiming(float maxTimestep, uint32_t maxIter, int method);

    Actor* createActor(const ActorDesc& desc);
    // Null, with the rule broken on the output stream, when the kit refuses it.
    Joint* createJoint(const JointDesc& desc);
    void releaseJoint(Joint& joint);
    uint32_t getNbJoints() const { return uint32_t(m_Joints.size()); }
    void releaseActor(Actor& actor);
    const std::vector<Actor*>& getActors() const { return m_Actors; }
    uint32_t getNbActors() const { return uint32_t(m_Actors.size()); }
    uint32_t getNbStaticShapes() const;

    // Materials by index; 0 is the default material and always exists.
    Material* createMaterial(const MaterialDesc& desc);
    void releaseMaterial(uint16_t index);
    Material* getMaterialFromIndex(uint16_t index);
    uint32_t getNbMaterials() const;

    void setGroupCollisionFlag(uint16_t g1, uint16_t g2, bool collide);
    bool getGroupCollisionFlag(uint16_t g1, uint16_t g2) const;
    void setShapePairFlags(Shape& a, Shape& b, uint32_t flags);
    uint32_t getShapePairFlags(Shape& a, Shape& b) const;
    void setActorPairFlags(Actor& a, Actor& b, uint32_t flags);
    void setActorGroupPairFlags(uint16_t g1, uint16_t g2, uint32_t flags);
    uint32_t getActorGroupPairFlags(uint16_t g1, uint16_t g2) const;

    void setUserTriggerReport(TriggerReport* r) { m_TriggerReport = r; }
    TriggerReport* getUserTriggerReport() const { return m_TriggerReport; }
    void setUserContactReport(ContactReport* r) { m_ContactReport = r; }
    ContactReport* getUserContactReport() const { return m_ContactReport; }
    void setUserNotify(Notify* n) { m_Notify = n; }
    Notify* getUserNotify() const { return m_Notify; }

    // One Bullet step of exactly dt; the reports wait for fetchResults.
    void simulate(float dt);
    void flushStream() {}
    bool fetchResults(bool block = true);
    void flushCaches() {}

    // Scene queries; a mask selects groups (bit n = group n).
    bool raycastAnyShape(const Vec3& origin, const Vec3& dir, uint32_t shapes, uint32_t groups,
                         float maxDist) const;
    Shape* raycastClosestShape(const Vec3& origin, const Vec3& dir, uint32_t shapes, RaycastHit& hit,
                               uint32_t groups, float maxDist) const;
    // Every hit in the broadphase's order; the callback answers false to stop.
    template <typename F>
    uint32_t raycastAllShapes(const Vec3& origin, const Vec3& dir, uint32_t shapes, uint32_t groups,
                              float maxDist, F&& onHit) const {
        std::vector<RaycastHit> hits;
        collectRayHits(origin, dir, groups, maxDist, hits);
        uint32_t n = 0;
        for (auto& h : hits) {
            ++n;
            if (!onHit(h))
                break;
        }
        (void)shapes;
        return n;
    }
    uint32_t linearCapsuleSweep(const Vec3& p0, const Vec3& p1, float radius, const Vec3& motion,
                                uint32_t flags, uint32_t maxHits, SweepHit* hits, uint32_t groups) const;
    bool checkOverlapSphere(const Vec3& centre, float radius, uint32_t shapes, uint32_t groups) const;
    bool checkOverlapCapsule(const Vec3& p0, const Vec3& p1, float radius, uint32_t shapes,
                             uint32_t groups) const;
    // Shapes whose own geometry overlaps the sphere.
    uint32_t overlapSphereShapes(const Vec3& centre, float radius, uint32_t shapes, uint32_t groups,
                                 std::vector<Shape*>& out) const;

    // Used by the layer's Bullet callbacks.
    bool pairCollidesPublic(const Shape& a, const Shape& b) const { return pairCollides(a, b); }
    void combineMaterialsPublic() { combineMaterials(); }

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

private:
    friend class Sdk;
    friend struct std::default_delete<Scene>;
    friend class Actor;
    friend class Shape;
    friend class Joint;
    friend class Controller;
    struct World;
    Scene(Sdk& sdk, const SceneDesc& desc, bool holding);
    ~Scene();
    void collectRayHits(const Vec3& origin, const Vec3& dir, uint32_t groups, float maxDist,
                        std::vector<RaycastHit>& hits) const;
    // Every hit as the broadphase finds it: onHit(hit, limit) may shorten the
    // ray for what is still to come and answers false to stop.
    template <typename OnHit>
    void castRay(const Vec3& origin, const Vec3& dir, uint32_t groups, float maxDist, OnHit&& onHit) const;
    bool raycastShape(const Shape& shape, const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit) const;
    // `exact`: the swept sphere or capsule itself, for the pairs that have a
    // closed form.
    void sweepConvex(const btConvexShape* shape, const btTransform& from, const btTransform& to, uint32_t flags,
                     uint32_t groups, const Actor* exclude, std::vector<SweepHit>& out,
                     const SweptCore* exact = nullptr) const;
    void refreshPairsIfDirty();
    void forgetActor(Actor& actor);
    bool m_PairsDirty = false;
    bool pairCollides(const Shape& a, const Shape& b) const;
    void dropCachedPairs();
    void updateSolverIterations();
    void collectReports();
    void forgetShape(Shape& shape);
    void combineMaterials();
    Shape* shapeOf(const btCollisionObject* object, int childIndex) const;

    void jointsBeforeStep(float dt);
    void jointsAfterStep(float dt);
    void detachJoints(Actor& actor);
    std::vector<std::unique_ptr<Joint>> m_Joints;
    struct PendingBreak {
        Joint* joint;
        float impulse;
    };
    std::vector<PendingBreak> m_PendingBreaks;
    Sdk* m_Sdk;
    bool m_Holding;
    Vec3 m_Gravity;
    std::unique_ptr<World> m_World;
    std::vector<Actor*> m_Actors;
    std::vector<std::unique_ptr<Material>> m_Materials;
    uint32_t m_GroupCollide[32];
    uint32_t m_ActorGroupPairFlags[32][32] = {};
    std::unordered_map<uint64_t, uint32_t> m_ShapePairFlags;
    std::unordered_map<uint64_t, uint32_t> m_ActorPairFlags;
    TriggerReport* m_TriggerReport = nullptr;
    ContactReport* m_ContactReport = nullptr;
    Notify* m_Notify = nullptr;
    uint32_t m_NextSerial = 1;
    float m_LastDt = 0;

    // Touching pairs of the last step, by serial numbers, in first-seen order.
    struct TriggerPairState {
        Shape* trigger;
        Shape* other;
    };
    std::vector<uint64_t> m_TriggerPairOrder;
    std::unordered_map<uint64_t, TriggerPairState> m_TriggerPairs;
    std::vector<uint64_t> m_ContactPairOrder;
    std::unordered_map<uint64_t, std::array<Actor*, 2>> m_ContactPairActors;
    std::unordered_map<uint64_t, std::pair<Shape*, Shape*>> m_EndedShapes;
    struct PendingTrigger {
        Shape* trigger;
        Shape* other;
        uint32_t status;
    };
    std::vector<PendingTrigger> m_PendingTriggers;
    struct PendingContact {
        ContactPair pair;
        uint32_t events;
    };
    std::vector<PendingContact> m_PendingContacts;
    std::unordered_map<uint32_t, Shape*> m_ShapesBySerial;
    std::unordered_map<uint32_t, Actor*> m_ActorsBySerial;
};

class CCDSkeleton {
public:
    std::vector<Vec3> points;
    std::vector<uint32_t> triangles;
    // Radius of the sphere swept by Bullet's continuous collision detection:
    // the smallest distance from the skeleton's centre to a point.
    float sweptRadius = 0;
};

// A cooked mesh made by the SDK from a stream; shapes hold it while they live
// (a mesh released while shapes use it goes when the last of them does).
class ConvexMesh {
public:
    uint32_t getNbPoints() const { return uint32_t(points.size()); }
    uint32_t getNbHullPoints() const { return uint32_t(hullPoints.size()); }
    std::vector<Vec3> points;
    std::vector<uint32_t> triangles;
    std::vector<Vec3> hullPoints;
    uint32_t flags = 0;

    // The layer's own bookkeeping: shapes using it, and release asked.
    uint32_t m_ShapeRefs = 0;
    bool m_Released = false;
};

class TriangleMesh {
public:
    TriangleMesh();
    ~TriangleMesh();
    uint32_t getNbPoints() const { return uint32_t(points.size()); }
    uint32_t getNbTriangles() const { return uint32_t(triangles.size() / 3); }
    std::vector<Vec3> points;
    std::vector<uint32_t> triangles;  // in stored order, already flipped when cooked with flip
    uint32_t flags = 0;

    // The layer's own: Bullet's arrays and BVH, shapes using it, release asked.
    void build();
    std::unique_ptr<btTriangleIndexVertexArray> m_Arrays;
    std::unique_ptr<btBvhTriangleMeshShape> m_Bvh;
    uint32_t m_ShapeRefs = 0;
    bool m_Released = false;
};

struct SimpleTriangleMesh {
    uint32_t numVertices = 0, numTriangles = 0;
    uint32_t pointStrideBytes = 12, triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

struct SdkDesc {
    uint32_t words[7] = {65536, 256, 2048, 0, 0x80000000, 128, 0xFFFFFFFF};
};

class Sdk {
public:
    ~Sdk();
    Scene* createScene(const SceneDesc& desc);
    void releaseScene(Scene& scene);
    void setParameter(int parameter, float value);
    float getParameter(int parameter) const;
    CCDSkeleton* createCCDSkeleton(const SimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(CCDSkeleton& skeleton);
    // Kit meshes from cooked streams: null, with a message, when the stream's
    // magic, version, kind, counts, indices or check word do not hold.
    TriangleMesh* createTriangleMesh(const Stream& stream);
    ConvexMesh* createConvexMesh(const Stream& stream);
    // A mesh of another SDK, or one released already, is refused.
    void releaseTriangleMesh(TriangleMesh& mesh);
    void releaseConvexMesh(ConvexMesh& mesh);
    // Live kit meshes (those released while shapes still hold them count until they go).
    uint32_t getNbTriangleMeshes() const { return uint32_t(m_TriangleMeshes.size()); }
    uint32_t getNbConvexMeshes() const { return uint32_t(m_ConvexMeshes.size()); }
    // Called by shapes as they stop using a mesh.
    void dropMeshUse(TriangleMesh* triangleMesh, ConvexMesh* convexMesh);
    OutputStream* getOutputStream() const { return m_Output; }

    // Refusal through the output stream; answers false for convenience.
    bool refuse(const char* message, int code = kErrInvalidParameter) const;

    Sdk(const Sdk&) = delete;
    Sdk& operator=(const Sdk&) = delete;

private:
    friend Sdk* CreatePhysicsSDK(uint32_t, Allocator*, OutputStream*, const SdkDesc&);
    Sdk(OutputStream* output);
    OutputStream* m_Output;
    std::unordered_map<int, float> m_Parameters;
    std::vector<std::unique_ptr<Scene>> m_Scenes;
    std::vector<std::unique_ptr<CCDSkeleton>> m_Skeletons;
    std::vector<std::unique_ptr<TriangleMesh>> m_TriangleMeshes;
    std::vector<std::unique_ptr<ConvexMesh>> m_ConvexMeshes;
};

// Cooking: the collision description into our own stream format (magic,
// version, kind, flags, counts, float triples, 32-bit indices in stored
// order, hull points for convex meshes, a check word). Touches no SDK or
// world, so it may run on any thread; refusals go to output when given.
bool CookTriangleMesh(const SimpleTriangleMesh& desc, Stream& stream, OutputStream* output = nullptr);
bool CookConvexMesh(const SimpleTriangleMesh& desc, Stream& stream, OutputStream* output = nullptr);

// Answers null (and one line on the output stream) for any other version.
Sdk* CreatePhysicsSDK(uint32_t version, Allocator* allocator, OutputStream* output,
                      const SdkDesc& desc = SdkDesc());
void ReleasePhysicsSDK(Sdk* sdk);

// Validation of descriptors (the same checks the create calls run).
bool IsValidShapeDesc(const ShapeDesc& desc);
bool IsValidBodyDesc(const BodyDesc& desc);
// Triggers, triangle meshes and swept capsules carry no mass.
bool ShapeCountsForMass(const ShapeDesc& desc);

// Inertia of a single shape of the given mass about its own centre, in its
// own frame (closed forms).
Vec3 ShapeInertia(const ShapeDesc& desc, float mass);
float ShapeVolume(const ShapeDesc& desc);

}  // namespace nivex::physkit
