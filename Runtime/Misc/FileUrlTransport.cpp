/*
 * Serves file: URLs through the transport interface by reading local files in slices. Start turns
 * the URL into a path, opens the file and stores the transfer under its listener. Pump then
 * reports the size, hands over the bytes chunk by chunk and ends with one finish or failure
 * callback. The map keyed by listener is the shared state, and callbacks may change it while Pump
 * runs.
 */
#include "Runtime/Misc/FileUrlTransport.h"

#include <strings.h>

#include <algorithm>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Misc/WWWRequest.h"
#include "Runtime/Utilities/File.h"

struct FileUrlTransport::Transfer
{
    std::string path;
    RegularFileReader file;
    uint64_t bytesRead = 0;
    bool responded = false;
};

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" becomes "%41" and is not decoded again. A '%' without two
// hex digits after it is kept as it stands.
std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            decoded.push_back(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        }
        else
            decoded.push_back(text[i]);
    }
    return decoded;
}

std::string FileError(const std::string& path, const std::string& reason)
{
    return "The file '" + path + "' cannot be read: " + reason + ".";
}
} // namespace

bool IsFileURL(const std::string& url)
{
    return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
}

// The URL must already have passed IsFileURL: the first five characters are dropped without a
// check.
bool FileURLToPath(const std::string& url, std::string* path, std::string* error)
{
    std::string rest = url.substr(5);
    // Cut before decoding, so an escaped %3F or %23 stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.compare(0, 2, "//") == 0)
    {
        // For "//localhost/a" the slash is at 11, so the host is the 9 characters from 2; for
        // "///a" it is at 2 and the host is empty.
        size_t slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
        {
            *error = "The file URL " + url + " names the host '" + host +
                     "'; file URLs read files of this machine only.";
            return false;
        }
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/')
    {
        *error = "The file URL " + url + " names no absolute path (file:///folder/name).";
        return false;
    }
    *path = PercentDecoded(rest);
    // Tested after decoding, since %00 only becomes a zero byte there; the system's file calls
    // would end the path at it.
    if (path->find('\0') != std::string::npos)
    {
        *error = "The file URL " + url + " holds a zero byte (%00) in its path.";
        return false;
    }
    return true;
}

// Defined here, where Transfer is complete, because the map's unique_ptr needs the full type to
// delete it.
FileUrlTransport::FileUrlTransport() = default;
FileUrlTransport::~FileUrlTransport() = default;

// Makes no callback: a failure is told by the return value and message alone, and leaves no entry
// in the map.
bool FileUrlTransport::Start(const WWWRequest& request, HttpTransferListener* listener, std::string* error)
{
    if (listener == nullptr || m_Transfers.count(listener) != 0)
    {
        *error = "The file download could not start.";
        return false;
    }
    std::unique_ptr<Transfer> transfer(new Transfer());
    if (!FileURLToPath(request.url, &transfer->path, error))
        return false;
    if (!transfer->file.Open(transfer->path, kMaxFileBytes))
    {
        *error = FileError(transfer->path, transfer->file.GetReason());
        return false;
    }
    m_Transfers[listener] = std::move(transfer);
    return true;
}

void FileUrlTransport::Cancel(HttpTransferListener* listener)
{
    m_Transfers.erase(listener);
}

void FileUrlTransport::Pump()
{
    if (m_Transfers.empty())
        return;
    // A callback may cancel any transfer (a download deleted in one): each is
    // looked up again before it is touched.
    std::vector<HttpTransferListener*> listeners;
    for (const auto& entry : m_Transfers)
        listeners.push_back(entry.first);
    std::vector<uint8_t> buffer(kChunkSize);
    for (HttpTransferListener* listener : listeners)
    {
        // Each transfer has its own budget: 16 chunks of 1 MiB in one pass.
        size_t budget = kBytesPerPump;
        for (;;)
        {
            auto found = m_Transfers.find(listener);
            if (found == m_Transfers.end())
                break;
            Transfer& transfer = *found->second;
            if (!transfer.responded)
            {
                // Set before the callback, which may destroy the transfer; the continue then looks
                // it up again.
                transfer.responded = true;
                listener->OnHttpResponse(int64_t(transfer.file.GetSize()));
                continue;
            }
            std::string failure;
            const uint64_t left = transfer.file.GetSize() - transfer.bytesRead;
            // Tested before the budget, so a file of exactly 16 MiB finishes in the pass that read
            // it. An empty file gets its response and finish without any data.
            if (left == 0)
            {
                // Erased first, so the listener can start a new download from the callback.
                m_Transfers.erase(found);
                listener->OnHttpFinished();
                break;
            }
            if (budget == 0)
                break;
            const size_t want = size_t(std::min<uint64_t>(std::min<uint64_t>(left, kChunkSize), budget));
            const int64_t got = transfer.file.Read(buffer.data(), want);
            if (got < 0)
                failure = transfer.file.GetReason();
            else if (got == 0)
                failure = "it ended after " + std::to_string(transfer.bytesRead) + " of its " +
                          std::to_string(transfer.file.GetSize()) + " bytes";
            if (got <= 0)
            {
                // Built before the erase, which frees the path.
                std::string message = FileError(transfer.path, failure);
                m_Transfers.erase(found);
                listener->OnHttpFailed(message);
                break;
            }
            // Counted before the data callback, after which the transfer may be gone.
            transfer.bytesRead += uint64_t(got);
            budget -= size_t(got);
            if (!listener->OnHttpData(buffer.data(), size_t(got)))
            {
                // Looked up again because the callback may have cancelled this transfer, leaving
                // the earlier iterator invalid.
                auto stopped = m_Transfers.find(listener);
                if (stopped != m_Transfers.end())
                    m_Transfers.erase(stopped);
                listener->OnHttpFailed("The download of the file was stopped.");
                break;
            }
        }
    }
}

void FileUrlTransport::Wait(int milliseconds)
{
    // Files are always ready: waiting is only for callers that pump in a loop.
    if (m_Transfers.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

FileUrlTransport& GetFileUrlTransport()
{
    static FileUrlTransport transport;
    return transport;
}
