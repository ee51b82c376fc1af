#pragma once
// The desktop's movie player: a MovieReader on a thread of its own decodes
// ahead into a few frames and a buffer of sound; the main thread's repaints
// take the frame due at their time, start the sound with the first frame,
// and send the device layer its notifications: preload finished (the first
// frame and the sound's first part are decoded, or the movie failed before) and playback finished
// (the last frame has had its time and the sound decoded has played, or
// an error stopped the movie, which is logged with the movie's name).
//
// The sound plays as a user stream of the audio kit on the system the
// sound output names, at that system's rate; without one the movie is
// silent. Everything but the reader and the sound callback runs on the
// main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Movie/MovieReader.h"
#include "Runtime/Audio/AudioKit.h"
#include "Runtime/Device/MoviePlayback.h"

class FFmpegMoviePlayer : public MoviePlatform
{
public:
    // The audio system and channel group the sound plays under; false for none.
    typedef std::function<bool(AudioKit::System*& system, AudioKit::ChannelGroup& group)> SoundOutput;

    FFmpegMoviePlayer();
    ~FFmpegMoviePlayer() override;

    void SetSoundOutput(SoundOutput output) { m_SoundOutput = std::move(output); }
    // Seconds an open or a read may wait on its source (10 by default).
    void SetTimeout(double seconds) { m_TimeoutSeconds = seconds; }
    // With a simulated clock each update waits for the decoder to reach the
    // update's time, so that every run shows the same frames at the same
    // updates. Following real time, an update never waits.
    void SetWaitsForDecoder(bool waits) { m_WaitsForDecoder = waits; }

    bool StartMovie(const MovieRequest& request) override;
    void StopMovie() override;
    void ReleaseMovie() override;
    void SetMoviePaused(bool paused) override;
    bool IsMoviePaused() const override { return m_Paused; }
    void UpdateMovie(double now) override;

    bool IsActive() const { return m_Thread.joinable(); }
    const MovieRequest& GetRequest() const { return m_Request; }
    // The frame shown now (null before the first) and a number that changes
    // whenever another frame takes its place.
    const MovieVideoFrame* GetCurrentFrame() const { return m_HasFrame ? &m_Current : nullptr; }
    int GetFrameSerial() const { return m_FrameSerial; }
    // Seconds of sound decoded and not yet played.
    double GetBufferedSoundSeconds();

private:
    void DecodeThread(std::string url, MovieReaderSettings settings);
    // With the mutex held: whether the decoder may queue another picture
    // (fewer than a few queued, or the sound short of its lead), and
    // whether the first picture and enough sound are there to start.
    bool HasRoomForFrame();
    bool ReadyToStart();
    void StartSound(int channels, int sampleRate);
    void StopSound();
    // Whether the movie's sound channel has sound left to play.
    bool SoundPlaying();
    static AudioKit::Result ReadSound(void* user, float* out, int frames, int* written);
    std::string ErrorMessage(const std::string& reason) const;

    SoundOutput m_SoundOutput;
    double m_TimeoutSeconds = 10.0;
    bool m_WaitsForDecoder = false;
    MovieRequest m_Request;
    std::thread m_Thread;

    // Shared with the decoding thread.
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    MovieReader* m_Reader = nullptr;
    bool m_Stop = false;
    bool m_Ended = false;
    std::string m_Error;
    std::deque<MovieVideoFrame> m_Queue;
    size_t m_QueuedBytes = 0;
    // The decoder waits for room in the queue.
    bool m_DecoderWaiting = false;
    // Seconds of sound decoded so far.
    double m_SoundSeconds = 0.0;
    bool m_HasSound = false;
    int m_SoundChannels = 2;
    int m_SoundRate = 0;

    // Shared with the sound's feeder thread.
    std::mutex m_SoundMutex;
    std::vector<float> m_SoundRing;
    size_t m_SoundRead = 0;
    size_t m_SoundCount = 0;
    bool m_SoundEnded = false;

    // Main thread only.
    AudioKit::System* m_SoundSystem = nullptr;
    AudioKit::Sound m_Sound;
    AudioKit::Channel m_Channel;
    bool m_Preloaded = false;
    bool m_Paused = false;
    double m_ClockStart = 0.0;
    double m_PausedAt = 0.0;
    double m_LastNow = 0.0;
    double m_LastFrameTime = 0.0;
    double m_FrameGap = 0.04;
    MovieVideoFrame m_Current;
    bool m_HasFrame = false;
    int m_FrameSerial = 0;
};
