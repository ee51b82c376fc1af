#include "Runtime/Misc/WWW.h"

#include <atomic>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/HttpTransport.h"
#include "Runtime/Misc/HttpWWW.h"

namespace
{
HttpTransport* gHttpTransport = nullptr;
std::atomic<int> gLiveDownloads(0);

// The streamed-bundle header test: 0 a complete header, 1 more bytes needed,
// 2 not a streamed bundle. Streamed bundles are read by the asset-bundle
// code, which replaces this answer; until then no download holds a stream.
int ParseStreamedBundleHeader(const uint8_t* bytes, size_t length)
{
    (void)bytes;
    (void)length;
    return 2;
}

struct WWWWait
{
    WWW* download;
    WWWCompletionFunction* completion;
    void* userData;
    WWWCleanupFunction* cleanup;
};

bool IsSameWait(void* callUserData, void* queryUserData)
{
    return callUserData == queryUserData;
}

void PollDownload(Object* behaviour, void* userData)
{
    WWWWait* wait = static_cast<WWWWait*>(userData);
    if (!wait->download->IsDone())
        return;
    wait->completion(behaviour, wait->userData);
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
        calls->CancelCalls(PPtr<Object>(behaviour), &PollDownload, &IsSameWait, wait);
}

void CleanupWait(void* userData)
{
    WWWWait* wait = static_cast<WWWWait*>(userData);
    wait->download->Release();
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    delete wait;
}
} // namespace

void InstallHttpTransport(HttpTransport* transport)
{
    gHttpTransport = transport;
}

HttpTransport* GetHttpTransport()
{
    return gHttpTransport;
}

WWW::WWW()
    : m_StreamedBundle(nullptr),
      m_StreamDecided(false),
      m_BytesFed(0),
      m_Cached(false),
      m_CacheVersion(0),
      m_ThreadPriority(kDefaultThreadPriority)
{
    ++gLiveDownloads;
}

WWW::~WWW()
{
    --gLiveDownloads;
}

int GetLiveWWWCount()
{
    return gLiveDownloads.load();
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

int WWW::GetSecurityPolicy() const
{
    return 1;
}

NivexWebStream* WWW::GetStream()
{
    return m_StreamedBundle;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
}

void WWW::FeedNivexWebStream(bool isDone)
{
    (void)isDone;
    if (m_StreamDecided)
        return;
    LockPartialData();
    int result = ParseStreamedBundleHeader(GetPartialData(), GetPartialSize());
    UnlockPartialData();
    if (result == 2)
        m_StreamDecided = true;
}

void PumpWebDownloads()
{
    if (gHttpTransport != nullptr)
        gHttpTransport->Pump();
    DeleteReleasedHttpDownloads();
}

void ScheduleWWWCompletion(WWW* download, WWWCompletionFunction* completion, Object* behaviour, void* userData,
                           WWWCleanupFunction* cleanup)
{
    download->Retain();
    WWWWait* wait = new WWWWait{download, completion, userData, cleanup};
    ScheduleDelayedCall(&PollDownload, PPtr<Object>(behaviour), 0.0f, wait, -1.0f, &CleanupWait,
                        kRunAfterUpdate | kWaitForNextFrame);
}
