#pragma once
// Where a build may put its data folder, and putting it there. The build
// writes DATA.tmp beside DATA, then moves DATA aside as DATA.old, the new
// folder in as DATA, and removes DATA.old. Before the build starts, DATA,
// DATA.tmp and DATA.old are each absent, empty, or a folder of this
// builder's (its mark, build-manifest.json, and only names a build
// writes), and none of them is the root, the working folder or a folder
// above it, nor is, holds or lies inside a content or scripts folder of
// the build: else nothing is touched.
//
// A folder is removed file by file, each checked as it goes: in a finished
// one only a file its own digest list names, with the digest it gives, is
// the builder's (and the list); in an unfinished DATA.tmp, a file with a
// name a build writes. Anything else, at any depth, and anything put there
// during the build, stays: the folder holding it is moved to DATA.kept (or
// DATA.kept-2, ...), and a notice names it and each file and why. The build
// itself still succeeds.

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

// The part of the check that looks at the three paths alone (the root, the
// working folder, the content and scripts folders), never at what the
// folders hold: a place no build may use is refused before anything, even
// the build's lock beside it, is made. False with one line.
bool CheckDataFolderPlace(const std::string& target, const DataFolderInputs& inputs, std::string& error);

// The whole check: the place, then what DATA, DATA.tmp and DATA.old hold.
// A build makes it while it holds the lock, as what they hold is what
// another build into DATA changes while it runs. False with one line
// naming the folder and why it may not be written; nothing is touched
// either way.
bool CheckDataFolderTarget(const std::string& target, const DataFolderInputs& inputs, std::string& error);

// Makes DATA.tmp, marked as the builder's at once: a build stopped before
// its end leaves a folder the next build knows as its own. An earlier
// build's DATA.tmp is removed first, as above (notices).
bool StartUnfinishedFolder(const std::string& target, std::string& unfinished, std::string& error,
                           std::vector<std::string>& notices);

// Removes a failed build's DATA.tmp, as above.
void DiscardUnfinishedFolder(const std::string& unfinished, const std::string& target,
                             std::vector<std::string>& notices);

// Puts the finished folder in place of target (checked before by
// CheckDataFolderTarget), then removes the old one as above. False with
// the reason; the old data folder is then whole under its own name (or,
// when even that could not be done, the line says where it is). No rename
// replaces anything: a folder made meanwhile under DATA or DATA.old fails
// the step instead.
bool ReplaceDataFolder(const std::string& finished, const std::string& target, std::string& error,
                       std::vector<std::string>& notices);
