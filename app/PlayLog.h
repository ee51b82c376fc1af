#pragma once
// The run's log as a play script reads it: every reported message from the
// moment it starts listening (before start-up), in order, with its type and
// the frame it was reported in. Messages come from any thread; the driver
// takes them over on the main thread before each frame.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogObserver.h"

struct PlayLogLine
{
    std::string message;
    LogType type;
    // When it was reported: wall-clock seconds since start-up.
    double seconds = 0.0;
    // And the audio output's clock then (GetAudioOutputClock), -1 without
    // sound. A line reported off the main thread is given the clock when the
    // main thread takes it over, before the next frame.
    int64_t audioClock = -1;
    // The frame it was reported in, numbered as Time.frameCount numbers
    // them (the first frame is 1): the frame running, or the one about to
    // run when it was reported between frames. A line reported off the main
    // thread is given the frame the main thread takes it over before.
    int frame = -1;

    // Errors, failed assertions and exceptions.
    bool IsError() const { return type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException; }
};

class PlayLog
{
public:
    // Listens to the engine's log from now on (one log listens at a time).
    void Listen();
    void StopListening();

    // The frame that runs from now until the next call (from 1); lines
    // reported before the first call are the first frame's.
    void SetFrame(int frame) { m_Frame = frame; }

    // Moves the messages reported since the last call into the lines.
    void TakeNewLines();
    const std::vector<PlayLogLine>& GetLines() const { return m_Lines; }

private:
    static void Observe(const std::string& message, LogType type);

    std::vector<PlayLogLine> m_Lines;
    // Read and written on the main thread only.
    int m_Frame = 1;
    std::mutex m_PendingMutex;
    std::vector<PlayLogLine> m_Pending;
};
