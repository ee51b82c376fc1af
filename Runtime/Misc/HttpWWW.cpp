#include "Runtime/Misc/HttpWWW.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <limits>
#include <vector>

#include "Runtime/Misc/FileUrlTransport.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/PlatformClock.h"

namespace
{
// Downloads whose last reference went on another thread, deleted by the main thread.
Mutex gReleasedMutex;
std::vector<HttpWWW*> gReleased;

const char* const kNoHttpLayer = "Downloads are not available: no HTTP layer is installed.";
const char* const kOutOfBufferSpace = "The download is too large to keep in memory.";

// The schemes a download takes: the web's two, and the local files the
// phone's URL loader read. Any other is refused here in the engine's own
// words, before an HTTP layer would answer in its own.
bool HasDownloadScheme(const std::string& url)
{
    for (const char* scheme : {"http://", "https://"})
    {
        if (strncasecmp(url.c_str(), scheme, strlen(scheme)) == 0)
            return true;
    }
    return IsFileURL(url);
}

std::string UnsupportedSchemeError(const std::string& url)
{
    const size_t colon = url.find(':');
    // A scheme starts with a letter: "127.0.0.1:80/x" names none.
    const bool named = colon != std::string::npos && colon > 0 && std::isalpha((unsigned char)url[0]) &&
                       url.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") ==
                           colon;
    return "The URL '" + url + "' cannot be downloaded: WWW takes only http://, https:// and file:// URLs (" +
           (named ? "its scheme is '" + url.substr(0, colon) + "'" : std::string("it names no scheme")) + ").";
}
} // namespace

WWW* CreatePlatformWWW(const char* url, const uint8_t* body, int bodyLength,
                       const std::map<std::string, std::string>& headers)
{
    WWWRequest request;
    std::string error;
    BuildWWWRequest(url != nullptr ? url : "", body, bodyLength, headers, &request, &error);
    return new HttpWWW(request, error);
}

HttpWWW::HttpWWW(const WWWRequest& request, const std::string& startError)
    : m_URL(request.url), m_RefCount(0), m_Transport(nullptr), m_TransferActive(false), m_HoldsAbortReference(false)
{
    m_Delegate.eta = std::numeric_limits<double>::infinity();
    m_Delegate.startTime = SecondsSinceStartup();
    m_Delegate.credentials = request.credentials;

    std::string error = startError;
    if (error.empty() && !HasDownloadScheme(request.url))
        error = UnsupportedSchemeError(request.url);
    // file: URLs are read here; every other goes to the installed HTTP layer.
    HttpTransport* transport = IsFileURL(request.url) ? &GetFileUrlTransport() : GetHttpTransport();
    if (error.empty() && transport == nullptr)
        error = kNoHttpLayer;
    if (error.empty() && transport->Start(request, this, &error))
    {
        m_Transport = transport;
        m_TransferActive = true;
        return;
    }
    m_Delegate.hasError = true;
    m_Delegate.error = error;
    m_Delegate.finished = true;
}

HttpWWW::~HttpWWW()
{
    if (m_TransferActive && m_Transport != nullptr)
        m_Transport->Cancel(this);
}

void HttpWWW::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    ++m_RefCount;
}

void HttpWWW::Release()
{
    bool destroy = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (--m_RefCount > 0)
            return;
        if (m_Delegate.finished)
            destroy = true;
        else
        {
            m_RefCount = 1;
            AbortLocked();
        }
    }
    if (!destroy)
        return;
    if (IsMainThread())
    {
        delete this;
        return;
    }
    Mutex::AutoLock lock(gReleasedMutex);
    gReleased.push_back(this);
}

void DeleteReleasedHttpDownloads()
{
    std::vector<HttpWWW*> released;
    {
        Mutex::AutoLock lock(gReleasedMutex);
        released.swap(gReleased);
    }
    for (HttpWWW* download : released)
        delete download;
}

int HttpWWW::GetReferenceCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_RefCount;
}

void HttpWWW::AbortLocked()
{
    if (m_HoldsAbortReference)
        return;
    if (m_RefCount == 0)
        m_RefCount = 1;
    m_HoldsAbortReference = true;
    m_Delegate.aborted = true;
}

void HttpWWW::Cancel()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Delegate.finished || m_HoldsAbortReference)
        return;
    ++m_RefCount;
    AbortLocked();
}

double HttpWWW::GetETA()
{
    return m_Delegate.finished ? 0.0 : m_Delegate.eta;
}

float HttpWWW::GetProgress()
{
    uint32_t expected = uint32_t(m_Delegate.estimatedSize);
    if (expected == 0)
        return 0.0f;
    return float(double(m_Delegate.data.Size()) / double(expected));
}

void HttpWWW::BlockUntilDone()
{
    // Only a streamed bundle is waited for; the transfer itself cannot be.
    WaitForStreamedBundle();
}

void HttpWWW::OnHttpResponse(int64_t expectedLength)
{
    // 32 bits as the progress reads them: a missing length becomes the largest unsigned value.
    m_Delegate.estimatedSize = int32_t(uint32_t(uint64_t(expectedLength)));
    m_Delegate.uploadFinished = true;
}

bool HttpWWW::OnHttpData(const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return !m_Delegate.aborted;
    if (!m_Delegate.data.Append(bytes, length))
    {
        m_Delegate.hasError = true;
        m_Delegate.error = kOutOfBufferSpace;
        return false;
    }
    double elapsed = std::max(SecondsSinceStartup() - m_Delegate.startTime, 0.1);
    double received = double(m_Delegate.data.Size());
    double remaining = std::max(double(uint32_t(m_Delegate.estimatedSize)) - received, 0.0);
    m_Delegate.eta = remaining / (received / elapsed);
    FeedNivexWebStream(false);
    return !m_Delegate.aborted;
}

void HttpWWW::OnHttpFinished()
{
    m_TransferActive = false;
    if (m_Delegate.hasError)  // the buffer could not grow: the data is incomplete
    {
        Finish();
        return;
    }
    m_Delegate.finished = true;
    FeedNivexWebStream(true);
    Finish();
}

void HttpWWW::OnHttpFailed(const std::string& message)
{
    m_TransferActive = false;
    FeedNivexWebStream(true);  // a stream ends with what it has
    if (!m_Delegate.hasError)
    {
        m_Delegate.hasError = true;
        m_Delegate.error = message;
    }
    Finish();
}

void HttpWWW::Finish()
{
    bool dropAbortReference = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Delegate.finished = true;
        dropAbortReference = m_HoldsAbortReference;
        m_HoldsAbortReference = false;
    }
    if (dropAbortReference)
        Release();  // may delete this download
}
