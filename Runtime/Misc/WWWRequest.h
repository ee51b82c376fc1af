#pragma once
// What a download asks of the HTTP layer, made from a script's URL, body and
// header table: the URL without its user name and password, the credentials
// taken from it, the method, the body and the header fields in the order they
// are sent. Building refuses header text that would split the request.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// User name and password are cut to this many characters each.
enum { kWWWCredentialMaxLength = 255 };

struct WWWCredentials
{
    bool present = false;  // the URL's authority held "user[:password]@"
    std::string user;
    std::string password;
};

// Removes "user[:password]@" from the URL's authority (the text after "://"
// up to the first "/", "?" or "#", split at its last "@") and answers the
// rest; a URL without one comes back unchanged and credentials stay absent.
std::string StripURLCredentials(const std::string& url, WWWCredentials* credentials);

// False for text holding a carriage return, a line feed or a zero byte.
bool IsSafeHeaderText(const std::string& text);

struct WWWRequest
{
    std::string url;  // without credentials
    WWWCredentials credentials;
    bool post = false;
    std::vector<uint8_t> body;
    // Sent in this order; a later name replaces an earlier one regardless of case.
    std::vector<std::pair<std::string, std::string>> headers;
};

// A body longer than 0 bytes makes a POST carrying "Content-Length" and the
// header map in name order; otherwise a GET without any of them. False, with
// a message in error, when a header name or value is refused.
bool BuildWWWRequest(const std::string& url, const uint8_t* body, int bodyLength,
                     const std::map<std::string, std::string>& headers, WWWRequest* request, std::string* error);

// A buffer that grows as the data callbacks append to it: the capacity
// becomes chunk length + twice the old capacity. False (nothing appended)
// when that size overflows or memory runs out.
class WWWDataBuffer
{
public:
    WWWDataBuffer();
    ~WWWDataBuffer();
    WWWDataBuffer(const WWWDataBuffer&) = delete;
    WWWDataBuffer& operator=(const WWWDataBuffer&) = delete;

    bool Append(const uint8_t* bytes, size_t length);
    const uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    size_t Capacity() const { return m_Capacity; }

private:
    uint8_t* m_Data;
    size_t m_Size;
    size_t m_Capacity;
};

// The growth rule alone: false when chunk + 2 x capacity does not fit in size_t.
bool NextWWWBufferCapacity(size_t capacity, size_t chunk, size_t* next);
