// The native side of the scripts' Debug, PlayerPrefs and SystemInfo calls:
// what reaches the engine log, the preference store and the capability
// record, seen from the engine.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ManagedRuntimeFixture.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

// Declared here so that the tests can call the bindings directly. The signatures must match the
// definitions exactly, because C linkage gives the linker no types to compare.
extern "C" mono_bool SystemInfo_CUSTOM_get_supportsRenderTextures();
extern "C" mono_bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format);
extern "C" mono_bool SystemInfo_CUSTOM_get_supportsImageEffects();
extern "C" mono_bool SystemInfo_CUSTOM_get_supportsShadows();
extern "C" int SystemInfo_CUSTOM_get_graphicsMemorySize();
extern "C" MonoString* SystemInfo_CUSTOM_get_graphicsDeviceName();

namespace
{
// The parts of a report that the tests compare. The ID is 0 for a report made without a context
// object.
struct HookedEntry
{
    std::string message;
    int mode;
    int instanceID;
};

// The hook is a plain function without user data, so the entries live in a static that both the
// hook and the tests can reach.
std::vector<HookedEntry>& HookedEntries()
{
    static std::vector<HookedEntry> entries;
    return entries;
}

// The parameter list has to match the hook type in full; the unnamed ones are ignored. Arguments
// arrive as mutable references, but this hook changes none and copies the message.
void RecordEntry(std::string& message, std::string&, std::string&, int&, std::string&, int&, int& mode,
                 int& instanceID)
{
    HookedEntries().push_back({message, mode, instanceID});
}

// Sees every reported message with its mode and object while it lives.
class LogHookScope
{
public:
    // Clearing comes first, so entries left by an earlier scope are not counted.
    LogHookScope()
    {
        HookedEntries().clear();
        SetLogMessageHook(&RecordEntry);
    }
    // Entries stay readable after the hook is gone. Scopes must not nest, since the inner one
    // would remove the hook for the outer one as well.
    ~LogHookScope() { SetLogMessageHook(nullptr); }
};

// Looks in the engine's own assembly image, not in the test assembly. The manager is dereferenced
// unchecked, so tests assert a started runtime first.
MonoClass* EngineClass(const char* nameSpace, const char* name)
{
    return mono_class_from_name(EnsureManagedRuntime().manager->GetEngineImage(), nameSpace, name);
}

// A missing class or method, or a raised exception, fails the calling test. A null result can
// therefore mean a failure or a method that returns nothing, and callers that unbox must check it
// first.
MonoObject* InvokeStatic(const char* className, const char* method, int argumentCount, void** arguments)
{
    MonoClass* klass = EngineClass("NivexEngine", className);
    MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, argumentCount) : nullptr;
    EXPECT_NE(nullptr, target) << className << "." << method;
    if (target == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << className << "." << method;
    return result;
}

// The level is a value type and goes by its address; the string and the context are object
// references and go as they are. The context may be null.
void InternalLog(int level, const char* message, MonoObject* context)
{
    void* arguments[3] = {&level, StdStringToManagedString(message), context};
    InvokeStatic("Debug", "Internal_Log", 3, arguments);
}
}

TEST(ScriptDebugLog, LevelsReportWithTheirModesAndContext)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    TextAsset* asset = Object::Produce<TextAsset>();
    MonoObject* context = GetOrCreateManagedObject(asset);
    struct Case
    {
        int level;
        int mode;
    };
    // Levels outside 0 to 2, here 7 and -1, are expected to report with the mode of level 2.
    const Case cases[] = {{0, 0x4400}, {1, 0x4200}, {2, 0x4100}, {7, 0x4100}, {-1, 0x4100}};
    {
        LogHookScope hook;
        // Only level 1 carries the asset, so the same run covers entries with an object and
        // entries with ID 0.
        for (const Case& c : cases)
            InternalLog(c.level, "entry", c.level == 1 ? context : nullptr);
        // Stops the test here on a wrong count, since the loop below indexes five entries.
        ASSERT_EQ(5u, HookedEntries().size());
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ("entry", HookedEntries()[i].message);
            EXPECT_EQ(cases[i].mode, HookedEntries()[i].mode) << "level " << cases[i].level;
            EXPECT_EQ(cases[i].level == 1 ? asset->GetInstanceID() : 0, HookedEntries()[i].instanceID);
        }
    }

    // Through the public overload: the context's entry points at the object,
    // also after the object is gone.
    int instanceID = asset->GetInstanceID();
    // The ID had to be read while the asset was alive. From here on only the managed wrapper in
    // context is left, and the entry must still carry that ID.
    DeleteObject(asset);
    {
        LogHookScope hook;
        void* arguments[2] = {StdStringToManagedString("about it"), context};
        // Two arguments select the overload that takes a message and a context.
        InvokeStatic("Debug", "Log", 2, arguments);
        ASSERT_EQ(1u, HookedEntries().size());
        EXPECT_EQ(kLogModeScriptLog, HookedEntries()[0].mode);
        EXPECT_EQ(instanceID, HookedEntries()[0].instanceID);
    }
}

namespace
{
// A store that writes out only at Synchronize, standing for the file a run
// of the player leaves behind: `disk` is all the next run can see.
class SnapshotPrefsStore : public PlayerPrefsStore
{
public:
    // Memory starts as a copy of the disk, so a new store sees exactly what the last Synchronize
    // wrote. The disk is held by reference and must outlive the store.
    explicit SnapshotPrefsStore(std::map<std::string, std::string>& disk) : m_Disk(disk), m_Memory(disk) {}

    // The kind is dropped: every value is kept as its text, whichever setter it came from.
    bool SetValue(const std::string& key, PlayerPrefsKind, const std::string& text) override
    {
        m_Memory[key] = text;
        return true;
    }
    // Leaves text untouched when the key is missing.
    bool GetText(const std::string& key, std::string& text) override
    {
        auto found = m_Memory.find(key);
        if (found == m_Memory.end())
            return false;
        text = found->second;
        return true;
    }
    void Remove(const std::string& key) override { m_Memory.erase(key); }
    void GetKeys(std::vector<std::string>& keys) override
    {
        for (const auto& entry : m_Memory)
            keys.push_back(entry.first);
    }
    // Replaces the whole disk map, so keys removed from memory disappear from disk as well.
    bool Synchronize() override
    {
        m_Disk = m_Memory;
        ++synchronizeCount;
        return true;
    }

    // Public so that a test can show that one Save leads to one write.
    int synchronizeCount = 0;

private:
    std::map<std::string, std::string>& m_Disk;
    std::map<std::string, std::string> m_Memory;
};
}

TEST(ScriptPlayerPrefs, SavedValuesAreWhatTheNextRunReads)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    std::map<std::string, std::string> disk;
    {
        // Two stores over one map stand for two runs of the player; the block ends the first run
        // and destroys its memory.
        SnapshotPrefsStore firstRun(disk);
        SetPlayerPrefsStore(&firstRun);
        int level = 4;
        void* setInt[2] = {StdStringToManagedString("level"), &level};
        InvokeStatic("PlayerPrefs", "SetInt", 2, setInt);
        void* setString[2] = {StdStringToManagedString("player"), StdStringToManagedString("Ann")};
        InvokeStatic("PlayerPrefs", "SetString", 2, setString);
        InvokeStatic("PlayerPrefs", "Save", 0, nullptr);
        EXPECT_EQ(1, firstRun.synchronizeCount);
        // Set after the last write: lost when the run ends without one.
        void* late[2] = {StdStringToManagedString("late"), &level};
        InvokeStatic("PlayerPrefs", "SetInt", 2, late);
        // Must happen before firstRun goes out of scope, or the preferences would keep a dangling
        // pointer. It must not write either: the "late" check below would then find its key.
        SetPlayerPrefsStore(nullptr);
    }

    SnapshotPrefsStore secondRun(disk);
    SetPlayerPrefsStore(&secondRun);
    // Differs from the stored 4, so falling back to the default cannot pass for a successful read.
    int fallback = -1;
    void* getLevel[2] = {StdStringToManagedString("level"), &fallback};
    MonoObject* level = InvokeStatic("PlayerPrefs", "GetInt", 2, getLevel);
    // Unboxing a null result would crash, so the test stops here instead.
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(4, *static_cast<int*>(mono_object_unbox(level)));
    void* getPlayer[1] = {StdStringToManagedString("player")};
    MonoObject* player = InvokeStatic("PlayerPrefs", "GetString", 1, getPlayer);
    EXPECT_EQ("Ann", ManagedStringToStdString(reinterpret_cast<MonoString*>(player)));
    void* hasLate[1] = {StdStringToManagedString("late")};
    MonoObject* late = InvokeStatic("PlayerPrefs", "HasKey", 1, hasLate);
    ASSERT_NE(nullptr, late);
    // A boxed bool holds one byte (mono_bool is four).
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(late)));
    SetPlayerPrefsStore(nullptr);
}

namespace
{
// A store that keeps nothing: every setter of the scripts' class raises
// and the key keeps what it held.
class RefusingPrefsStore : public PlayerPrefsStore
{
public:
    bool SetValue(const std::string&, PlayerPrefsKind, const std::string&) override { return false; }
    // Text becomes "7" for any key, but only "held" counts as found.
    bool GetText(const std::string& key, std::string& text) override
    {
        text = "7";
        return key == "held";
    }
    void Remove(const std::string&) override {}
    void GetKeys(std::vector<std::string>& keys) override { keys.assign(1, "held"); }
    bool Synchronize() override { return true; }
};
}

TEST(ScriptPlayerPrefs, ARefusedValueRaisesWriteExceptionAndKeepsTheKey)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    RefusingPrefsStore refusing;
    SetPlayerPrefsStore(&refusing);
    // The native setters report a refusal by returning false; the managed ones tested below must
    // turn it into an exception.
    EXPECT_FALSE(PlayerPrefs::SetInt("held", 1));
    EXPECT_FALSE(PlayerPrefs::SetFloat("held", 1.5f));
    EXPECT_FALSE(PlayerPrefs::SetString("held", "x"));

    MonoClass* prefs = EngineClass("NivexEngine", "PlayerPrefs");
    ASSERT_NE(nullptr, prefs);
    int number = 1;
    float fraction = 1.5f;
    struct Case
    {
        const char* setter;
        // Passed to Mono unchanged: the address of the number for SetInt and SetFloat, the string
        // object itself for SetString.
        void* value;
    } cases[] = {{"SetInt", &number}, {"SetFloat", &fraction}, {"SetString", StdStringToManagedString("x")}};
    for (const Case& c : cases)
    {
        MonoMethod* setter = mono_class_get_method_from_name(prefs, c.setter, 2);
        ASSERT_NE(nullptr, setter) << c.setter;
        void* arguments[2] = {StdStringToManagedString("held"), c.value};
        // Invoked directly because InvokeStatic treats any exception as a failure, and here the
        // exception is the expected result.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setter, nullptr, arguments, &exception);
        ASSERT_NE(nullptr, exception) << c.setter;
        EXPECT_STREQ("PlayerPrefsWriteException", mono_class_get_name(mono_object_get_class(exception))) << c.setter;
        MonoProperty* messageProperty = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
        MonoObject* message = mono_property_get_value(messageProperty, exception, nullptr, nullptr);
        EXPECT_EQ("Could not store the preference value.",
                  ManagedStringToStdString(reinterpret_cast<MonoString*>(message))) << c.setter;
    }
    // The 7 is the store's text read as a number; a refused SetInt that had left its 1 behind
    // somewhere would show here.
    EXPECT_EQ(7, PlayerPrefs::GetInt("held"));
    SetPlayerPrefsStore(nullptr);
}

// The capability record and the render texture switch are global. Resetting both in TearDown keeps
// them from leaking into other tests even when an assertion ends a test early.
class ScriptSystemInfo : public testing::Test
{
protected:
    void TearDown() override
    {
        ResetGraphicsCaps();
        SetRenderTexturesEnabled(true);
    }
};

TEST_F(ScriptSystemInfo, RenderTextureAnswersFollowTheRecordAndTheSwitch)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Relies on the record being in its reset state, so it has to come before the first change to
    // caps.
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsRenderTextures()) << "nothing before a probe";

    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[kRenderTextureFormatRGB565] = 1;
    EXPECT_TRUE(SystemInfo_CUSTOM_get_supportsRenderTextures());
    // npotRenderTextures has not been set by this test, so a yes here depends on the value the
    // reset record starts with. Further down, setting it to 0 turns the answer to no.
    EXPECT_TRUE(SystemInfo_CUSTOM_get_supportsImageEffects());
    EXPECT_TRUE(SystemInfo_CUSTOM_SupportsRenderTextureFormat(kRenderTextureFormatRGB565));
    EXPECT_FALSE(SystemInfo_CUSTOM_SupportsRenderTextureFormat(kRenderTextureFormatARGB4444));
    // A format outside the table must answer no instead of indexing the array: below it, past its
    // end and far beyond.
    for (int outside : {-1, 8, 1 << 30})
        EXPECT_FALSE(SystemInfo_CUSTOM_SupportsRenderTextureFormat(outside)) << outside;
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsShadows()) << "no shadow flag";

    caps.hasShadows = true;
    // The depth format has not been set by the test either; clearing that one entry below is
    // enough to turn the answer to no.
    EXPECT_TRUE(SystemInfo_CUSTOM_get_supportsShadows());
    caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] = 0;
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsShadows()) << "shadows need a depth target";

    caps.npotRenderTextures = 0;
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsImageEffects());

    // Both entries are restored first, so that only the switch can explain the four refusals that
    // follow.
    caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] = 1;
    caps.npotRenderTextures = 1;
    SetRenderTexturesEnabled(false);
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsRenderTextures());
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsShadows());
    EXPECT_FALSE(SystemInfo_CUSTOM_get_supportsImageEffects());
    EXPECT_FALSE(SystemInfo_CUSTOM_SupportsRenderTextureFormat(kRenderTextureFormatRGB565));
}

TEST_F(ScriptSystemInfo, DeviceValuesComeFromTheRecord)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The fraction tells truncation from rounding, which would give 64.
    caps.videoMemoryMB = 63.9f;
    caps.deviceName = "llvmpipe (LLVM)";
    EXPECT_EQ(63, SystemInfo_CUSTOM_get_graphicsMemorySize()) << "truncated";
    EXPECT_EQ("llvmpipe (LLVM)", ManagedStringToStdString(SystemInfo_CUSTOM_get_graphicsDeviceName()));
}
