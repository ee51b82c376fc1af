// Reads arbitrary bytes as the player preferences file, which anything on
// the user's disk may have written: the parser and the store that opens it
// must end in preferences or a reason, never a crash or a hang.
//   - A file the parser takes writes back, through the serializer, into
//     bytes it takes again with the same entries.
//   - A refused file has a reason and, opened by the store, is moved aside
//     unchanged while the store starts empty; a taken one gives the store
//     its keys with their texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratchFolder.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
bool SameEntries(const std::vector<PlayerPrefsFileEntry>& a, const std::vector<PlayerPrefsFileEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].kind != b[i].kind || a[i].text != b[i].text)
            return false;
    return true;
}

bool IsStoreKind(char kind)
{
    return kind == kPlayerPrefsInt || kind == kPlayerPrefsFloat || kind == kPlayerPrefsString;
}

// The store over the bytes as its file: what it keeps must be what the
// parser said.
void CheckStoreOpen(const std::string& data, bool parsed, const std::vector<PlayerPrefsFileEntry>& entries)
{
    static const std::string folder = MakeFuzzScratchFolder("prefs-file");
    if (folder.empty())
        __builtin_trap();
    const std::string path = PathJoin(folder, "prefs");
    const std::string aside = path + ".corrupt";
    DeleteFileOrFolder(path);
    DeleteFileOrFolder(aside);
    if (!WriteBytesToFile(data.data(), data.size(), path))
        __builtin_trap();

    FilePrefsStore store;
    if (store.Open(path) != parsed)
        __builtin_trap();
    std::vector<std::string> keys;
    store.GetKeys(keys);
    if (!parsed)
    {
        std::string kept;
        if (!keys.empty() || store.GetMovedAsidePath() != aside || !ReadStringFromFile(kept, aside) || kept != data)
            __builtin_trap();
        return;
    }
    if (keys.size() != entries.size())
        __builtin_trap();
    for (const PlayerPrefsFileEntry& entry : entries)
    {
        std::string text;
        const bool found = store.GetText(entry.key, text);
        // Foreign kinds are kept in the file but never read as a value.
        if (found != IsStoreKind(entry.kind) || (found && text != entry.text))
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<PlayerPrefsFileEntry> entries;
    std::string reason;
    const bool parsed = ParsePlayerPrefsFile(input, entries, reason);
    if (!parsed && reason.empty())
        __builtin_trap();
    if (parsed)
    {
        std::vector<PlayerPrefsFileEntry> again;
        if (!ParsePlayerPrefsFile(SerializePlayerPrefsFile(entries), again, reason) || !SameEntries(entries, again))
            __builtin_trap();
    }
    CheckStoreOpen(input, parsed, entries);
    return 0;
}
