// The game's test host: starts the engine on the game's data folder the way
// the player does (the shell's own start-up, headless, a fixed frame time),
// opens NivexGameTests.dll beside it and runs the [Test] methods of one
// script area (the namespace NivexGameTests.<Area>). Before each test the
// host gives it a fresh state: a new preferences file, 1/30 s frames, time
// scale 1, no refusing store, nothing kept across loads and the first level
// loaded anew. Tests drive the engine through the Host class (Host.cs),
// whose internal calls are the functions below. Prints one failure line per
// failed test and a closing "N passed, N failed" line; the exit status is 0
// only when nothing failed.
//
// usage: game_test_host <game data folder> <NivexGameTests.dll> <area>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Touch/TouchTracker.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ScriptedDevicePlatform.h"
#include "Runtime/Device/ReviewPrompt.h"
#include "Runtime/GUI/GUIRepaintLog.h"
#include "Runtime/Device/SocialClient.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/GUI/GUIRepaintLog.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Platform/Audio/AudioTestSupport.h"
#include "Support/GameManagedRuntime.h"
#include "Support/TestWorkingDirectory.h"
#include "app/PlayerShell.h"

namespace
{
const double kDefaultFrameTime = 1.0 / 30.0;
// A level load that takes longer than this many frames has hung.
const int kMostLoadFrames = 600;

// The engine's clock: the sum of the frames run, each as long as the frame
// time set when it ran.
double gFrameTime = kDefaultFrameTime;
double gClock = 0.0;
double HostClock()
{
    return gClock;
}

// The installed store: the file store of the current test, which it can
// make refuse every write after a number of kept ones, as no real store
// does.
class RefusingPrefsStore : public PlayerPrefsStore
{
public:
    explicit RefusingPrefsStore(FilePrefsStore* file) : m_File(file) {}
    FilePrefsStore& File() { return *m_File; }
    // -1: never refuse.
    void KeepThenRefuse(int kept) { m_WritesLeft = kept; }

    bool SetValue(const std::string& key, PlayerPrefsKind kind, const std::string& text) override
    {
        if (m_WritesLeft == 0)
            return false;
        if (m_WritesLeft > 0)
            --m_WritesLeft;
        return m_File->SetValue(key, kind, text);
    }
    bool GetText(const std::string& key, std::string& text) override { return m_File->GetText(key, text); }
    void Remove(const std::string& key) override { m_File->Remove(key); }
    void GetKeys(std::vector<std::string>& keys) override { m_File->GetKeys(keys); }
    bool Synchronize() override { return m_File->Synchronize(); }

private:
    FilePrefsStore* m_File;
    int m_WritesLeft = -1;
};

std::string gFixtureFolder;
std::string gPrefsFolder;
int gTestNumber = 0;
RefusingPrefsStore* gStore = nullptr;

// A new store over the file, installed in place of the current one. The
// old store is left as it is, never destroyed: its destructor would write
// its unsaved changes, which a crashed process never does.
void OpenPrefsStore(const std::string& path)
{
    FilePrefsStore* file = new FilePrefsStore();
    file->Open(path);
    gStore = new RefusingPrefsStore(file);
    SetPlayerPrefsStore(gStore);
}

// One frame as the player's repaint runs it.
void RunFrame()
{
    PumpWebDownloads();
    ShellUpdateInput();
    ShellRunFrame();
    // A script's quit request would end the player; here it ends nothing.
    if (InputManager* input = InputManagerInstanceIfExists())
        input->SetQuitRequested(false);
    gClock += gFrameTime;
}

// Queues the level (by name, or by index for an empty name) and runs
// frames until it is in. False, with a managed exception recorded, when
// the build lacks it or it does not arrive.
bool LoadLevelAndWait(const std::string& name, int index)
{
    std::string levelPath, sharedAssetsPath;
    int levelIndex = -1;
    const std::string shown = name.empty() ? "number " + std::to_string(index) : name;
    if (!GetLevelFilePaths(name, name.empty() ? index : -1, levelPath, sharedAssetsPath, levelIndex))
    {
        RecordArgumentException("The build has no level %s", shown.c_str());
        return false;
    }
    PreloadLevelOperation* load =
        PreloadLevelOperation::Create(levelPath, sharedAssetsPath, levelIndex, PreloadLevelOperation::kLoadLevel, true);
    if (load == nullptr)
    {
        RecordNivexException("The level %s could not be queued", shown.c_str());
        return false;
    }
    for (int frame = 0; frame < kMostLoadFrames && !load->IsDone(); ++frame)
        RunFrame();
    const bool done = load->IsDone();
    load->Release();
    if (!done)
        RecordNivexException("The level %s did not finish loading in %d frames", shown.c_str(), kMostLoadFrames);
    return done;
}

// The fingers of the tests, handed to the engine as the player's window
// hands them: each change with every touch still down.
TouchTracker& Touches()
{
    static TouchTracker tracker;
    return tracker;
}

// Screen pixels (origin bottom left) to the window points the tracker takes.
void ScreenToWindowPoint(float x, float y, float& windowX, float& windowY)
{
    const ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const float scale = GetTouchContentScale();
    windowX = x / scale;
    windowY = (height - y) / scale;
}

// The text resources a test added, removed before the next test.
std::vector<PPtr<Object>> gAddedResources;
void RemoveAddedResources()
{
    ResourceManager::Container& container = ResourceManagerInstance().m_Container;
    for (const PPtr<Object>& added : gAddedResources)
    {
        for (ResourceManager::Container::iterator i = container.begin(); i != container.end();)
            i = i->second == added ? container.erase(i) : std::next(i);
        if (Object* object = added.Dereference())
            DeleteObject(object);
    }
    gAddedResources.clear();
}

// The review prompt and the URLs the game opens: answered as the test
// says, counted, recorded, and never handed to the desktop.
std::vector<std::string> gOpenedURLs;
int gResumeCount = 0;
void RecordOpenedURL(const std::string& url)
{
    gOpenedURLs.push_back(url);
}
void CountResume()
{
    ++gResumeCount;
    ShellSetPaused(false);
}
// The on-screen keyboard the GUI's text fields open, played by the tests
// as the headless player's plays play it: no window takes keys here.
ScriptedKeyboardPlatform gKeyboard;
void ResetDevice()
{
    KeyboardHideIfOpen();
    gKeyboard = ScriptedKeyboardPlatform();
    gOpenedURLs.clear();
    gResumeCount = 0;
    ShellAlertPresenter().SetAnswer(ReviewAnswer::kWindow);
    SetSystemURLOpener(&RecordOpenedURL);
    SetPlayerResumeFunction(&CountResume);
}

const int kScreenWidth = 480;
const int kScreenHeight = 320;
// As the player's shell does: the render manager's window rectangle, which
// cameras and GUI elements measure their pixels by, follows the panel.
void SetScreenSize(int width, int height)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
    {
        screen->SetPhysicalSize(width, height);
        screen->TellWindowRect();
    }
}

MonoArray* ManagedStrings(const std::vector<std::string>& texts)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        mono_array_setref(array, i, StdStringToManagedString(texts[i]));
    return array;
}

// Host calls, in the order of Host.cs.

void HostResetForTest(MonoString* testName)
{
    ++gTestNumber;
    // An earlier test's failed restore turns saving off for itself alone.
    PlayerPrefs::TurnSavingBackOnForTests();
    RemoveAddedResources();
    // Fingers an earlier test left down lift before the first level loads.
    Touches().CancelAll(HostClock());
    const std::string file =
        PathJoin(gPrefsFolder, std::to_string(gTestNumber) + "-" + ManagedStringToStdString(testName) + ".prefs");
    OpenPrefsStore(file);
    gFrameTime = kDefaultFrameTime;
    TimeManagerInstance().SetTimeScale(1.0f);
    if (PlayerPauseState() != kPlayerRunning)
        PlayerSetPause(kPlayerRunning);
    ResetDevice();
    SetScreenSize(kScreenWidth, kScreenHeight);
    // Nothing an earlier test kept survives the first level's load.
    GetPlayerLevelRecord().keepSet.clear();
    // The sharing client starts each test as a run does: logged out, accepting.
    SocialClient::Get().Reset(SocialPolicy::Accept);
    LoadLevelAndWait(std::string(), 0);
    // The first level saves the default profile as it wakes; the test
    // starts from an empty store all the same.
    OpenPrefsStore(file + ".test");
}

void HostFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame();
}

void HostSetFrameTime(float seconds)
{
    if (!(seconds > 0.0f))
        return RecordArgumentException("A frame lasts more than 0 seconds, not %g", double(seconds));
    gFrameTime = seconds;
}

void HostLoadLevel(MonoString* name)
{
    LoadLevelAndWait(ManagedStringToStdString(name), -1);
}

void HostRestartPrefs()
{
    const std::string path = gStore->File().GetPath();
    gStore->Synchronize();
    OpenPrefsStore(path);
}

void HostCrashPrefs()
{
    OpenPrefsStore(gStore->File().GetPath());
}

void HostRefuseWritesFrom(int kept)
{
    gStore->KeepThenRefuse(std::max(kept, 0));
}

void HostSetEntryOfKind(MonoString* key, MonoString* kind, MonoString* text)
{
    const std::string letter = ManagedStringToStdString(kind);
    if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z')
        return RecordArgumentException("A kind is one lowercase letter, not '%s'", letter.c_str());
    gStore->File().SetValue(ManagedStringToStdString(key), PlayerPrefsKind(letter[0]), ManagedStringToStdString(text));
}

mono_bool HostTakeSavingTurnedOff()
{
    const bool turnedOff = PlayerPrefs::IsSavingTurnedOff();
    PlayerPrefs::TurnSavingBackOnForTests();
    return turnedOff ? 1 : 0;
}

MonoArray* HostGameKeys()
{
    std::vector<std::string> keys;
    GetPlayerPrefsStore().GetKeys(keys);
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const std::string& key) { return key.find('|') == std::string::npos; }),
               keys.end());
    std::sort(keys.begin(), keys.end());
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        mono_array_setref(array, i, StdStringToManagedString(keys[i]));
    return array;
}

MonoString* HostFixture(MonoString* relativePath)
{
    const std::string relative = ManagedStringToStdString(relativePath);
    if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos)
    {
        RecordArgumentException("'%s' is no path inside the fixture folder", relative.c_str());
        return nullptr;
    }
    return StdStringToManagedString(PathJoin(gFixtureFolder, relative));
}

void HostAddTextResource(MonoString* path, MonoArray* bytes)
{
    if (bytes == nullptr)
        return RecordNullReferenceException();
    TextAsset* asset = AddTextResource(ManagedStringToStdString(path),
                                       std::string(mono_array_addr(bytes, char, 0), mono_array_length(bytes)));
    gAddedResources.push_back(PPtr<Object>(asset));
}

void HostTouchDown(int finger, float x, float y)
{
    float windowX, windowY;
    ScreenToWindowPoint(x, y, windowX, windowY);
    Touches().Begin(finger, windowX, windowY, HostClock());
}

void HostTouchMove(int finger, float x, float y)
{
    float windowX, windowY;
    ScreenToWindowPoint(x, y, windowX, windowY);
    Touches().Move(finger, windowX, windowY, HostClock());
}

void HostTouchUp(int finger, float x, float y)
{
    float windowX, windowY;
    ScreenToWindowPoint(x, y, windowX, windowY);
    Touches().End(finger, windowX, windowY, HostClock());
}

void HostScrollWheel(float notches)
{
    ShellScrollWheel(notches);
}

MonoArray* HostOneShots(MonoObject* sourceObject)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(sourceObject);
    std::vector<std::string> names;
    if (source != nullptr)
    {
        for (const AudioSource::OneShot* oneShot : source->GetOneShots())
        {
            const AudioClip* clip = oneShot->clip.Dereference();
            names.push_back(clip != nullptr ? clip->GetName() : std::string());
        }
    }
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, StdStringToManagedString(names[i]));
    return array;
}

void HostSetScreenSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return RecordArgumentException("A screen of %d x %d pixels has no area", width, height);
    SetScreenSize(width, height);
}

void HostTap(float x, float y)
{
    HostTouchDown(0, x, y);
    RunFrame();
    HostTouchUp(0, x, y);
    RunFrame();
}

void HostTypeOnKeyboard(MonoString* text)
{
    if (!KeyboardIsActive())
        return RecordNivexException("No on-screen keyboard is open to type on");
    gKeyboard.Type(ManagedStringToStdString(text));
}

void HostPressKeyboardDone()
{
    if (!KeyboardIsActive())
        return RecordNivexException("No on-screen keyboard is open to press Done on");
    KeyboardDonePressed();
}

MonoArray* HostDrawnControlLines()
{
    std::vector<std::string> lines;
    for (const GUIRepaintEntry& entry : GetGUIRepaintLog().GetEntries())
    {
        char rect[128];
        std::snprintf(rect, sizeof(rect), "%.9g\x1f%.9g\x1f%.9g\x1f%.9g", entry.screenRect.x, entry.screenRect.y,
                      entry.screenRect.width, entry.screenRect.height);
        lines.push_back(std::string(entry.kind == GUIRepaintEntry::kTextureDraw ? "texture" : "style") + "\x1f" +
                        rect + "\x1f" + entry.text + "\x1f" + entry.style + "\x1f" + entry.image + "\x1f" +
                        entry.font + "\x1f" + (entry.pressable ? "pressable" : ""));
    }
    return ManagedStrings(lines);
}

void HostSetReviewAnswer(MonoString* answer)
{
    const std::string text = ManagedStringToStdString(answer);
    ReviewAnswer parsed;
    if (!ParseReviewAnswer(text, parsed))
        return RecordArgumentException("'%s' is no review answer (window, cancel, confirm, record)", text.c_str());
    ShellAlertPresenter().SetAnswer(parsed);
}

MonoArray* HostOpenedUrls()
{
    return ManagedStrings(gOpenedURLs);
}

int HostResumeCount()
{
    return gResumeCount;
}

void HostSetSocialPolicy(MonoString* policyName)
{
    SocialPolicy policy;
    const std::string text = ManagedStringToStdString(policyName);
    if (!ParseSocialPolicy(text, policy))
        return RecordArgumentException("No social policy '%s': accept, deny or offline", text.c_str());
    SocialClient::Get().Reset(policy);
}

MonoArray* HostSocialPosts()
{
    std::vector<std::string> lines;
    for (const SocialPost& post : SocialClient::Get().GetPosts())
        lines.push_back(post.appId + "\t" + post.message + "\t" + post.link + "\t" + post.caption);
    return ManagedStrings(lines);
}

void RegisterHostInternalCalls()
{
    AddEngineInternalCall("NivexGameTests.Host::ResetForTest", InternalCallEntry<&HostResetForTest>::Address());
    AddEngineInternalCall("NivexGameTests.Host::Frames", InternalCallEntry<&HostFrames>::Address());
    AddEngineInternalCall("NivexGameTests.Host::SetFrameTime", InternalCallEntry<&HostSetFrameTime>::Address());
    AddEngineInternalCall("NivexGameTests.Host::LoadLevel", InternalCallEntry<&HostLoadLevel>::Address());
    AddEngineInternalCall("NivexGameTests.Host::RestartPrefs", InternalCallEntry<&HostRestartPrefs>::Address());
    AddEngineInternalCall("NivexGameTests.Host::CrashPrefs", InternalCallEntry<&HostCrashPrefs>::Address());
    AddEngineInternalCall("NivexGameTests.Host::RefuseWritesFrom", InternalCallEntry<&HostRefuseWritesFrom>::Address());
    AddEngineInternalCall("NivexGameTests.Host::SetEntryOfKind", InternalCallEntry<&HostSetEntryOfKind>::Address());
    AddEngineInternalCall("NivexGameTests.Host::TakeSavingTurnedOff",
                          InternalCallEntry<&HostTakeSavingTurnedOff>::Address());
    AddEngineInternalCall("NivexGameTests.Host::GameKeys", InternalCallEntry<&HostGameKeys>::Address());
    AddEngineInternalCall("NivexGameTests.Host::Fixture", InternalCallEntry<&HostFixture>::Address());
    AddEngineInternalCall("NivexGameTests.Host::AddTextResource", InternalCallEntry<&HostAddTextResource>::Address());
    AddEngineInternalCall("NivexGameTests.Host::TouchDown", InternalCallEntry<&HostTouchDown>::Address());
    AddEngineInternalCall("NivexGameTests.Host::TouchMove", InternalCallEntry<&HostTouchMove>::Address());
    AddEngineInternalCall("NivexGameTests.Host::TouchUp", InternalCallEntry<&HostTouchUp>::Address());
    AddEngineInternalCall("NivexGameTests.Host::ScrollWheel", InternalCallEntry<&HostScrollWheel>::Address());
    AddEngineInternalCall("NivexGameTests.Host::OneShots", InternalCallEntry<&HostOneShots>::Address());
    AddEngineInternalCall("NivexGameTests.Host::SetScreenSize", InternalCallEntry<&HostSetScreenSize>::Address());
    AddEngineInternalCall("NivexGameTests.Host::Tap", InternalCallEntry<&HostTap>::Address());
    AddEngineInternalCall("NivexGameTests.Host::TypeOnKeyboard", InternalCallEntry<&HostTypeOnKeyboard>::Address());
    AddEngineInternalCall("NivexGameTests.Host::PressKeyboardDone", InternalCallEntry<&HostPressKeyboardDone>::Address());
    AddEngineInternalCall("NivexGameTests.Host::DrawnControlLines",
                          InternalCallEntry<&HostDrawnControlLines>::Address());
    AddEngineInternalCall("NivexGameTests.Host::SetReviewAnswer", InternalCallEntry<&HostSetReviewAnswer>::Address());
    AddEngineInternalCall("NivexGameTests.Host::OpenedUrls", InternalCallEntry<&HostOpenedUrls>::Address());
    AddEngineInternalCall("NivexGameTests.Host::ResumeCount", InternalCallEntry<&HostResumeCount>::Address());
    AddEngineInternalCall("NivexGameTests.Host::SetSocialPolicy", InternalCallEntry<&HostSetSocialPolicy>::Address());
    AddEngineInternalCall("NivexGameTests.Host::SocialPosts", InternalCallEntry<&HostSocialPosts>::Address());
}

std::string ResolvePath(const char* path)
{
    char resolved[4096];
    return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string();
}

// Runs the area's tests; their totals, or -1 when the runner cannot start.
int RunArea(const std::string& testAssemblyPath, const std::string& area, int& passed, int& failed)
{
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), testAssemblyPath.c_str());
    MonoClass* runner = assembly != nullptr
                            ? mono_class_from_name(mono_assembly_get_image(assembly), "NivexGameTests", "GameTests")
                            : nullptr;
    MonoMethod* run = runner != nullptr ? mono_class_get_method_from_name(runner, "Run", 3) : nullptr;
    if (run == nullptr)
    {
        std::printf("The test assembly %s or its runner is missing\n", testAssemblyPath.c_str());
        return -1;
    }
    MonoString* areaName = StdStringToManagedString(area);
    void* args[3] = {areaName, &passed, &failed};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(run, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        ++failed;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <game data folder> <NivexGameTests.dll> <area>\n", argv[0]);
        return 2;
    }
    SetMainThreadID();
    const std::string dataFolder = ResolvePath(argv[1]);
    const std::string testAssembly = ResolvePath(argv[2]);
    if (dataFolder.empty() || testAssembly.empty())
    {
        std::fprintf(stderr, "No data folder %s or test assembly %s\n", argv[1], argv[2]);
        return 2;
    }
    gFixtureFolder = NIVEX_GAME_TEST_FIXTURES;
    EnterTestWorkingDirectory();
    gPrefsFolder = MakeScratchFolder(std::string("prefs-") + argv[3]);

    TimeManager::SetRealTimeFunction(&HostClock);
    // The game's sound goes to OpenAL's wave driver in a scratch folder
    // (AudioTestSupport's configuration), never to a sound card.
    ShellStartup startup;
    startup.dataFolder = dataFolder;
    startup.applicationFolder = dataFolder.substr(0, dataFolder.rfind('/'));
    startup.headless = true;
    // The game's landscape screen.
    startup.width = 480;
    startup.height = 320;
    startup.fixedClock = true;
    startup.prefsFile = PathJoin(gPrefsFolder, "0-start-up.prefs");
    startup.keyboard = &gKeyboard;
    if (!ShellInitApplication(startup))
        return 1;
    RegisterHostInternalCalls();
    // Tests find the GUI's controls by what the last repaint drew.
    GetGUIRepaintLog().SetRecording(true);

    int passed = 0;
    int failed = 0;
    const int started = RunArea(testAssembly, argv[3], passed, failed);
    std::fflush(stdout);
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    ShellQuit();
    // The process ends as the player's does, without running exit handlers:
    // the scratch folders go here, the preferences files only after a run
    // that passed (they show what a failed test left).
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(WaveOutputPath()).parent_path(), ignored);
    const bool passedAll = started == 0 && failed == 0;
    if (passedAll)
        std::filesystem::remove_all(gPrefsFolder, ignored);
    std::fflush(stdout);
    std::_Exit(passedAll ? 0 : 1);
}
