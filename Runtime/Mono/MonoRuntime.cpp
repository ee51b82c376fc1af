#include "Runtime/Mono/MonoRuntime.h"

#include <cstring>

#include "Runtime/BaseClasses/ManagedHandleServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

const char* const kRootDomainName = "Nivex Root Domain";
const char* const kManagedRuntimeVersion = "v4.0.30319";

std::vector<std::string> gPlatformAssemblyFolders;

namespace
{
MonoDomain* gRootDomain = nullptr;
InternalCallInstaller gInternalCallInstaller = nullptr;
bool gInternalCallsInstalled = false;

// Once the root domain exists and the bindings have given their installer,
// whichever comes last (the player starts the runtime before it registers the
// engine's classes); the scripts' assemblies load after both.
void InstallInternalCallsOnce()
{
    if (gRootDomain == nullptr || gInternalCallInstaller == nullptr || gInternalCallsInstalled)
        return;
    gInternalCallsInstalled = true;
    gInternalCallInstaller();
}
thread_local bool tThreadAttached = false;

// The name of the file, in the configuration folder, that sets the domain's
// runtime options: the legacy policy for unhandled exceptions on other threads.
const char* const kDomainConfigFileName = "Nivex.config";

// Wrapper handles for the object layer. Handles on wrappers are pinned strong
// handles; with the non-moving collector a wrapper's address never changes.
class MonoManagedHandleServices : public ManagedHandleServices
{
public:
    uint32_t NewStrongHandle(void* wrapper) override
    {
        return mono_gchandle_new(static_cast<MonoObject*>(wrapper), 1);
    }
    uint32_t NewWeakHandle(void* wrapper) override
    {
        return mono_gchandle_new_weakref(static_cast<MonoObject*>(wrapper), 1);
    }
    void* GetHandleTarget(uint32_t handle) override { return mono_gchandle_get_target(handle); }
    void FreeHandle(uint32_t handle) override { mono_gchandle_free(handle); }
    void ClearCachedNativePointer(void* wrapper) override
    {
        SetWrapperCachedNativePointer(static_cast<MonoObject*>(wrapper), nullptr);
    }
};

MonoManagedHandleServices gHandleServices;
} // namespace

// The runtime's own UTF-8 to UTF-16 conversion, exported but not declared
// in its headers: null, with the error set, for text it cannot convert.
extern "C" mono_unichar2* monoeg_g_utf8_to_utf16(const char* text, long length, long* read, long* written,
                                                 void** error);
extern "C" void monoeg_g_free(void* memory);
extern "C" void monoeg_g_error_free(void* error);

namespace
{
std::string ParentFolder(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}

void SetInternalCallInstaller(InternalCallInstaller installer)
{
    gInternalCallInstaller = installer;
    InstallInternalCallsOnce();
}

bool ScriptRuntimeTakesPath(const std::string& path)
{
    void* error = nullptr;
    mono_unichar2* converted = monoeg_g_utf8_to_utf16(path.c_str(), long(path.size()), nullptr, nullptr, &error);
    if (error != nullptr)
        monoeg_g_error_free(error);
    monoeg_g_free(converted);
    return converted != nullptr;
}

bool StartMonoRuntime(const std::vector<std::string>& folders, const std::string& configFolder)
{
    if (gRootDomain != nullptr)
    {
        ErrorString("The managed runtime is already running");
        return false;
    }
    if (folders.empty())
    {
        ErrorString("The managed runtime needs at least one assembly folder");
        return false;
    }

    for (const std::string& folder : folders)
        if (!ScriptRuntimeTakesPath(folder) || !ScriptRuntimeTakesPath(configFolder))
        {
            ErrorString("The managed runtime cannot take the folder " +
                        (ScriptRuntimeTakesPath(folder) ? configFolder : folder) +
                        " (its path is not UTF-8 text)");
            return false;
        }
    for (size_t i = 0; i < folders.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", int(i), folders[i].c_str());

    mono_set_dirs(folders[0].c_str(), configFolder.c_str());
    std::string searchPath;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        if (i != 0)
            searchPath += ':';
        searchPath += folders[i];
    }
    mono_set_assemblies_path(searchPath.c_str());
    gPlatformAssemblyFolders = folders;

    // The class libraries find their native helpers through the configuration
    // folder's "mono/config"; without it even number formatting fails.
    mono_config_parse(nullptr);
    // Float arithmetic is evaluated through double, as the managed API expects;
    // the runtime's single-precision mode would change results.
    mono_set_defaults(0, mono_parse_default_optimizations("-float32"));
    // Source files and lines in managed stack traces.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    MonoDomain* domain = mono_jit_init_version(kRootDomainName, kManagedRuntimeVersion);
    if (domain == nullptr)
        return false;
    gRootDomain = domain;
    // The runtime hands the starting thread back in its GC-safe state, as if
    // it would only ever enter managed code through invoke wrappers. The
    // engine's main thread calls the runtime directly all frame long
    // (wrappers, arrays, strings made outside any managed call), and some of
    // those entry points do not switch state themselves: an allocation there
    // that starts a collection aborts the process ("Cannot transition thread
    // ... from STATE_BLOCKING with DO_BLOCKING"). Leave the safe state for
    // good, as the loading thread is after mono_thread_attach; the collector
    // stops GC-unsafe threads with the others.
    void* stackMark = nullptr;
    mono_threads_enter_gc_unsafe_region_unbalanced(&stackMark);

    mono_thread_set_main(mono_thread_current());
    tThreadAttached = true;
    std::string domainConfig = PathJoin(configFolder, kDomainConfigFileName);
    mono_domain_set_config(domain, folders[0].c_str(), domainConfig.c_str());

    SetManagedHandleServices(&gHandleServices);
    InstallMonoScriptingHooks();
    InstallInternalCallsOnce();
    return true;
}

void CleanupMonoRuntime()
{
    if (gRootDomain == nullptr)
        return;
    SetManagedLogCallback(nullptr, false);
    SetLogMessageCallback(nullptr);
    mono_runtime_set_shutting_down();
    // No mono_jit_cleanup: the Boehm-collector build of the runtime spends
    // about two seconds in it waiting for threads of its own to park ("Waiting
    // on threads to park on joinable thread list timed out."), even in a
    // program that only starts and stops the runtime; no thread of ours is
    // involved (the player's pacing thread never enters the runtime, the
    // loading thread detaches when it ends). Nothing the runtime holds needs
    // saving, so the process ends without that clean-up once the engine has
    // shut down and flushed its files.
    gRootDomain = nullptr;
    SetManagedHandleServices(nullptr);
}

bool IsManagedRuntimeRunning()
{
    return gRootDomain != nullptr;
}

MonoDomain* GetRootManagedDomain()
{
    return gRootDomain;
}

bool IsPlatformAssemblyFolder(const std::string& folder)
{
    for (const std::string& platformFolder : gPlatformAssemblyFolders)
    {
        if (platformFolder == folder)
            return true;
    }
    return false;
}

bool ClassifyAssembly(const char* assemblyPath)
{
    if (assemblyPath == nullptr)
        return false;
    std::string path(assemblyPath);
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    bool platform = IsPlatformAssemblyFolder(ParentFolder(path));
    if (platform)
        ConsolePrintf("Platform assembly: %s (this message is harmless)\n", assemblyPath);
    else
        ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", assemblyPath);
    return platform;
}

namespace
{
mono_bool ClassifyAssemblyCallback(const char* imageName)
{
    return ClassifyAssembly(imageName) ? 1 : 0;
}
}

void InstallRuntimeSecurityHooks()
{
    // The runtime no longer exports its security-mode and verifier-mode
    // setters; its defaults (full trust, no verification) are what the player
    // wants. The classification callback is still honoured.
    mono_security_set_core_clr_platform_callback(&ClassifyAssemblyCallback);
}

void* GetCurrentManagedDomain()
{
    if (gRootDomain == nullptr)
        return nullptr;
    return mono_domain_get();
}

void AttachCurrentThreadToManagedRuntime(void* domain)
{
    if (gRootDomain == nullptr || domain == nullptr || tThreadAttached)
        return;
    mono_thread_attach(static_cast<MonoDomain*>(domain));
    tThreadAttached = true;
}

void DetachCurrentThreadFromManagedRuntime()
{
    if (gRootDomain == nullptr || !tThreadAttached)
        return;
    MonoThread* thread = mono_thread_current();
    if (thread != nullptr)
        mono_thread_detach(thread);
    tThreadAttached = false;
}
