/*
 * Keeps two process-wide tables: a hash map from instance ID to live object, and a registry of
 * class records with a bit table that answers ancestry questions. Classes first hand in callbacks;
 * SetupClassRegistry then runs them to fill the records and builds the bit table, without which an
 * ancestry test answers false. CreateObjectOfClass calls the factory from the class record and
 * gives the object an ID, and the destructor takes the object out of the map again. Creation and
 * deletion change the map under one mutex, which callers of the Unlocked variants must already
 * hold. An optional provider supplies objects that are not in memory.
 */
#include "Runtime/BaseClasses/BaseObject.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/LoadedObjectWalks.h"
#include "Runtime/BaseClasses/ManagedHandleServices.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bob Jenkins' 32-bit integer hash: instance IDs step by 2 and cluster, so
// the identity hash would crowd dense_hash_map's probe sequences.
struct InstanceIDHash
{
    size_t operator()(int instanceID) const
    {
        uint32_t a = uint32_t(instanceID);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

// The map's value: the object and its class ID, so that walks by class never
// touch the objects themselves (a class never changes once an object is in
// the map). The pointer is kept in bytes so that the entry has 4-byte
// alignment and a bucket with its key stays 16 bytes.
struct IDMapEntry
{
    int32_t classID;
    unsigned char objectBytes[sizeof(Object*)];

    Object* Get() const
    {
        Object* object;
        // objectBytes is only 4-byte aligned, so the pointer is copied out rather than read
        // through an Object**.
        std::memcpy(&object, objectBytes, sizeof(object));
        return object;
    }
    static IDMapEntry For(Object* object)
    {
        IDMapEntry entry;
        entry.classID = object->ClassID();
        std::memcpy(entry.objectBytes, &object, sizeof(object));
        return entry;
    }
};
// That is 4 bytes of key, 4 of class ID and 8 of pointer; a build with 4-byte pointers stops here.
static_assert(sizeof(std::pair<const int, IDMapEntry>) == 16, "an ID-map bucket is 16 bytes");

typedef google::dense_hash_map<int, IDMapEntry, InstanceIDHash> InstanceIDMap;

// dense_hash_map marks free and erased slots with these two keys, so neither may serve as an
// instance ID. Runtime IDs start below them, at -12, and go down.
const int kEmptyInstanceIDKey = -1;
const int kDeletedInstanceIDKey = -2;
const size_t kInitialIDMapBuckets = 0x20000;
const int kFirstRuntimeInstanceIDCounter = -10;
const int kRaisedRuntimeInstanceIDCounter = -10000;

// Every look-up goes through here: after the first call it is one load of
// a pointer, not a guarded static's check and a call.
std::atomic<InstanceIDMap*> gIDMap(nullptr);

// The static's initialiser runs once even if threads race to get here, and each of them then
// stores the same pointer. The release store pairs with the acquire load in IDMap, so a thread
// that sees the pointer also sees the finished map. The map is never freed, which keeps it usable
// for destructors that run at exit.
InstanceIDMap& CreateIDMap()
{
    static InstanceIDMap* map = [] {
        InstanceIDMap* m = new InstanceIDMap(kInitialIDMapBuckets);
        // The empty key has to be set before the first insertion and the deleted key before the
        // first erase.
        m->set_empty_key(kEmptyInstanceIDKey);
        m->set_deleted_key(kDeletedInstanceIDKey);
        return m;
    }();
    gIDMap.store(map, std::memory_order_release);
    return *map;
}

inline InstanceIDMap& IDMap()
{
    InstanceIDMap* map = gIDMap.load(std::memory_order_acquire);
    if (__builtin_expect(map != nullptr, 1))
        return *map;
    return CreateIDMap();
}

Mutex& IDMapMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

int gRuntimeInstanceIDCounter = kFirstRuntimeInstanceIDCounter;
bool gImmediateDestroyForbidden = false;

struct ClassCallbacks
{
    ClassCallback registerType = nullptr;
    ClassCallback init = nullptr;
    ClassCallback cleanup = nullptr;
};

// The records live in rtti; classIDByName and infoByClassID only point into it, so the three must
// be cleared together.
struct ClassRegistry
{
    std::map<int, ClassInfo> rtti;  // ascending class ID
    // Keys point at the names held by the ClassInfo records (map nodes never move).
    struct CStringLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    std::map<const char*, int, CStringLess> classIDByName;
    // The records of rtti by class ID (null where none), for the look-up
    // every object creation makes.
    std::vector<const ClassInfo*> infoByClassID;
    // Null until the first registration, and again once the cleanup callbacks have run.
    std::vector<ClassCallbacks>* callbacks = nullptr;
    // An exclusive limit for the bit tables, not the highest ID in use; 0 means not set yet.
    int maxClassID = 0;
    DynamicBitset registered;
    // Each class has a row of maxClassID bits, one per possible ancestor. With a limit of 100,
    // class 82 deriving from class 8 is bit 8 + 82 * 100 = 8208.
    DynamicBitset derivedFrom;  // bit (base + derived * maxClassID)
};

ClassRegistry& Registry()
{
    static ClassRegistry* registry = new ClassRegistry();
    return *registry;
}

const std::string& EmptyString()
{
    static const std::string* empty = new std::string();
    return *empty;
}

// Neither of these is owned or deleted here, and both may be null, so each use checks first.
ManagedHandleServices* gManagedHandleServices = nullptr;
PersistentObjectProvider* gPersistentObjectProvider = nullptr;
} // namespace

// ---------------------------------------------------------------------------
// Object

Object::Object(BaseAllocator* allocator)
    : m_Allocator(allocator), m_InstanceID(0), m_Bits(0), m_ManagedHandle(0), m_ManagedObject(nullptr)
{
}

// The entry is erased only if it still points at this object, since another one may have been
// entered under the same ID. The lock is taken here even when DeleteObjectLocked already holds it,
// so it has to let the same thread in twice.
Object::~Object()
{
    if (m_InstanceID != 0)
    {
        ObjectIDMapLock lock;
        InstanceIDMap& map = IDMap();
        InstanceIDMap::iterator found = map.find(m_InstanceID);
        // Objects created by the loading thread may never have entered the map.
        if (found != map.end() && found->second.Get() == this)
            map.erase(found);
    }
    // Without this the handle would leak and the wrapper would keep its cached pointer to a dead
    // object.
    AttachManagedObject(nullptr);
    m_InstanceID = 0;
}

// Only the hide flags are reset; the persistent bit, the mark and the rest of m_Bits stay as they
// are.
void Object::ResetCopiedState()
{
    m_Bits &= ~(uint32_t(kHideFlagsMask) << kHideFlagsShift);
}

// Bits of flags beyond kHideFlagsMask are dropped, so they cannot spill into the neighbouring
// fields of m_Bits.
void Object::SetHideFlags(int flags)
{
    m_Bits = (m_Bits & ~(uint32_t(kHideFlagsMask) << kHideFlagsShift)) |
             ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~uint32_t(kPersistentBit);
}

void Object::SetIsReadFromAssetFile(bool readFromAssetFile)
{
    if (readFromAssetFile)
        m_Bits |= kReadFromAssetFileBit;
    else
        m_Bits &= ~uint32_t(kReadFromAssetFileBit);
}

// Only the low 8 bits of mark are kept: 0x1FF is stored as 0xFF.
void Object::SetMark(int mark)
{
    m_Bits = (m_Bits & ~(0xFFu << kMarkShift)) | ((uint32_t(mark) & 0xFFu) << kMarkShift);
}

// ---------------------------------------------------------------------------
// Managed wrapper

void SetManagedHandleServices(ManagedHandleServices* services)
{
    gManagedHandleServices = services;
}

ManagedHandleServices* GetManagedHandleServices()
{
    return gManagedHandleServices;
}

// The wrapper's cached pointer is cleared before the handle is freed, while the handle still keeps
// the wrapper alive. After WeakenManagedHandle the wrapper pointer is null and that step is
// skipped, because the wrapper may be gone. If the services have been removed, the handle is
// simply forgotten.
void Object::ReleaseManagedHandle()
{
    if (m_ManagedHandle == 0)
        return;
    if (gManagedHandleServices != nullptr)
    {
        if (m_ManagedObject != nullptr)
            gManagedHandleServices->ClearCachedNativePointer(m_ManagedObject);
        gManagedHandleServices->FreeHandle(m_ManagedHandle);
    }
    m_ManagedHandle = 0;
    m_ManagedObject = nullptr;
}

void Object::AttachManagedObject(void* wrapper)
{
    if (wrapper == nullptr)
    {
        ReleaseManagedHandle();
        return;
    }
    if (gManagedHandleServices == nullptr)
    {
        ErrorString("A managed wrapper cannot be attached before the managed runtime is started");
        return;
    }
    // The old handle goes first, as the next line overwrites the only record of it.
    ReleaseManagedHandle();
    m_ManagedHandle = gManagedHandleServices->NewStrongHandle(wrapper);
    m_ManagedObject = wrapper;
}

// Swaps the strong handle for a weak one, so that the object no longer keeps its wrapper alive.
// Afterwards m_ManagedHandle is set but m_ManagedObject is null, which is how a weakened object
// differs from a strongly attached one.
void WeakenManagedHandle(Object* object)
{
    if (object == nullptr || object->m_ManagedHandle == 0 || gManagedHandleServices == nullptr)
        return;
    // Saved first because ReleaseManagedHandle sets the field to null.
    void* wrapper = object->m_ManagedObject;
    object->ReleaseManagedHandle();
    object->m_ManagedHandle = gManagedHandleServices->NewWeakHandle(wrapper);
}

// Undoes WeakenManagedHandle if the wrapper still exists. If it has been collected, the object
// ends up with no handle at all and the result is false, so the caller can tell that the wrapper
// is lost.
bool StrengthenManagedHandle(Object* object)
{
    if (object == nullptr || object->m_ManagedHandle == 0 || gManagedHandleServices == nullptr)
        return false;
    // The target must be fetched before the handle is freed. Both fields are then zeroed so that
    // AttachManagedObject finds nothing to release and does not free the handle a second time.
    void* target = gManagedHandleServices->GetHandleTarget(object->m_ManagedHandle);
    gManagedHandleServices->FreeHandle(object->m_ManagedHandle);
    object->m_ManagedHandle = 0;
    object->m_ManagedObject = nullptr;
    if (target == nullptr)
        return false;
    object->AttachManagedObject(target);
    return true;
}

// ---------------------------------------------------------------------------
// Class registry

void RegisterClassCallbacks(int classID, ClassCallback registerType, ClassCallback init, ClassCallback cleanup)
{
    ClassRegistry& registry = Registry();
    if (classID < 0)
        return;
    // Created on demand, so registration works in any order during start-up and again after
    // CallClassCleanupCallbacks has deleted the table.
    if (registry.callbacks == nullptr)
        registry.callbacks = new std::vector<ClassCallbacks>();
    std::vector<ClassCallbacks>& table = *registry.callbacks;
    // The table is indexed by class ID, with empty entries in the gaps: registering class 82 first
    // makes 83 entries.
    if (table.size() < size_t(classID) + 1)
        table.resize(size_t(classID) + 1);
    ClassCallbacks& entry = table[classID];
    // A clash is only reported; the new callbacks still replace the old ones. AddClassInfo does
    // the opposite and keeps the first record.
    if (entry.registerType != nullptr || entry.init != nullptr || entry.cleanup != nullptr)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        ReportMessage(message, 0, __FILE__, __LINE__, kLogModeClassIDConflict);
    }
    entry.registerType = registerType;
    entry.init = init;
    entry.cleanup = cleanup;
}

void ResetClassRegistryForTests()
{
    ClassRegistry& registry = Registry();
    registry.rtti.clear();
    registry.classIDByName.clear();
    registry.infoByClassID.clear();
    delete registry.callbacks;
    registry.callbacks = nullptr;
    registry.maxClassID = 0;
    registry.registered.resize(0);
    registry.derivedFrom.resize(0);
}

void Object::RegisterType()
{
    // No record has the ID -1, so Object gets a null base and ends each ancestor chain that
    // reaches it.
    AddClassInfo(kClassID, -1, "Object", int(sizeof(Object)), nullptr, true);
}

void Object::SetMaxClassID(int maxClassID)
{
    Registry().maxClassID = maxClassID;
}

int Object::GetMaxClassID()
{
    return Registry().maxClassID;
}

// A base must be registered before the classes derived from it. If it is not found, the base
// pointer stays null, and since a second registration is ignored, the chain is not mended later.
void Object::AddClassInfo(int classID, int baseClassID, const char* name, int size, ObjectFactory factory,
                          bool isAbstract)
{
    ClassRegistry& registry = Registry();
    if (registry.rtti.count(classID) != 0)
        return;  // the first registration wins
    std::map<int, ClassInfo>::iterator base = registry.rtti.find(baseClassID);
    ClassInfo info;
    info.base = base != registry.rtti.end() ? &base->second : nullptr;
    info.factory = factory;
    info.classID = classID;
    info.className = name;
    info.size = size;
    info.isAbstract = isAbstract;
    // The name key and the by-ID pointer must refer to this stored record, not to the local info,
    // which dies on return.
    ClassInfo& stored = registry.rtti.emplace(classID, info).first->second;
    registry.classIDByName.emplace(stored.className.c_str(), classID);
    if (classID >= 0)
    {
        if (registry.infoByClassID.size() <= size_t(classID))
            registry.infoByClassID.resize(size_t(classID) + 1, nullptr);
        registry.infoByClassID[size_t(classID)] = &stored;
    }
}

// Runs the type callbacks and then rebuilds both bit tables from the records. It can be called
// again, but the class-ID limit from the first run stays in force.
void Object::SetupClassRegistry()
{
    ClassRegistry& registry = Registry();
    if (registry.callbacks == nullptr)
        return;
    // A type callback must not call RegisterClassCallbacks: growing the table would invalidate
    // this loop's iterators.
    for (const ClassCallbacks& entry : *registry.callbacks)
    {
        if (entry.registerType != nullptr)
            entry.registerType();
    }
    if (registry.rtti.empty())
        return;

    // The map is sorted, so its last key is the highest class ID; if that is 82, the limit becomes
    // 83. A limit set beforehand is kept even when it is too low, and only an error is logged.
    int highestPlusOne = registry.rtti.rbegin()->first + 1;
    if (registry.maxClassID == 0)
        registry.maxClassID = highestPlusOne;
    else if (registry.maxClassID < highestPlusOne)
        ErrorString("ms_MaxClassID < (--gRTTI.end ())->first + 1");

    const int max = registry.maxClassID;
    // Shrinking to 0 first makes the second resize fill the whole table with false; otherwise bits
    // from an earlier run would survive.
    registry.derivedFrom.resize(0);
    registry.derivedFrom.resize(size_t(max) * size_t(max), false);
    registry.registered.resize(0);
    registry.registered.resize(size_t(max), false);
    for (std::map<int, ClassInfo>::iterator k = registry.rtti.begin(); k != registry.rtti.end(); ++k)
    {
        // Classes at or above ms_MaxClassID stay out of the tables, so no
        // lookup ever indexes past them.
        if (k->first >= max)
            break;
        registry.registered.set(size_t(k->first));
        // The walk starts at the class itself, so each class in the table counts as derived from
        // itself.
        for (const ClassInfo* ancestor = &k->second; ancestor != nullptr; ancestor = ancestor->base)
        {
            // An ancestor may have a higher ID than its derived class, so the limit has to be
            // checked here as well.
            if (ancestor->classID < max)
                registry.derivedFrom.set(size_t(ancestor->classID) + size_t(k->first) * size_t(max));
        }
    }
}

void Object::CallClassInitCallbacks()
{
    ClassRegistry& registry = Registry();
    if (registry.callbacks == nullptr)
        return;
    // The index and the fresh look at the table on each pass keep this loop valid if an init
    // callback registers further classes.
    for (size_t i = 0; i < registry.callbacks->size(); ++i)
    {
        if ((*registry.callbacks)[i].init != nullptr)
            (*registry.callbacks)[i].init();
    }
}

void Object::CallClassCleanupCallbacks()
{
    ClassRegistry& registry = Registry();
    if (registry.callbacks == nullptr)
        return;
    for (size_t i = 0; i < registry.callbacks->size(); ++i)
    {
        if ((*registry.callbacks)[i].cleanup != nullptr)
            (*registry.callbacks)[i].cleanup();
    }
    // The type and init callbacks go with the table, so neither they nor the cleanup callbacks can
    // run again unless they are registered anew.
    delete registry.callbacks;
    registry.callbacks = nullptr;
}

const ClassInfo* Object::FindClassInfo(int classID)
{
    const std::vector<const ClassInfo*>& byID = Registry().infoByClassID;
    return (classID >= 0 && size_t(classID) < byID.size()) ? byID[size_t(classID)] : nullptr;
}

// Gives 0 both for an unknown class and for one without a base, so the result alone cannot tell
// these apart.
int Object::BaseClassIDOf(int classID)
{
    const ClassInfo* info = FindClassInfo(classID);
    return (info != nullptr && info->base != nullptr) ? info->base->classID : 0;
}

// The reference points into the class record, or at a shared empty string for an unknown class, so
// it must not be kept across ResetClassRegistryForTests.
const std::string& Object::ClassNameOf(int classID)
{
    const ClassInfo* info = FindClassInfo(classID);
    return info != nullptr ? info->className : EmptyString();
}

int Object::ClassIDForName(const char* name)
{
    if (name == nullptr)
        return -1;
    ClassRegistry& registry = Registry();
    auto found = registry.classIDByName.find(name);
    return found != registry.classIDByName.end() ? found->second : -1;
}

// Appends to out without clearing it, in ascending class ID. The base class itself is included
// unless it is abstract and onlyNonAbstract is set.
void Object::CollectDerivedClassIDs(int baseClassID, std::vector<int>& out, bool onlyNonAbstract)
{
    for (const auto& entry : Registry().rtti)
    {
        if (onlyNonAbstract && entry.second.isAbstract)
            continue;
        if (IsClassDerivedFrom(entry.first, baseClassID))
            out.push_back(entry.first);
    }
}

bool Object::IsClassDerivedFrom(int derivedClassID, int baseClassID)
{
    ClassRegistry& registry = Registry();
    const int max = registry.maxClassID;
    // An out-of-range ancestor ID would land in another class's row, so both IDs are checked, not
    // just the final index. The table is still empty before SetupClassRegistry, and the answer is
    // then false.
    if (derivedClassID < 0 || baseClassID < 0 || derivedClassID >= max || baseClassID >= max ||
        registry.derivedFrom.size() == 0)
        return false;
    return registry.derivedFrom.test(size_t(baseClassID) + size_t(derivedClassID) * size_t(max));
}

const std::map<int, ClassInfo>& Object::GetRegisteredClasses()
{
    return Registry().rtti;
}

// Returns null for an unknown class, for one without a factory and when the factory fails. An
// instanceID of 0 asks for a fresh runtime ID; any other value is used as given and, in the two
// default modes, replaces whatever the map held under it. kCreateObjectDefaultNoLock requires the
// caller to hold the ID-map lock.
Object* Object::CreateObjectOfClass(int classID, int instanceID, BaseAllocator* allocator, ObjectCreationMode mode)
{
    const ClassInfo* info = FindClassInfo(classID);
    if (info == nullptr || info->factory == nullptr)
        return nullptr;
    if (allocator == nullptr)
        allocator = &GetNivexDefaultAllocator();
    Object* object = info->factory(allocator, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == kCreateObjectDefault)
            AddToIDMap(object);
        else if (mode == kCreateObjectDefaultNoLock)
            AddToIDMapUnlocked(object);
        // Loading-thread objects enter the map when they are integrated.
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AssignNewInstanceIDUnlocked(object);
    else
        AssignNewInstanceID(object);
    return object;
}

// ---------------------------------------------------------------------------
// Instance-ID map

void LockObjectIDMap()
{
    IDMapMutex().Lock();
}

void UnlockObjectIDMap()
{
    IDMapMutex().Unlock();
}

// The provider is locked before the ID map and unlocked after it. Code that needs both locks must
// keep this order, or two threads could each wait for the other. The provider is remembered in
// m_Provider so that the destructor unlocks the same one even if the global has changed.
ObjectDeletionLock::ObjectDeletionLock() : m_Provider(gPersistentObjectProvider)
{
    if (m_Provider != nullptr)
        m_Provider->Lock();
    LockObjectIDMap();
}

ObjectDeletionLock::~ObjectDeletionLock()
{
    UnlockObjectIDMap();
    if (m_Provider != nullptr)
        m_Provider->Unlock();
}

void Object::AddToIDMap(Object* object)
{
    ObjectIDMapLock lock;
    AddToIDMapUnlocked(object);
}

void Object::AddToIDMapUnlocked(Object* object)
{
    IDMap()[object->m_InstanceID] = IDMapEntry::For(object);
}

void Object::AssignNewInstanceID(Object* object)
{
    ObjectIDMapLock lock;
    AssignNewInstanceIDUnlocked(object);
}

// The caller must hold the ID-map lock, which also guards the counter. Stepping before use makes
// the first ID -12, then -14 and so on. These IDs are negative, while the loading functions treat
// only positive ones as persistent.
void Object::AssignNewInstanceIDUnlocked(Object* object)
{
    gRuntimeInstanceIDCounter -= 2;
    object->m_InstanceID = gRuntimeInstanceIDCounter;
    IDMap()[object->m_InstanceID] = IDMapEntry::For(object);
}

void ResetRuntimeInstanceIDCounter()
{
    ObjectIDMapLock lock;
    // The counter only ever moves down here: -50 becomes -10000 and the next ID is -10002, but
    // -20000 is left alone, as going back up could hand out IDs already in use.
    if (gRuntimeInstanceIDCounter > kRaisedRuntimeInstanceIDCounter)
        gRuntimeInstanceIDCounter = kRaisedRuntimeInstanceIDCounter;
}

int GetRuntimeInstanceIDCounter()
{
    return gRuntimeInstanceIDCounter;
}

void SetRuntimeInstanceIDCounterForTests(int counter)
{
    ObjectIDMapLock lock;
    gRuntimeInstanceIDCounter = counter;
}

// Takes no lock and never loads anything. Threads other than the main one go through
// InstanceIDToObjectIfLoadedLocked.
Object* InstanceIDToObjectIfLoaded(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    const InstanceIDMap& map = IDMap();
    InstanceIDMap::const_iterator found = map.find(instanceID);
    return found != map.end() ? found->second.Get() : nullptr;
}

void PrefetchInstanceIDSlot(int instanceID)
{
    // The map's first probe for a key is its hash masked by the (power of
    // two) bucket count; its buckets end where end() points.
    const InstanceIDMap& map = IDMap();
    const size_t bucketCount = map.bucket_count();
    // This relies on dense_hash_map's iterator exposing its bucket pointer. With 0x20000 buckets
    // the mask is 0x1FFFF. The address only feeds a prefetch, so a collision that puts the entry
    // elsewhere costs time but cannot give a wrong result.
    const auto* buckets = map.end().pos - bucketCount;
    __builtin_prefetch(buckets + (InstanceIDHash()(instanceID) & (bucketCount - 1)));
}

Object* InstanceIDToObjectIfLoadedLocked(int instanceID)
{
    ObjectIDMapLock lock;
    return InstanceIDToObjectIfLoaded(instanceID);
}

Object* LoadPersistentObject(int instanceID)
{
    if (instanceID <= 0 || gPersistentObjectProvider == nullptr)
        return nullptr;
    return gPersistentObjectProvider->LoadObjectIfNeeded(instanceID);
}

// The main thread looks in the map without the lock and loads through LoadObjectIfNeeded; other
// threads take the lock for the look-up and load through LoadObjectByInstanceID.
Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    if (IsMainThread())
    {
        Object* live = InstanceIDToObjectIfLoaded(instanceID);
        return live != nullptr ? live : LoadPersistentObject(instanceID);
    }
    Object* live = InstanceIDToObjectIfLoadedLocked(instanceID);
    if (live != nullptr || instanceID <= 0 || gPersistentObjectProvider == nullptr)
        return live;
    // The ID-map lock has been released by now, so the provider is not called with it held, which
    // would go against ObjectDeletionLock's order.
    return gPersistentObjectProvider->LoadObjectByInstanceID(instanceID);
}

// Asks the provider whether the object exists without loading it. IDs of 0 or below count only if
// the object is in memory.
bool IsInstanceIDAvailable(int instanceID)
{
    if (InstanceIDToObjectIfLoaded(instanceID) != nullptr)
        return true;
    return instanceID > 0 && gPersistentObjectProvider != nullptr &&
           gPersistentObjectProvider->IsObjectAvailable(instanceID);
}

// Loaded entries are zeroed in place and the array keeps its length, so positions still match:
// with only 7 loaded, {5, 7, 9} becomes {5, 0, 9}.
void ClearLoadedInstanceIDs(int* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (InstanceIDToObjectIfLoaded(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

namespace
{
// IsClassDerivedFrom for one base over a whole walk of the ID map: the
// registry and the base's range check are looked at once, not per entry.
class DerivedFromBase
{
public:
    // The limit is copied once, so an instance must not be kept across SetupClassRegistry or a
    // change of the limit. m_Registry has to stay declared before m_Max, which is initialised from
    // it.
    explicit DerivedFromBase(int baseClassID) : m_Registry(Registry()), m_Max(m_Registry.maxClassID), m_Base(baseClassID)
    {
        m_Never = baseClassID < 0 || baseClassID >= m_Max || m_Registry.derivedFrom.size() == 0;
    }
    bool operator()(int derivedClassID) const
    {
        if (m_Never || derivedClassID < 0 || derivedClassID >= m_Max)
            return false;
        return m_Registry.derivedFrom.test(size_t(m_Base) + size_t(derivedClassID) * size_t(m_Max));
    }

private:
    const ClassRegistry& m_Registry;
    int m_Max;
    int m_Base;
    bool m_Never;
};
} // namespace

// Counts the matches and, if out is given, appends them in the map's hash order, which callers
// must not rely on. The class ID stored in the entry decides, so objects that do not match are
// never touched. No lock is taken, and the map must not change during the walk.
size_t Object::FindObjectsOfClassID(int classID, std::vector<Object*>* out)
{
    const DerivedFromBase derived(classID);
    size_t count = 0;
    for (const auto& entry : IDMap())
    {
        if (derived(entry.second.classID))
        {
            ++count;
            if (out != nullptr)
                out->push_back(entry.second.Get());
        }
    }
    return count;
}

LoadedObject LookUpLoadedObject(int instanceID)
{
    if (instanceID != 0)
    {
        const InstanceIDMap& map = IDMap();
        InstanceIDMap::const_iterator found = map.find(instanceID);
        if (found != map.end())
            return LoadedObject{found->second.Get(), found->second.classID};
    }
    // The class ID -1 marks a miss, since 0 is a valid class.
    return LoadedObject{nullptr, -1};
}

// Makes room before a batch of insertions, so that the map need not rehash repeatedly while they
// go in. resize takes a total number of elements, hence the current size is added: 1000 entries
// and a count of 500 ask for 1500.
void ReserveInstanceIDMapFor(size_t count)
{
    InstanceIDMap& map = IDMap();
    map.resize(map.size() + count);
}

void CollectLoadedObjectsOfClass(int classID, std::vector<LoadedObject>& out)
{
    const DerivedFromBase derived(classID);
    for (const auto& entry : IDMap())
    {
        if (derived(entry.second.classID))
            out.push_back(LoadedObject{entry.second.Get(), entry.second.classID});
    }
}

size_t LoadedObjectCount()
{
    // Every object's class is registered below the class-ID limit, so each
    // entry counts as derived from class 0.
    return Registry().derivedFrom.size() != 0 ? IDMap().size() : 0;
}

// Works like FindObjectsOfClassID, but hands out the map's keys and so never reads an object
// pointer.
size_t Object::FindInstanceIDsOfClassID(int classID, std::vector<int>* out)
{
    const DerivedFromBase derived(classID);
    size_t count = 0;
    for (const auto& entry : IDMap())
    {
        if (derived(entry.second.classID))
        {
            ++count;
            if (out != nullptr)
                out->push_back(entry.first);
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// Persistent references

void SetPersistentObjectProvider(PersistentObjectProvider* provider)
{
    gPersistentObjectProvider = provider;
}

PersistentObjectProvider* GetPersistentObjectProvider()
{
    return gPersistentObjectProvider;
}

bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID)
{
    // Cleared first so that the caller gets 0, not a stale ID, when there is no provider.
    instanceID = 0;
    return gPersistentObjectProvider != nullptr &&
           gPersistentObjectProvider->FileLocalReferenceToInstanceID(reference, instanceID);
}

bool InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference)
{
    reference = FileLocalReference();
    return gPersistentObjectProvider != nullptr &&
           gPersistentObjectProvider->InstanceIDToFileLocalReference(instanceID, reference);
}

// ---------------------------------------------------------------------------
// Deletion

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    // The detaching needs the instance ID and so must come before the deletion. It also runs
    // before the ID-map lock is taken, in line with the order of provider first and map second.
    if (object->IsPersistent() && gPersistentObjectProvider != nullptr)
        gPersistentObjectProvider->DetachObjectFromFile(object->GetInstanceID(), true);
    DeleteObjectLocked(object);
}

void DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    // Other deletions leave the stream lock alone: the loading thread holds
    // it for whole files, and the main thread must not wait on it for them.
    if (object->DeletionClosesFiles())
    {
        ObjectDeletionLock lock;
        DeleteObjectUnlocked(object);
        return;
    }
    ObjectIDMapLock lock;
    DeleteObjectUnlocked(object);
}

void DeleteObjectByInstanceID(int instanceID)
{
    // This happens whether or not the object is loaded; when it is not, the look-up below gives
    // null and nothing more is deleted.
    if (gPersistentObjectProvider != nullptr)
        gPersistentObjectProvider->DetachObjectFromFile(instanceID, false);
    DeleteObjectLocked(InstanceIDToObjectIfLoaded(instanceID));
}

void DeleteObjectUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    // The allocator is read first, as it is a member of the object and must not be touched after
    // the destructor. With a null allocator only the destructor runs and the memory stays with
    // whoever provided it.
    BaseAllocator* allocator = object->GetAllocator();
    object->~Object();
    if (allocator != nullptr)
        allocator->Deallocate(object);
}

// Only records the flag. The deletion functions here do not consult it, so code that destroys
// objects at once has to ask IsImmediateDestroyForbidden itself.
void SetImmediateDestroyForbidden(bool forbidden)
{
    gImmediateDestroyForbidden = forbidden;
}

bool IsImmediateDestroyForbidden()
{
    return gImmediateDestroyForbidden;
}

namespace
{
// Separate from gImmediateDestroyForbidden, so that setting or clearing one leaves the other as it
// was; a caller that cares about both must query both.
bool gImmediateDestroyForbiddenByAnimationEvents = false;
}

void SetImmediateDestroyForbiddenByAnimationEvents(bool forbidden)
{
    gImmediateDestroyForbiddenByAnimationEvents = forbidden;
}

bool IsImmediateDestroyForbiddenByAnimationEvents()
{
    return gImmediateDestroyForbiddenByAnimationEvents;
}
