// Builds a download request from arbitrary bytes without sending it: the
// bytes split at zero bytes into a URL, then header names and values (up to
// an empty field), and the rest is the body. The request is made through the
// common download layer over a transport that only records, and the body is
// then fed back to the download in chunks as if a server had sent it, so the
// credential split, the header refusal, the request building and the
// buffer's growth all see outside bytes; a file: URL goes to the file reader
// (FileUrlTransport.h), which reads only regular files. (Multipart form
// bodies are written by managed code and are not reached from here.)

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Misc/FileUrlTransport.h"
#include "Runtime/Misc/HttpTransport.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWRequest.h"

namespace
{
class RecordingTransport : public HttpTransport
{
public:
    bool Start(const WWWRequest& request, HttpTransferListener* listener, std::string* error) override
    {
        (void)error;
        for (const auto& header : request.headers)
        {
            if (!IsSafeHeaderText(header.first) || !IsSafeHeaderText(header.second))
                __builtin_trap();  // a refused header reached the layer
        }
        // The credentials left the URL's authority: nothing is left to take out.
        WWWCredentials again;
        StripURLCredentials(request.url, &again);
        if (again.present)
            __builtin_trap();
        m_Listener = listener;
        return true;
    }
    void Cancel(HttpTransferListener* listener) override
    {
        if (listener == m_Listener)
            m_Listener = nullptr;
    }
    void Pump() override {}
    void Wait(int) override {}
    size_t GetActiveTransferCount() const override { return m_Listener != nullptr ? 1 : 0; }

    HttpTransferListener* m_Listener = nullptr;
};

std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size, size_t* rest)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            continue;
        fields.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
        start = i + 1;
        if (fields.size() > 1 && fields.back().empty())
            break;
    }
    *rest = start;
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingTransport transport;
    InstallHttpTransport(&transport);

    size_t rest = 0;
    std::vector<std::string> fields = SplitAtZeros(data, size, &rest);
    std::string url = fields.empty() ? std::string(reinterpret_cast<const char*>(data), size) : fields[0];
    std::map<std::string, std::string> headers;
    for (size_t i = 1; i + 1 < fields.size(); i += 2)
        headers[fields[i]] = fields[i + 1];
    const uint8_t* body = data + rest;
    size_t bodyLength = size - rest;

    WWWCredentials credentials;
    std::string stripped = StripURLCredentials(url, &credentials);
    if (credentials.user.size() > kWWWCredentialMaxLength || credentials.password.size() > kWWWCredentialMaxLength)
        __builtin_trap();

    WWW* download = CreatePlatformWWW(url.c_str(), body, int(bodyLength), headers);
    download->Retain();
    if (transport.m_Listener != nullptr)
    {
        HttpTransferListener* listener = transport.m_Listener;
        listener->OnHttpResponse(bodyLength % 3 == 0 ? -1 : int64_t(bodyLength));
        // The body comes back in chunks whose sizes its first byte picks.
        size_t chunk = bodyLength > 0 ? size_t(body[0] % 17) + 1 : 1;
        for (size_t offset = 0; offset < bodyLength; offset += chunk)
            listener->OnHttpData(body + offset, std::min(chunk, bodyLength - offset));
        transport.m_Listener = nullptr;
        listener->OnHttpFinished();
        if (download->GetSize() != bodyLength || (bodyLength > 0 && memcmp(download->GetData(), body, bodyLength) != 0))
            __builtin_trap();
        download->GetProgress();
        download->GetETA();
    }
    // A file: URL is read from this machine's files: only a regular file,
    // so it ends after a bounded number of pumps.
    for (int pump = 0; IsFileURL(url) && !download->IsDone() && pump < 1000; ++pump)
        PumpWebDownloads();
    if (!download->IsDone())
        __builtin_trap();
    download->Release();
    PumpWebDownloads();
    return 0;
}
