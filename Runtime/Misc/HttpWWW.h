#pragma once
// The plain download over the installed HTTP layer (or, for a file: URL,
// the file reader of FileUrlTransport.h). Its connection delegate
// keeps the transfer's state (buffer, sizes, expected length, time left,
// response and abort flags, error) and receives the layer's callbacks, all on
// the main thread inside PumpWebDownloads.
//
// Releasing the last reference of a running download does not delete it: it
// keeps one reference, is marked aborted, and its transfer is stopped at the
// next data callback; the reference goes when the layer has removed the
// transfer (its terminal callback).

#include <atomic>
#include <string>

#include "Runtime/Misc/HttpTransport.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWRequest.h"
#include "Runtime/Threads/Mutex.h"

class HttpWWW : public WWW, private HttpTransferListener
{
public:
    // Starts the request, or finishes at once with startError when it is not empty.
    HttpWWW(const WWWRequest& request, const std::string& startError);
    ~HttpWWW() override;

    void Retain() override;
    void Release() override;
    const uint8_t* GetData() override { return m_Delegate.data.Data(); }
    const uint8_t* GetPartialData() override { return m_Delegate.data.Data(); }
    size_t GetSize() override { return m_Delegate.data.Size(); }
    size_t GetPartialSize() override { return m_Delegate.data.Size(); }
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    bool IsDone() override { return m_Delegate.finished; }
    float GetProgress() override;
    float GetUploadProgress() override { return m_Delegate.uploadFinished ? 1.0f : 0.0f; }
    const char* GetError() override { return m_Delegate.hasError ? m_Delegate.error.c_str() : nullptr; }
    const char* GetUrl() override { return m_URL.c_str(); }
    bool HasDownloadedOrMayBlock() override { return m_Delegate.finished; }
    void BlockUntilDone() override;
    int GetType() const override { return kPlainDownload; }

    bool IsAborted() const { return m_Delegate.aborted.load(); }
    int GetReferenceCount();

private:
    struct ConnectionDelegate
    {
        bool finished = false;
        bool uploadFinished = false;
        std::atomic<bool> aborted{false};
        WWWDataBuffer data;
        int32_t estimatedSize = 0;
        bool hasError = false;
        std::string error;
        double eta;
        double startTime;
        WWWCredentials credentials;
    };

    void OnHttpResponse(int64_t expectedLength) override;
    bool OnHttpData(const uint8_t* bytes, size_t length) override;
    void OnHttpFinished() override;
    void OnHttpFailed(const std::string& message) override;
    // Marks the download finished; drops the reference an abort kept.
    void Finish();
    void AbortLocked();

    ConnectionDelegate m_Delegate;
    std::string m_URL;
    int m_RefCount;
    Mutex m_Mutex;
    HttpTransport* m_Transport;  // the layer the transfer runs on, once started
    bool m_TransferActive;
    bool m_HoldsAbortReference;
};

// Deletes the downloads released on other threads (PumpWebDownloads).
void DeleteReleasedHttpDownloads();
