/*
 * Collects a response's status, reason, length and chunking from header lines, and judges from
 * them whether a completed transfer really succeeded. AddLine starts afresh at each status line,
 * so FailureOfCompleteTransfer speaks for the latest response only. The announced length is kept
 * as digits rather than a number, so that one too large for 64 bits can still be compared.
 */
#include "Platform/Http/HttpResponseHead.h"

#include <strings.h>

namespace
{
std::string Trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end + 1 - begin);
}

bool HasPrefixIgnoringCase(const std::string& text, const char* prefix)
{
    size_t length = 0;
    while (prefix[length] != '\0')
        ++length;
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// True when the decimal digits (no leading zeros) name a number above value.
bool DigitsExceed(const std::string& digits, uint64_t value)
{
    // Without leading zeros the longer number is the larger, and for equal lengths text order is
    // numeric order: "1000" exceeds 999 by length, "120" exceeds 119 by its last digit.
    const std::string other = std::to_string(value);
    if (digits.size() != other.size())
        return digits.size() > other.size();
    return digits > other;
}
} // namespace

void HttpResponseHead::AddLine(const std::string& rawLine)
{
    const std::string line = Trimmed(rawLine);
    // The reset comes before parsing, so a malformed status line leaves status 0 and nothing of
    // the previous response.
    if (HasPrefixIgnoringCase(line, "HTTP/"))
    {
        *this = HttpResponseHead();
        size_t space = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the space is at 8, the code at 9 to 11, another space at 12
        // and the reason from 13. "HTTP/2 200" ends right after its code and is accepted with an
        // empty reason.
        if (space == std::string::npos || line.size() < space + 4)
            return;
        int status = 0;
        for (size_t i = space + 1; i < space + 4; ++i)
        {
            if (line[i] < '0' || line[i] > '9')
                return;
            status = status * 10 + (line[i] - '0');
        }
        if (line.size() > space + 4 && line[space + 4] != ' ')
            return;
        m_Status = status;
        std::string reason = line.size() > space + 5 ? Trimmed(line.substr(space + 5)) : std::string();
        if (reason.size() > kMaxReasonLength)
            reason.resize(kMaxReasonLength);
        for (char& c : reason)
        {
            // Control characters are replaced so that the reason stays on one line in a message.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        }
        m_Reason = reason;
        return;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string name = Trimmed(line.substr(0, colon));
    const std::string value = Trimmed(line.substr(colon + 1));
    if (strcasecmp(name.c_str(), "Content-Length") == 0)
    {
        // curl refuses a length that is no number; one too large for it is
        // ignored there and checked here.
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return;
        // "00120" becomes "120" and "000" becomes "0", the form DigitsExceed relies on.
        size_t first = value.find_first_not_of('0');
        m_ContentLength = first == std::string::npos ? "0" : value.substr(first);
        m_HasContentLength = true;
    }
    else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0)
    {
        // Looks for the word anywhere in the value, in any case, since codings can be listed
        // together: in "gzip, Chunked" the match is at index 6.
        for (size_t at = 0; (at = value.find_first_of("cC", at)) != std::string::npos; ++at)
        {
            if (strncasecmp(value.c_str() + at, "chunked", 7) == 0)
                m_Chunked = true;
        }
    }
}

std::string HttpResponseHead::GetStatusLine() const
{
    return m_Reason.empty() ? std::to_string(m_Status) : std::to_string(m_Status) + " " + m_Reason;
}

std::string HttpResponseHead::FailureOfCompleteTransfer(uint64_t bodyBytes) const
{
    if (m_Status >= 400)
        return GetStatusLine();
    // Replies that never carry a body, and a chunked body, whose length the
    // chunks give (a Content-Length beside it does not count).
    const bool bodyless = (m_Status >= 100 && m_Status < 200) || m_Status == 204 || m_Status == 304;
    // Only a shortfall counts: 400 bytes of an announced 1000 fail, while 1000 or more pass.
    // Without an announced length there is nothing to compare.
    if (!m_HasContentLength || m_Chunked || bodyless || !DigitsExceed(m_ContentLength, bodyBytes))
        return std::string();
    return "The reply ended after " + std::to_string(bodyBytes) + " of the " + m_ContentLength +
           " bytes its Content-Length announced.";
}
