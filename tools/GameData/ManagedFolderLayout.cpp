/*
 * Fills a data folder's Managed folder from the files beside the builder, from an earlier build or
 * from a single assembly, and settles which assembly names the global description carries. Source
 * folders are derived from the running executable, and the copies go through one helper that turns
 * a failure into an error line. The functions share nothing but the folder on disk: the assembly
 * list is read from what lies there at that moment, so copying and compiling have to come before
 * SettleAssemblyList. Most results compare the error count before and after, so faults the caller
 * had already gathered do not turn a success into a failure.
 */
#include "tools/GameData/ManagedFolderLayout.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Runtime/Misc/ResourceManager.h"

namespace fs = std::filesystem;

namespace
{
const char* const kEngineAssembly = "NivexEngine.dll";
const char* const kGameAssembly = "Assembly-CSharp.dll";
const char* const kAssemblyPrefix = "Assembly-";
// The runtime's configs: the class libraries' native helpers, and how an
// exception on another thread is taken.
const char* const kRuntimeConfigs[] = {"mono/config", "Nivex.config"};

fs::path BuilderFolder()
{
    std::error_code failure;
    // On Linux this link leads to the running executable, so the answer does not depend on the
    // directory the builder was started from. Only when the link cannot be read does the current
    // directory stand in.
    const fs::path self = fs::read_symlink("/proc/self/exe", failure);
    return failure ? fs::current_path() : self.parent_path();
}

fs::path EngineDataFolder()
{
    // The macro is joined as a path relative to the builder; an absolute value would replace the
    // builder's folder altogether. Normalising works on the text alone, so ".." parts fold away
    // without the folder having to exist.
    return (BuilderFolder() / NIVEX_ENGINE_DATA_BESIDE_BUILDER).lexically_normal();
}

std::vector<std::string> ClassLibraries()
{
    std::vector<std::string> names;
    std::istringstream list(NIVEX_MONO_CLASS_LIBRARIES);
    for (std::string name; std::getline(list, name, ',');)
    {
        // Two commas in a row or an empty macro give empty pieces. Kept, such a piece would name
        // the engine folder itself as a file to copy.
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

bool CopyInto(const fs::path& from, const fs::path& to, std::vector<std::string>& errors)
{
    std::error_code failure;
    // The parent is made first because a name may hold a folder of its own, as "mono/config" does.
    // With the error_code overloads a failed step becomes an error line instead of an exception,
    // and the copy is skipped after a failed create, so the message tells of the first failure.
    fs::create_directories(to.parent_path(), failure);
    if (!failure)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, failure);
    if (failure)
        errors.push_back(from.string() + ": cannot be copied into " + to.parent_path().string() + ": " +
                         failure.message());
    return !failure;
}
} // namespace

std::string EngineManagedFolderBesideBuilder()
{
    return (EngineDataFolder() / "Managed").string();
}

std::string BuiltinResourcesBesideBuilder()
{
    return (EngineDataFolder() / kBuiltinResourcesFileName).string();
}

bool LayOutEngineFiles(const std::string& managedFolder, std::vector<std::string>& errors)
{
    const fs::path engine = EngineManagedFolderBesideBuilder();
    // Tested ahead of the rest so that an engine folder that was never built gives one line with
    // the target to build, not a line for each absent file.
    if (!fs::exists(engine / kEngineAssembly))
    {
        errors.push_back((engine / kEngineAssembly).string() +
                         ": no engine assembly beside the builder (the build tree's engine managed folder, "
                         "target nivex_managed, is not built)");
        return false;
    }
    std::vector<std::string> files = ClassLibraries();
    // The engine's debug symbols are held to the same rule as the libraries: without the .mdb the
    // layout fails.
    files.insert(files.end(), {kEngineAssembly, std::string(kEngineAssembly) + ".mdb"});
    files.insert(files.end(), std::begin(kRuntimeConfigs), std::end(kRuntimeConfigs));
    const size_t errorsBefore = errors.size();
    // The loop goes on after a fault, so one run names all the missing files. CopyInto's result
    // can be dropped because its error line already raises the count compared at the end.
    for (const std::string& name : files)
    {
        if (!fs::exists(engine / name))
            errors.push_back((engine / name).string() + ": missing beside the builder: the runtime needs it");
        else
            CopyInto(engine / name, fs::path(managedFolder) / name, errors);
    }
    return errors.size() == errorsBefore;
}

bool IsManagedLayoutFileName(const std::string& name)
{
    const auto endsWith = [&](const std::string& suffix) {
        // The name has to be longer than the suffix, so a file called just ".dll" does not count
        // as an assembly.
        return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (std::find(std::begin(kRuntimeConfigs), std::end(kRuntimeConfigs), name) != std::end(kRuntimeConfigs))
        return true;
    // Assemblies count only directly in the folder: "System.dll" passes, "mono/System.dll" does
    // not. The configs are matched above with their folder, which is why that test comes first.
    return name.find('/') == std::string::npos && (endsWith(".dll") || endsWith(".dll.mdb"));
}

bool CopyBuiltManagedFolder(const std::string& builtFolder, const std::string& managedFolder,
                            std::vector<std::string>& errors)
{
    const fs::path built(builtFolder);
    if (!fs::is_regular_file(built / kEngineAssembly))
    {
        errors.push_back(builtFolder + ": no " + kEngineAssembly + ": --managed takes a data folder's Managed");
        return false;
    }
    const size_t errorsBefore = errors.size();
    std::error_code failure;
    // The walk is recursive because mono/config lies a folder down. A read error ends the loop
    // through failure, which is reported after it.
    for (fs::recursive_directory_iterator entry(built, failure), end; !failure && entry != end;
         entry.increment(failure))
    {
        // The generic form has forward slashes on any platform, as the config names and the slash
        // test in IsManagedLayoutFileName expect.
        const std::string name = entry->path().lexically_relative(built).generic_string();
        if (entry->is_regular_file() && IsManagedLayoutFileName(name))
            CopyInto(entry->path(), fs::path(managedFolder) / name, errors);
    }
    if (failure)
        errors.push_back(builtFolder + ": cannot be read: " + failure.message());
    return errors.size() == errorsBefore;
}

bool AddFurtherAssembly(const std::string& assembly, const std::string& managedFolder,
                        std::vector<std::string>& errors)
{
    const fs::path path(assembly);
    const std::string name = path.filename().string();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // Assembly-CSharp.dll is refused because the copy would overwrite the compiled scripts or be
    // overwritten by them.
    if (name.rfind(kAssemblyPrefix, 0) != 0 || path.extension() != ".dll" || name == kGameAssembly)
    {
        errors.push_back(assembly + ": a further assembly is named Assembly-NAME.dll (not Assembly-CSharp.dll, "
                                    "which the scripts compile into)");
        return false;
    }
    if (!fs::is_regular_file(path))
    {
        errors.push_back(assembly + ": no such assembly");
        return false;
    }
    return CopyInto(path, fs::path(managedFolder) / name, errors);
}

std::vector<std::string> ScriptAssemblyList(const std::string& managedFolder)
{
    std::vector<std::string> assemblies = {kEngineAssembly};
    // Without the game's assembly the list is the engine's alone, even if further assemblies lie
    // in the folder.
    if (!fs::exists(fs::path(managedFolder) / kGameAssembly))
        return assemblies;
    // The empty name fills index 1, so the game's assembly stands at index 2 and further ones
    // start at 3.
    assemblies.insert(assemblies.end(), {"", kGameAssembly});
    std::vector<std::string> further;
    std::error_code failure;
    for (fs::directory_iterator entry(managedFolder, failure), end; !failure && entry != end;
         entry.increment(failure))
    {
        const std::string name = entry->path().filename().string();
        if (name.rfind(kAssemblyPrefix, 0) == 0 && entry->path().extension() == ".dll" && name != kGameAssembly)
            further.push_back(name);
    }
    // A directory is read in no fixed order; sorting gives the same list for the same files.
    std::sort(further.begin(), further.end());
    assemblies.insert(assemblies.end(), further.begin(), further.end());
    return assemblies;
}

namespace
{
std::string BuiltAssemblies(const std::string& managedFolder)
{
    std::string built;
    for (const std::string& file : ScriptAssemblyList(managedFolder))
    {
        // The placeholder is left out of the text, which reads for instance "NivexEngine.dll,
        // Assembly-CSharp.dll".
        if (!file.empty())
            built += (built.empty() ? "" : ", ") + file;
    }
    return built;
}
} // namespace

bool SettleAssemblyList(Description& global, const std::string& managedFolder, std::vector<std::string>& errors)
{
    if (!global.contains("assemblies"))
    {
        // This is the one place where the description is changed; a list that was given is only
        // checked.
        global["assemblies"] = ScriptAssemblyList(managedFolder);
        return true;
    }
    const Description& listed = global["assemblies"];
    if (!listed.is_array())
    {
        errors.push_back("global.jsonc: /assemblies: a list of assembly file names (leave it out for what was built)");
        return false;
    }
    const size_t errorsBefore = errors.size();
    for (size_t index = 0; index < listed.size(); ++index)
    {
        if (!listed[index].is_string())
            continue; // the builder names the entry that is no file name
        const std::string name = listed[index].get<std::string>();
        // The player joins each name to the Managed folder: a name that
        // reached another folder would load whatever lies there.
        if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        {
            errors.push_back("global.jsonc: /assemblies: " + name +
                             ": an assembly is named by its file name in the data folder's Managed, without \"/\", "
                             "\"\\\" or \"..\"");
            continue;
        }
        // An empty name counts as absent: that is right for the placeholder at index 1 and a fault
        // at any other index.
        const bool present = !name.empty() && fs::is_regular_file(fs::path(managedFolder) / name);
        // Index 1 turns the rule round: a name that is a file of the folder is refused there, as
        // it would silently not be loaded, while an empty or unknown name passes.
        if (index == 1 && present)
            errors.push_back("global.jsonc: /assemblies: " + name +
                             " stands at index 1, which the player never loads (leave \"assemblies\" out, or put "
                             "\"\" there)");
        else if (index != 1 && !present)
            errors.push_back("global.jsonc: /assemblies: " + (name.empty() ? std::string("\"\"") : name) +
                             " is not in the data folder's Managed (built: " + BuiltAssemblies(managedFolder) + ")");
    }
    return errors.size() == errorsBefore;
}
