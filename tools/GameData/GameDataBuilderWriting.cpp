// The builder's files: every placed object written at its local ID, its
// references into other files and the built-in resources mapped.
#include "tools/GameData/GameDataBuilderImpl.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
// Records the references an object holds, without following them.
class ReferenceRecorder : public GenerateIDFunctor
{
public:
    // Keeps a reference to the caller's set, which must outlive the recorder.
    explicit ReferenceRecorder(std::set<int>& ids) : m_IDs(ids) {}
    // Hands each ID back unchanged, so the transfer only reads the object. ID 0 is the null
    // reference and is not recorded.
    int MapInstanceID(int instanceID, int) override
    {
        if (instanceID != 0)
            m_IDs.insert(instanceID);
        return instanceID;
    }

private:
    std::set<int>& m_IDs;
};
} // namespace

// Gives every object its file and local ID first, because a file may refer to one that comes later
// in the list. Then each file is written in turn: references gathered, other files listed, IDs
// mapped, objects added. False means that writeErrors has a reason; files before the failing one
// are already on disk.
bool GameDataBuilder::Impl::WriteFiles(const std::string& folder, std::vector<std::string>& writeErrors)
{
    // The scripts close "mainData", by class name.
    for (const auto& [name, script] : scripts)
    {
        (void)name;
        // Appended before places are given out, so the scripts get local IDs like other objects. A
        // second call would append them again.
        files[0].objects.push_back(script);
    }
    // Every placed object's file and local ID.
    std::map<int, std::pair<int, int>> places;
    for (size_t f = 0; f < files.size(); ++f)
    {
        for (const auto& [localID, object] : files[f].fixed)
            places[object->GetInstanceID()] = {int(f), localID};
        // Free objects are numbered after the highest fixed ID: with fixed IDs 1 and 5 the next is
        // 6. The count further down must follow the same rule, or references would point at other
        // objects than the ones written.
        int next = files[f].fixed.empty() ? files[f].firstLocalID : files[f].fixed.rbegin()->first + 1;
        for (Object* object : files[f].objects)
            places[object->GetInstanceID()] = {int(f), next++};
    }
    // Built-in objects loaded for the makers (the font shader) are
    // referenced like the stand-ins.
    for (const BuiltinResource& resource : GetBuiltinResourceManager().GetResources())
        builtinLocalIDs.emplace(resource.instanceID, resource.localID);
    // No data file has the index -1, so it can stand beside real indexes in others.
    const int kBuiltinFile = -1;
    for (size_t f = 0; f < files.size(); ++f)
    {
        std::vector<std::pair<int, Object*>> entries(files[f].fixed.begin(), files[f].fixed.end());
        int next = files[f].fixed.empty() ? files[f].firstLocalID : files[f].fixed.rbegin()->first + 1;
        for (Object* object : files[f].objects)
            entries.push_back({next++, object});
        std::set<int> referenced;
        ReferenceRecorder recorder(referenced);
        for (const auto& entry : entries)
        {
            // Every object of the file adds to the same set, so an object referred to many times
            // is mapped once.
            ReferenceRemapTransfer transfer(recorder, false);
            entry.second->VirtualTransferRemap(transfer);
        }
        // Other files referenced, in a fixed order: data files by index,
        // the built-in resources last.
        std::set<int> others;
        for (int id : referenced)
        {
            auto place = places.find(id);
            if (place != places.end())
            {
                if (place->second.first != int(f))
                    others.insert(place->second.first);
            }
            else if (builtinLocalIDs.count(id) != 0)
                others.insert(kBuiltinFile);
            else
            {
                // Neither placed nor built in: the reference could not be written. The object is
                // looked up only to name it in the message, and all such references of the file
                // are gathered before giving up.
                Object* object = InstanceIDToObjectIfLoaded(id);
                writeErrors.push_back(files[f].name + ": refers to " +
                                      (object != nullptr ? Object::ClassName(object) + " " + object->GetName()
                                                         : std::string("an object")) +
                                      " that no file holds");
            }
        }
        SerializedFileWriter writer;
        std::map<int, int> externalIndex;
        std::vector<int> order(others.begin(), others.end());
        // The set puts -1 first. This moves it to the end and keeps the rest in order: {-1, 0, 2}
        // becomes 0, 2, -1.
        std::stable_partition(order.begin(), order.end(), [&](int file) { return file != kBuiltinFile; });
        for (int file : order)
        {
            SerializedExternalRef reference;
            reference.pathName = file == kBuiltinFile ? kBuiltinResourcesVirtualPath : files[size_t(file)].name;
            writer.AddExternalRef(reference);
            // External files count from 1, since 0 means the file itself. The right side is
            // evaluated before the new entry exists, so the first file gets 0 + 1 = 1.
            externalIndex[file] = int(externalIndex.size()) + 1;
        }
        for (int id : referenced)
        {
            auto place = places.find(id);
            if (place != places.end())
                writer.MapReference(id, place->second.first == int(f) ? 0 : externalIndex[place->second.first],
                                    place->second.second);
            else if (builtinLocalIDs.count(id) != 0)
                writer.MapReference(id, externalIndex[kBuiltinFile], builtinLocalIDs[id]);
        }
        for (const auto& entry : entries)
        {
            // An object's own ID is mapped even when nothing in the file refers to it.
            writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
            if (!writer.AddObject(entry.first, *entry.second))
                writeErrors.push_back(files[f].name + ": could not write the " + Object::ClassName(entry.second) +
                                      " at local ID " + std::to_string(entry.first));
        }
        // Checked before writing, so a file with a lost reference or a failed object is not
        // written. Errors already in the list when the function was called stop it too.
        if (!writeErrors.empty())
            return false;
        if (!writer.WriteToFile(PathJoin(folder, files[f].name)))
        {
            writeErrors.push_back(PathJoin(folder, files[f].name) + ": could not be written");
            return false;
        }
    }
    return true;
}
