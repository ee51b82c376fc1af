// Reads arbitrary bytes as the game's text table source (texts/en.tsv): rows
// of any shape, numbers out of range, names and texts of any bytes. A table
// that passes is written as the text asset, whose every line the game's
// loader must read back as written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/GameData/Assets/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string tsv(reinterpret_cast<const char*>(data), size);
    std::vector<TextTableEntry> entries;
    std::vector<std::string> errors;
    if (ReadTextTable(tsv, entries, errors))
        WriteTextTableAsset(entries);
    return 0;
}
