// nivex-game-data: the game's data builder (GameDataHelp.cpp: every verb,
// option and folder, printed by --help).
//
//   nivex-game-data build CONTENT --out DIR [--scripts FOLDER]... [--assembly FILE]...
//                                 [--resources FILE] [--managed FOLDER]
//       Checks every description of the content folder, compiles the
//       scripts, lays out DIR.tmp (its Managed folder from beside the
//       builder), writes the data files and renames it over DIR. Any fault
//       prints its lines and exits 1 with DIR untouched; so does a DIR (or
//       DIR.tmp, DIR.old) that is not the builder's own
//       (DataFolderReplacement.h), and a second build into DIR while one
//       runs (DataFolderLock.h). Files of the old DIR that the builder did
//       not write stay, in DIR.kept, named in a line. With --managed the
//       scripts are taken as built in FOLDER, copied in. Managed/digests
//       lists the SHA-256 of every file.
//   nivex-game-data literals CONTENT --out DIR
//       Writes GameLiterals.cs and GameTexts.cs into DIR.
//   nivex-game-data dump FILE [--data DIR]
//       Prints a data file's objects as JSON; with the data folder, script
//       components show their script's fields, and one whose fields cannot
//       be read is named in a line and exits 1.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/DataFolderLock.h"
#include "tools/GameData/DataFolderReplacement.h"
#include "tools/GameData/GameDataBuilder.h"
#include "tools/GameData/GameDataDump.h"
#include "tools/GameData/GameDataHelp.h"
#include "tools/GameData/GameDescription.h"
#include "tools/GameData/GameLiterals.h"
#include "tools/GameData/GameBuildInputs.h"
#include "tools/GameData/ManagedFolderLayout.h"
#include "tools/GameData/TextureDrawingPool.h"
#include "tools/lib/ManagedToolRuntime.h"

namespace fs = std::filesystem;

namespace
{
struct Arguments
{
    std::string command;
    std::string input;
    std::map<std::string, std::string> options;
    // The options that may be given more than once, in their order.
    std::vector<std::string> scripts, assemblies;
};

bool ParseArguments(int argc, char** argv, Arguments& out)
{
    if (argc < 3)
        return false;
    out.command = argv[1];
    // Absolute: the makers open files relative to the content folder after
    // the runtime has set its own base directory.
    out.input = std::filesystem::absolute(argv[2]).string();
    for (int i = 3; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option.rfind("--", 0) != 0 || i + 1 >= argc)
            return false;
        if (option == "--scripts")
            out.scripts.push_back(argv[i + 1]);
        else if (option == "--assembly")
            out.assemblies.push_back(argv[i + 1]);
        else
            out.options[option.substr(2)] = argv[i + 1];
    }
    return true;
}

void PrintLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fprintf(stderr, "%s\n", line.c_str());
}

int PrintErrors(const std::vector<std::string>& errors)
{
    PrintLines(errors);
    return 1;
}

// Only in the tests' build of the builder: a shell command run after the
// data is built and before the old folder is replaced, so that what
// happens to that folder meanwhile can be arranged without racing the
// build. The builder users run has no such step.
void RunTestStepBeforeReplacing()
{
#ifdef NIVEX_GAME_DATA_TEST_HOOKS
    const char* command = std::getenv("NIVEX_GAME_DATA_TEST_BEFORE_REPLACING");
    if (command != nullptr && *command != '\0' && std::system(command) != 0)
        std::fprintf(stderr, "NIVEX_GAME_DATA_TEST_BEFORE_REPLACING: the command failed\n");
#endif
}

// The file-creation mask, read as main starts, before any thread: reading
// it means setting it for a moment, and a file another thread made in that
// moment would get the wrong mode.
mode_t gFileCreationMask = 022;

// Why the literals may not replace the file at path; empty when there is
// none, or it is theirs: a plain file that begins with their header line.
std::string WhyNotGeneratedSource(const fs::path& path)
{
    std::error_code failure;
    const fs::file_status status = fs::symlink_status(path, failure);
    if (!fs::exists(status))
        return std::string();
    // Opened only once it is known to be a plain file: a FIFO at the name
    // would hold the open for ever.
    std::string first;
    if (fs::is_regular_file(status))
    {
        std::ifstream existing(path, std::ios::binary);
        if (std::getline(existing, first) && first + "\n" == kGeneratedSourceHeader)
            return std::string();
    }
    return path.string() + ": not written by nivex-game-data literals (its first line is not \"" +
           std::string(kGeneratedSourceHeader, std::strlen(kGeneratedSourceHeader) - 1) +
           "\"): it is left as it is; give --out a folder of its own";
}

// Puts text at path in one step (a new file renamed over it, never a link's
// target written through), checked again just before: a source of the
// user's put there since the first check stays as it is.
bool ReplaceGeneratedSource(const fs::path& path, const std::string& text, std::string& error)
{
    std::string written = path.string() + ".XXXXXX";
    const int descriptor = mkstemp(written.data());
    // As an ordinary new file would be, not mkstemp's owner-only mode.
    bool whole = descriptor >= 0 && fchmod(descriptor, 0666 & ~gFileCreationMask) == 0;
    for (size_t done = 0; whole && done < text.size();)
    {
        const ssize_t count = write(descriptor, text.data() + done, text.size() - done);
        whole = count > 0;
        done += whole ? size_t(count) : 0;
    }
    if (descriptor >= 0 && close(descriptor) != 0)
        whole = false;
    error = whole ? WhyNotGeneratedSource(path) : path.string() + ": cannot be written: " + std::strerror(errno);
    std::error_code failure;
    if (error.empty())
        fs::rename(written, path, failure);
    if (failure)
        error = path.string() + ": cannot be written: " + failure.message();
    if (!error.empty() && descriptor >= 0)
        fs::remove(written, failure);
    return error.empty();
}

bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return bool(file);
}

int Literals(const Arguments& arguments)
{
    std::vector<std::string> errors;
    ContentDescription content;
    // What is read of content that does not describe a game whole would
    // only add lines of its own to the description's.
    if (!LoadContentDescription(arguments.input, content, errors))
        return PrintErrors(errors);
    std::string literals;
    WriteGameLiterals(content.constants, literals, errors);
    std::vector<std::string> keys;
    if (content.hasTextTable)
    {
        std::vector<std::string> messages;
        const Description rules = content.constants.contains("texts") ? content.constants["texts"] : Description();
        TextTableKeys({{"table", "texts/en.tsv"}, {"rules", rules}}, arguments.input, keys, messages);
        for (const std::string& message : messages)
            errors.push_back("texts/en.tsv: /: " + message);
    }
    if (!errors.empty())
        return PrintErrors(errors);
    const fs::path folder = arguments.options.at("out");
    // Neither is written while either is a file of the user's.
    for (const char* name : {"GameLiterals.cs", "GameTexts.cs"})
    {
        const std::string why = WhyNotGeneratedSource(folder / name);
        if (!why.empty())
            return PrintErrors({why});
    }
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::string error;
    if (!ReplaceGeneratedSource(folder / "GameLiterals.cs", literals, error) ||
        !ReplaceGeneratedSource(folder / "GameTexts.cs", WriteGameTexts(keys), error))
        return PrintErrors({error});
    return 0;
}

// Shaders and materials, made to be read or built, build their passes on a device.
bool StartHeadlessDevice()
{
    static EGLHeadlessSurface surface;
    return CreateHeadlessGfxDevice(surface, 16, 16) != nullptr;
}

int Build(const Arguments& arguments)
{
    // Where the data goes is settled before anything is read or written:
    // the builder removes and replaces only folders it made itself.
    const std::string target = DataFolderOfOutOption(arguments.options.at("out"));
    DataFolderInputs places{{arguments.input}, arguments.assemblies};
    places.sourceFolders.insert(places.sourceFolders.end(), arguments.scripts.begin(), arguments.scripts.end());
    for (const char* option : {"managed", "resources"})
    {
        if (arguments.options.count(option))
            places.readInputs.push_back(arguments.options.at(option));
    }
    std::string error;
    // A place no build may use is refused before the lock is made beside it;
    // what the folders hold is looked at under the lock, as another build
    // into them changes it while it runs.
    if (!CheckDataFolderPlace(target, places, error))
        return PrintErrors({error});
    DataFolderLock lock;
    if (!lock.Take(target, error) || !CheckDataFolderTarget(target, places, error))
        return PrintErrors({error});

    std::vector<std::string> errors;
    ContentDescription content;
    if (!LoadContentDescription(arguments.input, content, errors))
        return PrintErrors(errors);
    // The pictures are drawn while the scripts compile and the device and
    // the managed runtime start.
    std::unique_ptr<TextureDrawingPool> texturesDrawnAhead = GameDataBuilder::DrawTexturesAhead(content);
    std::string finishedName;
    std::vector<std::string> notices;
    const bool started = StartUnfinishedFolder(target, finishedName, error, notices);
    PrintLines(notices);
    if (!started)
        return PrintErrors({error});
    const fs::path finished = finishedName;
    std::error_code ignored;
    // Nothing of a failed build stays: the old folder is as it was.
    const auto failed = [&](const std::vector<std::string>& lines) {
        notices.clear();
        DiscardUnfinishedFolder(finished.string(), target, notices);
        PrintLines(notices);
        return PrintErrors(lines);
    };
    const BuildInputs inputs{arguments.scripts, arguments.assemblies,
                             arguments.options.count("managed") ? arguments.options.at("managed") : "",
                             arguments.options.count("resources") ? arguments.options.at("resources") : ""};
    std::string managedFolder, resourcesFile;
    if (!PrepareBuildInputs(inputs, content, finished.string(), managedFolder, resourcesFile, errors))
        return failed(errors);

    if (!StartHeadlessDevice())
        return failed({"no headless graphics context: the game's shaders cannot be built"});
    // The script manager finds the assemblies as "Managed/NAME" from the folder above.
    MonoManager* manager =
        StartManagedToolRuntime(fs::path(managedFolder).parent_path().string(), ScriptAssemblyList(managedFolder), error);
    if (manager == nullptr)
        return failed({error + ": the game's scripts cannot be used"});

    // The built-in resources, loaded on demand: the makers use some of them
    // (the font shader), and references to them point into that file.
    std::unique_ptr<PathNamePersistentManager> persistentManager;
    if (!resourcesFile.empty())
    {
        persistentManager.reset(new PathNamePersistentManager(2));
        AddBuiltinResourcesPathRemap(*persistentManager, fs::path(resourcesFile).parent_path().string());
        GetBuiltinResourceManager().RegisterBuiltinResources();
    }

    int status = 0;
    {
        GameDataBuilder builder(content, manager);
        builder.TakeTexturesDrawnAhead(std::move(texturesDrawnAhead));
        const bool madeAll = builder.Make(errors);
        PrintLines(builder.Warnings());
        if (!madeAll || !builder.Write(finished.string(), errors))
            status = PrintErrors(errors);
        if (status == 0 && !WriteText(finished / "constants.json", content.constants.dump(2) + "\n"))
            status = PrintErrors({(finished / "constants.json").string() + ": cannot be written"});
        if (status == 0 && !WriteText(finished / kDataFolderMark, builder.ManifestJson()))
            status = PrintErrors({(finished / kDataFolderMark).string() + ": cannot be written"});
        if (status == 0 && !resourcesFile.empty())
        {
            fs::copy_file(resourcesFile, finished / kBuiltinResourcesFileName, fs::copy_options::overwrite_existing,
                          ignored);
            if (ignored)
                status = PrintErrors({resourcesFile + ": cannot be copied: " + ignored.message()});
        }
        // The player checks every file against its digest as it first opens
        // it; the list is written last, from the files as built.
        if (status == 0 && !WriteGameFileDigests(finished.string(), managedFolder,
                                                 (fs::path(managedFolder) / "digests").string(), error))
            status = PrintErrors({error + ": the game files' digests cannot be written"});
        if (status == 0)
            RunTestStepBeforeReplacing();
        // The files of the user's kept from the old folders are told of,
        // and the build still succeeds: its data folder is whole and in
        // place, and nothing of the user's is lost.
        notices.clear();
        if (status == 0 && !ReplaceDataFolder(finished.string(), target, error, notices))
            status = PrintErrors({error});
        if (status != 0)
            DiscardUnfinishedFolder(finished.string(), target, notices);
        PrintLines(notices);
    }
    StopManagedToolRuntime(manager);
    return status;
}

int Dump(const Arguments& arguments)
{
    if (!StartHeadlessDevice())
        return PrintErrors({"no headless graphics context: materials cannot be read"});
    // Absolute, as the file is: the runtime sets its own base directory.
    const std::string dataFolder = arguments.options.count("data") && !arguments.options.at("data").empty()
                                       ? fs::absolute(arguments.options.at("data")).lexically_normal().string()
                                       : std::string();
    MonoManager* manager = nullptr;
    std::string error;
    if (!dataFolder.empty())
    {
        const std::string managedFolder = (fs::path(dataFolder) / "Managed").string();
        manager = StartManagedToolRuntime(dataFolder, ScriptAssemblyList(managedFolder), error);
        if (manager == nullptr)
            return PrintErrors({error});
    }
    std::vector<std::string> unshown;
    const nlohmann::ordered_json dump = DumpDataFile(arguments.input, dataFolder, manager, error, &unshown);
    int status = 0;
    if (dump.is_null())
        status = PrintErrors({error});
    else
    {
        std::cout << dump.dump(2) << "\n";
        // A script component whose fields the folder cannot read is shown
        // without them, and the dump fails: nothing is left out in silence.
        if (!unshown.empty())
            status = PrintErrors(unshown);
    }
    if (manager != nullptr)
        StopManagedToolRuntime(manager);
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    gFileCreationMask = umask(0);
    umask(gFileCreationMask);
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
    {
        std::printf("%s", kGameDataHelp);
        return 0;
    }
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments) ||
        (arguments.command != "build" && arguments.command != "literals" && arguments.command != "dump") ||
        (arguments.command != "dump" && arguments.options.count("out") == 0))
    {
        std::fprintf(stderr, "%s", kGameDataUsage);
        return 2;
    }
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    if (arguments.command == "literals")
        return Literals(arguments);
    if (arguments.command == "dump")
        return Dump(arguments);
    return Build(arguments);
}
