// Reads arbitrary bytes as the game's text table source (texts/en.tsv): rows
// of any shape, numbers out of range, names and texts of any bytes. A table
// that passes is written as the text asset, whose every line the game's
// loader must read back as written. The game's rules come from its
// constants in the source tree (game/content).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/GameData/Assets/TextTable.h"
#include "tools/GameData/GameDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextTableRules rules;
    static std::vector<std::string> ruleErrors;
    static const bool haveRules = ReadContentTextRules(NIVEX_GAME_CONTENT, rules, ruleErrors);
    if (!haveRules)
        return 0;
    const std::string tsv(reinterpret_cast<const char*>(data), size);
    std::vector<TextTableEntry> entries;
    std::vector<std::string> errors;
    if (ReadTextTable(tsv, rules, entries, errors))
    {
        // A table read as a translation of itself has every key it needs.
        if (!CheckTranslation(entries, entries, "fuzz", errors))
            __builtin_trap();
        WriteTextTableAsset({{"English", entries}}, rules);
    }
    return 0;
}
