/*
 * A download that is finished with an error from the moment it is built. The constructor sets the
 * done flag and the message and no transfer is started, so a waiting script sees the end at its
 * first check, while the data getters log an error and return null or zero. References are counted
 * under a mutex, and the last release deletes the object on the calling thread.
 */
#include "Runtime/Misc/WWWCached.h"

#include "Runtime/Misc/WWWRequest.h"
#include "Runtime/Utilities/LogAssert.h"

const char* const kCachingNotSupportedMessage = "Caching is not supported on this platform.";
const char* const kCachedDataOnlyThroughAssetBundleMessage =
    "WWWCached data can only be accessed using the assetBundle property!";

WWW* CreateCachedWWW(const char* url, int version)
{
    return new WWWCached(url, version);
}

// The count starts at zero, so the creator has to call Retain before anyone calls Release.
WWWCached::WWWCached(const char* url, int version)
    : m_RefCount(0),
      m_LoadingFromCache(false),
      m_Done(true),
      m_Download(nullptr),
      m_Error(kCachingNotSupportedMessage),
      m_Opened(false)
{
    // The same URL a plain download would keep: without its credentials.
    WWWCredentials credentials;
    m_URL = StripURLCredentials(url != nullptr ? url : "", &credentials);
    m_Cached = true;
    m_CacheVersion = version;
}

WWWCached::~WWWCached()
{
    if (m_Download != nullptr)
        m_Download->Release();
}

void WWWCached::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    ++m_RefCount;
}

void WWWCached::Release()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (--m_RefCount > 0)
            return;
    }
    // The lock's scope has ended by now: m_Mutex is a member, and unlocking it after the delete
    // would touch freed memory.
    delete this;
}

const uint8_t* WWWCached::GetData()
{
    ErrorString(kCachedDataOnlyThroughAssetBundleMessage);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData()
{
    ErrorString(kCachedDataOnlyThroughAssetBundleMessage);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    ErrorString(kCachedDataOnlyThroughAssetBundleMessage);
    return 0;
}

size_t WWWCached::GetPartialSize()
{
    ErrorString(kCachedDataOnlyThroughAssetBundleMessage);
    return 0;
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    ErrorString(std::string("You are trying to load data from a www stream which had the following error when "
                            "downloading.\n") +
                m_Error);
    return false;
}
