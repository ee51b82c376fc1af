/*
 * Turns a script's URL, body and header map into a request, and gathers downloaded bytes.
 * BuildWWWRequest splits the credentials off the URL, then checks all headers of a POST before it
 * fills in any of it, so a refused request carries no body or headers. WWWDataBuffer is
 * independent of that and grows by the rule in NextWWWBufferCapacity.
 */
#include "Runtime/Misc/WWWRequest.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

std::string StripURLCredentials(const std::string& url, WWWCredentials* credentials)
{
    *credentials = WWWCredentials();
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start || at >= end)
        return url;

    std::string userInfo = url.substr(start, at - start);
    // The first colon splits, so a password may itself contain colons; without a colon the whole
    // text is the user name.
    size_t colon = userInfo.find(':');
    credentials->present = true;
    credentials->user = userInfo.substr(0, colon).substr(0, kWWWCredentialMaxLength);
    if (colon != std::string::npos)
        credentials->password = userInfo.substr(colon + 1).substr(0, kWWWCredentialMaxLength);
    return url.substr(0, start) + url.substr(at + 1);
}

bool IsSafeHeaderText(const std::string& text)
{
    for (char c : text)
    {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

namespace
{
void SetHeader(std::vector<std::pair<std::string, std::string>>& headers, const std::string& name,
               const std::string& value)
{
    for (auto& header : headers)
    {
        // A match keeps its place and first spelling, and only the value changes: "X-Id" and
        // "x-id", two keys in the map, are sent as one "X-Id" field with the second value.
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
        {
            header.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}
} // namespace

bool BuildWWWRequest(const std::string& url, const uint8_t* body, int bodyLength,
                     const std::map<std::string, std::string>& headers, WWWRequest* request, std::string* error)
{
    *request = WWWRequest();
    request->url = StripURLCredentials(url, &request->credentials);
    // A GET leaves here before the header map is looked at, so its headers are neither checked nor
    // sent.
    if (body == nullptr || bodyLength <= 0)
        return true;

    for (const auto& header : headers)
    {
        if (header.first.empty() || !IsSafeHeaderText(header.first) || !IsSafeHeaderText(header.second))
        {
            *error = "The request header \"" + (IsSafeHeaderText(header.first) ? header.first : std::string("?")) +
                     "\" holds a line break or a zero byte (or has no name); nothing was sent.";
            *request = WWWRequest();
            request->url = StripURLCredentials(url, &request->credentials);
            return false;
        }
    }
    request->post = true;
    request->body.assign(body, body + bodyLength);
    SetHeader(request->headers, "Content-Length", std::to_string(bodyLength));
    for (const auto& header : headers)
        SetHeader(request->headers, header.first, header.second);
    return true;
}

bool NextWWWBufferCapacity(size_t capacity, size_t chunk, size_t* next)
{
    const size_t maximum = std::numeric_limits<size_t>::max();
    // The first test keeps 2 * capacity from wrapping, which the second relies on. Capacity 2 and
    // a chunk of 10 give 14.
    if (capacity > maximum / 2 || chunk > maximum - 2 * capacity)
        return false;
    *next = chunk + 2 * capacity;
    return true;
}

WWWDataBuffer::WWWDataBuffer() : m_Data(static_cast<uint8_t*>(calloc(2, 1))), m_Size(0), m_Capacity(m_Data ? 2 : 0)
{
}

WWWDataBuffer::~WWWDataBuffer()
{
    free(m_Data);
}

bool WWWDataBuffer::Append(const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return true;
    if (m_Capacity - m_Size < length)
    {
        size_t capacity = 0;
        if (!NextWWWBufferCapacity(m_Capacity, length, &capacity))
            return false;
        // A failed realloc leaves the old block valid, so the result goes to a separate pointer
        // and the buffer stays usable. A grown block may move: pointers from Data() must not be
        // kept across Append.
        uint8_t* grown = static_cast<uint8_t*>(realloc(m_Data, capacity));
        if (grown == nullptr)
            return false;
        m_Data = grown;
        m_Capacity = capacity;
    }
    memcpy(m_Data + m_Size, bytes, length);
    m_Size += length;
    return true;
}
