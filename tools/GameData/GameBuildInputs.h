#pragma once
// What a build takes beside the content folder, made ready before the
// managed runtime starts: the data folder's Managed folder (laid out and the
// scripts compiled into it, or one built already), the assembly list, and
// the built-in resources file.

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

struct BuildInputs
{
    // --scripts folders, compiled together into Assembly-CSharp.dll.
    std::vector<std::string> scriptFolders;
    // --assembly files compiled elsewhere, copied in beside it.
    std::vector<std::string> furtherAssemblies;
    // --managed: a Managed folder whose scripts are built already, copied in.
    std::string builtManagedFolder;
    // --resources; empty for the file beside the builder.
    std::string resourcesFile;
};

// Lays out finishedFolder/Managed (from a built one when given) and settles
// content.global's "assemblies"; managedFolder and resourcesFile (empty
// when the content needs none and none is found) are what the build uses.
// False with the faults' lines.
bool PrepareBuildInputs(const BuildInputs& inputs, ContentDescription& content, const std::string& finishedFolder,
                        std::string& managedFolder, std::string& resourcesFile, std::vector<std::string>& errors);
