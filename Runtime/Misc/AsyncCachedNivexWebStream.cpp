/*
 * Opens a cached bundle in two stages. Create queues the operation; Perform then does the disk
 * work and file registration, and IntegrateMainThread turns the result into a bundle object. The
 * stages communicate through the members: an empty error text means success, and the file names
 * and instance ID are what the second stage builds from. Errors are stored during the first stage
 * and logged in the second.
 */
#include "Runtime/Misc/AsyncCachedNivexWebStream.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

const char* const kCachedBundleConflictError =
    "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";

AsyncCachedNivexWebStream* AsyncCachedNivexWebStream::Create(const std::string& url, int version)
{
    AsyncCachedNivexWebStream* operation = new AsyncCachedNivexWebStream(url, version);
    PreloadManagerInstance().AddToQueue(operation);
    return operation;
}

AsyncCachedNivexWebStream::AsyncCachedNivexWebStream(const std::string& url, int version)
    : m_AssetBundleInstanceID(0), m_URL(url), m_CachedVersion(version), m_FileConflict(false)
{
}

// Progress reaches 1 even when opening failed; the operation counts as done only after
// IntegrateMainThread.
void AsyncCachedNivexWebStream::Perform()
{
    OpenEntry();
    SetProgress(1.0f);
}

// Each failure sets m_Error and returns. Registration comes after every file has been probed, so
// an unreadable entry leaves nothing open.
void AsyncCachedNivexWebStream::OpenEntry()
{
    Cache* cache = CachingManagerInstance().GetCurrentCache();
    std::string folder = cache != nullptr
                             ? cache->GetFolder(GetCacheFolderName(m_URL.c_str(), m_CachedVersion), false)
                             : std::string();
    if (folder.empty() || !DirectoryExists(folder))
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    // The names come from a file on disk: ReadEntryInfo refuses any that
    // would leave the entry's folder.
    int time = 0;
    std::vector<std::string> names;
    // Refusing an empty list here is what makes names[0] valid further down.
    if (!ReadEntryInfo(folder, time, names) || names.empty())
    {
        m_Error = "Could not read __info file.";
        return;
    }
    // Each file is opened only when it is what the cache wrote: a regular
    // file no larger than a cache entry may hold (a FIFO at the name would
    // hold the load in its open for ever).
    for (const std::string& name : names)
    {
        RegularFileReader probe;
        if (!probe.Open(PathJoin(folder, name), kMaxCachedFileBytes))
        {
            m_Error = "Cannot load cached AssetBundle: its file '" + PathJoin(folder, name) + "' cannot be read: " +
                      probe.GetReason() + ".";
            return;
        }
    }
    // Using the entry counts as a use: its time is refreshed.
    WriteEntryInfo(folder, names);

    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr)
    {
        m_Error = "Cannot load cached AssetBundle.";
        return;
    }
    BundleFileRegistration result =
        RegisterBundleFiles(*manager, names,
                            [&](const std::string& name)
                            { return manager->OpenStreamFromFile(name, PathJoin(folder, name), true); });
    if (result != kBundleFilesRegistered)
    {
        // The flag lets callers tell a name clash from other failures without comparing texts.
        m_FileConflict = result == kBundleFileConflict;
        m_Error = m_FileConflict ? kCachedBundleConflictError : "Cannot load cached AssetBundle.";
        return;
    }
    m_FileNames = names;

    // For a streamed-level bundle the ID stays 0 and nothing is loaded here.
    if (manager->ClassIDForPathAndLocalID(names[0], 1) == AssetBundle::kClassID)
    {
        m_AssetBundleInstanceID = manager->InstanceIDForPathAndLocalID(names[0], 1);
        manager->LoadObjectsThreaded(&m_AssetBundleInstanceID, 1);
    }
}

void AsyncCachedNivexWebStream::IntegrateMainThread()
{
    PersistentManager* manager = PersistentManagerInstance();
    // Has to precede the lookup below, which finds only objects that are already loaded.
    if (manager != nullptr)
        manager->IntegrateThreadLoadedObjects();
    if (!m_Error.empty())
    {
        ErrorString(m_Error);
        m_AssetBundleInstanceID = 0;
    }
    else
    {
        // A failed lookup passes null, so an empty bundle is made. Either way the bundle takes
        // over the file names and with them the closing of the files.
        AssetBundle* bundle = TakeOrMakeAssetBundle(
            dynamic_cast<AssetBundle*>(InstanceIDToObjectIfLoaded(m_AssetBundleInstanceID)), m_FileNames);
        bundle->SetCachedVersion(m_CachedVersion);
        // Read back from the bundle, because one made just now has an ID of its own.
        m_AssetBundleInstanceID = bundle->GetInstanceID();
    }
    SetProgress(1.0f);
    // Comes last because GetAssetBundle answers null until the operation is done.
    SetDone();
}

// Looks the bundle up by ID on each call, so one destroyed in the meantime gives null instead of a
// dangling pointer.
AssetBundle* AsyncCachedNivexWebStream::GetAssetBundle() const
{
    if (!IsDone() || m_AssetBundleInstanceID == 0)
        return nullptr;
    return dynamic_cast<AssetBundle*>(InstanceIDToObjectIfLoaded(m_AssetBundleInstanceID));
}
