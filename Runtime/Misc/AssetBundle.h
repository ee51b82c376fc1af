#pragma once
// A downloaded bundle of assets: the table of contents stored at local ID 1
// of a bundle's first file (asset paths, in lower case, to the objects and
// the slices of the preload table loaded with them), and the streamed
// bundle whose memory blocks hold the bundle's files. A streamed-level
// bundle gets an empty one made at run time that keeps its files registered.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/SerializeTraits.h"

class NivexWebStream;
class PersistentManager;
class PreloadLevelOperation;
class WWW;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::multimap<std::string, AssetInfo> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool IgnoreInUnusedAssetWalk() const override { return true; }
    // The destructor closes the files still registered.
    bool DeletionClosesFiles() const override { return !m_FileNames.empty(); }

    Range FindAssetsByPath(const std::string& path) const;
    Range GetContainerRange() const { return Range(m_Container.begin(), m_Container.end()); }

    // Takes a reference on the stream and records this bundle in it.
    void AttachStream(NivexWebStream* stream);
    NivexWebStream* GetStream() const { return m_Stream; }
    // The names of the files the bundle registered.
    const std::vector<std::string>& GetFileNames() const { return m_FileNames; }
    void SetFileNames(const std::vector<std::string>& names) { m_FileNames = names; }
    std::vector<std::string>& GetFileNamesForEditing() { return m_FileNames; }
    // The version of a bundle opened from the download cache; -1 otherwise.
    int GetCachedVersion() const { return m_CachedVersion; }
    void SetCachedVersion(int version) { m_CachedVersion = version; }

    std::vector<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;

private:
    NivexWebStream* m_Stream;
    std::vector<std::string> m_FileNames;
    int m_CachedVersion;
};

// The asset bundle of a finished download, or null after logging why.
AssetBundle* ExtractAssetBundle(WWW& download);
// The same for a finished stream of that URL (without credentials).
AssetBundle* ExtractAssetBundleFromStream(NivexWebStream* stream, const char* url);
enum BundleFileRegistration
{
    kBundleFilesRegistered,
    kBundleFileConflict,    // a file of one of the names is open already
    kBundleFileOpenFailed,  // one did not open; none stays registered
};
// Registers a bundle's files under the persistent manager's lock: refused
// when any name is open already, otherwise each is opened through open; a
// failure closes the files opened before it.
BundleFileRegistration RegisterBundleFiles(PersistentManager& manager, const std::vector<std::string>& names,
                                           const std::function<bool(const std::string&)>& open);
// The bundle of registered files: the stored table of contents, or for none
// an empty bundle made at run time; it keeps the names and survives level loads.
AssetBundle* TakeOrMakeAssetBundle(AssetBundle* stored, const std::vector<std::string>& fileNames);
// Unloads the bundle's files and destroys the bundle; the caller holds the
// preload manager's loading lock. With unloadAllLoadedObjects the objects
// loaded from the files are deleted ("UnloadAssetBundle failed" when some
// remain), otherwise they stay as objects of no file. Then the bundle goes,
// then its files close. A bundle without files is left as it is, reported
// with "Resource file has already been unloaded.".
void UnloadAssetBundleFiles(AssetBundle& bundle, bool unloadAllLoadedObjects);
// The queued load of the first entry under name (the main asset for an
// empty name) with its slice of the preload table (the caller holds the
// returned reference); null when the name is missing, its asset is already
// loaded or its slice is empty.
PreloadLevelOperation* CreateAssetBundleLoad(AssetBundle& bundle, const std::string& name);
