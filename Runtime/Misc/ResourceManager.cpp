/*
 * Finds assets by name in two independent ways: a serialized multimap from lower-case paths to
 * objects, and a sorted table of built-in objects searched by name and class. The built-in half
 * depends on the order of calls: the persistent manager must exist first, registration then
 * reserves an instance ID for each table row, and later lookups turn such an ID into an object.
 * Rows are registered under a virtual path, and a path remap connects that path to the real file
 * in the data folder. Until registration has run, built-in lookups answer null without logging.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(ResourceManager)

const char* const kBuiltinResourcesVirtualPath = "Library/nivex default resources";
const char* const kBuiltinResourcesFileName = "nivex default resources";

ResourceManager::ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    // The base class data comes before the container, and this order is part of the serialized
    // layout.
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Container, "m_Container");
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager::range ResourceManager::GetPathRange(const std::string& path) const
{
    // Stored keys are lower case, so the query is folded too: "Textures/Rock" finds
    // "textures/rock". A path with no entry gives an empty range, its two iterators equal. The
    // iterators point into m_Container and stay valid only while their entries do.
    return m_Container.equal_range(ToLowerString(path));
}

ResourceManager::range ResourceManager::GetContainerRange() const
{
    return range(m_Container.begin(), m_Container.end());
}

Object* ResourceManager::GetBuiltinResource(int classID, const std::string& name)
{
    // Uses only the built-in table and never m_Container, so it works without a ResourceManager
    // instance.
    return GetBuiltinResourceManager().GetResource(classID, name);
}

ResourceManager& ResourceManagerInstance()
{
    // The cast is unchecked and relies on the slot holding a ResourceManager; callers that may run
    // without one use the pointer form below and test for null.
    return static_cast<ResourceManager&>(GetGlobalManager(kResourceManagerSlot));
}

ResourceManager* ResourceManagerInstanceIfExists()
{
    return dynamic_pptr_cast<ResourceManager>(GetGlobalManagerIfExists(kResourceManagerSlot));
}

namespace
{
// A table row as written in the source. Row order is free because registration sorts the copies. A
// name may recur under different classes: "Arial.ttf" is a Texture2D, a Material and a Font, which
// is why a lookup needs the class as well.
struct BuiltinResourceRow
{
    const char* className;
    // Identifies the object inside the built-in file, so it has to agree with that file's
    // contents; together with the path it determines the instance ID.
    int localID;
    const char* name;
};

// The objects of the built-in resources file. Shaders go by their file names.
const BuiltinResourceRow kBuiltinResourceTable[] = {
    {"Shader", 6, "Normal-VertexLit.shader"},
    {"Shader", 1, "Normal-DiffuseFast.shader"},
    {"Shader", 7, "Normal-Diffuse.shader"},
    {"Shader", 2, "Normal-Bumped.shader"},
    {"Shader", 3, "Normal-Glossy.shader"},
    {"Shader", 4, "Normal-BumpSpec.shader"},
    {"Shader", 5, "Normal-DiffuseDetail.shader"},
    {"Shader", 14, "Illumin-VertexLit.shader"},
    {"Shader", 10, "Illumin-Diffuse.shader"},
    {"Shader", 11, "Illumin-Bumped.shader"},
    {"Shader", 12, "Illumin-Glossy.shader"},
    {"Shader", 13, "Illumin-BumpSpec.shader"},
    {"Shader", 24, "Reflect-VertexLit.shader"},
    {"Shader", 25, "Reflect-BumpNolight.shader"},
    {"Shader", 20, "Reflect-Diffuse.shader"},
    {"Shader", 21, "Reflect-Bumped.shader"},
    {"Shader", 26, "Reflect-BumpVertexLit.shader"},
    {"Shader", 22, "Reflect-Glossy.shader"},
    {"Shader", 23, "Reflect-BumpSpec.shader"},
    {"Shader", 34, "Alpha-VertexLit.shader"},
    {"Shader", 30, "Alpha-Diffuse.shader"},
    {"Shader", 31, "Alpha-Bumped.shader"},
    {"Shader", 32, "Alpha-Glossy.shader"},
    {"Shader", 33, "Alpha-BumpSpec.shader"},
    {"Shader", 50, "AlphaTest-VertexLit.shader"},
    {"Shader", 51, "AlphaTest-Diffuse.shader"},
    {"Shader", 52, "AlphaTest-Bumped.shader"},
    {"Shader", 53, "AlphaTest-Glossy.shader"},
    {"Shader", 54, "AlphaTest-BumpSpec.shader"},
    {"Shader", 8, "Normal-Parallax.shader"},
    {"Shader", 9, "Normal-ParallaxSpec.shader"},
    {"Shader", 15, "Illumin-Parallax.shader"},
    {"Shader", 16, "Illumin-ParallaxSpec.shader"},
    {"Shader", 27, "Reflect-Parallax.shader"},
    {"Shader", 28, "Reflect-ParallaxSpec.shader"},
    {"Shader", 35, "Alpha-Parallax.shader"},
    {"Shader", 36, "Alpha-ParallaxSpec.shader"},
    {"Shader", 60, "Shadow-ScreenBlur.shader"},
    {"Shader", 61, "Camera-DepthTexture.shader"},
    {"Shader", 62, "Camera-DepthNormalTexture.shader"},
    {"Shader", 63, "Internal-PrePassLighting.shader"},
    {"Shader", 64, "Internal-PrePassCollectShadows.shader"},
    {"Shader", 65, "Internal-CombineDepthNormals.shader"},
    {"Shader", 66, "Internal-BlitCopy.shader"},
    {"Shader", 100, "Decal.shader"},
    {"Shader", 101, "Flare.shader"},
    {"Shader", 102, "Internal-Flare.shader"},
    {"Shader", 103, "skybox cubed.shader"},
    {"Shader", 104, "skybox.shader"},
    {"Shader", 105, "Internal-Halo.shader"},
    {"Shader", 200, "Particle Add.shader"},
    {"Shader", 201, "Particle AddMultiply.shader"},
    {"Shader", 202, "Particle AddSmooth.shader"},
    {"Shader", 203, "Particle Alpha Blend.shader"},
    {"Shader", 205, "Particle Multiply.shader"},
    {"Shader", 206, "Particle MultiplyDouble.shader"},
    {"Shader", 207, "Particle Premultiply Blend.shader"},
    {"Shader", 208, "Particle VertexLit Blended.shader"},
    {"Shader", 9000, "Internal-GUITextureClip.shader"},
    {"Shader", 9001, "Internal-GUITextureClipText.shader"},
    {"Shader", 9002, "Internal-GUITexture.shader"},
    {"Shader", 9003, "Internal-GUITextureBlit.shader"},
    {"Shader", 10101, "Font.shader"},
    {"Texture2D", 10001, "Soft.psd"},
    {"Texture2D", 10103, "Arial.ttf"},
    {"Texture2D", 10300, "Default-Particle.psd"},
    {"Texture2D", 10401, "EscToExit_back.png"},
    {"Texture2D", 10402, "EscToExit_text.png"},
    {"Texture2D", 11001, "GameSkin/box.png"},
    {"Texture2D", 11002, "GameSkin/button active.png"},
    {"Texture2D", 11003, "GameSkin/button hover.png"},
    {"Texture2D", 11004, "GameSkin/button on hover.png"},
    {"Texture2D", 11005, "GameSkin/button on.png"},
    {"Texture2D", 11006, "GameSkin/button.png"},
    {"Texture2D", 11007, "GameSkin/horizontal scrollbar thumb.png"},
    {"Texture2D", 11008, "GameSkin/horizontal scrollbar.png"},
    {"Texture2D", 11009, "GameSkin/horizontalslider.png"},
    {"Texture2D", 11010, "GameSkin/slider thumb active.png"},
    {"Texture2D", 11011, "GameSkin/slider thumb.png"},
    {"Texture2D", 11012, "GameSkin/slidert humb hover.png"},
    {"Texture2D", 11013, "GameSkin/toggle active.png"},
    {"Texture2D", 11014, "GameSkin/toggle hover.png"},
    {"Texture2D", 11015, "GameSkin/toggle on hover.png"},
    {"Texture2D", 11016, "GameSkin/toggle on.png"},
    {"Texture2D", 11017, "GameSkin/toggle on active.png"},
    {"Texture2D", 11018, "GameSkin/toggle.png"},
    {"Texture2D", 11019, "GameSkin/vertical scrollbar thumb.png"},
    {"Texture2D", 11020, "GameSkin/vertical scrollbar.png"},
    {"Texture2D", 11021, "GameSkin/verticalslider.png"},
    {"Texture2D", 11022, "GameSkin/window on.png"},
    {"Texture2D", 11023, "GameSkin/window.png"},
    {"Texture2D", 11024, "GameSkin/textfield.png"},
    {"Texture2D", 11025, "GameSkin/textfield on.png"},
    {"Texture2D", 11026, "GameSkin/textfield hover.png"},
    {"Material", 10100, "Arial.ttf"},
    {"Material", 10104, "Font.mat"},
    {"Material", 10301, "Default-Particle.mat"},
    {"Material", 10302, "Default-Diffuse.mat"},
    {"Font", 10102, "Arial.ttf"},
    {"Mesh", 10202, "Cube.fbx"},
    {"Mesh", 10206, "New-Cylinder.fbx"},
    {"Mesh", 10207, "New-Sphere.fbx"},
    {"Mesh", 10208, "New-Capsule.fbx"},
    {"Mesh", 10209, "New-Plane.fbx"},
    {"Mesh", 10200, "Sphere.fbx"},
    {"Mesh", 10203, "Cylinder.fbx"},
    {"Mesh", 10204, "Plane.fbx"},
    {"Mesh", 10205, "Capsule.fbx"},
    {"MonoBehaviour", 11000, "GameSkin/GameSkin.guiskin"},
    {"MonoScript", 12000, "Terrain"},
    {"MonoScript", 12001, "GUISkin"},
    {"MonoScript", 13003, "GraphBehaviour"},
    {"MonoScript", 13004, "TriggerDummy"},
};

// By name (bytewise), then class ID.
int CompareResource(const char* name, int classID, const BuiltinResource& resource)
{
    // Case counts here, unlike in GetPathRange: "cube.fbx" does not match "Cube.fbx".
    int byName = std::strcmp(name, resource.name);
    if (byName != 0)
        return byName;
    // Comparing instead of subtracting keeps the sign right for any two IDs, since a difference
    // could overflow.
    return classID < resource.classID ? -1 : (classID > resource.classID ? 1 : 0);
}

// Sorting goes through the same comparison as the lookup, so the binary search in GetResource
// always agrees with the order of the table.
bool ResourceLess(const BuiltinResource& a, const BuiltinResource& b)
{
    return CompareResource(a.name, a.classID, b) < 0;
}
} // namespace

BuiltinResourceManager::BuiltinResourceManager() : m_Registered(false)
{
}

void BuiltinResourceManager::ResetForTests()
{
    // Besides emptying the table, this makes GetResource answer null again until the next
    // registration, and the zeroed counter lets the next unusable file be reported afresh.
    m_Resources.clear();
    m_ResourceFilePath.clear();
    m_Registered = false;
    m_MissesOfUnusableFile = 0;
}

void BuiltinResourceManager::RegisterBuiltinResources()
{
    PersistentManager* persistentManager = PersistentManagerInstance();
    if (persistentManager == nullptr)
    {
        // Returns before any member is changed, so a first attempt that fails leaves the manager
        // unregistered and can be repeated later.
        ErrorString("The built-in resources cannot be registered before the persistent manager exists.");
        return;
    }
    // Set before the loop, which passes this path along when it reserves each instance ID.
    m_ResourceFilePath = kBuiltinResourcesVirtualPath;
    m_Registered = true;
    // Clearing first means a repeated call rebuilds the table instead of adding every row twice.
    m_Resources.clear();
    m_Resources.reserve(sizeof(kBuiltinResourceTable) / sizeof(kBuiltinResourceTable[0]));
    for (const BuiltinResourceRow& row : kBuiltinResourceTable)
    {
        BuiltinResource resource;
        // Only the pointer is copied; it refers to a string literal, which lives as long as the
        // program.
        resource.name = row.name;
        // The class name becomes a number once, here, so lookups compare integers.
        resource.classID = Object::ClassIDForName(row.className);
        resource.localID = row.localID;
        resource.instanceID = persistentManager->InstanceIDForPathAndLocalID(m_ResourceFilePath, row.localID);
        m_Resources.push_back(resource);
    }
    // The binary search in GetResource requires this order, so rows must not be added after the
    // sort.
    std::sort(m_Resources.begin(), m_Resources.end(), &ResourceLess);
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name) const
{
    if (!m_Registered)
        return nullptr;
    const char* key = name.c_str();
    // The class travels as the search value and the name through the capture. The predicate is
    // true while the wanted key sorts after the row, so the search stops at the first row not
    // below it.
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), classID,
                                  [key](const BuiltinResource& resource, int wantedClassID)
                                  { return CompareResource(key, wantedClassID, resource) > 0; });
    // The search yields a position, not a match: asking for "Cube" stops at "Cube.fbx", which this
    // test rejects. The class must be equal too, so asking for a base class of the stored one
    // finds nothing.
    if (found == m_Resources.end() || CompareResource(key, classID, *found) != 0)
        return nullptr;

    // The table holds only IDs, so this is the step that may read the object from the file.
    Object* object = DereferenceInstanceID(found->instanceID);
    // The class is checked on the loaded object as well as in the table, because the typed
    // GetBuiltinResource casts the result without a further check.
    if (object == nullptr || !Object::IsDerivedFrom(object, classID))
    {
        // A file that cannot be opened at all would say so once per
        // resource and frame: it is named once, and later misses counted.
        PersistentManager* persistentManager = PersistentManagerInstance();
        // Asked only when there is no object at all. An object of the wrong class shows that the
        // file could be read, so that case gets the message naming the single resource.
        const char* failedCheck =
            object == nullptr && persistentManager != nullptr ? persistentManager->FailedCheckForPath(m_ResourceFilePath)
                                                              : nullptr;
        // In the second branch the increment is evaluated first, so each such miss is counted even
        // when nothing is printed: the first sees 0 and may report, the next sees 1 and stays
        // quiet. A failure of kGameFileDigestCheck is counted but not reported here.
        if (failedCheck == nullptr)
            ErrorString("The resource " + name + " could not be loaded from the resource file!");
        else if (m_MissesOfUnusableFile++ == 0 && failedCheck != kGameFileDigestCheck)
            ErrorString("The built-in resources file '" + persistentManager->RemapPath(m_ResourceFilePath) +
                        "' cannot be used (" + failedCheck + "); none of its resources is loaded.");
        return nullptr;
    }
    return object;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Constructed at the first call, so it is usable from other static initializers whatever their
    // order.
    static BuiltinResourceManager manager;
    return manager;
}

void AddBuiltinResourcesPathRemap(PersistentManager& manager, const std::string& dataFolder)
{
    // Registration knows only the virtual path, so this mapping has to be in place before the
    // first built-in object is loaded.
    manager.AddPathRemap(kBuiltinResourcesVirtualPath, PathJoin(dataFolder, kBuiltinResourcesFileName));
}
