#pragma once
// The cached download. Cached downloads are not offered on this platform:
// one is finished at once with its error, and reading its data only reports
// that the asset-bundle property is the way to it.

#include <string>

#include "Runtime/Misc/WWW.h"
#include "Runtime/Threads/Mutex.h"

extern const char* const kCachingNotSupportedMessage;
extern const char* const kCachedDataOnlyThroughAssetBundleMessage;

class WWWCached : public WWW
{
public:
    WWWCached(const char* url, int version);
    ~WWWCached() override;

    void Retain() override;
    void Release() override;
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return 0.0f; }
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override { return m_Error.c_str(); }
    const char* GetUrl() override { return m_URL.c_str(); }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override {}
    int GetType() const override { return kCachedDownload; }

private:
    std::string m_URL;
    int m_RefCount;
    Mutex m_Mutex;
    bool m_LoadingFromCache;
    bool m_Done;
    WWW* m_Download;  // the inner plain download; none on this platform
    std::string m_Error;
    bool m_Opened;
};

// The download behind the managed cached constructor; the caller takes its reference.
WWW* CreateCachedWWW(const char* url, int version);
