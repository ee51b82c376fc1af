/*
 * Writes the files of a downloaded bundle into a temporary folder as they are unpacked, then moves
 * the folder into the cache as one entry. The first piece of output brings the directory, which is
 * checked and sorted by start, so that ConsumeOutput can go through the files in stream order with
 * one of them open at a time. Finish adds the entry information, replaces an older entry, renames
 * the folder and reports it to the Cache. A failure sets the stream's error, and the destructor
 * then removes the temporary folder.
 */
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"

#include <sys/file.h>

#include <algorithm>
#include <cstdio>

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

const char* const kCacheFullError = "Not enough space in cache to write file.";
const char* const kCacheFileWriteError = "Couldn't write to cache file!";
const char* const kCacheHeaderWriteError = "Couldn't write cache header file.";
const char* const kCacheRemoveError = "Couldn't remove existing cached file.";
const char* const kCacheMoveError = "Couldn't move cache data into place.";

namespace
{
const char kLockFileName[] = "__lock";
const char kInfoFileName[] = "__info";
} // namespace

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(Cache* cache, const std::string& url,
                                                             int version)
    : m_URL(url), m_Version(version), m_BytesWritten(0), m_Cache(cache), m_NextFile(0)
{
    // A failure here is not reported yet: ConsumeOutput finds the empty folder name or the closed
    // lock file at the first piece and sets the error.
    m_TemporaryFolder = CreateTempCacheFolder();
    // Held open (and locked) while the folder is being written.
    if (!m_TemporaryFolder.empty() &&
        m_LockFile.Open(PathJoin(m_TemporaryFolder, kLockFileName), kFileModeWrite))
        m_LockFile.Lock(LOCK_EX, false);
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache()
{
    // The name is empty when no folder was made or Finish has moved it into the cache. Otherwise
    // the download did not complete, and its files are closed and deleted.
    if (m_TemporaryFolder.empty())
        return;
    CloseFiles();
    DeleteFileOrFolder(m_TemporaryFolder);
}

void CompressedFileStreamDiskCache::CloseFiles()
{
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    m_OpenFileName.clear();
    if (m_LockFile.IsOpen())
        m_LockFile.Close();
}

void CompressedFileStreamDiskCache::AddDirectoryEntry(const std::string& name, uint32_t start, uint32_t end)
{
    // A name listed twice keeps the later range. Both offsets count from the start of the
    // uncompressed stream, and end is the first byte after the file.
    DirectoryEntry& entry = m_Directory[name];
    entry.start = start;
    entry.end = end;
    entry.blocks = nullptr;
}

bool CompressedFileStreamDiskCache::OrderFilesByStart()
{
    m_FilesByStart.clear();
    for (const auto& file : m_Directory)
    {
        // The folder's own files cannot be replaced by the bundle's.
        if (file.first == kLockFileName || file.first == kInfoFileName)
        {
            SetError(kWebStreamDirectoryError);
            return false;
        }
        m_FilesByStart.push_back(std::make_pair(file.second.start, file.first));
    }
    // By start, and an empty file before one that begins where it does.
    std::sort(m_FilesByStart.begin(), m_FilesByStart.end(),
              [this](const std::pair<uint32_t, std::string>& a, const std::pair<uint32_t, std::string>& b)
              {
                  if (a.first != b.first)
                      return a.first < b.first;
                  uint32_t aEnd = m_Directory.at(a.second).end;
                  uint32_t bEnd = m_Directory.at(b.second).end;
                  // The name settles equal ranges, so the order is the same in each run.
                  return aEnd != bEnd ? aEnd < bEnd : a.second < b.second;
              });
    // One file is open at a time: each must end before the next begins.
    for (size_t i = 1; i < m_FilesByStart.size(); ++i)
    {
        // Files may touch but not overlap: 0 to 10 followed by 10 to 20 passes. An empty file at
        // 10 has to sort before the one from 10 to 20, or the end 20 would lie past its start.
        if (m_Directory.at(m_FilesByStart[i - 1].second).end > m_FilesByStart[i].first)
        {
            SetError(kWebStreamDirectoryError);
            return false;
        }
    }
    return true;
}

bool CompressedFileStreamDiskCache::WriteToFile(const std::string& name, uint32_t position,
                                                const uint8_t* bytes, size_t n, bool last)
{
    // The position is relative to the file, not the stream. A call with no bytes still opens the
    // file, which is how empty files come to exist.
    if (m_OpenFileName != name)
    {
        if (!m_DataFile.Open(PathJoin(m_TemporaryFolder, name), kFileModeWrite))
        {
            SetError(kCacheFileWriteError);
            return false;
        }
        m_OpenFileName = name;
    }
    if (n > 0 && !m_DataFile.WriteAt(position, bytes, n))
    {
        SetError(kCacheFileWriteError);
        return false;
    }
    m_BytesWritten += n;
    if (last)
    {
        m_DataFile.Close();
        m_OpenFileName.clear();
    }
    return true;
}

void CompressedFileStreamDiskCache::ConsumeOutput(const uint8_t* bytes, size_t n)
{
    const uint32_t produced = GetProduced();
    if (produced == 0)
    {
        if (m_Cache == nullptr || m_TemporaryFolder.empty() || !m_LockFile.IsOpen())
        {
            SetError(m_Cache == nullptr ? kCacheFullError : kCacheFileWriteError);
            return;
        }
        int64_t size = int64_t(GetUncompressedSize());
        // Room is made for the whole uncompressed size before a byte is written, so a full cache
        // fails at the start and not midway.
        if (size > m_Cache->GetBytesFree() && !m_Cache->FreeSpace(size))
        {
            SetError(kCacheFullError);
            return;
        }
        // The directory lies within the first piece of output.
        if (!ParseDirectory(bytes, n, false) || !OrderFilesByStart())
            return;
    }
    // Output past the declared size is dropped.
    n = std::min<size_t>(n, GetUncompressedSize() - produced);
    const uint64_t pieceEnd = uint64_t(produced) + n;
    while (m_NextFile < m_FilesByStart.size())
    {
        const std::string& name = m_FilesByStart[m_NextFile].second;
        const DirectoryEntry& entry = m_Directory.at(name);
        // A file that begins exactly at the end of this piece waits for the next one, unless it is
        // empty: then it is complete already and is created now.
        if (entry.start > pieceEnd || (entry.start == pieceEnd && entry.end > entry.start))
            return;
        // For a file from 100 to 250 and pieces of 128 bytes, the first piece writes 28 bytes at
        // position 0. The second, from 128 to 256, writes 122 bytes at position 28 and closes the
        // file.
        uint32_t from = std::max(entry.start, produced);
        uint64_t to = std::min<uint64_t>(entry.end, pieceEnd);
        bool last = entry.end <= pieceEnd;
        if (!WriteToFile(name, from - entry.start, bytes + (from - produced), size_t(to - from), last))
            return;
        if (!last)
            return;
        ++m_NextFile;
    }
}

void CompressedFileStreamDiskCache::Finish()
{
    if (GetError() != nullptr)
        return;
    // Files of no bytes at the very end have seen no output of their own.
    while (m_NextFile < m_FilesByStart.size())
    {
        const std::string& name = m_FilesByStart[m_NextFile].second;
        const DirectoryEntry& entry = m_Directory.at(name);
        // A file with bytes that is still unfinished here means the stream ended before its range
        // did.
        if (entry.end != entry.start || !WriteToFile(name, 0, nullptr, 0, true))
        {
            if (GetError() == nullptr)
                SetError(kWebStreamDirectoryError);
            return;
        }
        ++m_NextFile;
    }
    // Creates the cache's own folder, since the rename below needs an existing parent.
    if (m_Cache == nullptr || m_Cache->GetFolder(std::string(), true).empty())
    {
        SetError(kCacheMoveError);
        return;
    }
    std::vector<std::string> names;
    for (const auto& file : m_Directory)
        names.push_back(file.first);
    size_t infoBytes = WriteEntryInfo(m_TemporaryFolder, names);
    if (infoBytes == 0)
    {
        SetError(kCacheHeaderWriteError);
        return;
    }
    // The information file counts towards the entry's size, as it does when GetFolderSize measures
    // the folder.
    m_BytesWritten += infoBytes;

    std::string entryFolder = m_Cache->GetFolder(GetCacheFolderName(m_URL.c_str(), m_Version), false);
    if (entryFolder.empty())
    {
        SetError(kCacheMoveError);
        return;
    }
    // rename does not replace a folder that has files in it, so an older entry has to go first.
    if ((DirectoryExists(entryFolder) || FileExists(entryFolder)) && !DeleteFileOrFolder(entryFolder))
    {
        SetError(kCacheRemoveError);
        return;
    }
    // The lock file is closed and deleted before the move, so the finished entry holds just the
    // bundle's files and its information.
    CloseFiles();
    DeleteFileOrFolder(PathJoin(m_TemporaryFolder, kLockFileName));
    if (std::rename(m_TemporaryFolder.c_str(), entryFolder.c_str()) != 0)
    {
        SetError(kCacheMoveError);
        return;
    }
    // Cleared so that the destructor leaves the finished entry alone.
    m_TemporaryFolder.clear();
    m_EntryFolder = entryFolder;
    ConsolePrintf("%s cached to %s\n", m_URL.c_str(), entryFolder.c_str());
    // Has to follow the rename, because AddEntry reads the entry's time from the information file
    // at its final place.
    m_Cache->AddEntry(entryFolder, int64_t(m_BytesWritten));
    CompressedFileStream::Finish();
}
