#pragma once
// The background opening of a streamed bundle stored in the download cache:
// on the loading thread the entry's "__info" is read and refreshed and its
// files are registered with the persistent manager under their names; on
// the main thread the bundle's table of contents (or an empty bundle made
// at run time, for a streamed-level bundle) is taken and kept.

#include <string>
#include <vector>

#include "Runtime/Misc/PreloadManager.h"

class AssetBundle;

extern const char* const
    kCachedBundleConflictError; // "Cannot load cached AssetBundle. A file of the same name ..."

class AsyncCachedNivexWebStream : public PreloadManagerOperation
{
public:
    // Queues the opening of the URL's (without credentials) entry of that
    // version in the current cache; the caller holds the returned reference.
    static AsyncCachedNivexWebStream* Create(const std::string& url, int version);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    // Once done: the opened bundle, or null with the error set.
    AssetBundle* GetAssetBundle() const;
    const std::string& GetError() const { return m_Error; }
    bool HasFileConflict() const { return m_FileConflict; }

private:
    AsyncCachedNivexWebStream(const std::string& url, int version);
    void OpenEntry();

    int m_AssetBundleInstanceID;
    std::string m_URL;
    std::string m_Error;
    int m_CachedVersion;
    bool m_FileConflict;
    std::vector<std::string> m_FileNames;
};
