#pragma once
// --sound-file: the player's mixed sound written to a WAV file by OpenAL
// Soft's own wave writer in place of a sound card, for machines without one
// and for listening to a headless run afterwards.

#include <cstdint>
#include <string>

class SoundFileOutput
{
public:
    // The rate the file is written at, which the audio output's clock counts.
    static const int kRate = 44100;

    // Points OpenAL Soft at the wave writer and the file, before the first
    // OpenAL call opens the device. False, with the reason in error, when the
    // file cannot be written.
    bool Open(const std::string& path, std::string& error);

    // On a fixed frame time frames follow one another faster than the wave
    // writer, which writes at the wall clock's pace: waits until the file
    // has reached the game's time, so that a sound started at a frame lies
    // at that frame's time in the file.
    void KeepUpWith(double gameSeconds);

private:
    // A writer that stopped (a full disk, no device after all) must not stop
    // the game: after a second without progress the frames go on unpaced.
    bool m_Stalled = false;
    // The descriptor of the configuration OpenAL Soft reads (a memory file,
    // so that nothing is left behind); -1 before Open.
    int m_ConfigFile = -1;
};
