/*
 * Answers whether one built-in resources file really holds a given name as a given class, by
 * joining two sources on local ID. Open reads the file's object table into a map from local ID to
 * class ID. LocalID then walks the engine's own table for the name and accepts an entry only when
 * that map agrees on its class. Open has to succeed first: with an empty map every look-up ends in
 * an error and -1.
 */
#include "tools/GameData/BuiltinResourceCatalog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tools/GameData/NearestPath.h"

bool BuiltinResourceCatalog::Open(const std::string& path, std::string& error)
{
    m_Path = path;
    // Cleared before the file is opened, so a second Open never mixes two files, and a failed one
    // leaves a catalog that holds nothing.
    m_ClassIDs.clear();
    SerializedFile file;
    if (!file.OpenFromFile(path, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, 2, kIsBuiltinResourcesFile))
    {
        error = "the built-in resources file " + path + " is no readable data file";
        return false;
    }
    for (const SerializedObjectInfo& info : file.GetObjectTable())
    {
        // Entries marked destroyed are still in the table; leaving them out makes LocalID treat
        // them as absent.
        if (info.isDestroyed == 0)
            m_ClassIDs[info.localID] = info.classID;
    }
    return true;
}

int BuiltinResourceCatalog::LocalID(const std::string& name, const std::string& className, std::string& error) const
{
    // The engine's table is sorted by name, then class: the name's entries
    // stand together.
    const std::vector<BuiltinResource>& known = GetBuiltinResourceManager().GetResources();
    // The comparison must order names as the table does, by strcmp. For an unknown name the search
    // stops at the next greater one or the end, and the loop below runs zero times.
    auto entry = std::lower_bound(known.begin(), known.end(), name, [](const BuiltinResource& resource,
                                                                        const std::string& wanted) {
        return std::strcmp(resource.name, wanted.c_str()) < 0;
    });
    const int wantedClassID = Object::ClassIDForName(className.c_str());
    std::string heldAs;
    for (; entry != known.end() && name == entry->name; ++entry)
    {
        const auto held = m_ClassIDs.find(entry->localID);
        // An ID the file lacks, or holds as another class than the engine expects, counts as not
        // held: it is neither returned nor listed in the error.
        if (held == m_ClassIDs.end() || held->second != entry->classID)
            continue;
        if (entry->classID == wantedClassID)
            return entry->localID;
        // Gathers the classes for the error: a name held as Mesh and Texture2D but wanted as
        // Shader gives "Mesh, Texture2D".
        heldAs += (heldAs.empty() ? "" : ", ") + Object::ClassNameOf(entry->classID);
    }
    const std::string list = " (its names: the built-in resources of docs/CONTENT-FORMAT.md)";
    if (heldAs.empty())
    {
        // The nearest name it holds as that class, by the rule "@/" paths
        // are mended by.
        std::vector<std::string> names;
        // Only names that would pass the look-up for this class are offered, so a suggestion never
        // leads to a second failure.
        for (const BuiltinResource& resource : known)
        {
            const auto held = m_ClassIDs.find(resource.localID);
            if (resource.classID == wantedClassID && held != m_ClassIDs.end() && held->second == resource.classID)
                names.push_back(resource.name);
        }
        const std::string nearest = NearestPath(name, names);
        error = "builtin:" + name + "#" + className + ": the built-in resources file " + m_Path + " holds no " + name +
                list + (nearest.empty() ? "" : "; did you mean builtin:" + nearest + "#" + className + "?");
    }
    else
        error = "builtin:" + name + "#" + className + ": the built-in resources file " + m_Path + " holds " + name +
                " as " + heldAs + ", not as " + className + list;
    return -1;
}
