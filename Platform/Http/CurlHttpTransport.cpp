/*
 * Runs HTTP downloads on libcurl's multi interface, with one Transfer per listener kept in
 * m_Transfers. Start configures an easy handle and adds it to the multi handle; data then flows
 * only while Pump runs, where curl calls ReadHeaderLine and WriteBody, which feed the response
 * head and the listener. When curl reports a transfer done, Pump removes it and ends with exactly
 * one of OnHttpFinished or OnHttpFailed. Cancel and the destructor drop transfers without that
 * last call.
 */
#include "Platform/Http/CurlHttpTransport.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

#include "Platform/Http/HttpResponseHead.h"
#include "Runtime/Misc/WWWRequest.h"

// Curl holds raw pointers to this object and to its error buffer, so it must stay at one address
// while the handle lives; the map therefore owns it through a unique_ptr.
struct CurlHttpTransport::Transfer
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpTransferListener* listener = nullptr;
    bool responded = false;
    // Zeroed so that an empty first character means curl left no text of its own.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Of the latest response's head (a redirect's or a challenge's is
    // replaced by the next): what ends the transfer as failed although curl
    // saw nothing wrong.
    HttpResponseHead head;
    uint64_t bodyBytes = 0;

    // The handle goes first because curl refers to the header list without copying it. A handle
    // added to the multi handle must have been removed from it before this runs.
    ~Transfer()
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    // Announces the response at most once, from the first piece of body or, for a reply without
    // one, from Pump at the end. A length of -1 means unknown.
    void Respond()
    {
        if (responded)
            return;
        responded = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        listener->OnHttpResponse(int64_t(length));
    }
};

namespace
{
CURLM* Multi(void* multi)
{
    return static_cast<CURLM*>(multi);
}

void InitCurlOnce()
{
    // Global initialisation must come before other use of curl, and call_once keeps it single even
    // if transports are made on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body of the final response only: curl passes over the bodies of the
// redirects it follows and of the challenges it answers.
size_t WriteBody(char* bytes, size_t size, size_t count, void* userData)
{
    CurlHttpTransport::Transfer* transfer = static_cast<CurlHttpTransport::Transfer*>(userData);
    size_t length = size * count;
    // The listener hears of the response before its first bytes. The count is compared with the
    // Content-Length when the transfer completes.
    transfer->Respond();
    transfer->bodyBytes += length;
    if (!transfer->listener->OnHttpData(reinterpret_cast<const uint8_t*>(bytes), length))
        return length == 0 ? 1 : 0;  // anything but the length stops the transfer
    return length;
}

size_t ReadHeaderLine(char* bytes, size_t size, size_t count, void* userData)
{
    CurlHttpTransport::Transfer* transfer = static_cast<CurlHttpTransport::Transfer*>(userData);
    size_t length = size * count;
    // Curl's header lines are not null-terminated, so the length has to be passed along.
    transfer->head.AddLine(std::string(bytes, length));
    return length;
}
} // namespace

CurlHttpTransport::CurlHttpTransport()
{
    InitCurlOnce();
    m_Multi = curl_multi_init();
}

CurlHttpTransport::~CurlHttpTransport()
{
    // Curl wants this order: handles leave the multi handle, then are cleaned up by clearing the
    // map, and the multi handle goes last.
    for (auto& entry : m_Transfers)
        curl_multi_remove_handle(Multi(m_Multi), entry.second->easy);
    m_Transfers.clear();
    if (m_Multi != nullptr)
        curl_multi_cleanup(Multi(m_Multi));
}

bool CurlHttpTransport::Start(const WWWRequest& request, HttpTransferListener* listener, std::string* error)
{
    // The listener is the map's key, so it can have only one transfer at a time.
    if (m_Multi == nullptr || listener == nullptr || m_Transfers.count(listener) != 0)
    {
        *error = "The HTTP layer could not start the download.";
        return false;
    }
    // Owned from the start, so each early return below frees the handle and the header list.
    std::unique_ptr<Transfer> transfer(new Transfer());
    transfer->listener = listener;
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    if (easy == nullptr)
    {
        *error = "The HTTP layer could not start the download.";
        return false;
    }
    // Curl copies string options, so the request need not outlive this call.
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    // Keeps curl from using signals for its timeouts, which is unsafe in a program with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(kConnectTimeoutSeconds));
    // Credentials stay with the URL's own host across redirects.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    if (request.credentials.present)
    {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.credentials.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.credentials.password.c_str());
        // With any method allowed, curl first asks without credentials and picks a method from the
        // server's challenge. The head of that first reply is then replaced by the next one's.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
    }
    if (request.post)
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must be set before the body: curl copies that many bytes, and without it would
        // stop at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(request.body.data()));
        for (const auto& header : request.headers)
        {
            // "Name;" is curl's way of sending a header with an empty value.
            std::string line = header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
            transfer->headers = curl_slist_append(transfer->headers, line.c_str());
        }
        // The body goes at once, without waiting for a "100 Continue".
        transfer->headers = curl_slist_append(transfer->headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    }
    // Only registers the transfer; no callback comes before the next Pump.
    if (curl_multi_add_handle(Multi(m_Multi), easy) != CURLM_OK)
    {
        *error = "The HTTP layer could not start the download.";
        return false;
    }
    m_Transfers[listener] = std::move(transfer);
    return true;
}

void CurlHttpTransport::Cancel(HttpTransferListener* listener)
{
    auto found = m_Transfers.find(listener);
    if (found == m_Transfers.end())
        return;
    // Detached from the multi handle before erasing the entry destroys it. A listener without a
    // transfer was ignored above.
    curl_multi_remove_handle(Multi(m_Multi), found->second->easy);
    m_Transfers.erase(found);
}

void CurlHttpTransport::Pump()
{
    if (m_Multi == nullptr || m_Transfers.empty())
        return;
    int running = 0;
    // Listeners' OnHttpResponse and OnHttpData are called from inside this call.
    curl_multi_perform(Multi(m_Multi), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(m_Multi), &queued))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Both values are copied out because the message becomes invalid once the handle is
        // removed.
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        auto found = m_Transfers.end();
        for (auto it = m_Transfers.begin(); it != m_Transfers.end(); ++it)
        {
            if (it->second->easy == easy)
            {
                found = it;
                break;
            }
        }
        if (found == m_Transfers.end())
            continue;
        // The entry leaves the map before any terminal callback, so a listener may start its next
        // download from there without being refused as a duplicate.
        std::unique_ptr<Transfer> done = std::move(found->second);
        m_Transfers.erase(found);
        curl_multi_remove_handle(Multi(m_Multi), easy);
        HttpTransferListener* listener = done->listener;
        long status = 0;
        // The code stays 0 when no response arrived at all, as after a failed connection; the
        // listener then gets the failure without OnHttpResponse.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 0)
            done->Respond();
        std::string text;
        // The text must be taken before the reset below, which destroys the buffer and the head.
        // Curl's general description stands in for an empty buffer, so a failed transfer does not
        // end up with empty text and pass for a success.
        if (result != CURLE_OK)
            text = done->errorBuffer[0] != '\0' ? done->errorBuffer : curl_easy_strerror(result);
        else
            text = done->head.FailureOfCompleteTransfer(done->bodyBytes);
        done.reset();
        // The listener may delete itself in its terminal callback: nothing of it is used after.
        if (text.empty())
            listener->OnHttpFinished();
        else
            listener->OnHttpFailed(text);
    }
}

void CurlHttpTransport::Wait(int milliseconds)
{
    if (m_Multi == nullptr)
        return;
    // Sleeps until a socket has something to do or the time is up; the transfers themselves move
    // on only in Pump.
    curl_multi_poll(Multi(m_Multi), nullptr, 0, milliseconds, nullptr);
}

void InstallCurlHttpTransport()
{
    // Built on the first call and kept until the process exits, so the installed pointer stays
    // valid; later calls install the same object.
    static CurlHttpTransport transport;
    InstallHttpTransport(&transport);
}
