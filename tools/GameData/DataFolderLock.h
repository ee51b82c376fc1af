#pragma once
// One build at a time into a data folder: DATA.lock beside DATA, held with
// flock for the whole build. A second build into the same DATA is refused
// at once with one line; builds into other folders, even beside it (two
// games in one build tree), run side by side. The file is opened for
// reading and writing, so an exclusive lock holds on network file systems
// too, and is removed at the end only while it is still the file this
// build locked and holds the builder's own line (a file of that name the
// user made stays).

#include <string>

class DataFolderLock
{
public:
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False with one line naming the lock file and why (another build
    // holds it, or it cannot be opened).
    bool Take(const std::string& target, std::string& error);

private:
    int m_Descriptor = -1;
    std::string m_Path;
};
