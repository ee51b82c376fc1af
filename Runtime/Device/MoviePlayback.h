#pragma once
// Full-screen movies: one at a time, the player paused by the system (pause
// state 2) while one plays, and a gap of 0.75 s kept after the previous one
// ended. The platform player is an interface; without one a movie plays
// nothing: the player pauses and resumes within the call.

#include <string>

struct MovieRequest
{
    std::string url;       // file path inside the bundle, or the address
    bool isURL = false;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int controlMode = 0;   // the platform's control value for the script's mode
    int scalingMode = 1;
    bool cancelOnTouch = false;
};

class MoviePlatform
{
public:
    virtual ~MoviePlatform() {}
    // Starts playing; the platform calls MovieFinished when it ends. False
    // when nothing can be played (the movie then ends at once).
    virtual bool StartMovie(const MovieRequest& request) = 0;
    virtual void StopMovie() {}
};

void SetMoviePlatform(MoviePlatform* platform);
// The bundle folder file paths are resolved in; empty means the application folder.
void SetMovieBundleFolder(const std::string& folder);

// Script control mode 0-3 to the player's control value and cancel flag.
int MovieControlValueForMode(int controlMode);
bool MovieCancelsOnTouch(int controlMode);
// "intro.mp4" -> "<bundle>/Data/Raw/intro.mp4"; "/intro.mp4" -> "<bundle>/intro.mp4".
std::string ResolveMoviePath(const std::string& path, bool isURL);

// Colour channels as 8-bit values (0-255), as the bindings hand them over.
void PlayMovie(const std::string& path, const unsigned char color[4], int controlMode, int scalingMode, bool isURL);
bool IsMoviePlaying();
// Starts a request held back for the gap once its time has come.
void MovieUpdate(double now);
// The platform's end of playback (finished, cancelled, preload error).
void MovieFinished();
// A touch on the cancel view: stops the movie 0.5 s or more after its start.
void MovieTouchEnded(double now);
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
