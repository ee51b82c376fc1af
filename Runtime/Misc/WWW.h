#pragma once
// Web downloads as scripts see them: an abstract, reference-counted download
// that may also feed a streamed bundle from its bytes, and the factory of the
// plain download over the installed HTTP layer (HttpWWW.h). Everything but
// Retain and Release is main-thread only; the managed finalizer thread may
// drop the last reference, and such a download is then deleted at the next
// PumpWebDownloads.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class NivexWebStream;
class Object;

class WWW
{
public:
    enum Type
    {
        kPlainDownload = 1,
        kCachedDownload = 2,
    };
    enum { kDefaultThreadPriority = 2 };

    WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Virtual operations in slot order.
    virtual ~WWW();
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is none.
    virtual const char* GetError() = 0;
    // Without user name and password.
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    // 1: scripts may read what was downloaded (every download here).
    virtual int GetSecurityPolicy() const;
    virtual int GetType() const = 0;
    virtual NivexWebStream* GetStream();
    virtual void SetThreadPriority(int priority);

    int GetThreadPriority() const { return m_ThreadPriority; }
    // After each chunk and at the end: decides whether the bytes are a
    // streamed bundle and feeds it.
    void FeedNivexWebStream(bool isDone);
    // Bytes handed to the bundle-header check so far, all attempts added up.
    uint64_t GetHeaderBytesChecked() const { return m_HeaderBytesChecked; }
    // Waits until the streamed bundle, if any, has decompressed everything fed.
    void WaitForStreamedBundle();

protected:
    NivexWebStream* m_StreamedBundle;  // one reference held, or null
    bool m_StreamDecided;
    int32_t m_BytesFed;
    bool m_Cached;
    int32_t m_CacheVersion;
    int32_t m_ThreadPriority;
    std::string m_ResponseHeaders;  // nothing here records response headers
    size_t m_HeaderCheckedSize;     // the partial size at the last undecided check
    uint64_t m_HeaderBytesChecked;
};

// Creates the plain download of the URL and starts it (a body of length -1
// or 0 makes a GET and the headers are not sent; a file: URL reads a local
// file, FileUrlTransport.h). The caller takes its reference with Retain. A
// refused request, a file that cannot be read or a missing HTTP layer gives
// a download that is finished with its error.
WWW* CreatePlatformWWW(const char* url, const uint8_t* body, int bodyLength,
                       const std::map<std::string, std::string>& headers);

// Delivers the HTTP layer's callbacks and deletes the downloads whose last
// reference went on another thread. The run loop calls it once per pass.
void PumpWebDownloads();
// Downloads alive (created, not yet deleted), for leak checks.
int GetLiveWWWCount();

typedef void WWWCompletionFunction(Object* behaviour, void* userData);
typedef void WWWCleanupFunction(void* userData);
// How a coroutine waits: a reference on the download and a delayed call on
// the behaviour that checks it in the passes after Update and LateUpdate;
// once done it calls completion, then cancels itself, whose cleanup releases
// the download and calls cleanup.
void ScheduleWWWCompletion(WWW* download, WWWCompletionFunction* completion, Object* behaviour, void* userData,
                           WWWCleanupFunction* cleanup);
