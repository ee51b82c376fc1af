#pragma once
// The head of an HTTP response as curl hands it over, one line at a time:
// the status line and the fields that decide whether a transfer curl
// completed is a failure all the same (an error status, a body shorter than
// its Content-Length). A new status line starts a new head, so after a
// redirect or an answered challenge only the final response's remains.

#include <cstdint>
#include <string>

class HttpResponseHead
{
public:
    // At most this many characters of the reason phrase are kept.
    enum
    {
        kMaxReasonLength = 256
    };

    // One line, with or without its line break.
    void AddLine(const std::string& line);

    int GetStatus() const { return m_Status; }
    // "404 Not Found": the code and the server's own reason phrase (the code
    // alone when the server gave none, as HTTP/2 never does).
    std::string GetStatusLine() const;

    // Empty when a transfer that brought bodyBytes bytes of body is a
    // success; else why not: the status line of a status of 400 or more, or
    // the shortfall against the Content-Length the response announced.
    std::string FailureOfCompleteTransfer(uint64_t bodyBytes) const;

private:
    int m_Status = 0;
    std::string m_Reason;
    bool m_HasContentLength = false;
    std::string m_ContentLength; // the digits as sent, leading zeros removed
    bool m_Chunked = false;
};
