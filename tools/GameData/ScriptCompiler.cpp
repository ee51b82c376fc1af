/*
 * Gathers C# source paths from folders and runs the compiler on them as a child process, turning
 * whatever goes wrong into lines in the caller's error list. The search yields a sorted list that
 * the compile step takes as its input, after checking that each path can be handed over. The
 * child's two output streams come back through one pipe as a single text, which is split into
 * error lines only when the compile fails. Nothing is kept between calls.
 */
#include "tools/GameData/ScriptCompiler.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Utilities/UTF8.h"

extern char** environ;

namespace fs = std::filesystem;

namespace
{
const char* const kCompiler = "mcs";

// The child's output, its standard error joined to its standard output;
// false when it cannot be started.
bool RunCapturing(const std::vector<std::string>& arguments, std::string& output, int& status)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> argv;
    // The pointers borrow the strings in arguments, which must stay unchanged until the spawn
    // returns; the closing null marks the end of the vector.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the read loop: while it is open, read never reports
    // the end of the output and the loop would hang.
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    ssize_t count;
    // Reading to the end comes before waitpid, since a child that fills the pipe blocks until
    // someone drains it and would never exit.
    while ((count = read(pipeEnds[0], buffer, sizeof(buffer))) != 0)
    {
        if (count > 0)
            output.append(buffer, size_t(count));
        else if (errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int waited = 0;
    while (waitpid(child, &waited, 0) < 0 && errno == EINTR)
    {
    }
    // A child ended by a signal has no exit code; -1 keeps it from passing for success.
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return true;
}
} // namespace

bool FindScriptSources(const std::vector<std::string>& folders, std::vector<std::string>& sources,
                       std::vector<std::string>& errors)
{
    // The caller's list may already hold lines, so success is judged by growth, not by emptiness.
    const size_t errorsBefore = errors.size();
    for (const std::string& folder : folders)
    {
        std::error_code failure;
        if (!fs::is_directory(folder, failure))
        {
            errors.push_back(folder + ": no scripts folder");
            continue;
        }
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator entry(folder, failure), end; !failure && entry != end;
             entry.increment(failure))
        {
            if (entry->path().extension() == ".cs" && entry->is_regular_file(failure))
                found.push_back(entry->path().string());
        }
        if (failure)
            errors.push_back(folder + ": cannot be read: " + failure.message());
        else if (found.empty())
            errors.push_back(folder + ": no script (*.cs) in the scripts folder");
        // Directory iteration has no fixed order. Sorting is per folder, so folders {"b", "a"}
        // give all of b's scripts first, then a's.
        std::sort(found.begin(), found.end());
        sources.insert(sources.end(), found.begin(), found.end());
    }
    return errors.size() == errorsBefore;
}

bool CompileScripts(const std::vector<std::string>& sources, const std::string& engineAssembly,
                    const std::string& assembly, std::vector<std::string>& errors)
{
    // The compiler runs on the script runtime, which takes its arguments
    // only as UTF-8 text and refuses any other in two lines of its own that
    // name an argument's number: a path it cannot take is named here, once.
    std::vector<std::string> paths = {engineAssembly, assembly};
    paths.insert(paths.end(), sources.begin(), sources.end());
    for (const std::string& path : paths)
        if (!IsValidUTF8(path.data(), path.size()))
        {
            errors.push_back(path + ": the C# compiler cannot take this path (it is not UTF-8 text); rename or move "
                                    "the folder");
            return false;
        }
    std::vector<std::string> arguments = {kCompiler, "-nologo", "-target:library", "-warnaserror+",
                                          "-r:" + engineAssembly, "-out:" + assembly};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    std::string output;
    int status = -1;
    if (!RunCapturing(arguments, output, status))
    {
        errors.push_back(std::string(kCompiler) + ": the C# compiler cannot be started (is it on PATH?)");
        return false;
    }
    // Exit code 0 counts only if the assembly is there too; any output is then dropped.
    if (status == 0 && fs::exists(assembly))
        return true;
    const size_t errorsBefore = errors.size();
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty())
            errors.push_back(line);
    }
    // A compiler that fails silently still leaves one line, ending in "(status -1)" if a signal
    // killed it.
    if (errors.size() == errorsBefore)
        errors.push_back(std::string(kCompiler) + ": the scripts do not compile (status " + std::to_string(status) +
                         ")");
    return false;
}
