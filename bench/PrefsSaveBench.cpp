// A save of a 500-entry preferences file as the player makes it: the file
// locked, one value changed, Synchronize (the whole file written to its
// temporary, flushed, locked and renamed into place, the folder flushed).
// The baseline writes the same bytes with write, fsync, rename and the
// folder's fsync and no lock; the ratio is the store's own cost over the
// bare write.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
const int kEntries = 500;

// A profile's worth of keys and values, mixed kinds as the game saves them.
void FillEntries(FilePrefsStore& store)
{
    for (int i = 0; i < kEntries; ++i)
    {
        const std::string key = "Pat|Progress|" + std::to_string(i / 8) + "|f" + std::to_string(i % 8) + "|member";
        switch (i % 3)
        {
            case 0: store.SetValue(key, kPlayerPrefsInt, std::to_string(i * 37)); break;
            case 1: store.SetValue(key, kPlayerPrefsFloat, PlayerPrefsFloatToText(float(i) / 7.0f)); break;
            default: store.SetValue(key, kPlayerPrefsString, "level-" + std::to_string(i) + "^done^3.5"); break;
        }
    }
}

void LockedSaveOf500Entries(benchmark::State& state)
{
    const std::string folder = MakeScratchFolder("prefs-save");
    if (folder.empty())
        return state.SkipWithError("no scratch folder");
    const std::string path = folder + "/prefs";
    PrefsFileLock lock;
    if (lock.Take(path) != PrefsFileLock::kTaken)
        return state.SkipWithError(("the file cannot be locked: " + lock.GetFailure()).c_str());
    FilePrefsStore store;
    store.SetLock(&lock);
    store.Open(path);
    FillEntries(store);
    if (!store.Synchronize())
        return state.SkipWithError("the first save failed");
    int step = 0;
    for (auto _ : state)
    {
        store.SetValue("Pat|Progress|0|f0|member", kPlayerPrefsInt, std::to_string(++step));
        if (!store.Synchronize())
            return state.SkipWithError("a save failed");
    }
    std::string data;
    ReadStringFromFile(data, path);
    state.counters["fileBytes"] = double(data.size());
    DeleteFileOrFolderRecursive(folder);
}
BENCHMARK(LockedSaveOf500Entries)->Unit(benchmark::kMicrosecond);

void BaselineBareWriteOf500Entries(benchmark::State& state)
{
    const std::string folder = MakeScratchFolder("prefs-bare");
    if (folder.empty())
        return state.SkipWithError("no scratch folder");
    {
        FilePrefsStore store;
        store.Open(folder + "/prefs");
        FillEntries(store);
        store.Synchronize();
    }
    std::string bytes;
    ReadStringFromFile(bytes, folder + "/prefs");
    const std::string temporary = folder + "/bare.tmp";
    const std::string target = folder + "/bare";
    for (auto _ : state)
    {
        const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool written = file >= 0 && write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        written = file >= 0 && fsync(file) == 0 && written;
        if (file >= 0)
            close(file);
        written = written && rename(temporary.c_str(), target.c_str()) == 0;
        const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        written = directory >= 0 && fsync(directory) == 0 && written;
        if (directory >= 0)
            close(directory);
        if (!written)
            return state.SkipWithError("the bare write failed");
    }
    state.counters["fileBytes"] = double(bytes.size());
    DeleteFileOrFolderRecursive(folder);
}
BENCHMARK(BaselineBareWriteOf500Entries)->Unit(benchmark::kMicrosecond);
} // namespace
