#include "Runtime/Device/MoviePlayback.h"

#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformClock.h"

namespace
{
const double kMovieGapSeconds = 0.75;
const double kMovieStartSlack = 0.1;
const double kCancelIgnoreSeconds = 0.5;

MoviePlatform* gMoviePlatform = nullptr;
std::string gBundleFolder;
bool gPlaying = false;
bool gStarted = false;
// Negative until a movie has ended: the first movie waits for no gap.
double gLastMovieEnd = -1.0;
double gPendingStart = -1.0;
double gMovieStartTime = 0.0;
MovieRequest gRequest;
int gVibrations = 0;
SystemURLOpener gURLOpener = nullptr;
bool gIdleTimerDisabled = false;
IdleTimerApplier gIdleTimerApplier = nullptr;

void StartPendingMovie(double now)
{
    gPendingStart = -1.0;
    gStarted = true;
    gMovieStartTime = now;
    if (gMoviePlatform == nullptr || !gMoviePlatform->StartMovie(gRequest))
        MovieFinished();
}
} // namespace

void SetMoviePlatform(MoviePlatform* platform)
{
    gMoviePlatform = platform;
}

void SetMovieBundleFolder(const std::string& folder)
{
    gBundleFolder = folder;
}

int MovieControlValueForMode(int controlMode)
{
    switch (controlMode)
    {
        case 0: return 0;
        case 1: return 1;
        default: return 2;
    }
}

bool MovieCancelsOnTouch(int controlMode)
{
    return controlMode == 2;
}

std::string ResolveMoviePath(const std::string& path, bool isURL)
{
    if (isURL)
        return path;
    std::string inBundle = !path.empty() && path[0] == '/' ? path : "Data/Raw/" + path;
    // Without a folder of its own the movie is looked up in the player's application folder.
    std::string folder = gBundleFolder.empty() ? GetApplicationFolder() : gBundleFolder;
    if (folder.empty())
        return inBundle[0] == '/' ? inBundle.substr(1) : inBundle;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return inBundle[0] == '/' ? folder + inBundle : folder + "/" + inBundle;
}

void PlayMovie(const std::string& path, const unsigned char color[4], int controlMode, int scalingMode, bool isURL)
{
    if (gPlaying || path.empty())
        return;
    gRequest = MovieRequest();
    gRequest.url = ResolveMoviePath(path, isURL);
    gRequest.isURL = isURL;
    for (int i = 0; i < 4; ++i)
        gRequest.backgroundColor[i] = color[i] / 255.0f;
    gRequest.controlMode = MovieControlValueForMode(controlMode);
    gRequest.scalingMode = scalingMode;
    gRequest.cancelOnTouch = MovieCancelsOnTouch(controlMode);

    gPlaying = true;
    gStarted = false;
    PlayerSetPause(kPlayerPausedBySystem);
    KeyboardDetachView();
    const double now = SecondsSinceStartup();
    const double gap = now - gLastMovieEnd;
    if (gLastMovieEnd >= 0.0 && gap < kMovieGapSeconds && gMoviePlatform != nullptr)
        gPendingStart = now + (kMovieGapSeconds - gap) + kMovieStartSlack;
    else
        StartPendingMovie(now);
}

bool IsMoviePlaying()
{
    return gPlaying;
}

void MovieUpdate(double now)
{
    if (gPlaying && !gStarted && gPendingStart >= 0.0 && now >= gPendingStart)
        StartPendingMovie(now);
}

double MoviePendingStartTime()
{
    return gPendingStart;
}

void MovieFinished()
{
    if (!gPlaying)
        return;
    gPlaying = false;
    gStarted = false;
    gPendingStart = -1.0;
    PlayerSetPause(kPlayerRunning);
    gLastMovieEnd = SecondsSinceStartup();
    KeyboardAttachView();
}

void MovieTouchEnded(double now)
{
    if (!gPlaying || !gStarted || !gRequest.cancelOnTouch || now - gMovieStartTime < kCancelIgnoreSeconds)
        return;
    ConsolePrintf("-> moviePlayBackCancelled()\n");
    if (gMoviePlatform != nullptr)
        gMoviePlatform->StopMovie();
    MovieFinished();
}

void MovieResetForTests()
{
    gPlaying = false;
    gStarted = false;
    gPendingStart = -1.0;
    gLastMovieEnd = -1.0;
    gVibrations = 0;
}

// A desktop has no vibration motor: the request is only counted.
void Vibrate()
{
    ++gVibrations;
}

int GetVibrationCount()
{
    return gVibrations;
}

void SetSystemURLOpener(SystemURLOpener opener)
{
    gURLOpener = opener;
}

void OpenURLInSystem(const std::string& url)
{
    if (gURLOpener != nullptr && !url.empty())
        gURLOpener(url);
}

void SetIdleTimerApplier(IdleTimerApplier applier)
{
    gIdleTimerApplier = applier;
    if (applier != nullptr)
        applier(gIdleTimerDisabled);
}

void SetIdleTimerDisabled(bool disabled)
{
    gIdleTimerDisabled = disabled;
    if (gIdleTimerApplier != nullptr)
        gIdleTimerApplier(disabled);
}

bool IsIdleTimerDisabled()
{
    return gIdleTimerDisabled;
}
