// Reads arbitrary bytes as the game's stored texts and saves, through the
// game's own scripts: the first byte picks the reader, the rest is its
// input.
//   0: a text resource, loaded by TextTable in every language and looked up
//      key by key (only a key twice may raise, ArgumentException);
//   1: stored preference entries read back into saveables and the progress
//      store.
// No input may crash, hang or raise out of the readers.
//
// The managed runtime is started once over the game's data folder the
// build lays out beside this executable (GameData), with the game's test
// assembly (tests/game) for its fixture scripts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzDataFolder.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Support/GameManagedRuntime.h"

namespace
{
const char kFuzzTextPath[] = "fuzz/gametexts";

const GameManagedRuntime* Runtime()
{
    return StartGameManagedRuntimeOnce(GameDataBesideExecutable(), GameTestAssemblyBesideExecutable());
}

// Stops the run on an exception a reader must not raise.
void InvokeOrAbort(MonoMethod* method, void** arguments, const char* what, const char* allowedException)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception == nullptr)
        return;
    const char* name = mono_class_get_name(mono_object_get_class(exception));
    if (allowedException != nullptr && std::string(name) == allowedException)
        return;
    LogManagedException(exception, 0);
    std::fprintf(stderr, "%s raised %s\n", what, name);
    std::abort();
}

void FuzzTextResource(const uint8_t* data, size_t size)
{
    const GameManagedRuntime* runtime = Runtime();
    if (runtime == nullptr)
        return;
    MonoImage* game = runtime->gameImage;
    static MonoMethod* setPath = FindStaticMethod(game, "", "TextTable", "set_ResourcePath", 1);
    static MonoMethod* load = FindStaticMethod(game, "", "TextTable", "Load", 1);
    static MonoMethod* getLines = FindStaticMethod(game, "", "TextTable", "GetLines", 1);
    static MonoMethod* hasText = FindStaticMethod(game, "", "TextTable", "HasText", 1);
    if (setPath == nullptr || load == nullptr || getLines == nullptr || hasText == nullptr)
    {
        std::fprintf(stderr, "The game's TextTable is missing\n");
        std::abort();
    }
    TextAsset* asset = AddTextResource(kFuzzTextPath, std::string(reinterpret_cast<const char*>(data), size));
    void* pathArgs[1] = {StdStringToManagedString(kFuzzTextPath)};
    InvokeOrAbort(setPath, pathArgs, "TextTable.ResourcePath", nullptr);
    // Every language, then every key the table holds and a few it cannot.
    for (int language = 0; language < 2; ++language)
    {
        void* loadArgs[1] = {&language};
        InvokeOrAbort(load, loadArgs, "TextTable.Load", "ArgumentException");
        for (int key = -1; key <= 90; ++key)
        {
            void* keyArgs[1] = {&key};
            MonoObject* exception = nullptr;
            MonoObject* held = mono_runtime_invoke(hasText, nullptr, keyArgs, &exception);
            if (held != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(held)))
                InvokeOrAbort(getLines, keyArgs, "TextTable.GetLines", nullptr);
        }
    }
    ResourceManagerInstance().m_Container.clear();
    DeleteObject(asset);
}

// Stored entries, one after another: a kind byte (0 int, 1 float, 2
// string, taken modulo 3), a key length byte and the key's bytes, then the
// value: four little-endian bytes for a number, a length byte and the
// bytes for a string. A cut-off entry ends the input. The entries are read
// back into an every-kind saveable with a child and spawned copies
// (SceneSaveManager.Load), then by ProgressStore.Load and DeleteProfile of
// the profile "F"; the preferences are emptied afterwards.
void StoreEntries(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at + 2 <= size)
    {
        const int kind = data[at] % 3;
        const size_t keyLength = data[at + 1];
        at += 2;
        if (at + keyLength > size)
            return;
        const std::string key(reinterpret_cast<const char*>(data + at), keyLength);
        at += keyLength;
        if (kind != 2)
        {
            if (at + 4 > size)
                return;
            uint32_t bits = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                            uint32_t(data[at + 3]) << 24;
            at += 4;
            if (kind == 0)
                PlayerPrefs::SetInt(key, int32_t(bits));
            else
            {
                float value;
                std::memcpy(&value, &bits, sizeof(value));
                PlayerPrefs::SetFloat(key, value);
            }
            continue;
        }
        if (at + 1 > size)
            return;
        const size_t valueLength = std::min<size_t>(data[at], size - at - 1);
        PlayerPrefs::SetString(key, std::string(reinterpret_cast<const char*>(data + at + 1), valueLength));
        at += 1 + valueLength;
    }
}

void FuzzSaveEntries(const uint8_t* data, size_t size)
{
    const GameManagedRuntime* runtime = Runtime();
    if (runtime == nullptr)
        return;
    static MonoMethod* load = FindStaticMethod(runtime->testImage, "NivexGameTests", "GameFuzzTargets", "LoadStoredEntries", 0);
    if (load == nullptr)
    {
        std::fprintf(stderr, "The game's test assembly has no GameFuzzTargets.LoadStoredEntries\n");
        std::abort();
    }
    StoreEntries(data, size);
    InvokeOrAbort(load, nullptr, "Loading the stored entries", nullptr);
    PlayerPrefs::DeleteAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0])
    {
        case 0: FuzzTextResource(data + 1, size - 1); break;
        case 1: FuzzSaveEntries(data + 1, size - 1); break;
        default: break;
    }
    return 0;
}
