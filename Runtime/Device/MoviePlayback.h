#pragma once
// Full-screen movies: one at a time, the player paused by the system (pause
// state 2) while one plays, and a gap of 0.75 s kept after the previous one
// ended. The platform's movie player is an interface; without one a movie
// plays nothing: the player pauses and resumes within the call.
//
// The desktop plays movies as the plain movie player controller does: it
// prints "-> moviePreloadDidFinish()" once the first frame is ready (or the
// movie failed to open, which is logged and ends it) and
// "-> moviePlayBackDidFinish()" when playback ends, by its end, a stop or a
// cancelling touch ("-> moviePlayBackCancelled()" first).
//
// Times are the time manager's real time (a fixed frame time makes them
// repeatable). Main thread only.

#include <string>

struct MovieRequest
{
    std::string url;       // file path inside the bundle, or the address
    bool isURL = false;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int controlMode = 0;   // the player's control value: 0 default controls, 1 volume only, 2 hidden
    int scalingMode = 1;   // 0 none, 1 aspect fit, 2 aspect fill, 3 fill
    bool cancelOnTouch = false;
};

class MoviePlatform
{
public:
    virtual ~MoviePlatform() {}
    // Starts opening the movie; the platform then calls
    // MoviePreloadDidFinish (first frame ready, or the error) and later
    // MoviePlayBackDidFinish (its end). False when nothing can be played
    // (the movie then ends at once).
    virtual bool StartMovie(const MovieRequest& request) = 0;
    // Stops playback; the device layer runs the playback-finished step itself.
    virtual void StopMovie() {}
    // Lets go of the movie once it has ended (the finish step).
    virtual void ReleaseMovie() {}
    virtual void SetMoviePaused(bool paused) {}
    virtual bool IsMoviePaused() const { return false; }
    // Every repaint while a movie plays: picks the frame due at `now` and
    // sends the notifications that became due.
    virtual void UpdateMovie(double now) {}
};

void SetMoviePlatform(MoviePlatform* platform);
MoviePlatform* GetMoviePlatform();
// The bundle folder file paths are resolved in; empty means the application folder.
void SetMovieBundleFolder(const std::string& folder);

// Script control mode 0-3 to the player's control value and cancel flag.
int MovieControlValueForMode(int controlMode);
bool MovieCancelsOnTouch(int controlMode);
// "intro.mp4" -> "<bundle>/Data/Raw/intro.mp4"; "/intro.mp4" -> "<bundle>/intro.mp4".
// Empty when a file path would leave the bundle through "..".
std::string ResolveMoviePath(const std::string& path, bool isURL);

// A movie's path or address as the log shows it: an address's user name
// and password are left out.
std::string MovieNameForLog(const std::string& url);

// Colour channels as 8-bit values (0-255), as the bindings hand them over.
void PlayMovie(const std::string& path, const unsigned char color[4], int controlMode, int scalingMode, bool isURL);
bool IsMoviePlaying();
// The request of the movie playing (or waiting for its gap).
const MovieRequest& GetPlayingMovieRequest();
// Every repaint while a movie plays: starts a request held back for the
// gap once its time has come, then lets the platform play on.
void MovieUpdate(double now);
// The platform's notifications.
void MoviePreloadDidFinish(const std::string& error);
void MoviePlayBackDidFinish();
// The finish step: resumes the player; also for a movie that never started.
void MovieFinished();
// A touch (or click) ending on the movie: with cancel on touch, stops the
// movie 0.5 s or more after it became ready; with the default controls,
// pauses or resumes it.
void MovieTouchEnded(double now);
// Keys on the desktop: Escape stops a movie with controls (default or
// volume only); Space pauses and resumes one with the default controls.
enum MovieKey
{
    kMovieKeyEscape = 0,
    kMovieKeySpace = 1,
};
void MovieKeyPressed(int key);
// The pending start time, or a negative value when nothing waits.
double MoviePendingStartTime();
void MovieResetForTests();

// Vibration, URLs, the idle timer: what a desktop has.
void Vibrate();
int GetVibrationCount();
typedef void (*SystemURLOpener)(const std::string& url);
void SetSystemURLOpener(SystemURLOpener opener);
void OpenURLInSystem(const std::string& url);
// The idle timer is the desktop's screen saver: a window shell installs the
// function that applies the setting (it is applied at once to the current
// setting); without one, as headless, the setting is only kept.
typedef void (*IdleTimerApplier)(bool disabled);
void SetIdleTimerApplier(IdleTimerApplier applier);
void SetIdleTimerDisabled(bool disabled);
bool IsIdleTimerDisabled();
