#pragma once
// UTF-8 to UTF-16 conversion for text handed to the platform and the script
// runtime, and a validity check for UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Converts byteCount bytes into units, which must have room for byteCount
// units (UTF-16 never needs more units than the UTF-8 text has bytes).
// Surrogate code points and code points above U+10FFFF become U+FFFD. An
// ill-formed sequence fails the conversion: false with unitCount 0. A
// sequence cut off by the end of the input ends it successfully with the
// units produced before it.
bool ConvertUTF8toUTF16(const char* bytes, size_t byteCount, uint16_t* units, size_t& unitCount);
// The same into a vector, resized to the units produced (empty on failure).
bool ConvertUTF8toUTF16(const char* bytes, size_t byteCount, std::vector<uint16_t>& units);
bool ConvertUTF8toUTF16(const std::string& text, std::vector<uint16_t>& units);

// Strict well-formedness: no overlong forms, no surrogates, nothing above
// U+10FFFF and no sequence cut off by the end.
bool IsValidUTF8(const char* bytes, size_t length);
