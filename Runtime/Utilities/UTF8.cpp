#include "Runtime/Utilities/UTF8.h"

namespace
{
const uint32_t kReplacementCharacter = 0xFFFD;
const uint32_t kMaxBMP = 0xFFFF;
const uint32_t kMaxUTF16 = 0x10FFFF;
const uint32_t kSurrogateHighStart = 0xD800;
const uint32_t kSurrogateLowStart = 0xDC00;
const uint32_t kSurrogateLowEnd = 0xDFFF;
const int kHalfShift = 10;
const uint32_t kHalfBase = 0x10000;
const uint32_t kHalfMask = 0x3FF;

// Trailing bytes that follow each lead byte. Values 4 and 5 belong to the
// obsolete five- and six-byte forms, which the legality test refuses.
int TrailingBytesForUTF8(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What the lead byte's bits add on top of the real code point after the
// bytes are summed with 6-bit shifts; subtracting it recovers the code point.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                      0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Continuation bytes, the overlong leads C0 and C1 and the leads of forms
// longer than four bytes never begin a legal sequence.
bool IsLegalUTF8Lead(unsigned char lead, bool lenient)
{
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= (lenient ? 0xF7 : 0xF4);
}

// The legality test of one sequence of length bytes (1 to 4). With lenient
// set, sequences that are well shaped but encode a surrogate (lead ED with
// A0-BF) or a code point above U+10FFFF (lead F4 with 90-BF, leads F5-F7)
// pass, so that the conversion can replace them with U+FFFD.
bool IsLegalUTF8Sequence(const unsigned char* source, int length, bool lenient)
{
    unsigned char a;
    const unsigned char* end = source + length;
    switch (length)
    {
        default:
            return false;
        case 4:
            if ((a = (*--end)) < 0x80 || a > 0xBF)
                return false;
            // fall through
        case 3:
            if ((a = (*--end)) < 0x80 || a > 0xBF)
                return false;
            // fall through
        case 2:
            if ((a = (*--end)) < 0x80 || a > 0xBF)
                return false;
            switch (*source)
            {
                case 0xE0:
                    if (a < 0xA0)
                        return false;
                    break;
                case 0xED:
                    if (!lenient && a > 0x9F)
                        return false;
                    break;
                case 0xF0:
                    if (a < 0x90)
                        return false;
                    break;
                case 0xF4:
                    if (!lenient && a > 0x8F)
                        return false;
                    break;
                default:
                    if (a < 0x80)
                        return false;
                    break;
            }
            // fall through
        case 1:
            if (*source >= 0x80 && *source < 0xC2)
                return false;
    }
    if (*source > (lenient ? 0xF7 : 0xF4))
        return false;
    return true;
}
} // namespace

bool ConvertUTF8toUTF16(const char* bytes, size_t byteCount, uint16_t* units, size_t& unitCount)
{
    unitCount = 0;
    if (byteCount == 0)
        return true;
    if (bytes == NULL || units == NULL)
        return false;

    const unsigned char* source = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* sourceEnd = source + byteCount;
    uint16_t* target = units;
    while (source < sourceEnd)
    {
        int extraBytes = TrailingBytesForUTF8(*source);
        // A byte that starts no legal sequence is an error even in the last
        // position; only a sequence that was legal so far counts as cut off.
        if (!IsLegalUTF8Lead(*source, true))
        {
            unitCount = 0;
            return false;
        }
        if (extraBytes >= sourceEnd - source)
            break; // cut off by the end of the input: keep what came before
        if (!IsLegalUTF8Sequence(source, extraBytes + 1, true))
        {
            unitCount = 0;
            return false;
        }

        uint32_t codePoint = 0;
        for (int i = 0; i <= extraBytes; ++i)
        {
            if (i > 0)
                codePoint <<= 6;
            codePoint += *source++;
        }
        codePoint -= kOffsetsFromUTF8[extraBytes];

        if (codePoint <= kMaxBMP)
        {
            if (codePoint >= kSurrogateHighStart && codePoint <= kSurrogateLowEnd)
                *target++ = static_cast<uint16_t>(kReplacementCharacter);
            else
                *target++ = static_cast<uint16_t>(codePoint);
        }
        else if (codePoint > kMaxUTF16)
        {
            *target++ = static_cast<uint16_t>(kReplacementCharacter);
        }
        else
        {
            codePoint -= kHalfBase;
            *target++ = static_cast<uint16_t>((codePoint >> kHalfShift) + kSurrogateHighStart);
            *target++ = static_cast<uint16_t>((codePoint & kHalfMask) + kSurrogateLowStart);
        }
    }
    unitCount = static_cast<size_t>(target - units);
    return true;
}

bool ConvertUTF8toUTF16(const char* bytes, size_t byteCount, std::vector<uint16_t>& units)
{
    units.resize(byteCount);
    size_t unitCount = 0;
    bool ok = ConvertUTF8toUTF16(bytes, byteCount, units.data(), unitCount);
    units.resize(unitCount);
    return ok;
}

bool ConvertUTF8toUTF16(const std::string& text, std::vector<uint16_t>& units)
{
    return ConvertUTF8toUTF16(text.data(), text.size(), units);
}

bool IsValidUTF8(const char* bytes, size_t length)
{
    if (length == 0)
        return true;
    if (bytes == NULL)
        return false;
    const unsigned char* source = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* sourceEnd = source + length;
    while (source < sourceEnd)
    {
        int sequenceLength = TrailingBytesForUTF8(*source) + 1;
        if (sequenceLength > sourceEnd - source)
            return false;
        if (!IsLegalUTF8Sequence(source, sequenceLength, false))
            return false;
        source += sequenceLength;
    }
    return true;
}
