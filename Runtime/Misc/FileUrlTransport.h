#pragma once
// file: URLs, read from this machine's files by the download layer itself,
// as the phone's URL loader read them: "file:///path" (or
// "file://localhost/path", or "file:/path"), the path percent-decoded, a
// query or fragment ignored. Only a regular file no larger than a script's
// byte array is read; a missing or unreadable one ends the download at once
// with an error naming it and the reason. The bytes arrive in Pump, at most
// kBytesPerPump a pass, so a large file does not stall a frame.

#include <map>
#include <memory>
#include <string>

#include "Runtime/Misc/HttpTransport.h"

// True for a URL of the file scheme (of any letter case).
bool IsFileURL(const std::string& url);
// The local path a file URL names; false, with the message, when it names
// another host, no absolute path or a zero byte.
bool FileURLToPath(const std::string& url, std::string* path, std::string* error);

class FileUrlTransport : public HttpTransport
{
public:
    enum
    {
        kChunkSize = 1 << 20,
        kBytesPerPump = 16 << 20
    };
    // The largest file read: what a script's byte array holds.
    static const uint64_t kMaxFileBytes = 0x7fffffff;

    FileUrlTransport();
    ~FileUrlTransport() override;

    bool Start(const WWWRequest& request, HttpTransferListener* listener, std::string* error) override;
    void Cancel(HttpTransferListener* listener) override;
    void Pump() override;
    void Wait(int milliseconds) override;
    size_t GetActiveTransferCount() const override { return m_Transfers.size(); }

    struct Transfer;

private:
    std::map<HttpTransferListener*, std::unique_ptr<Transfer>> m_Transfers;
};

// The one transport of file URLs, pumped by PumpWebDownloads.
FileUrlTransport& GetFileUrlTransport();
