/*
 * Reads the string once from left to right, then packs its decimal digits into four-bit fields,
 * most significant part first, so that plain integer comparison orders versions: "3.3.0f4" becomes
 * 0x03308004 and "10.2.1b12" becomes 0x10216012.
 */
#include "Runtime/BaseClasses/VersionNumber.h"

#include <cctype>

namespace
{
// Digits are taken as they stand; a stray character yields a defined
// (meaningless) number instead of a refusal, as versions are only compared.
unsigned DigitValue(char c)
{
    return unsigned(static_cast<unsigned char>(c)) - unsigned('0');
}

unsigned LetterValue(char letter)
{
    switch (letter)
    {
    case 'a': case 'A': return 0x4000;
    case 'b': case 'B': return 0x6000;
    case 'd': case 'D': return 0x2000;
    case 'f': case 'F': case 'r': case 'R': return 0x8000;
    default: return 0;
    }
}
} // namespace

int VersionStringToNumber(const std::string& version)
{
    const size_t length = version.size();
    if (length == 0)
        return 0;

    size_t i = 0;
    unsigned major = DigitValue(version[i++]);
    if (i < length && std::isdigit(static_cast<unsigned char>(version[i])))
        major = major * 10 + DigitValue(version[i++]);

    unsigned minor = 0;
    unsigned fix = 0;
    if (i + 1 < length && version[i] == '.')
    {
        minor = DigitValue(version[i + 1]);
        i += 2;
        if (i + 1 < length && version[i] == '.')
        {
            fix = DigitValue(version[i + 1]);
            i += 2;
        }
    }

    // A string that ends before the letter packs as if it had 'r' and revision 0, so "3.3.0"
    // equals "3.3.0r0".
    char letter = i < length ? version[i++] : 'r';
    unsigned revision = 0;
    for (size_t end = i + 3; i < length && i < end; ++i)
        revision = revision * 10 + DigitValue(version[i]);

    // Each % 10 keeps a digit inside its four bits; a stray character can make DigitValue wrap to
    // a huge unsigned value, which would otherwise spill into higher fields.
    unsigned number = (major % 10) << 24 | ((major / 10) % 10) << 28 | (minor % 10) << 20 | (fix % 10) << 16 |
                      LetterValue(letter) | ((revision / 100) % 10) << 8 | ((revision / 10) % 10) << 4 |
                      (revision % 10);
    return int(number);
}
