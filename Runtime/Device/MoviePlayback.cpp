/*
 * Runs at most one full-screen movie at a time through an installed platform object, with all
 * state in file-level globals. PlayMovie builds the request, pauses the player and detaches the
 * keyboard view, then either starts the movie or leaves a pending time for MovieUpdate to act on.
 * gPlaying covers the span from accepted request to finish, gStarted only the part after the
 * platform was asked to start. A natural end, a stop, an error or a refusal all lead to
 * MovieFinished, which undoes the pause and records the end time. The vibration count, URL opener
 * and idle timer setting are independent of movies.
 */
#include "Runtime/Device/MoviePlayback.h"

#include <cctype>
#include <vector>

#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const double kMovieGapSeconds = 0.75;
const double kMovieStartSlack = 0.1;
const double kCancelIgnoreSeconds = 0.5;

MoviePlatform* gMoviePlatform = nullptr;
std::string gBundleFolder;
bool gPlaying = false;
bool gStarted = false;
// The transparent view over the movie that takes the cancelling touch.
bool gCancelViewShown = false;
double gCancelViewStart = 0.0;
// Negative until a movie has ended: the first movie waits for no gap.
double gLastMovieEnd = -1.0;
double gPendingStart = -1.0;
// Keeps its contents after the movie ends; the next accepted PlayMovie replaces it.
MovieRequest gRequest;
int gVibrations = 0;
SystemURLOpener gURLOpener = nullptr;
bool gIdleTimerDisabled = false;
IdleTimerApplier gIdleTimerApplier = nullptr;

double Now()
{
    return TimeManager::GetRealTime();
}

void StartPendingMovie()
{
    // gStarted is set before the platform is asked, so a start that returns false still gets its
    // ReleaseMovie call from MovieFinished.
    gPendingStart = -1.0;
    gStarted = true;
    if (gMoviePlatform == nullptr || !gMoviePlatform->StartMovie(gRequest))
        MovieFinished();
}

bool IsWebURL(const std::string& url)
{
    std::string scheme;
    for (char c : url.substr(0, 8))
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    return scheme.compare(0, 7, "http://") == 0 || scheme.compare(0, 8, "https://") == 0;
}

// The path below the bundle with "." and ".." applied; false when ".."
// would climb out of it.
bool NormalizeInsideBundle(const std::string& path, std::string& normalized)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    // The bound is inclusive so that the last part is handled too; a trailing slash only yields an
    // empty part, which is dropped. "Data/Raw/../a.mp4" becomes "/Data/a.mp4".
    while (begin <= path.size())
    {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(begin, end - begin);
        if (part == "..")
        {
            // Tested at each "..", so "../Data/a.mp4" is refused even though later parts go down
            // again.
            if (parts.empty())
                return false;
            parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        begin = end + 1;
    }
    normalized.clear();
    for (const std::string& part : parts)
        normalized += "/" + part;
    return true;
}
} // namespace

void SetMoviePlatform(MoviePlatform* platform)
{
    gMoviePlatform = platform;
}

MoviePlatform* GetMoviePlatform()
{
    return gMoviePlatform;
}

void SetMovieBundleFolder(const std::string& folder)
{
    gBundleFolder = folder;
}

// Script modes 2 and 3 both give hidden controls, as does a value out of range. Only mode 2 also
// cancels on touch, so with mode 3 neither touches nor keys affect the movie.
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
    // The "Data/Raw/" prefix is added before normalizing, so a relative path may climb within the
    // bundle: "../intro.mp4" gives "/Data/intro.mp4", while "../../../intro.mp4" is refused.
    std::string inBundle;
    if (!NormalizeInsideBundle(!path.empty() && path[0] == '/' ? path : "Data/Raw/" + path, inBundle))
        return std::string();
    // Without a folder of its own the movie is looked up in the player's application folder.
    std::string folder = gBundleFolder.empty() ? GetApplicationFolder() : gBundleFolder;
    if (folder.empty())
        return inBundle.substr(1);
    // The normalized path starts with a slash, so trailing ones are removed from the folder. A
    // lone "/" survives the loop and is handled by the return below.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? inBundle : folder + inBundle;
}

std::string MovieNameForLog(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    const size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
    if (at == std::string::npos || at < hostStart)
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

// A request made while another movie plays or waits is dropped, not queued. The colour must point
// to four channels; 255 becomes 1.0 and 51 becomes 0.2.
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

    // Set before the checks below, because MovieFinished does nothing unless gPlaying is true.
    // With gStarted still false, a refused request never reaches ReleaseMovie.
    gPlaying = true;
    gStarted = false;
    gCancelViewShown = false;
    PlayerSetPause(kPlayerPausedBySystem);
    KeyboardDetachView();
    // Refused requests still pause and resume, as a movie that fails to open does.
    if (isURL && !IsWebURL(path))
    {
        ErrorString("Refusing to play the movie URL '" + MovieNameForLog(path) + "': only http and https URLs are played");
        MovieFinished();
        return;
    }
    if (!isURL && gRequest.url.empty())
    {
        ErrorString("Refusing to play the movie '" + path + "': its path leaves the application bundle");
        MovieFinished();
        return;
    }
    // With the last end at 10.0 and a request at 10.25, the gap so far is 0.25, so the start is
    // set to 10.25 + 0.5 + 0.1 = 10.85. Without a platform there is nothing to wait for and the
    // request finishes at once.
    const double now = Now();
    const double gap = now - gLastMovieEnd;
    if (gLastMovieEnd >= 0.0 && gap < kMovieGapSeconds && gMoviePlatform != nullptr)
        gPendingStart = now + (kMovieGapSeconds - gap) + kMovieStartSlack;
    else
        StartPendingMovie();
}

bool IsMoviePlaying()
{
    return gPlaying;
}

const MovieRequest& GetPlayingMovieRequest()
{
    return gRequest;
}

// The time passed in must come from the same clock as Now(), since the pending start was computed
// from it. The call that starts a waiting movie does not update the platform; that begins with the
// next call.
void MovieUpdate(double now)
{
    if (!gPlaying)
        return;
    if (!gStarted)
    {
        if (gPendingStart >= 0.0 && now >= gPendingStart)
            StartPendingMovie();
        return;
    }
    if (gMoviePlatform != nullptr)
        gMoviePlatform->UpdateMovie(now);
}

double MoviePendingStartTime()
{
    return gPendingStart;
}

// An error ends the movie directly through MovieFinished, so the playback-finished line is not
// printed for it.
void MoviePreloadDidFinish(const std::string& error)
{
    if (!gPlaying)
        return;
    ConsolePrintf("-> moviePreloadDidFinish()\n");
    if (!error.empty())
    {
        ErrorString(error);
        MovieFinished();
        return;
    }
    // The cancel view appears only now, so touches made while the movie is still opening cannot
    // cancel it.
    if (gRequest.cancelOnTouch)
    {
        gCancelViewShown = true;
        gCancelViewStart = Now();
    }
}

void MoviePlayBackDidFinish()
{
    if (!gPlaying)
        return;
    ConsolePrintf("-> moviePlayBackDidFinish()\n");
    MovieFinished();
}

void MovieFinished()
{
    if (!gPlaying)
        return;
    // Cleared first, so a nested call from the platform's ReleaseMovie returns at the check above.
    // gStarted must keep its value until the release has been decided.
    gPlaying = false;
    if (gStarted && gMoviePlatform != nullptr)
        gMoviePlatform->ReleaseMovie();
    gStarted = false;
    gCancelViewShown = false;
    gPendingStart = -1.0;
    PlayerSetPause(kPlayerRunning);
    // Refused and failed requests record an end time as well, so the next movie keeps its gap from
    // them too.
    gLastMovieEnd = Now();
    KeyboardAttachView();
}

namespace
{
// If the platform already reports the end from within StopMovie, the second notification finds
// gPlaying false and does nothing.
void StopPlayingMovie()
{
    if (gMoviePlatform != nullptr)
        gMoviePlatform->StopMovie();
    MoviePlayBackDidFinish();
}

void TogglePause()
{
    if (gMoviePlatform != nullptr)
        gMoviePlatform->SetMoviePaused(!gMoviePlatform->IsMoviePaused());
}
} // namespace

void MovieTouchEnded(double now)
{
    if (!gPlaying || !gStarted)
        return;
    if (gRequest.controlMode == 0)
    {
        TogglePause();
        return;
    }
    // With the view shown at 12.0, a touch at 12.25 is ignored and one at 12.5 stops the movie.
    if (!gCancelViewShown || now - gCancelViewStart < kCancelIgnoreSeconds)
        return;
    ConsolePrintf("-> moviePlayBackCancelled()\n");
    gCancelViewShown = false;
    StopPlayingMovie();
}

void MovieKeyPressed(int key)
{
    if (!gPlaying || !gStarted)
        return;
    // Hidden controls (modes 2 and 3) leave the keys alone.
    if (key == kMovieKeyEscape && (gRequest.controlMode == 0 || gRequest.controlMode == 1))
        StopPlayingMovie();
    else if (key == kMovieKeySpace && gRequest.controlMode == 0)
        TogglePause();
}

// Resets only the playback state and the vibration count. It does not resume the player or release
// a running movie, and the platform, bundle folder, URL opener and idle timer setting stay as they
// were.
void MovieResetForTests()
{
    gPlaying = false;
    gStarted = false;
    gCancelViewShown = false;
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
