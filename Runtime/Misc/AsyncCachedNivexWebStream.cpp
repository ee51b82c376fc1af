#include "Runtime/Misc/AsyncCachedNivexWebStream.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/Player.h"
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

void AsyncCachedNivexWebStream::Perform()
{
    OpenEntry();
    SetProgress(1.0f);
}

void AsyncCachedNivexWebStream::OpenEntry()
{
    Cache* cache = CachingManagerInstance().GetCurrentCache();
    std::string folder =
        cache != nullptr ? cache->GetFolder(GetCacheFolderName(m_URL.c_str(), m_CachedVersion), false) : std::string();
    if (folder.empty() || !DirectoryExists(folder))
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    // The names come from a file on disk: ReadEntryInfo refuses any that
    // would leave the entry's folder.
    int time = 0;
    std::vector<std::string> names;
    if (!ReadEntryInfo(folder, time, names) || names.empty())
    {
        m_Error = "Could not read __info file.";
        return;
    }
    // Using the entry counts as a use: its time is refreshed.
    WriteEntryInfo(folder, names);

    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr)
    {
        m_Error = "Cannot load cached AssetBundle.";
        return;
    }
    manager->Lock();
    for (const std::string& name : names)
    {
        if (manager->IsFileOpen(name))
        {
            manager->Unlock();
            m_Error = kCachedBundleConflictError;
            m_FileConflict = true;
            return;
        }
    }
    std::vector<std::string> registered;
    for (const std::string& name : names)
    {
        if (!manager->OpenStreamFromFile(name, PathJoin(folder, name), true))
        {
            // Nothing of a half-opened entry stays registered.
            for (const std::string& done : registered)
                manager->CloseStream(done);
            manager->Unlock();
            m_Error = "Cannot load cached AssetBundle.";
            return;
        }
        registered.push_back(name);
    }
    manager->Unlock();
    m_FileNames = registered;

    if (manager->ClassIDForPathAndLocalID(names[0], 1) == AssetBundle::kClassID)
    {
        m_AssetBundleInstanceID = manager->InstanceIDForPathAndLocalID(names[0], 1);
        manager->LoadObjectsThreaded(&m_AssetBundleInstanceID, 1);
    }
}

void AsyncCachedNivexWebStream::IntegrateMainThread()
{
    PersistentManager* manager = PersistentManagerInstance();
    if (manager != nullptr)
        manager->IntegrateThreadLoadedObjects();
    if (!m_Error.empty())
    {
        ErrorString(m_Error);
        m_AssetBundleInstanceID = 0;
    }
    else
    {
        AssetBundle* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObjectIfLoaded(m_AssetBundleInstanceID));
        if (bundle == nullptr)
        {
            // A streamed-level bundle: an empty bundle keeps its files registered.
            bundle = Object::Produce<AssetBundle>();
            ResetAndAwakeObject(*bundle);
        }
        bundle->SetFileNames(m_FileNames);
        bundle->SetCachedVersion(m_CachedVersion);
        DontDestroyOnLoadIfPlaying(bundle);
        m_AssetBundleInstanceID = bundle->GetInstanceID();
    }
    SetProgress(1.0f);
    SetDone();
}

AssetBundle* AsyncCachedNivexWebStream::GetAssetBundle() const
{
    if (!IsDone() || m_AssetBundleInstanceID == 0)
        return nullptr;
    return dynamic_cast<AssetBundle*>(InstanceIDToObjectIfLoaded(m_AssetBundleInstanceID));
}
