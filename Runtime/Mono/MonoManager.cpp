/*
 * Loads the script assemblies listed in the manager's serialized data and ties them to native
 * objects. Awake works out which assemblies are available and passes them to ReloadAssemblies,
 * which saves and releases script instances, loads the images, rebuilds the class ID tables and
 * the engine class cache, then binds scripts and behaviours again. That order matters, because
 * each step reads what the one before it produced. The image list runs parallel to the name list,
 * with null for an assembly that is not loaded. The free functions near the end invoke managed
 * methods, create managed objects and forward log messages through the state held here.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScript.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/ManagedRecordLayout.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptFieldPlan.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

// Both globals point into the vectors of a MonoManager and are indexed by class ID. They carry no
// length, so an ID that may be out of range belongs in GetManagedClassForClassID or
// GetManagedVTableForClassID, which check it.
MonoClass** gManagedClassByClassID = nullptr;
MonoVTable** gManagedVTableByClassID = nullptr;

namespace
{
// Called at the end of a successful ReloadAssemblies with the filled class cache; null when nobody
// has registered.
EngineAssemblyLoadedFunction gEngineAssemblyLoaded = nullptr;

const char* const kEngineNamespace = "NivexEngine";

// "m_Scripts" is stored as a "set" of script references; the manager keeps the
// instance IDs in an ordered set.
struct ScriptReferenceSet
{
    std::vector<PPtr<MonoScript>> references;

    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(references);
    }
};

// mono_domain_get gives null on a thread that has no domain set, so the root domain stands in
// there.
MonoDomain* CurrentDomain()
{
    MonoDomain* domain = mono_domain_get();
    return domain != nullptr ? domain : GetRootManagedDomain();
}

// Checks a native value type against its managed twin: both sides read and
// write it by position.
void CheckValueTypeSize(MonoClass* klass, const char* name, size_t nativeSize)
{
    // A class that was not found has no size to compare. FindEngineClass has already reported it
    // unless it is optional.
    if (klass == nullptr)
        return;
    // This is the unboxed size, without the object header, which makes it comparable with a native
    // sizeof.
    int managedSize = mono_class_value_size(klass, nullptr);
    if (managedSize != int(nativeSize))
        ErrorString(StringPrintf("Managed value type %s is %d bytes, its native twin %d: the two layouts differ",
                                 name, managedSize, int(nativeSize)));
}

// Checks a managed record passed by reference against its native twin: the
// size and every field's offset (value-type field offsets count the object
// header, which a record passed by reference does not have).
void CheckRecordLayout(MonoImage* image, const ManagedRecordLayout& layout)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, "NivexEngine", layout.className) : nullptr;
    if (klass == nullptr)
    {
        ErrorString(StringPrintf("Managed record %s is missing; its native twin cannot be checked", layout.className));
        return;
    }
    // Two pointers make up the header: 16 bytes where pointers are 64-bit, 8 where they are
    // 32-bit. A first field reported at 16 thus becomes offset 0, as offsetof counts it.
    const int header = int(sizeof(void*) * 2);
    int managedSize = mono_class_value_size(klass, nullptr);
    if (managedSize != int(layout.size))
        ErrorString(StringPrintf("Managed record %s is %d bytes, its native twin %d: the two layouts differ",
                                 layout.className, managedSize, int(layout.size)));
    // The loop does not stop at a mismatch, so one run reports each field of the record that
    // differs.
    for (int i = 0; i < layout.fieldCount; ++i)
    {
        const ManagedRecordField& field = layout.fields[i];
        MonoClassField* managed = mono_class_get_field_from_name(klass, field.name);
        // A field missing on the managed side gets -1, which differs from a real native offset and
        // so is reported by the same message.
        int offset = managed != nullptr ? int(mono_field_get_offset(managed)) - header : -1;
        if (offset != int(field.offset))
            ErrorString(StringPrintf("Managed record %s has field %s at %d, its native twin at %d: the two layouts differ",
                                     layout.className, field.name, offset, int(field.offset)));
    }
}
}

// Run through managed code: the runtime then switches the calling thread's
// state itself (the embedding call leaves it to the caller).
void CollectManagedGarbage()
{
    if (!IsManagedRuntimeRunning())
        return;
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    // The parameter count of 0 picks the Collect overload that takes no arguments.
    MonoMethod* collect = gc != nullptr ? mono_class_get_method_from_name(gc, "Collect", 0) : nullptr;
    if (collect == nullptr)
        return;
    MonoObject* exception = nullptr;
    // With an exception slot supplied, a managed exception comes back here instead of going
    // unhandled. Its content is not used.
    mono_runtime_invoke(collect, nullptr, nullptr, &exception);
}

IMPLEMENT_OBJECT_CLASS(MonoManager)

MonoManager::MonoManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
    // Before any assembly is loaded the cache is all null and the table has its full size with
    // null entries, so lookups by class ID already work and find nothing.
    ZeroEngineClassCache();
    RebuildClassIDTable(nullptr);
}

MonoManager::~MonoManager()
{
    // The globals are cleared only while they still point at this manager's table. If another
    // manager has published its own table since, that one must stay in place.
    if (gManagedClassByClassID == (m_ClassByClassID.empty() ? nullptr : m_ClassByClassID.data()))
    {
        gManagedClassByClassID = nullptr;
        gManagedVTableByClassID = nullptr;
    }
    // The forwarder calls into managed code through the manager's class cache, so it is taken out
    // when the manager goes.
    SetManagedLogCallback(nullptr, false);
    ForgetScriptFieldPlans();
}

// One function serves reading, writing and remapping. The IDs are copied into a temporary list of
// references, transferred, and copied back whichever direction it was.
template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    ScriptReferenceSet scripts;
    scripts.references.reserve(m_Scripts.size());
    for (int instanceID : m_Scripts)
        scripts.references.push_back(PPtr<MonoScript>::FromInstanceID(instanceID));
    transfer.Transfer(scripts, "m_Scripts");
    // Reading fills the references, remapping may rewrite them; writing leaves them as they were.
    m_Scripts.clear();
    // The ordered set sorts and merges what was read: references with the IDs 7, 3 and 7 end up as
    // 3 and 7. The order in the stored data is therefore not kept.
    for (const PPtr<MonoScript>& reference : scripts.references)
        m_Scripts.insert(reference.GetInstanceID());
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

namespace
{
// Set together with the player loop hook by SetMouseDispatch, never on its own.
MonoMethod* gDispatchMouseMessages = nullptr;

// An exception is logged and the frame goes on.
void DispatchMouseMessagesHook()
{
    if (gDispatchMouseMessages == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(gDispatchMouseMessages, nullptr, nullptr, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
}

// Keeps the method and the player loop's function pointer in step: the hook is installed when
// there is a method to call and removed when there is none.
void SetMouseDispatch(MonoMethod* dispatch)
{
    gDispatchMouseMessages = dispatch;
    GetPlayerLoopHooks().dispatchMouseMessages = dispatch != nullptr ? &DispatchMouseMessagesHook : nullptr;
}
} // namespace

// Besides the cached classes this resets the two things derived from them, the mouse dispatch
// method and the GUI event layout, so that neither goes on using an engine image that is no longer
// current.
void MonoManager::ZeroEngineClassCache()
{
    // Zeroing by bytes requires EngineClassCache to stay a plain struct of pointers. A member with
    // a constructor, such as a string, would be corrupted here.
    std::memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
    SetMouseDispatch(nullptr);
    UpdateManagedGUIEventLayout(nullptr);
}

// Must run after each assign or resize of the two vectors, since either may move their storage and
// leave the globals pointing at freed memory.
void MonoManager::SetClassIDTablesToGlobals()
{
    gManagedClassByClassID = m_ClassByClassID.empty() ? nullptr : m_ClassByClassID.data();
    gManagedVTableByClassID = m_VTableByClassID.empty() ? nullptr : m_VTableByClassID.data();
}

void MonoManager::Awake(AwakeFromLoadMode)
{
    // Depends on m_AssemblyNames, which Transfer fills: the available set has one bit for each
    // name, and an empty list loads nothing.
    ReloadAssemblies(GetAvailableAssemblies());
}

// Gives a path relative to the game's base, for example "Managed/Foo.dll" for the name "Foo.dll",
// and an empty string for an index outside the list.
std::string MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || index >= int(m_AssemblyNames.size()))
        return std::string();
    return PathJoin("Managed", m_AssemblyNames[index]);
}

// Builds one bit for each assembly name. With four names where the file of the last is missing,
// bits 0 and 2 are set, provided the file at index 2 exists.
DynamicBitset MonoManager::GetAvailableAssemblies() const
{
    DynamicBitset available;
    available.resize(m_AssemblyNames.size());
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // Index 0 is the engine assembly; index 1 is never loaded in the player.
        if (i == 0)
            available.set(i);
        else if (i >= 2 && FileExists(GetAssemblyPath(int(i))))
            available.set(i);
    }
    return available;
}

// Fills m_AssemblyImages at the same indices as m_AssemblyNames. A failure is printed and leaves
// null in its slot, and the loop carries on with the next assembly; ReloadAssemblies collects the
// failures afterwards.
void MonoManager::LoadAssemblies(const DynamicBitset& available)
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // An assembly that is not wanted loses its old image, but the list is not grown for it.
        // With five names and bits 0 and 3 set, the list ends with four slots, of which 1 and 2
        // are null.
        if (i >= available.size() || !available.test(i))
        {
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        // Slots skipped on the way are filled with null, which the lookups take as not loaded.
        if (m_AssemblyImages.size() < i + 1)
            m_AssemblyImages.resize(i + 1, nullptr);
        // Cleared before the attempt, so that each early continue below leaves the slot null and
        // not on an older image.
        m_AssemblyImages[i] = nullptr;

        std::string relativePath = GetAssemblyPath(int(i));
        std::string path = ResolvePath(relativePath);
        // Bounded by its kind (GameFileDigests.h): a larger one is refused
        // unread before it takes twice its size in memory.
        std::string data, reason;
        if (!ReadRegularFile(path, kMaxAssemblyBytes, data, reason))
        {
            ConsolePrintf("Failed loading assembly %s: it cannot be read: %s\n", relativePath.c_str(), reason.c_str());
            continue;
        }

        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The third argument asks the runtime to copy the bytes. Without the copy the image would
        // refer to this local buffer, which is gone at the end of the iteration.
        MonoImage* image = mono_image_open_from_data_with_name(&data[0], uint32_t(data.size()), 1, &status, 0,
                                                               relativePath.c_str());
        if (image == nullptr || status != MONO_IMAGE_OK)
        {
            ConsolePrintf("Failed loading assembly %s\n", relativePath.c_str());
            continue;
        }
        // Debug symbols beside the assembly give stack traces their files and
        // lines; they must be known before the assembly loads.
        std::string symbols;
        // For "Foo.dll" the first candidate is "Foo.dll.mdb" and the second "Foo.pdb". When
        // neither can be read, the assembly still loads, just without symbols.
        if (ReadRegularFile(path + ".mdb", kMaxAssemblyBytes, symbols, reason) ||
            ReadRegularFile(DeletePathNameExtension(path) + ".pdb", kMaxAssemblyBytes, symbols, reason))
            mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()),
                                              int(symbols.size()));
        MonoAssembly* assembly = mono_assembly_load_from_full(image, relativePath.c_str(), &status, 0);
        if (assembly == nullptr || status != MONO_IMAGE_OK)
        {
            ConsolePrintf("Failed loading assembly '%s'\n", relativePath.c_str());
            // The reference taken by opening the image is still held here and no assembly has
            // taken it over, so it is given back before moving on.
            mono_image_close(image);
            continue;
        }
        // The image holds its own reference while the assembly lives.
        mono_image_close(image);
        // The pointer kept is the one the assembly owns, asked for again because our own reference
        // to the opened image has just been released.
        image = mono_assembly_get_image(assembly);

        m_AssemblyImages[i] = image;
    }
}

// Runs in a fixed order: save fields, release instances, drop wrappers, load images, rebuild
// tables and cache, and rebind scripts last. Managed pointers held by native objects must be gone
// before the images change, and new ones can be made only once the tables describe the new images.
void MonoManager::ReloadAssemblies(const DynamicBitset& available)
{
    // Tools and tests load "mainData" without starting the runtime; the
    // script manager then has nothing to load into and says so.
    if (!IsManagedRuntimeRunning())
    {
        ErrorString("The managed runtime is not running: script assemblies cannot be loaded.");
        return;
    }
    // The loading thread resolves script classes itself: drained and stopped first.
    StopPreloadManager();

    // The message does not end the call; the reload goes on and replaces the images slot by slot.
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script instances belong to the old images: released here, the values
    // of their fields kept to be read into the instances made afterwards.
    std::vector<int> behaviourIDs;
    // Runs parallel to behaviourIDs: entry i holds the field bytes of the behaviour with ID i of
    // that list.
    std::vector<std::vector<uint8_t>> savedFields;
    {
        std::vector<Object*> behaviours;
        Object::FindObjectsOfClassID(MonoBehaviour::kClassID, &behaviours);
        // All are written before any is released: fields refer to each other.
        for (Object* object : behaviours)
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
            // Instance IDs are kept and not pointers, because a behaviour may no longer exist by
            // the time RebindScripts looks it up.
            behaviourIDs.push_back(behaviour->GetInstanceID());
            // A buffer is added even for a behaviour without an instance, to keep the two lists
            // aligned. It stays empty, which RebindScripts reads as nothing to restore.
            savedFields.emplace_back();
            if (behaviour->HasInstance())
                WriteObjectToMemory(*behaviour, savedFields.back(), 0);
        }
        for (Object* object : behaviours)
            static_cast<MonoBehaviour*>(object)->ReleaseScriptInstance();
    }

    // Wrappers of the old images are dropped: their classes are about to go.
    std::vector<Object*> objects;
    Object::FindObjectsOfClassID(Object::kClassID, &objects);
    for (Object* object : objects)
    {
        if (object->GetManagedObject() != nullptr)
            object->AttachManagedObject(nullptr);
    }

    // Nothing is transferred from here until the scripts are bound to the new
    // classes, whose fields are planned afresh.
    ForgetScriptFieldPlans();
    // Has to stay ahead of LoadAssemblies, so that the hooks are in place before an image is
    // opened.
    InstallRuntimeSecurityHooks();
    LoadAssemblies(available);

    m_FailedAssemblies.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // Only an assembly that was asked for counts as failed. One whose file does not exist
        // never had its bit set and is not listed. The size test covers a list that ends before
        // the last name.
        if (i < available.size() && available.test(i) && (i >= m_AssemblyImages.size() || m_AssemblyImages[i] == nullptr))
        {
            ReportMessageString("Loading script assembly \"" + GetAssemblyPath(int(i)) + "\" failed!", 0, __FILE__,
                                __LINE__, kLogModeScriptManagerInfo, 0, GetInstanceID());
            m_FailedAssemblies.push_back(GetAssemblyPath(int(i)));
        }
    }

    // The released instances and dropped wrappers no longer have their native owners, so this is
    // the point where their memory can be reclaimed.
    CollectManagedGarbage();

    // Without the engine image no other assembly is usable. All slots are nulled, the table and
    // cache are emptied, and the call ends before scripts are bound, so released behaviours stay
    // without an instance and the loaded hook is not called.
    if (m_AssemblyImages.empty() || m_AssemblyImages[0] == nullptr)
    {
        for (MonoImage*& image : m_AssemblyImages)
            image = nullptr;
        RebuildClassIDTable(nullptr);
        ZeroEngineClassCache();
        return;
    }

    // The table comes first because LookUpEngineClasses takes the MonoBehaviour class from it.
    // Both come before RebindScripts, which creates instances of the new classes.
    RebuildClassIDTable(m_AssemblyImages[0]);
    LookUpEngineClasses();
    RebindScripts(behaviourIDs, savedFields);

    // Called last, when classes, scripts and behaviours are all bound, so the receiver sees the
    // finished state.
    if (gEngineAssemblyLoaded != nullptr)
        gEngineAssemblyLoaded(m_CommonClasses);
}

// Works in three passes: script assets get their classes, behaviours get instances, and then
// fields are read. The two parameters are parallel lists made by ReloadAssemblies and must have
// the same length.
void MonoManager::RebindScripts(const std::vector<int>& behaviourIDs,
                                const std::vector<std::vector<uint8_t>>& savedFields)
{
    // Every script asset finds its class in the new images again.
    std::vector<Object*> scripts;
    Object::FindObjectsOfClassID(MonoScript::kClassID, &scripts);
    MonoDomain* domain = mono_domain_get();
    for (Object* object : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(object);
        // A class that the new assemblies no longer contain arrives here as null, and the script's
        // cache is rebuilt with that null in place of the old class.
        script->BuildMethodCache(
            FindClassInAssembly(script->GetScriptClassName(), script->GetNameSpace(), script->GetAssemblyName()),
            domain, this);
    }
    // Then every behaviour released above that is still there gets a new
    // instance, and once all have one (fields may refer to each other), the
    // fields it had.
    std::vector<MonoBehaviour*> behaviours(behaviourIDs.size(), nullptr);
    for (size_t i = 0; i < behaviourIDs.size(); ++i)
    {
        // A behaviour that has gone leaves null at its index, so that index i still matches
        // savedFields[i] in the next loop.
        behaviours[i] = dynamic_pptr_cast<MonoBehaviour>(InstanceIDToObjectIfLoaded(behaviourIDs[i]));
        if (behaviours[i] != nullptr)
            behaviours[i]->RebuildScriptInstance(nullptr, this);
    }
    for (size_t i = 0; i < behaviours.size(); ++i)
    {
        MonoBehaviour* behaviour = behaviours[i];
        if (behaviour == nullptr)
            continue;
        // The read is tried only if there is a new instance and something was saved for it.
        // Because the tests stop at the first that fails, the error appears for a failed read
        // alone, not for a behaviour with nothing to restore.
        if (behaviour->HasInstance() && !savedFields[i].empty() &&
            !ReadObjectFromMemory(*behaviour, savedFields[i], 0))
            ErrorString(std::string("The fields of the script on ") + behaviour->GetName() +
                        " could not be restored after the assemblies were reloaded");
        // The set of messages a game object handles depends on the methods of its scripts, and
        // these may differ in the new class. This is done whether or not fields were restored.
        if (GameObject* gameObject = behaviour->GetGameObjectPtr())
            gameObject->RefreshSupportedMessages();
    }
}

// Maps each native class ID to a managed class and its vtable. A null image gives a table of the
// right size with nothing in it, which is how the constructor and the failed load path use it.
void MonoManager::RebuildClassIDTable(MonoImage* engineImage)
{
    std::vector<int> classIDs;
    Object::CollectDerivedClassIDs(Object::kClassID, classIDs, false);
    int highest = 0;
    for (int classID : classIDs)
        highest = classID > highest ? classID : highest;
    // The table is indexed directly by ID, so it needs one slot more than the highest. If 114 were
    // the highest, it would have 115 slots, and IDs that belong to no class would stay null.
    m_ClassByClassID.assign(size_t(highest) + 1, nullptr);
    m_VTableByClassID.assign(size_t(highest) + 1, nullptr);
    // Published right after the vectors may have moved and ahead of the early returns below. The
    // loop further down writes into the same storage, so the globals see its entries without
    // another call.
    SetClassIDTablesToGlobals();
    if (engineImage == nullptr)
        return;

    MonoClass* objectClass = mono_class_from_name(engineImage, kEngineNamespace, "Object");
    if (objectClass == nullptr)
        return;
    // The wrapper layout is taken from the managed Object class and is refreshed here because a
    // new image may bring a different one.
    UpdateManagedWrapperLayout(objectClass);

    MonoDomain* domain = CurrentDomain();
    for (int classID : classIDs)
    {
        // The nearest engine base class with a managed twin represents the class.
        MonoClass* found = nullptr;
        // Climbs from the class itself towards Object. A native class without a managed class of
        // its name, whose direct base is Component, is thus represented by the managed Component.
        for (int id = classID;; id = Object::BaseClassIDOf(id))
        {
            const std::string& name = Object::ClassNameOf(id);
            MonoClass* klass = name.empty() ? nullptr : mono_class_from_name(engineImage, kEngineNamespace, name.c_str());
            // The name alone is not enough: a managed class that happens to share the name but
            // does not derive from the managed Object is passed over and the climb goes on.
            if (klass != nullptr && mono_class_is_subclass_of(klass, objectClass, 0))
            {
                found = klass;
                break;
            }
            // Object is tried like the others before the loop ends here, as it has no base to go
            // on to.
            if (id == Object::kClassID)
                break;
        }
        m_ClassByClassID[classID] = found;
        // A vtable belongs to one domain, so it is fetched for the domain objects will be created
        // in. The two tables are null at the same IDs when no class was found.
        m_VTableByClassID[classID] = found != nullptr ? mono_class_vtable(domain, found) : nullptr;
    }
}

// Returns null for a negative ID, for one past the table, and for a class without a managed twin.
MonoClass* MonoManager::GetManagedClassForClassID(int classID) const
{
    if (classID < 0 || classID >= int(m_ClassByClassID.size()))
        return nullptr;
    return m_ClassByClassID[classID];
}

MonoVTable* MonoManager::GetManagedVTableForClassID(int classID) const
{
    if (classID < 0 || classID >= int(m_VTableByClassID.size()))
        return nullptr;
    return m_VTableByClassID[classID];
}

// Searches the engine image alone. The optional flag silences the message but does not change the
// result, so callers get null for a missing class either way.
MonoClass* MonoManager::FindEngineClass(const char* name, bool optional)
{
    MonoImage* image = GetEngineImage();
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, kEngineNamespace, name) : nullptr;
    if (klass == nullptr && !optional)
        ErrorString(StringPrintf("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

// Searches the loaded images in turn, unlike FindEngineClass. The count of -1 accepts any number
// of parameters, so an overloaded name does not select a particular overload.
MonoMethod* MonoManager::FindEngineMethodOptional(const char* className, const char* methodName)
{
    MonoClass* klass = FindClassInLoadedImages(className, kEngineNamespace);
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

// Differs from the optional form only in reporting a miss. It still returns null then, and the
// users of the cached method have to test for it.
MonoMethod* MonoManager::FindEngineMethod(const char* className, const char* methodName)
{
    MonoMethod* method = FindEngineMethodOptional(className, methodName);
    if (method == nullptr)
        ErrorString(StringPrintf("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                                 className, methodName));
    return method;
}

// Goes in index order and the first match wins, so a class in the engine assembly at index 0 hides
// one of the same name and namespace in a later assembly.
MonoClass* MonoManager::FindClassInLoadedImages(const char* name, const char* nameSpace) const
{
    for (MonoImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        MonoClass* klass = mono_class_from_name(image, nameSpace, name);
        if (klass != nullptr)
            return klass;
    }
    return nullptr;
}

// Needs the engine image in slot 0 and a rebuilt class ID table. The checks at its end report
// layouts that differ but do not stop the load.
void MonoManager::LookUpEngineClasses()
{
    EngineClassCache& c = m_CommonClasses;
    c.monoBehaviour = GetManagedClassForClassID(114);
    c.component = FindEngineClass("Component", false);
    c.scriptableObject = FindEngineClass("ScriptableObject", false);
    c.vector2 = FindEngineClass("Vector2", false);
    c.vector3 = FindEngineClass("Vector3", false);
    c.vector4 = FindEngineClass("Vector4", false);
    c.rect = FindEngineClass("Rect", false);
    c.quaternion = FindEngineClass("Quaternion", false);
    c.matrix4x4 = FindEngineClass("Matrix4x4", false);
    c.resolution = FindEngineClass("Resolution", false);
    c.particle = FindEngineClass("Particle", false);
    c.color = FindEngineClass("Color", false);
    // Classes looked up with true may be absent without a message. Their cache entries are then
    // null, so code that uses them must test first.
    c.raycastHit = FindEngineClass("RaycastHit", true);
    c.animationState = FindEngineClass("AnimationState", true);
    c.collider = FindEngineClass("Collider", true);
    c.camera = FindEngineClass("Camera", false);
    c.renderTexture = FindEngineClass("RenderTexture", false);
    c.layerMask = FindEngineClass("LayerMask", false);
    c.serializeField = FindEngineClass("SerializeField", false);

    MonoImage* corlib = mono_get_corlib();
    // Lookups in the core library go straight to the runtime and bypass FindEngineClass, so a miss
    // there would be stored as null with no message.
    c.enumClass = mono_get_enum_class();
    c.iEnumerator = mono_class_from_name(corlib, "System.Collections", "IEnumerator");
    c.systemUInt16 = mono_class_from_name(corlib, "System", "UInt16");
    c.systemUInt32 = mono_class_from_name(corlib, "System", "UInt32");
    c.systemInt16 = mono_class_from_name(corlib, "System", "Int16");
    c.systemInt32 = mono_class_from_name(corlib, "System", "Int32");
    c.systemByte = mono_class_from_name(corlib, "System", "Byte");
    c.systemString = mono_class_from_name(corlib, "System", "String");
    c.systemSingle = mono_class_from_name(corlib, "System", "Single");
    c.systemDouble = mono_class_from_name(corlib, "System", "Double");

    c.waitForSeconds = FindEngineClass("WaitForSeconds", false);
    c.waitForFixedUpdate = FindEngineClass("WaitForFixedUpdate", false);
    c.waitForEndOfFrame = FindEngineClass("WaitForEndOfFrame", false);
    c.www = FindEngineClass("WWW", true);
    c.iPhoneKeyboard = FindEngineClass("iPhoneKeyboard", false);
    c.mesh = FindEngineClass("Mesh", true);
    c.coroutine = FindEngineClass("Coroutine", false);
    c.collision = FindEngineClass("Collision", true);
    c.contactPoint = FindEngineClass("ContactPoint", true);
    c.controllerColliderHit = FindEngineClass("ControllerColliderHit", true);
    c.event = FindEngineClass("Event", false);
    c.object = FindEngineClass("Object", false);
    c.hideInInspector = FindEngineClass("HideInInspector", false);
    c.serializePrivateVariables = FindEngineClass("SerializePrivateVariables", false);
    c.rpc = FindEngineClass("RPC", true);
    c.hostData = FindEngineClass("HostData", true);
    c.bitStream = FindEngineClass("BitStream", true);
    c.networkPlayer = FindEngineClass("NetworkPlayer", true);
    c.networkViewID = FindEngineClass("NetworkViewID", true);
    c.networkMessageInfo = FindEngineClass("NetworkMessageInfo", true);
    c.guiStyle = FindEngineClass("GUIStyle", false);
    c.animationCurve = FindEngineClass("AnimationCurve", false);
    c.boneWeight = FindEngineClass("BoneWeight", false);

    c.invokeMember = FindEngineMethod("SetupCoroutine", "InvokeMember");
    c.invokeStatic = FindEngineMethod("SetupCoroutine", "InvokeStatic");
    c.getRequiredComponents = FindEngineMethod("AttributeHelperEngine", "GetRequiredComponents");
    c.checkIsEditorScript = FindEngineMethod("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = FindEngineMethod("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromException = FindEngineMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = FindEngineMethod("StackTraceUtility", "PostprocessStacktrace");
    // The optional lookups leave null quietly where the engine assembly lacks the method.
    c.beginGUI = FindEngineMethodOptional("GUIUtility", "BeginGUI");
    c.endGUI = FindEngineMethodOptional("GUIUtility", "EndGUI");
    c.beginWindows = FindEngineMethodOptional("GUI", "BeginWindows");
    c.beginTabControlSearch = FindEngineMethodOptional("GUIUtility", "BeginTabControlSearch");
    c.endTabControlSearch = FindEngineMethodOptional("GUIUtility", "EndTabControlSearch");
    c.getKeyboardControl = FindEngineMethod("GUIUtility", "Internal_GetKeyboardControl");
    c.setKeyboardControl = FindEngineMethod("GUIUtility", "Internal_SetKeyboardControl");
    c.endWindows = FindEngineMethodOptional("GUI", "EndWindows");
    c.cullAllTerrains = FindEngineMethodOptional("Terrain", "CullAllTerrains");
    c.cullAllTerrainsShadowCaster = FindEngineMethodOptional("Terrain", "CullAllTerrainsShadowCaster");
    c.callLogCallback = FindEngineMethod("Application", "CallLogCallback");
    c.animationEvent = FindEngineClass("AnimationEvent", false);
    c.assetBundleRequest = FindEngineClass("AssetBundleRequest", false);
    c.asyncOperation = FindEngineClass("AsyncOperation", false);
    c.cacheIndex = FindEngineClass("CacheIndex", false);
    c.cachedFile = FindEngineClass("CachedFile", true);
    c.keyframe = FindEngineClass("Keyframe", false);
    c.idList = FindEngineClass("IDList", false);
    c.guiEvent = FindEngineClass("Event", false);
    // Must follow the lookup of the Event class, since the layout of GUI events is derived from
    // it.
    UpdateManagedGUIEventLayout(c.guiEvent);

    // Expected sizes are written as counts of 4-byte floats: a Vector3 must be 12 bytes and a
    // Matrix4x4 64.
    CheckValueTypeSize(c.vector2, "Vector2", sizeof(float) * 2);
    CheckValueTypeSize(c.vector3, "Vector3", sizeof(float) * 3);
    CheckValueTypeSize(c.vector4, "Vector4", sizeof(float) * 4);
    CheckValueTypeSize(c.quaternion, "Quaternion", sizeof(float) * 4);
    CheckValueTypeSize(c.color, "Color", sizeof(float) * 4);
    CheckValueTypeSize(c.rect, "Rect", sizeof(float) * 4);
    CheckValueTypeSize(c.matrix4x4, "Matrix4x4", sizeof(float) * 16);
    // Arrays of resolutions are copied in one block at this stride.
    CheckValueTypeSize(c.resolution, "Resolution", sizeof(ScreenResolution));
    // Three sequential 32-bit words at 0, 4 and 8, as the network bodies read them.
    CheckValueTypeSize(c.networkViewID, "NetworkViewID", sizeof(int32_t) * 3);
    CheckValueTypeSize(c.networkPlayer, "NetworkPlayer", sizeof(int32_t));
    // Name, bytes used and expiry time, in that order, with the name's
    // pointer width (12 bytes where pointers are 32-bit).
    CheckValueTypeSize(c.cacheIndex, "CacheIndex", sizeof(ManagedCacheIndex));
    // The records the bindings read and write by field offset.
    for (ManagedRecordLayoutTable table : GetManagedRecordLayoutTables())
    {
        int recordCount = 0;
        const ManagedRecordLayout* records = table(&recordCount);
        for (int i = 0; i < recordCount; ++i)
            CheckRecordLayout(GetEngineImage(), records[i]);
    }

    // Passing the result on unchecked is intended to cover a miss too: a null method takes the
    // hook out of the player loop.
    SetMouseDispatch(FindEngineMethodOptional("MouseMessageDispatcher", "DispatchMouseMessages"));

    MonoMethod* setProjectFolder = FindEngineMethodOptional("StackTraceUtility", "SetProjectFolder");
    if (setProjectFolder != nullptr)
    {
        std::string folder = GetBaseDirectory();
        // The folder is passed with a closing slash, so "/games/demo" becomes "/games/demo/". An
        // empty folder stays empty, as a lone slash would mean the root.
        if (!folder.empty())
            folder += '/';
        void* args[1] = {StdStringToManagedString(folder)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder, nullptr, args, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0);
    }
}

// Resolves the assembly in two ways: by its exact entry in m_AssemblyNames, or else as a full
// assembly name known to the runtime. Null means that the assembly is not loaded or that the class
// is not in it.
MonoClass* MonoManager::FindClassInAssembly(const std::string& className, const std::string& nameSpace,
                                            const std::string& assemblyName) const
{
    MonoImage* image = nullptr;
    int index = IndexOfAssemblyName(assemblyName);
    if (index != -1)
    {
        // A listed assembly that failed to load ends the search here and is not looked up by full
        // name.
        if (index >= int(m_AssemblyImages.size()) || m_AssemblyImages[index] == nullptr)
            return nullptr;
        image = m_AssemblyImages[index];
    }
    else
    {
        // A full assembly name ("Name, Version=..., Culture=..., PublicKeyToken=...").
        MonoAssemblyName* name = mono_assembly_name_new(assemblyName.c_str());
        if (name == nullptr)
            return nullptr;
        // This finds assemblies already loaded into the runtime and does not load one from disk.
        MonoAssembly* assembly = mono_assembly_loaded(name);
        mono_assembly_name_free(name);
        if (assembly == nullptr)
            return nullptr;
        image = mono_assembly_get_image(assembly);
    }
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

// Walks the scripts in instance ID order. A match returns at once, so stale references behind it
// stay in the set until a later search gets that far.
MonoScript* MonoManager::FindScriptByClass(MonoClass* klass)
{
    // References that no longer resolve are dropped on the way.
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = PPtr<MonoScript>::FromInstanceID(*it).Dereference();
        if (script == nullptr)
        {
            // erase returns the iterator to the next element. Advancing the erased one instead
            // would be undefined behaviour.
            it = m_Scripts.erase(it);
            continue;
        }
        // Scripts without a class return null from GetClass, so without the first test a search
        // for null would match one of them.
        if (klass != nullptr && script->GetClass() == klass)
            return script;
        ++it;
    }
    return nullptr;
}

// Compares the class name without its namespace. If two scripts share the name, the one with the
// lower instance ID is returned.
MonoScript* MonoManager::FindScriptByName(const std::string& className)
{
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = PPtr<MonoScript>::FromInstanceID(*it).Dereference();
        if (script == nullptr)
        {
            it = m_Scripts.erase(it);
            continue;
        }
        if (script->GetScriptClassName() == className)
            return script;
        ++it;
    }
    return nullptr;
}

// Adding the same script twice has no effect, since the set holds each ID once.
void MonoManager::AddScript(MonoScript* script)
{
    if (script != nullptr)
        m_Scripts.insert(script->GetInstanceID());
}

int MonoManager::IndexOfImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        // Slots of assemblies that are not loaded hold null. The second test keeps a null image
        // from being taken for one of them.
        if (m_AssemblyImages[i] == image && image != nullptr)
            return int(i);
    }
    return -1;
}

// The match is exact, including case and file extension. A result of -1 is what sends
// FindClassInAssembly to the runtime's own lookup.
int MonoManager::IndexOfAssemblyName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == name)
            return int(i);
    }
    return -1;
}

namespace
{
// Relies on the metadata type codes being consecutive from boolean through char and the integer
// types to the 64-bit float. String is the next code and is not included.
bool IsPrimitiveTypeCode(int typeCode)
{
    return typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8;
}

// Whether argument can be passed to a parameter of this type without
// conversion, and what to pass: the unboxed value or the reference itself.
bool MatchArgument(MonoType* parameterType, MonoObject* argument, void*& passed)
{
    // The argument must not be null here; CallMethodWithArgument has already turned that case
    // away.
    MonoClass* argumentClass = mono_object_get_class(argument);
    int parameterCode = mono_type_get_type(parameterType);
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
    if (IsPrimitiveTypeCode(parameterCode))
    {
        // The types must be identical, with no widening. A boxed Int32 offered to a Single
        // parameter returns false, and the call then goes through reflection.
        if (mono_type_get_type(mono_class_get_type(argumentClass)) != parameterCode)
            return false;
        // The runtime expects a value type argument as a pointer to the raw value, so the box is
        // opened. Reference types below are passed as the object itself.
        passed = mono_object_unbox(argument);
        return true;
    }
    if (parameterCode == MONO_TYPE_OBJECT)
    {
        // A parameter of type object takes whatever comes, and a boxed value stays in its box.
        passed = argument;
        return true;
    }
    if (parameterCode == MONO_TYPE_STRING)
    {
        // The output is set before the test, here and at the end of the function, so it has
        // meaning only when the result is true.
        passed = argument;
        return argumentClass == mono_get_string_class();
    }
    if (mono_class_is_valuetype(parameterClass))
    {
        if (argumentClass != parameterClass)
            return false;
        passed = mono_object_unbox(argument);
        return true;
    }
    passed = argument;
    // Accepts the same class or a derived one. The last argument leaves interfaces out, so an
    // interface parameter is not matched here and takes the reflection route.
    return mono_class_is_subclass_of(argumentClass, parameterClass, 0) != 0;
}

int ContextInstanceID(Object* context)
{
    return context != nullptr ? context->GetInstanceID() : 0;
}
}

// Calls a method with at most one argument, directly if the argument fits and otherwise through a
// managed helper. The class parameter matters for static methods only; for an instance method it
// is replaced by the instance's own class. Null is returned for a refused call, for an exception
// and for a method that returns nothing, so the result alone does not tell them apart.
MonoObject* MonoManager::CallMethodWithArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                                MonoObject* argument, Object* contextObject)
{
    int contextID = ContextInstanceID(contextObject);
    if (method == nullptr)
    {
        ErrorStringObject("Failed to call function because it was null", contextID);
        return nullptr;
    }
    MonoMethodSignature* signature = mono_method_signature(method);
    const char* methodName = mono_method_get_name(method);
    bool hasInstance = mono_signature_is_instance(signature) != 0;
    if (hasInstance)
    {
        if (instance == nullptr)
        {
            ErrorStringObject(StringPrintf("Failed to call function %s because the instance was null", methodName),
                              contextID);
            return nullptr;
        }
        klass = mono_object_get_class(instance);
    }
    else if (klass == nullptr)
    {
        ErrorStringObject(StringPrintf("Failed to call function %s because the class was null", methodName),
                          contextID);
        return nullptr;
    }
    else
    {
        // A static method is invoked without an instance. Clearing it also makes an exception
        // below be logged against the context object.
        instance = nullptr;
    }

    int parameterCount = int(mono_signature_get_param_count(signature));
    void* args[1] = {nullptr};
    void** passedArgs = nullptr;
    bool useReflection = false;
    // A method without parameters is called even when an argument was given; the argument is then
    // ignored.
    if (parameterCount != 0)
    {
        // With a method of two parameters and an argument present, the message says 1 was passed
        // and 2 are required. Without an argument, even a method of one parameter is refused.
        if (parameterCount != 1 || argument == nullptr)
        {
            std::string message = StringPrintf("Failed to call function %s of class %s\n", methodName,
                                               mono_class_get_name(klass));
            if (argument != nullptr)
                message += StringPrintf("Calling function %s with 1 parameter but the function requires %d.",
                                        methodName, parameterCount);
            else
                message += StringPrintf("Calling function %s with no parameters but the function requires %d.",
                                        methodName, parameterCount);
            ErrorStringObject(message, contextID);
            return nullptr;
        }
        void* iter = nullptr;
        // One step of the iterator is enough, because the count is known to be 1 at this point.
        MonoType* parameterType = mono_signature_get_params(signature, &iter);
        if (MatchArgument(parameterType, argument, args[0]))
            passedArgs = args;
        else
            useReflection = true;
    }

    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    if (!useReflection)
    {
        result = mono_runtime_invoke(method, instance, passedArgs, &exception);
    }
    else if (hasInstance)
    {
        // The helper is given the method's name and not the method itself. These entries are
        // references, so they go into the array directly. If the helper was not found, nothing is
        // called and the result stays null.
        void* reflectionArgs[3] = {instance, CStringToManagedString(methodName), argument};
        if (m_CommonClasses.invokeMember != nullptr)
            result = mono_runtime_invoke(m_CommonClasses.invokeMember, nullptr, reflectionArgs, &exception);
    }
    else
    {
        // A static method has no instance to pass, so a reflection object for the class takes its
        // place.
        MonoReflectionType* type = mono_type_get_object(CurrentDomain(), mono_class_get_type(klass));
        void* reflectionArgs[3] = {type, CStringToManagedString(methodName), argument};
        if (m_CommonClasses.invokeStatic != nullptr)
            result = mono_runtime_invoke(m_CommonClasses.invokeStatic, nullptr, reflectionArgs, &exception);
    }

    if (exception != nullptr)
    {
        int exceptionContext = contextID;
        if (instance != nullptr)
        {
            // The exception is logged against the native object behind the instance if there is
            // one, so the message points to the object whose code threw. Otherwise the caller's
            // context ID is used, which is 0 when no context was given.
            Object* native = NativeObjectFromManagedIfExists(instance);
            if (native != nullptr)
                exceptionContext = native->GetInstanceID();
        }
        LogManagedException(exception, exceptionContext);
        return nullptr;
    }
    return result;
}

// Finds an instance method by name and hands it on. A name that is not found reaches
// CallMethodWithArgument as a null method and is reported there.
MonoObject* MonoManager::CallMethod(MonoObject* instance, const char* methodName, MonoObject* argument,
                                    Object* contextObject)
{
    if (instance == nullptr)
    {
        ErrorStringObject(StringPrintf("Failed to call function %s because the instance was null", methodName),
                          ContextInstanceID(contextObject));
        return nullptr;
    }
    MonoMethod* method = nullptr;
    // Starts at the object's own class and moves to its parents, so a method in a derived class
    // comes before one of the same name in a base. Listing class by class also finds private
    // methods of base classes.
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr && method == nullptr;
         klass = mono_class_get_parent(klass))
    {
        void* iter = nullptr;
        for (MonoMethod* candidate = mono_class_get_methods(klass, &iter); candidate != nullptr;
             candidate = mono_class_get_methods(klass, &iter))
        {
            // Static methods are skipped. The number of parameters is not compared, so among
            // overloads in one class the first listed is chosen and its parameters are checked
            // later.
            if (std::strcmp(mono_method_get_name(candidate), methodName) == 0 &&
                mono_signature_is_instance(mono_method_signature(candidate)))
            {
                method = candidate;
                break;
            }
        }
    }
    return CallMethodWithArgument(mono_object_get_class(instance), instance, method, argument, contextObject);
}

MonoManager& MonoManagerInstance()
{
    return static_cast<MonoManager&>(GetGlobalManager(kMonoManagerSlot));
}

MonoManager* MonoManagerInstanceIfExists()
{
    return static_cast<MonoManager*>(GetGlobalManagerIfExists(kMonoManagerSlot));
}

// Reads one entry of the class cache, for example with &EngineClassCache::vector3. Null means
// either that there is no manager or that the class was not found.
MonoClass* CommonManagedClass(MonoClass* EngineClassCache::*member)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}

// Holds a single function, and a new one replaces it. One set after the assemblies have loaded is
// not called for that load.
void SetEngineAssemblyLoadedFunction(EngineAssemblyLoadedFunction function)
{
    gEngineAssemblyLoaded = function;
}

// Invokes without an instance, so it is meant for static methods. An exception is logged here even
// when the caller also receives it through exceptionOut.
MonoObject* InvokeMethodLoggingException(MonoMethod* method, void** arguments, MonoObject** exceptionOut)
{
    MonoObject* exception = nullptr;
    MonoObject* result = method != nullptr ? mono_runtime_invoke(method, nullptr, arguments, &exception) : nullptr;
    // Written on success as well, as null, so the caller can tell a null result from an exception.
    if (exceptionOut != nullptr)
        *exceptionOut = exception;
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        return nullptr;
    }
    return result;
}

MonoObject* InvokeStaticMethodLoggingException(MonoMethod* method, void** arguments)
{
    return InvokeMethodLoggingException(method, arguments, nullptr);
}

MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (manager == nullptr)
        return nullptr;
    static const char* const kNamespaces[] = {"NivexEngine", "NivexEditor", "NivexEditorInternal"};
    for (const char* nameSpace : kNamespaces)
    {
        MonoClass* klass = manager->FindClassInLoadedImages(className, nameSpace);
        // The first namespace that has the class decides. If that class lacks the method, the
        // result is null and the remaining namespaces are not tried.
        if (klass != nullptr)
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exceptionOut)
{
    MonoMethod* method = FindEngineOrEditorMethod(className, methodName);
    if (method == nullptr)
    {
        ErrorString(StringPrintf("Couldn't call method %s because the class %s couldn't be found.", methodName,
                                 className));
        // exceptionOut is not written on this path, so a caller that reads it should set it to
        // null beforehand.
        return nullptr;
    }
    return InvokeMethodLoggingException(method, arguments, exceptionOut);
}

MonoObject* NewManagedObjectOfClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Allocates the object with zeroed fields but runs no constructor; a caller that needs one has
    // to invoke it.
    return mono_object_new(CurrentDomain(), klass);
}

// Returns a handle to the new object, or 0 when there is no class or no object. The object is
// returned even if its constructor is missing or throws, the latter being logged.
unsigned int CreateManagedObjectWithNativePointer(void* nativePointer, MonoClass* klass)
{
    MonoObject* object = NewManagedObjectOfClass(klass);
    if (object == nullptr)
        return 0;
    MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1);
    if (constructor != nullptr)
    {
        // A value type argument is passed by its address, so the array holds the address of the
        // pointer variable and not the pointer itself.
        void* args[1] = {&nativePointer};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, object, args, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0);
    }
    // A strong handle that does not pin: the object stays alive until the handle is freed, which
    // falls to the caller, but it may move, so the handle and not the address should be kept.
    return mono_gchandle_new(object, 0);
}

void ManagedLogForwarder(const std::string& message, const std::string& stackTrace, int logType)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    // Messages are dropped while the callback method is not known, as before the engine assembly
    // loads or after ZeroEngineClassCache.
    if (manager == nullptr || manager->GetCommonClasses().callLogCallback == nullptr)
        return;
    // The strings are references and go in directly, while the integer is passed by address.
    void* args[3] = {StdStringToManagedString(message), StdStringToManagedString(stackTrace), &logType};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(manager->GetCommonClasses().callLogCallback, nullptr, args, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
}

// Installs the forwarder when managed code has a log callback and removes it otherwise. The
// manager's destructor makes the same removing call.
void SetManagedLogCallbackDefined(bool defined, bool threaded)
{
    SetManagedLogCallback(defined ? &ManagedLogForwarder : nullptr, threaded);
}
