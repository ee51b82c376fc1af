#pragma once
// Finding assets by name instead of by reference.
//
// ResourceManager (global manager slot 14, read from "mainData") maps the
// paths of the assets the build placed in resources folders to the assets;
// scripts reach it through the managed Resources class. Paths are stored
// lower case, as the build wrote them, and several entries may share one.
//
// BuiltinResourceManager maps the names of the engine's own assets (default
// shaders, font, primitive meshes, materials, GUI skin) to the objects of the
// built-in resources file, by (name, class) through a fixed table of local
// IDs. Registration loads nothing; each object is read at its first request.

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PersistentManager;

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Stored as a "map" of "pair" entries ("first" the path, "second" the
    // asset); reading clears it and inserts every entry in stored order.
    class Container : public std::multimap<std::string, PPtr<Object>>
    {
    public:
        static const char* GetTypeString() { return "map"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferSTLStyleMap(*this);
        }
    };
    typedef Container::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The entries of the path, lower-cased first, in container order.
    range GetPathRange(const std::string& path) const;
    range GetContainerRange() const;

    // Assets listed here must stay unloadable by the unused-asset collection.
    bool IgnoreInUnusedAssetWalk() const override { return true; }

    // The built-in object of that class and name; null when the table has
    // no such entry, and null (logged) when the entry's object cannot be
    // loaded or is of another class.
    static Object* GetBuiltinResource(int classID, const std::string& name);
    template <class T>
    static T* GetBuiltinResource(const std::string& name)
    {
        return static_cast<T*>(GetBuiltinResource(T::kClassID, name));
    }

    Container m_Container;
};

ResourceManager& ResourceManagerInstance();
ResourceManager* ResourceManagerInstanceIfExists();

// One object of the built-in resources file.
struct BuiltinResource
{
    const char* name;
    int classID;
    int localID;
    int instanceID;
};

class BuiltinResourceManager
{
public:
    BuiltinResourceManager();

    // Fills the table from the fixed list (reserving an instance ID for each
    // entry without loading it) and sorts it by name, then class. Runs once,
    // at the graphics start-up step, after the persistent manager exists.
    void RegisterBuiltinResources();
    bool IsRegistered() const { return m_Registered; }
    // Empties the table; for tests that register against a file of their own.
    void ResetForTests();

    // See ResourceManager::GetBuiltinResource.
    Object* GetResource(int classID, const std::string& name) const;

    const std::vector<BuiltinResource>& GetResources() const { return m_Resources; }
    const std::string& GetResourceFilePath() const { return m_ResourceFilePath; }
    // Requests that found the resource file refused (damaged, short or
    // missing); only the first is reported, naming the file.
    int GetMissesOfUnusableFile() const { return m_MissesOfUnusableFile; }

private:
    std::vector<BuiltinResource> m_Resources;
    std::string m_ResourceFilePath;
    bool m_Registered;
    mutable std::atomic<int> m_MissesOfUnusableFile{0};
};

BuiltinResourceManager& GetBuiltinResourceManager();

// The virtual path the built-in resources are referenced by, and the file in
// the data folder it stands for.
extern const char* const kBuiltinResourcesVirtualPath;
extern const char* const kBuiltinResourcesFileName;
// Maps the virtual path to dataFolder's built-in resources file (start-up).
void AddBuiltinResourcesPathRemap(PersistentManager& manager, const std::string& dataFolder);
