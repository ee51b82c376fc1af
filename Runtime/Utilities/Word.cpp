/*
 * Compares, formats, parses and recases strings byte by byte, changing the case of ASCII letters
 * only. The std::string overloads of StrICmp and ParseInteger go through c_str() to the C-string
 * ones, so they stop at an embedded zero byte. Formatting uses fixed stack buffers, so long
 * results are cut rather than grown.
 */
#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int StrICmp(const char* a, const char* b)
{
    if (a == NULL)
        a = "";
    if (b == NULL)
        b = "";
    for (;; ++a, ++b)
    {
        unsigned char lowerA = static_cast<unsigned char>(ToLower(*a));
        unsigned char lowerB = static_cast<unsigned char>(ToLower(*b));
        // Equal bytes that are zero end both strings at once, so testing lowerA is enough and
        // neither pointer runs past its terminator. "ab" against "ABC" gives 0 - 99 = -99.
        if (lowerA != lowerB || lowerA == 0)
            return static_cast<int>(lowerA) - static_cast<int>(lowerB);
    }
}

int StrICmp(const std::string& a, const std::string& b)
{
    return StrICmp(a.c_str(), b.c_str());
}

std::string StringPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = StringPrintfV(format, arguments);
    va_end(arguments);
    return text;
}

std::string StringPrintfV(const char* format, va_list arguments)
{
    if (format == NULL)
        return std::string();
    char buffer[kStringPrintfBufferSize];
    // This consumes arguments, so a caller that needs the list again must va_copy it first.
    int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (length < 0)
        return std::string();
    // vsnprintf answers the untruncated length; the buffer holds at most its size - 1.
    size_t kept = static_cast<size_t>(length) < sizeof(buffer) ? static_cast<size_t>(length) : sizeof(buffer) - 1;
    return std::string(buffer, kept);
}

std::string FormatInteger(int value, const char* format)
{
    if (format == NULL)
        return std::string();
    char buffer[255];
    int length = snprintf(buffer, sizeof(buffer), format, value);
    if (length < 0)
        return std::string();
    // A 300-character result gives length 300 but leaves 254 characters and the terminator in
    // buffer, so kept is 254.
    size_t kept = static_cast<size_t>(length) < sizeof(buffer) ? static_cast<size_t>(length) : sizeof(buffer) - 1;
    return std::string(buffer, kept);
}

bool StartsWith(const char* text, const char* prefix)
{
    // A null text matches only a null or empty prefix; a null prefix matches any text.
    if (text == NULL || prefix == NULL)
        return prefix == NULL || *prefix == 0;
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // Works by size, so embedded zero bytes count here, unlike in the C-string overload.
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

long ParseInteger(const char* text)
{
    if (text == NULL)
        return 0;
    // strtol rather than atol: same result for every value that fits, and a
    // defined one (clamped) for those that do not.
    return strtol(text, NULL, 10);
}

long ParseInteger(const std::string& text)
{
    return ParseInteger(text.c_str());
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string text(a != NULL ? a : "");
    text += b != NULL ? b : "";
    return text;
}

std::string ToUpperString(const std::string& text)
{
    std::string result(text);
    ToUpperInPlace(result);
    return result;
}

std::string ToLowerString(const std::string& text)
{
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = ToLower(result[i]);
    return result;
}

void ToUpperInPlace(std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = ToUpper(text[i]);
}
