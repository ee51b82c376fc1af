#pragma once
// The disk-cache variant of a streamed bundle's decompression: the output
// goes straight into the files of a new temporary folder below the cache
// root's "Temp" (held by its "__lock" file), which becomes the bundle
// version's entry of the current cache once the last byte is written.
//
// Everything but construction and destruction runs on the stream's
// decompressor thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Utilities/File.h"

class Cache;

extern const char* const kCacheFullError;        // "Not enough space in cache to write file."
extern const char* const kCacheFileWriteError;   // "Couldn't write to cache file!"
extern const char* const kCacheHeaderWriteError; // "Couldn't write cache header file."
extern const char* const kCacheRemoveError;      // "Couldn't remove existing cached file."
extern const char* const kCacheMoveError;        // "Couldn't move cache data into place."

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    // url: the download's URL without credentials. The cache is the one the
    // entry goes into (the current cache; none fails the first output with
    // the cache-full error).
    CompressedFileStreamDiskCache(Cache* cache, const std::string& url, int version);
    // An unfinished or failed stream takes its temporary folder with it.
    ~CompressedFileStreamDiskCache() override;

    bool WritesToDiskCache() const override { return true; }
    void Finish() override;

    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }
    // The entry folder once finished, empty before.
    const std::string& GetEntryFolder() const { return m_EntryFolder; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

protected:
    void ConsumeOutput(const uint8_t* bytes, size_t n) override;
    void AddDirectoryEntry(const std::string& name, uint32_t start, uint32_t end) override;

private:
    // The directory's files in the order of their data; false (with the
    // directory error) when two overlap or a name is one of the folder's own.
    bool OrderFilesByStart();
    bool WriteToFile(const std::string& name, uint32_t position, const uint8_t* bytes, size_t n, bool last);
    void CloseFiles();

    File m_DataFile;
    File m_LockFile;
    std::string m_OpenFileName;
    std::string m_TemporaryFolder;
    std::string m_URL;
    int m_Version;
    uint64_t m_BytesWritten;

    Cache* m_Cache;
    std::string m_EntryFolder;
    // (start, name) of every directory file, by start.
    std::vector<std::pair<uint32_t, std::string>> m_FilesByStart;
    size_t m_NextFile;
};
