#pragma once
// --sound-file: the player's mix written to a WAV file, for machines without
// a sound card and for listening to a headless run afterwards. The player
// renders the mix itself, 16-bit stereo at 44100 Hz through the audio kit's
// output mixed by call: after each frame the frame's own share of samples,
// so that the file follows the game's clock, not the machine's speed. The
// file is plain PCM (a 44-byte header, format 1) whose sizes are written
// after every frame and at the process's end: a player killed mid-run leaves
// a file that plays up to its last frame.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/FrameSampleClock.h"

class SoundFileOutput
{
public:
    // The rate the file is written at, which the audio output's clock counts.
    static const int kRate = 44100;

    // At start, before anything of the run is opened: whether the file
    // named `path`, exactly as given (relative to the folder the player was
    // started in), can be written. An existing file is left as it is, and
    // nothing is made. False, with the line to print, when it cannot.
    // fixedFrameTime: the seconds a frame advances the clock by, or 0.
    bool Check(const std::string& path, double fixedFrameTime, std::string& error);
    // Once the start can go on: makes the file, or empties the one there,
    // and writes its header. False, with the line to print, when it cannot
    // be opened after all.
    bool Open(std::string& error);
    bool IsOpen() const { return m_File >= 0; }

    // After each frame: the mix up to the frame's end appended and the
    // header's sizes written. clockFrames: the frames the fixed clock has
    // counted (unused when frames follow real time).
    void EndFrame(int64_t clockFrames);

    // The last header of the open file, from the process's end on whatever
    // thread ends it.
    static void FinishAtExit();

private:
    void RenderUpTo(int64_t samples);
    bool WriteAll(const void* bytes, size_t size);
    void WriteHeader();
    // A write failed (a full disk): said once, and the game plays on with
    // its mix rendered and thrown away.
    void Fail(int error);

    std::string m_Path;
    // The folder the player was started in, which a relative path is taken
    // from whatever the process's folder is later.
    int m_Folder = -1;
    int m_File = -1;
    FrameSampleClock m_Clock{0.0, kRate};
    std::chrono::steady_clock::time_point m_Opened;
    // Frames of sound rendered so far.
    int64_t m_Rendered = 0;
    // The data bytes on the file, which the header gives; read by the
    // process's end from another thread too.
    std::atomic<uint64_t> m_DataBytes{0};
    bool m_Failed = false;
    // False for a pipe, whose first header stays.
    std::atomic<bool> m_Seekable{true};
    std::vector<int16_t> m_Buffer;
};
