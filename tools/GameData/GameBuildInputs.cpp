/*
 * Fills the data folder's Managed folder, either by copying a built one or by laying out the
 * engine files and compiling the scripts beside them. It then picks the resources file, and last
 * settles the assembly list against the folder just filled. A step that fails ends the run, so
 * later steps can count on the earlier ones, and the reasons are left in errors.
 */
#include "tools/GameData/GameBuildInputs.h"

#include <filesystem>

#include "Runtime/Misc/ResourceManager.h"
#include "tools/GameData/ManagedFolderLayout.h"
#include "tools/GameData/ScriptCompiler.h"

namespace fs = std::filesystem;

namespace
{
bool LayOutManagedFolder(const BuildInputs& inputs, const std::string& managedFolder,
                         std::vector<std::string>& errors)
{
    // The sources are looked for first: a wrong folder fails before anything is copied.
    std::vector<std::string> sources;
    if (!FindScriptSources(inputs.scriptFolders, sources, errors) || !LayOutEngineFiles(managedFolder, errors))
        return false;
    const fs::path managed(managedFolder);
    // The compiler is handed the NivexEngine.dll in this folder, so the engine files must be laid
    // out first. Without sources the step is skipped and is no failure.
    if (!sources.empty() &&
        !CompileScripts(sources, (managed / "NivexEngine.dll").string(), (managed / "Assembly-CSharp.dll").string(),
                        errors))
        return false;
    bool added = true;
    // The call stands before "&& added", so one failed assembly does not keep the others from
    // being tried and reported.
    for (const std::string& assembly : inputs.furtherAssemblies)
        added = AddFurtherAssembly(assembly, managedFolder, errors) && added;
    return added;
}

// A file given by option wins over the one beside the builder. With neither, resourcesFile keeps
// what the caller passed in, and this fails only when the content uses built-in resources.
bool FindResourcesFile(const BuildInputs& inputs, const ContentDescription& content, std::string& resourcesFile,
                       std::vector<std::string>& errors)
{
    if (!inputs.resourcesFile.empty())
    {
        const fs::path given = fs::absolute(inputs.resourcesFile);
        // The file name itself must match, so a renamed copy is refused.
        if (given.filename() != kBuiltinResourcesFileName || !fs::is_regular_file(given))
        {
            errors.push_back(given.string() + ": no built-in resources file \"" + kBuiltinResourcesFileName + "\"");
            return false;
        }
        resourcesFile = given.string();
        return true;
    }
    const std::string beside = BuiltinResourcesBesideBuilder();
    if (fs::is_regular_file(beside))
        resourcesFile = beside;
    else if (UsesBuiltinResources(content))
    {
        errors.push_back(beside + ": no built-in resources beside the builder, and the content refers to them "
                                  "(\"builtin:\"): give --resources FILE");
        return false;
    }
    return true;
}
} // namespace

bool PrepareBuildInputs(const BuildInputs& inputs, ContentDescription& content, const std::string& finishedFolder,
                        std::string& managedFolder, std::string& resourcesFile, std::vector<std::string>& errors)
{
    managedFolder = (fs::path(finishedFolder) / "Managed").string();
    if (!inputs.builtManagedFolder.empty())
    {
        if (!inputs.scriptFolders.empty() || !inputs.furtherAssemblies.empty())
        {
            errors.push_back("--managed takes the scripts as built: give it without --scripts or --assembly");
            return false;
        }
        // Copied, never moved: the folder given (the old data folder's own,
        // say) stays whole whatever becomes of this build.
        if (!CopyBuiltManagedFolder(fs::absolute(inputs.builtManagedFolder).string(), managedFolder, errors))
            return false;
    }
    else if (!LayOutManagedFolder(inputs, managedFolder, errors))
        return false;
    // A missing resources file returns before content.global is handed on to be settled.
    return FindResourcesFile(inputs, content, resourcesFile, errors) &&
           SettleAssemblyList(content.global, managedFolder, errors);
}
