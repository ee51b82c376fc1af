#pragma once
// Where a build may put its data folder, and putting it there. The build
// writes DATA.tmp beside DATA, then moves DATA aside as DATA.old, the new
// folder in as DATA, and removes DATA.old: the builder removes or replaces
// only what it made itself. DATA, DATA.tmp and DATA.old are each absent,
// empty, or a folder of this builder's (its mark, build-manifest.json, and
// nothing a build does not write), and none of them is the root, the
// working folder or a folder above it, nor is, holds or lies inside a
// content or scripts folder of the build.

#include <string>
#include <vector>

// The builder's mark in every folder it writes, finished or not.
extern const char* const kDataFolderMark;

struct DataFolderInputs
{
    // The content folder and the --scripts folders.
    std::vector<std::string> sourceFolders;
    // --managed, --assembly and --resources: read before DATA is replaced,
    // so they may lie inside it, but not inside DATA.tmp or DATA.old.
    std::vector<std::string> readInputs;
};

// The data folder a build writes for --out, absolute and normal (without a
// trailing separator).
std::string DataFolderOfOutOption(const std::string& out);

// False with one line naming the folder and why it may not be written;
// nothing is touched either way.
bool CheckDataFolderTarget(const std::string& target, const DataFolderInputs& inputs, std::string& error);

// Makes DATA.tmp, marked as the builder's at once: a build stopped before
// its end leaves a folder the next build knows as its own.
bool StartUnfinishedFolder(const std::string& target, std::string& finished, std::string& error);

// Puts the finished folder in place of target (checked before by
// CheckDataFolderTarget). False with the reason; the old data folder is
// then whole under its own name (or, when even that could not be done, the
// line says where it is). A DATA.old that cannot be removed after the new
// folder is in place is only told of in notice.
bool ReplaceDataFolder(const std::string& finished, const std::string& target, std::string& error,
                       std::string& notice);
