/*
 * Holds what web downloads have in common and the means by which script code waits for one. As
 * bytes arrive, FeedNivexWebStream tries to read a bundle header from them; once that succeeds it
 * creates a stream and hands over the bytes not yet fed. ScheduleWWWCompletion puts a small wait
 * record behind a delayed call, PollDownload checks the download on each pass, and CleanupWait
 * gives back what the record holds. PumpWebDownloads gives the transports their turn.
 */
#include "Runtime/Misc/WWW.h"

#include <atomic>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/FileUrlTransport.h"
#include "Runtime/Misc/HttpTransport.h"
#include "Runtime/Misc/HttpWWW.h"
#include "Runtime/Serialize/NivexWebStream.h"

namespace
{
HttpTransport* gHttpTransport = nullptr;
// Atomic because a download may be destroyed on another thread, as when the finalizer thread drops
// the last reference to a WWWCached.
std::atomic<int> gLiveDownloads(0);

struct WWWWait
{
    WWW* download;
    WWWCompletionFunction* completion;
    void* userData;
    WWWCleanupFunction* cleanup;
};

// Matches by address alone, so cancelling one finished wait leaves the behaviour's other waits in
// place, even those on the same download.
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
    // Completion has to come first: cancelling runs CleanupWait, which deletes the wait, so
    // nothing may read it after this call.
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
      m_ThreadPriority(kDefaultThreadPriority),
      m_HeaderCheckedSize(0),
      m_HeaderBytesChecked(0)
{
    ++gLiveDownloads;
}

WWW::~WWW()
{
    if (m_StreamedBundle != nullptr)
        m_StreamedBundle->Release();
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
    if (m_StreamedBundle != nullptr)
        m_StreamedBundle->SetThreadPriority(priority);
}

void WWW::FeedNivexWebStream(bool isDone)
{
    if (m_StreamDecided && m_StreamedBundle == nullptr)
        return;
    // The lock spans both reads and AddData, since pointer and size must describe the same buffer
    // for as long as they are used.
    LockPartialData();
    const uint8_t* data = GetPartialData();
    size_t size = GetPartialSize();
    // An undecided header is read again only once the data has doubled (or
    // at the end): the strings of a header that has begun as a bundle's are
    // unbounded, and reading all data at every chunk made a long download
    // cost the square of its size.
    if (!m_StreamDecided && (isDone || size >= 2 * m_HeaderCheckedSize))
    {
        // With 100-byte chunks an undecided header is parsed at 100, 200, 400 and 800 bytes, 1500
        // bytes in all.
        m_HeaderCheckedSize = size;
        m_HeaderBytesChecked += size;
        NivexWebHeader header;
        int result = NivexWebStream::ParseHeader(header, data, data + size);
        // A cached download decompresses into a new entry of the current cache.
        if (result == NivexWebStream::kHeaderParsed)
            m_StreamedBundle =
                m_Cached ? NivexWebStream::Create(header, new CompressedFileStreamDiskCache(
                                                              CachingManagerInstance().GetCurrentCache(), GetUrl(),
                                                              m_CacheVersion))
                         : NivexWebStream::Create(header);
        // The stream's thread starts at its created priority, then takes the download's.
        if (m_StreamedBundle != nullptr)
            m_StreamedBundle->SetThreadPriority(m_ThreadPriority);
        // A download that ends before its header is complete is no bundle.
        m_StreamDecided = result != NivexWebStream::kHeaderIncomplete || isDone;
    }
    // Equal sizes pass too, so the final call can tell the stream that the download is done even
    // without new bytes. A header recognised at 800 bytes feeds all 800; a call at 900 then adds
    // 100.
    if (m_StreamedBundle != nullptr && size >= size_t(m_BytesFed))
    {
        m_StreamedBundle->AddData(data + m_BytesFed, size - size_t(m_BytesFed), isDone);
        m_BytesFed = int32_t(size);
    }
    UnlockPartialData();
}

void WWW::WaitForStreamedBundle()
{
    if (m_StreamedBundle != nullptr)
        m_StreamedBundle->WaitAndUpdate();
}

void PumpWebDownloads()
{
    if (gHttpTransport != nullptr)
        gHttpTransport->Pump();
    GetFileUrlTransport().Pump();
    DeleteReleasedHttpDownloads();
}

void ScheduleWWWCompletion(WWW* download, WWWCompletionFunction* completion, Object* behaviour, void* userData,
                           WWWCleanupFunction* cleanup)
{
    // The record's own reference keeps the download alive until CleanupWait, even if the script
    // drops its handle meanwhile.
    download->Retain();
    WWWWait* wait = new WWWWait{download, completion, userData, cleanup};
    ScheduleDelayedCall(&PollDownload, PPtr<Object>(behaviour), 0.0f, wait, -1.0f, &CleanupWait,
                        kRunAfterUpdate | kWaitForNextFrame);
}
