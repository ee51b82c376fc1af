/*
 * Numbers files by path for the base manager, with one table from lower-cased path to index and
 * one from index to path. References go through the same tables, and each access holds the base's
 * stream lock.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Utilities/Word.h"

PathNamePersistentManager::PathNamePersistentManager(int cacheBlockCount) : PersistentManager(cacheBlockCount)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
}

int PathNamePersistentManager::FileIndexForReference(const SerializedExternalRef& reference, bool create)
{
    return FileIndexForPath(reference.pathName, create);
}

int PathNamePersistentManager::FileIndexForPath(const std::string& path, bool create)
{
    // Called from any thread; the stream lock keeps the two tables and the
    // stream slots growing together.
    Lock();
    std::string key = ToLowerString(path);
    std::map<std::string, int>::const_iterator found = m_PathToFileIndex.find(key);
    int fileIndex = -1;
    if (found != m_PathToFileIndex.end())
    {
        fileIndex = found->second;
    }
    else if (create)
    {
        // The next index is the list's current length: with two paths known, the third gets 2.
        // AddStreamSlot must follow each append so that the same index finds the file's stream
        // slot.
        fileIndex = int(m_FilePaths.size());
        m_PathToFileIndex.insert(std::make_pair(key, fileIndex));
        m_FilePaths.push_back(path);
        AddStreamSlot();
    }
    Unlock();
    return fileIndex;
}

std::string PathNamePersistentManager::PathForFileIndex(int fileIndex)
{
    Lock();
    // Copied under the lock, since a path added by another thread may move the stored strings.
    std::string path;
    if (fileIndex >= 0 && size_t(fileIndex) < m_FilePaths.size())
        path = m_FilePaths[size_t(fileIndex)];
    Unlock();
    return path;
}

SerializedExternalRef PathNamePersistentManager::ReferenceForFileIndex(int fileIndex)
{
    SerializedExternalRef reference;
    reference.pathName = PathForFileIndex(fileIndex);
    return reference;
}
