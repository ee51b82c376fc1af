// The head of an HTTP response from arbitrary bytes: the bytes split at line
// feeds into the lines curl would hand over, the last 8 bytes (when there
// are that many) are the body's length. Whatever the lines, the failure is
// empty or the status line (for a status of 400 or more) or the shortfall
// line, and the status line stays within its bound.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Http/HttpResponseHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t bodyBytes = 0;
    if (size >= 8)
    {
        std::memcpy(&bodyBytes, data + size - 8, 8);
        size -= 8;
    }
    HttpResponseHead head;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || text[i] == '\n')
        {
            head.AddLine(std::string(text + start, i - start));
            start = i + 1;
        }
    }
    const std::string statusLine = head.GetStatusLine();
    if (statusLine.size() > 4 + HttpResponseHead::kMaxReasonLength)
        __builtin_trap();
    for (char c : statusLine)
    {
        if (static_cast<unsigned char>(c) < 0x20)
            __builtin_trap(); // a control byte reached the text a script reads
    }
    const std::string failure = head.FailureOfCompleteTransfer(bodyBytes);
    if (head.GetStatus() >= 400 && failure != statusLine)
        __builtin_trap();
    if (head.GetStatus() < 400 && !failure.empty() && failure.compare(0, 22, "The reply ended after ") != 0)
        __builtin_trap();
    return 0;
}
