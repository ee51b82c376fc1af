#pragma once
// --sound-file: the player's mix written to a WAV file, for machines without
// a sound card and for listening to a headless run afterwards. The player
// renders the mix itself, 16-bit stereo at 44100 Hz through the audio kit's
// output mixed by call: after each frame the frame's own share of samples,
// so that the file follows the game's clock, not the machine's speed. The
// file is plain PCM (a 44-byte header, format 1) whose sizes are written
// after every frame and at the process's end: a player killed mid-run leaves
// a file that plays up to its last frame. The file is made, or emptied,
// only at the end of the run's first frame: a start refused at any step,
// or ended before it plays, leaves an earlier recording byte for byte. A
// named pipe is streamed to: its reader must be there at start (else the
// start is refused with a line, never left waiting for one), and its
// header gives the sizes as unknown (0xFFFFFFFF). A pipe's or a device's
// write waits for its reader only while the reader takes bytes: one that
// takes none for 2 s ends the sound file, and the game plays on.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Utilities/UserFileWriter.h"
#include "app/FrameSampleClock.h"

class SoundFileOutput
{
public:
    // The rate the file is written at, which the audio output's clock counts.
    static const int kRate = 44100;

    // At start, before anything of the run is opened: whether the file
    // named `path`, exactly as given (relative to the folder the player was
    // started in), can be written. An existing file is left as it is, and
    // nothing is made; a pipe is opened, without waiting, and kept. False,
    // with the line to print, when it cannot.
    // fixedFrameTime: the seconds a frame advances the clock by, or 0.
    bool Check(const std::string& path, double fixedFrameTime, std::string& error);

    // First of all, before the console's first line: a sound file that is
    // one of the console's two streams (`--sound-file /dev/stdout | encoder`)
    // takes that stream for the sound alone, opened here, and the console's
    // lines go to the other one for the run; one that is both is refused
    // (false, with the line to print). A device that keeps nothing
    // (/dev/null) is nobody's stream.
    bool KeepConsoleApart(const std::string& path, std::string& error);

    // After each frame: the first makes the file, or empties the one there,
    // and writes its header (a failure is said once, and the game plays
    // on); each appends the mix up to the frame's end and writes the
    // header's sizes. clockFrames: the frames the fixed clock has counted
    // (unused when frames follow real time).
    void EndFrame(int64_t clockFrames);

    // The last header of the open file, from the process's end on whatever
    // thread ends it.
    static void FinishAtExit();

private:
    void Open();
    int64_t TargetSamples(int64_t clockFrames) const;
    void RenderUpTo(int64_t samples);
    bool WriteAll(const void* bytes, size_t size);
    void WriteHeader();
    // A write failed (a full disk, a reader that left or stopped reading):
    // said once, and the game plays on with its mix rendered and thrown
    // away.
    void Fail(int error);
    void Fail(const char* reason);

    std::string m_Path;
    // The folder the player was started in, which a relative path is taken
    // from whatever the process's folder is later.
    int m_Folder = -1;
    UserFileWriter m_Writer;
    // Check passed: the run writes the file.
    bool m_Checked = false;
    // The first frame has opened it.
    bool m_Started = false;
    FrameSampleClock m_Clock{0.0, kRate};
    std::chrono::steady_clock::time_point m_Opened;
    // Frames of sound rendered so far.
    int64_t m_Rendered = 0;
    // The data bytes on the file, which the header gives; read by the
    // process's end from another thread too.
    std::atomic<uint64_t> m_DataBytes{0};
    bool m_Failed = false;
    // False for a pipe or a device, whose first header stays.
    std::atomic<bool> m_Seekable{true};
    std::vector<int16_t> m_Buffer;
};
