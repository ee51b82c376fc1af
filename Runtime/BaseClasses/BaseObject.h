#pragma once
// Object: the root of every engine object, the class registry that creates
// objects by class ID, and the process-wide map from instance ID to object.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"

class BaseAllocator;
class Object;
class TypeTreeBuilder;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class ReferenceRemapTransfer;
class PersistentObjectProvider;

// How a factory is called. The mode travels on to the constructor.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,            // main thread, caller does not hold the ID-map lock
    kCreateObjectFromNonMainThread = 1,  // loading thread; entered into the map on integration
    kCreateObjectDefaultNoLock = 2,      // caller holds the ID-map lock
};

// The mode handed to Object::Awake.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kCreatedByAssetBundle = 2,
    kDidLoadThreaded = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
};

typedef Object* (*ObjectFactory)(BaseAllocator* allocator, ObjectCreationMode mode);
typedef void (*ClassCallback)();

struct ClassInfo
{
    ClassInfo* base;        // null for Object
    ObjectFactory factory;  // returns null for abstract classes
    int classID;
    std::string className;
    int size;
    bool isAbstract;
};

class Object
{
public:
    enum { kClassID = 0 };
    typedef void Super;
    static const char* GetClassStringStatic() { return "Object"; }
    // Object anchors the class tree: class 0, no base, no factory, abstract.
    static void RegisterType();

    enum
    {
        kHideFlagsMask = 15,
        kHideFlagsDontSave = 4,
        kHideFlagsAll = 15,
    };

    explicit Object(BaseAllocator* allocator);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The destructor removes the object from the instance-ID map and releases
    // its managed wrapper; memory goes back to the allocator in DeleteObject*.
    virtual ~Object();

    virtual void Awake(AwakeFromLoadMode mode) {}
    virtual void ThreadAwake() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ContextReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual void ResetCopiedState();
    virtual bool IgnoreInUnusedAssetWalk() const { return false; }
    // True when the destructor reaches the persistent manager's stream lock
    // (an asset bundle closes its files): deleting it takes that lock before
    // the ID-map lock (ObjectDeletionLock).
    virtual bool DeletionClosesFiles() const { return false; }
    virtual int ClassID() const { return kClassID; }
    virtual void SetHideFlags(int flags);
    virtual int InstanceByteSize() const { return 0; }
    virtual bool IsScriptObject() const { return false; }
    virtual void VirtualTransferTypeTree(TypeTreeBuilder& transfer) {}
    virtual void VirtualTransferWrite(BinaryWriteTransfer& transfer) {}
    virtual void VirtualTransferSwappedRead(SwappedBinaryReadTransfer& transfer) {}
    virtual void VirtualTransferRead(BinaryReadTransfer& transfer) {}
    virtual void VirtualTransferRemap(ReferenceRemapTransfer& transfer) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    BaseAllocator* GetAllocator() const { return m_Allocator; }

    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // Whether the object came out of an asset file (a prefab, a texture, a
    // script asset) rather than a level or code. Unlike the persistent mark
    // it outlives the file: an asset kept after its bundle forgot the file
    // is still no part of the running scene. Never written to a file and
    // never copied by Instantiate, whose copies are scene objects.
    bool IsReadFromAssetFile() const { return (m_Bits & kReadFromAssetFileBit) != 0; }
    void SetIsReadFromAssetFile(bool readFromAssetFile);
    int GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    // The 8-bit scratch mark of graph walks; 0 outside a walk.
    int GetMark() const { return (m_Bits >> kMarkShift) & 0xFF; }
    void SetMark(int mark);

    // Managed wrapper link (the scripting bridge's garbage-collector handle).
    void AttachManagedObject(void* wrapper);
    void* GetManagedObject() const { return m_ManagedObject; }
    uint32_t GetManagedHandle() const { return m_ManagedHandle; }

    // Class registry.
    static void SetMaxClassID(int maxClassID);
    static int GetMaxClassID();
    static void AddClassInfo(int classID, int baseClassID, const char* name, int size, ObjectFactory factory,
                             bool isAbstract);
    static void SetupClassRegistry();
    static void CallClassInitCallbacks();
    static void CallClassCleanupCallbacks();
    static const ClassInfo* FindClassInfo(int classID);
    static int BaseClassIDOf(int classID);
    static const std::string& ClassNameOf(int classID);
    static const std::string& ClassName(const Object* object) { return ClassNameOf(object->ClassID()); }
    static int ClassIDForName(const char* name);
    static int ClassIDForStringName(const std::string& name) { return ClassIDForName(name.c_str()); }
    static void CollectDerivedClassIDs(int baseClassID, std::vector<int>& out, bool onlyNonAbstract);
    static bool IsDerivedFrom(const Object* object, int classID) { return IsClassDerivedFrom(object->ClassID(), classID); }
    // One bit test in the precomputed derived-from matrix; false for IDs out of range.
    static bool IsClassDerivedFrom(int derivedClassID, int baseClassID);
    static const std::map<int, ClassInfo>& GetRegisteredClasses();
    static Object* CreateObjectOfClass(int classID, int instanceID = 0, BaseAllocator* allocator = nullptr,
                                       ObjectCreationMode mode = kCreateObjectDefault);

    // Instance-ID map.
    static void AddToIDMap(Object* object);
    static void AddToIDMapUnlocked(Object* object);
    static void AssignNewInstanceID(Object* object);
    static void AssignNewInstanceIDUnlocked(Object* object);
    static size_t FindObjectsOfClassID(int classID, std::vector<Object*>* out);
    static size_t FindInstanceIDsOfClassID(int classID, std::vector<int>* out);

    // Typed convenience over CreateObjectOfClass for code that creates objects at run time.
    template <class T>
    static T* Produce(int instanceID = 0, BaseAllocator* allocator = nullptr,
                      ObjectCreationMode mode = kCreateObjectDefault)
    {
        return static_cast<T*>(CreateObjectOfClass(T::kClassID, instanceID, allocator, mode));
    }

protected:
    friend void WeakenManagedHandle(Object* object);
    friend bool StrengthenManagedHandle(Object* object);

private:
    enum
    {
        kPersistentBit = 1u << 0,
        kHideFlagsShift = 1,
        kMarkShift = 5,
        kReadFromAssetFileBit = 1u << 13,
    };

    void ReleaseManagedHandle();

    BaseAllocator* m_Allocator;
    int m_InstanceID;
    uint32_t m_Bits;
    uint32_t m_ManagedHandle;
    void* m_ManagedObject;
};

// Registration of a class's register, init and cleanup callbacks by class ID.
void RegisterClassCallbacks(int classID, ClassCallback registerType, ClassCallback init, ClassCallback cleanup);
// Forgets every registered class and callback; for tests that build registries of their own.
void ResetClassRegistryForTests();

// The ID-map lock: one recursive mutex over the instance-ID map, object
// creation and deletion, cloning, integration of loaded objects and the
// collection of unreferenced assets.
// Lock order: the persistent manager's stream lock before the ID-map lock,
// on every thread. The loading thread reads files under the stream lock and
// enters objects in the map under it; so whatever may reach the stream lock
// while it holds the ID-map lock (deleting an object whose destructor closes
// files, a phase that deletes many objects) takes the stream lock first,
// through ObjectDeletionLock.
void LockObjectIDMap();
void UnlockObjectIDMap();

struct ObjectIDMapLock
{
    ObjectIDMapLock() { LockObjectIDMap(); }
    ~ObjectIDMapLock() { UnlockObjectIDMap(); }
    ObjectIDMapLock(const ObjectIDMapLock&) = delete;
    ObjectIDMapLock& operator=(const ObjectIDMapLock&) = delete;
};

// The persistent object provider's lock, then the ID-map lock: held while
// objects are deleted that may close files (Object::DeletionClosesFiles).
class ObjectDeletionLock
{
public:
    ObjectDeletionLock();
    ~ObjectDeletionLock();
    ObjectDeletionLock(const ObjectDeletionLock&) = delete;
    ObjectDeletionLock& operator=(const ObjectDeletionLock&) = delete;

private:
    PersistentObjectProvider* m_Provider;
};

void ResetRuntimeInstanceIDCounter();
// The counter behind runtime IDs (the last ID handed out, -10 before the first).
int GetRuntimeInstanceIDCounter();
void SetRuntimeInstanceIDCounterForTests(int counter);

Object* InstanceIDToObjectIfLoaded(int instanceID);
Object* InstanceIDToObjectIfLoadedLocked(int instanceID);
Object* LoadPersistentObject(int instanceID);
Object* InstanceIDToObjectThreadSafe(int instanceID);
bool IsInstanceIDAvailable(int instanceID);
// Starts fetching the ID-map bucket where a look-up, insertion or removal of
// this ID begins, so that a walk over many objects can overlap the misses of
// the next ones with its work on this one. Only a hint: nothing is read or
// changed; the caller holds the lock a look-up at this point would need.
void PrefetchInstanceIDSlot(int instanceID);
// Starts fetching an object's first bytes (its class and ID live there).
inline void PrefetchObject(const Object* object)
{
    __builtin_prefetch(object);
}
void ClearLoadedInstanceIDs(int* instanceIDs, int count);

void DeleteObject(Object* object);
void DeleteObjectLocked(Object* object);
void DeleteObjectByInstanceID(int instanceID);
void DeleteObjectUnlocked(Object* object);

void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();
// While clip-event handlers run: what they animate must stay until the event is done.
void SetImmediateDestroyForbiddenByAnimationEvents(bool forbidden);
bool IsImmediateDestroyForbiddenByAnimationEvents();

void WeakenManagedHandle(Object* object);
bool StrengthenManagedHandle(Object* object);

// The tests of an object's class against a class ID known at compile time.
template <class T>
T* dynamic_pptr_cast(Object* object)
{
    return (object != nullptr && Object::IsDerivedFrom(object, T::kClassID)) ? static_cast<T*>(object) : nullptr;
}
