#pragma once
// Small string helpers: ASCII case handling (locale-independent on purpose,
// so that names compare the same on every device) and printf-style formatting.

#include <cstdarg>
#include <string>

// ASCII letters only; every other byte is returned unchanged.
inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// strcmp after ToLower of each byte: the difference of the first differing
// lowered bytes (as unsigned), 0 when equal. A null string compares as "".
int StrICmp(const char* a, const char* b);
int StrICmp(const std::string& a, const std::string& b);

// Results longer than kStringPrintfBufferSize - 1 characters are cut.
const size_t kStringPrintfBufferSize = 10240;
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringPrintfV(const char* format, va_list arguments);

// One integer through format, at most 254 characters.
std::string FormatInteger(int value, const char* format);

// The first strlen(prefix) bytes of text equal prefix.
bool StartsWith(const char* text, const char* prefix);
bool StartsWith(const std::string& text, const std::string& prefix);

// The leading decimal integer of text, 0 for non-numbers.
long ParseInteger(const char* text);
long ParseInteger(const std::string& text);

std::string ConcatCStrings(const char* a, const char* b);
std::string ToUpperString(const std::string& text);
std::string ToLowerString(const std::string& text);
void ToUpperInPlace(std::string& text);
