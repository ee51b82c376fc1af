/*
 * Turns a finished bundle stream into a live AssetBundle and later takes it apart. Extraction
 * checks the stream's directory, registers its files with the persistent manager, loads or makes
 * the bundle object and ties the stream to it. Unloading runs the other way: instance IDs are
 * forgotten, the bundle is deleted, its files are closed and the stream is let go. The bundle's
 * file names and its stream reference carry the state between the two, and files have to close
 * before the last stream reference goes, because they read from its blocks.
 */
#include "Runtime/Misc/AssetBundle.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(AssetBundle)

namespace
{
const char kNotValidBundle[] = "The nivex3d file is not a valid asset bundle.";

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare limits the count to the text's length, so a text shorter than the prefix simply
    // compares unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Replaces the first "%s" by plain insertion, so percent signs inside the URL are not read as
// format directives. A null URL is inserted as empty text.
std::string FormatWithURL(const char* format, const char* url)
{
    std::string message = format;
    size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, url != nullptr ? url : "");
    return message;
}
} // namespace

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_Stream(nullptr), m_CachedVersion(-1)
{
    SetHideFlags(kHideFlagsDontSave);
}

// UnloadAssetBundleFiles empties the name list before deleting the bundle, so on that path the
// loop here has nothing to close and the manager is not even looked up.
AssetBundle::~AssetBundle()
{
    // Files still registered read from the stream's blocks, which may go
    // with the reference released below: a bundle destroyed without being
    // unloaded closes them first.
    if (PersistentManager* manager = m_FileNames.empty() ? nullptr : PersistentManagerInstance())
    {
        for (const std::string& name : m_FileNames)
            manager->CloseStream(name);
    }
    if (m_Stream != nullptr)
        m_Stream->Release();
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

AssetBundle::Range AssetBundle::FindAssetsByPath(const std::string& path) const
{
    // Only the query is lowered here, so the container's keys must already be in lower case to be
    // found. Several entries may share a path; a missing path gives a range whose two ends are
    // equal.
    return m_Container.equal_range(ToLowerString(path));
}

// Swaps the held reference. The new stream is retained before the old one is released, attaching
// the same stream again leaves the count alone, and null just drops the current one.
void AssetBundle::AttachStream(NivexWebStream* stream)
{
    if (stream == m_Stream)
        return;
    if (stream != nullptr)
    {
        stream->Retain();
        // ExtractAssetBundleFromStream reads this ID back to find the bundle already made from the
        // stream.
        stream->SetAssetBundleInstanceID(GetInstanceID());
    }
    if (m_Stream != nullptr)
        m_Stream->Release();
    m_Stream = stream;
}

AssetBundle* ExtractAssetBundle(WWW& download)
{
    if (!download.HasDownloadedOrMayBlock())
        return nullptr;
    download.BlockUntilDone();
    return ExtractAssetBundleFromStream(download.GetStream(), download.GetUrl());
}

// The checks run from cheap to costly, and the persistent manager is not touched until the stream
// has proved to be a bundle. The stream is attached only at the end, so a failure returns with its
// reference count unchanged.
AssetBundle* ExtractAssetBundleFromStream(NivexWebStream* stream, const char* url)
{
    CompressedFileStreamMemory* memory = stream != nullptr ? stream->GetMemoryStream() : nullptr;
    if (stream == nullptr || memory == nullptr)
    {
        ErrorString("Failed to load asset bundle");
        return nullptr;
    }
    // The directory is the one the stream read when its levels became
    // available: a stream whose levels never completed holds no files.
    if (stream->GetError() != nullptr || memory->GetDirectory().empty())
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    // A second extraction from the same stream gets the bundle that is still loaded. Without this,
    // its own open files would be reported below as a conflict with another bundle.
    if (Object* existing = InstanceIDToObjectIfLoaded(stream->GetAssetBundleInstanceID()))
    {
        if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(existing))
            return bundle;
    }
    const CompressedFileStream::Directory& directory = memory->GetDirectory();
    const std::string& firstName = directory.begin()->first;
    if (!StartsWith(firstName, "BuildPlayer-") && !StartsWith(firstName, "CustomAssetBundle"))
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }

    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr)
    {
        ErrorString("Failed to load asset bundle");
        return nullptr;
    }
    std::vector<std::string> names;
    for (const auto& file : directory)
        names.push_back(file.first);
    // The callback runs only during this call, so capturing the directory and manager by reference
    // is enough. It looks each name up again to get the blocks and the range the file occupies in
    // them.
    BundleFileRegistration result = RegisterBundleFiles(*manager, names, [&](const std::string& name) {
        const CompressedFileStream::DirectoryEntry& file = directory.at(name);
        return manager->OpenStreamFromMemory(name, file.blocks, file.start, file.end);
    });
    if (result == kBundleFileConflict)
    {
        ErrorString(FormatWithURL("The asset bundle '%s' can't be loaded because another asset bundle with the "
                                  "same files are already loaded",
                                  url));
        return nullptr;
    }
    if (result == kBundleFileOpenFailed)
    {
        ErrorString(FormatWithURL("The asset bundle '%s' can't be loaded because it was not built with the right "
                                  "version or build target.",
                                  url));
        return nullptr;
    }

    int instanceID = 0;
    // The table of contents is expected at local ID 1 of the first file. If another class is
    // stored there, instanceID stays 0; a null result from the load makes TakeOrMakeAssetBundle
    // create an empty bundle.
    if (manager->ClassIDForPathAndLocalID(firstName, 1) == AssetBundle::kClassID)
        instanceID = manager->InstanceIDForPathAndLocalID(firstName, 1);
    AssetBundle* bundle = TakeOrMakeAssetBundle(dynamic_cast<AssetBundle*>(LoadPersistentObject(instanceID)), names);
    // From here the bundle's own reference keeps the blocks alive for the registered files,
    // whatever the caller does with its stream.
    bundle->AttachStream(stream);
    return bundle;
}

// Works in two passes under one hold of the lock: all names are checked, then all are opened, so
// no other user of the lock can claim a name in between. The callback also runs with the lock
// held. Unlocking is done by hand, so every return needs its own Unlock.
BundleFileRegistration RegisterBundleFiles(PersistentManager& manager, const std::vector<std::string>& names,
                                           const std::function<bool(const std::string&)>& open)
{
    manager.Lock();
    for (const std::string& name : names)
    {
        // A conflict is found before anything has been opened, so this exit has nothing to undo.
        if (manager.IsFileOpen(name))
        {
            manager.Unlock();
            return kBundleFileConflict;
        }
    }
    std::vector<std::string> registered;
    for (const std::string& name : names)
    {
        // With files A, B and C where C fails to open, A and B are closed again and the caller
        // sees none of them registered.
        if (!open(name))
        {
            // Nothing of a half-registered bundle stays: its files would
            // outlive the data they read from and block every retry.
            for (const std::string& done : registered)
                manager.CloseStream(done);
            manager.Unlock();
            return kBundleFileOpenFailed;
        }
        registered.push_back(name);
    }
    manager.Unlock();
    return kBundleFilesRegistered;
}

AssetBundle* TakeOrMakeAssetBundle(AssetBundle* stored, const std::vector<std::string>& fileNames)
{
    AssetBundle* bundle = stored;
    if (bundle == nullptr)
    {
        // A streamed-level bundle: an empty bundle keeps its files registered.
        bundle = Object::Produce<AssetBundle>();
        ResetAndAwakeObject(*bundle);
    }
    // Set for stored and newly made bundles alike: this list is what the destructor and
    // UnloadAssetBundleFiles use to close the files.
    bundle->SetFileNames(fileNames);
    DontDestroyOnLoadIfPlaying(bundle);
    return bundle;
}

namespace
{
// Deletes what is in memory of one bundle file (the bundle itself apart: it
// goes once all its files are done) and forgets the file's instance IDs.
void UnloadAssetBundle(PersistentManager& manager, const std::string& path, int bundleID)
{
    std::set<int> instanceIDs;
    manager.CollectInstanceIDsOfFile(path, instanceIDs);
    // The caller still uses the bundle after this call and deletes it itself, so its ID is left
    // out of both sets.
    instanceIDs.erase(bundleID);
    {
        // One lock spans the whole loop, because the lookup and the deletion called inside it do
        // not take it themselves.
        ObjectDeletionLock lock;
        for (int instanceID : instanceIDs)
            DeleteObjectUnlocked(InstanceIDToObjectIfLoadedLocked(instanceID));
    }
    // Collecting again shows what survived the deletion. Survivors are only logged; the unload
    // carries on. The file's IDs are forgotten last, since both collections find them by path.
    std::set<int> remaining;
    manager.CollectInstanceIDsOfFile(path, remaining);
    remaining.erase(bundleID);
    if (!remaining.empty())
        ErrorString("UnloadAssetBundle failed");
    manager.RemoveFileFromRemapper(path);
}
} // namespace

void UnloadAssetBundleFiles(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr)
        return;
    if (bundle.GetFileNames().empty())
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    // Taken from the bundle, so that its destruction below leaves the
    // closing of the files to the last step.
    std::vector<std::string> names;
    names.swap(bundle.GetFileNamesForEditing());
    const int bundleID = bundle.GetInstanceID();
    for (const std::string& name : names)
    {
        if (unloadAllLoadedObjects)
            UnloadAssetBundle(*manager, name, bundleID);
        else
            manager->RemoveFileFromRemapper(name);
    }

    // The files read from the stream's blocks, which may go with the
    // bundle's reference: held until they are closed.
    NivexWebStream* stream = bundle.GetStream();
    if (stream != nullptr)
        stream->Retain();
    manager->DetachObjectFromFile(bundleID, false);
    DeleteObject(&bundle);
    // The bundle no longer exists at this point, which is why the loop uses the local copy of the
    // names.
    for (const std::string& name : names)
        manager->CloseStream(name);
    if (stream != nullptr)
        stream->Release();
}

// Picks an entry, gathers the instance IDs of its preload slice and queues them as one operation.
// The container is only searched for a non-empty name, and the first of several entries under that
// name is taken.
PreloadLevelOperation* CreateAssetBundleLoad(AssetBundle& bundle, const std::string& name)
{
    // An empty name asks for the main asset.
    const AssetInfo* entry = &bundle.m_MainAsset;
    if (!name.empty())
    {
        AssetBundle::Range range = bundle.FindAssetsByPath(name);
        if (range.first == range.second)
            return nullptr;
        entry = &range.first->second;
    }
    const AssetInfo& info = *entry;
    int assetID = info.asset.GetInstanceID();
    if (assetID == 0 || info.preloadSize == 0 || InstanceIDToObjectIfLoaded(assetID) != nullptr)
        return nullptr;
    // The slice comes from downloaded data: taken only where it lies within the table.
    std::vector<int> preloadIDs;
    // Sums are made in 64 bits so that index plus size cannot wrap: 2147483647 + 1 stays positive
    // and fails the bounds test. In a table of 10, index 8 with size 3 ends at 11, so the whole
    // slice is dropped, not shortened.
    int64_t begin = info.preloadIndex;
    int64_t end = begin + int64_t(info.preloadSize);
    if (begin >= 0 && info.preloadSize > 0 && end <= int64_t(bundle.m_PreloadTable.size()))
    {
        for (int64_t i = begin; i < end; ++i)
            preloadIDs.push_back(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
    }
    // The requested asset is loaded even when its slice was dropped or does not list it, and is
    // not queued twice when it does.
    if (std::find(preloadIDs.begin(), preloadIDs.end(), assetID) == preloadIDs.end())
        preloadIDs.push_back(assetID);
    return PreloadLevelOperation::CreateAssetBundleLoad(preloadIDs);
}
