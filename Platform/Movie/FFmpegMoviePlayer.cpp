#include "Platform/Movie/FFmpegMoviePlayer.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Utilities/LogAssert.h"

using namespace AudioKit;

namespace
{
// Frames decoded ahead of the one shown.
const size_t kQueuedFrames = 6;
// Seconds of sound kept ahead; older samples make room when it overflows.
const double kSoundBufferSeconds = 2.0;
// The audio kit queues about half a second of a stream on a device, all of
// it when the sound starts: the sound starts once that much is decoded,
// and the decoder stays a second ahead (decoding further pictures than the
// queue's few while the sound is short), so that the feeder never finds
// the buffer empty on a loaded machine.
const double kSoundStartSeconds = 0.75;
const double kSoundLeadSeconds = 1.0;
// Pictures held ahead for the sound's sake stop at this many bytes.
const size_t kMaxQueuedBytes = size_t(64) << 20;
// The sound plays on the audio device's clock, which a busy machine can hold
// behind the main thread's: on the real clock the movie waits past its
// decoded end for the sound to play out, up to this many seconds, so that
// its last part is heard. A simulated clock ends it on the frame due, so
// that runs repeat exactly.
const double kSoundPlayOutSeconds = 10.0;
} // namespace

FFmpegMoviePlayer::FFmpegMoviePlayer() = default;

FFmpegMoviePlayer::~FFmpegMoviePlayer()
{
    ReleaseMovie();
}

std::string FFmpegMoviePlayer::ErrorMessage(const std::string& reason) const
{
    return "The movie " + MovieNameForLog(m_Request.url) + " could not be played: " + reason;
}

bool FFmpegMoviePlayer::StartMovie(const MovieRequest& request)
{
    ReleaseMovie();
    m_Request = request;
    m_Stop = false;
    m_Ended = false;
    m_Error.clear();
    m_Queue.clear();
    m_QueuedBytes = 0;
    m_DecoderWaiting = false;
    m_SoundSeconds = 0.0;
    m_HasSound = false;
    m_Preloaded = false;
    m_Paused = false;
    m_HasFrame = false;
    m_Current = MovieVideoFrame();
    m_LastFrameTime = 0.0;
    m_FrameGap = 0.04;

    MovieReaderSettings settings;
    settings.timeoutSeconds = m_TimeoutSeconds;
    settings.audioSampleRate = 0;
    m_SoundSystem = nullptr;
    ChannelGroup group;
    if (m_SoundOutput && m_SoundOutput(m_SoundSystem, group) && m_SoundSystem != nullptr)
    {
        int rate = 0, channels = 0;
        m_SoundSystem->getSoftwareFormat(&rate, &channels);
        settings.audioSampleRate = rate > 0 ? rate : 44100;
        settings.audioChannels = 2;
    }
    else
        m_SoundSystem = nullptr;
    m_SoundRate = settings.audioSampleRate;
    m_SoundChannels = settings.audioChannels;
    {
        std::lock_guard<std::mutex> lock(m_SoundMutex);
        m_SoundRing.assign(size_t(kSoundBufferSeconds * std::max(1, m_SoundRate)) * size_t(m_SoundChannels), 0.0f);
        m_SoundRead = 0;
        m_SoundCount = 0;
        m_SoundEnded = false;
    }
    m_Thread = std::thread(&FFmpegMoviePlayer::DecodeThread, this, request.url, settings);
    return true;
}

void FFmpegMoviePlayer::DecodeThread(std::string url, MovieReaderSettings settings)
{
    MovieReader reader;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Stop)
            return;
        m_Reader = &reader;
    }
    std::string error;
    const bool opened = reader.Open(url, settings, error);
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!opened)
    {
        m_Error = error;
        m_Reader = nullptr;
        lock.unlock();
        m_Changed.notify_all();
        return;
    }
    m_HasSound = reader.HasAudio();
    std::vector<float> sound;
    while (!m_Stop)
    {
        lock.unlock();
        MovieVideoFrame frame;
        sound.clear();
        MovieReader::Step step = reader.ReadNext(frame, sound, error);
        if (step == MovieReader::kStepAudio && !sound.empty())
        {
            std::lock_guard<std::mutex> soundLock(m_SoundMutex);
            const size_t capacity = m_SoundRing.size();
            for (size_t i = 0; i < sound.size() && capacity > 0; ++i)
            {
                if (m_SoundCount == capacity)
                {
                    m_SoundRead = (m_SoundRead + 1) % capacity;
                    --m_SoundCount;
                }
                m_SoundRing[(m_SoundRead + m_SoundCount) % capacity] = sound[i];
                ++m_SoundCount;
            }
        }
        lock.lock();
        if (step == MovieReader::kStepAudio && settings.audioSampleRate > 0)
        {
            m_SoundSeconds += double(sound.size() / size_t(settings.audioChannels)) / settings.audioSampleRate;
            m_Changed.notify_all();
        }
        if (step == MovieReader::kStepVideoFrame)
        {
            // The sound drains on the feeder thread, which does not signal:
            // the wait looks again every few milliseconds.
            while (!m_Stop && !HasRoomForFrame())
            {
                m_DecoderWaiting = true;
                m_Changed.notify_all();
                m_Changed.wait_for(lock, std::chrono::milliseconds(5));
            }
            m_DecoderWaiting = false;
            if (!m_Stop)
            {
                m_QueuedBytes += frame.rgba.size();
                m_Queue.push_back(std::move(frame));
            }
            m_Changed.notify_all();
        }
        else if (step == MovieReader::kStepEnd)
        {
            m_Ended = true;
            break;
        }
        else if (step == MovieReader::kStepError)
        {
            m_Error = error;
            break;
        }
    }
    m_Reader = nullptr;
    lock.unlock();
    m_Changed.notify_all();
    std::lock_guard<std::mutex> soundLock(m_SoundMutex);
    m_SoundEnded = true;
}

Result FFmpegMoviePlayer::ReadSound(void* user, float* out, int frames, int* written)
{
    FFmpegMoviePlayer& player = *static_cast<FFmpegMoviePlayer*>(user);
    std::lock_guard<std::mutex> lock(player.m_SoundMutex);
    const size_t channels = size_t(player.m_SoundChannels);
    const size_t wanted = size_t(std::max(0, frames)) * channels;
    const size_t available = std::min(wanted, player.m_SoundCount - player.m_SoundCount % channels);
    const size_t capacity = player.m_SoundRing.size();
    for (size_t i = 0; i < available; ++i)
        out[i] = player.m_SoundRing[(player.m_SoundRead + i) % capacity];
    if (capacity > 0)
        player.m_SoundRead = (player.m_SoundRead + available) % capacity;
    player.m_SoundCount -= available;
    if (player.m_SoundEnded)
    {
        // What is left, then the end of the stream.
        *written = int(available / channels);
        return kResultOK;
    }
    // The decoder is behind: silence until it catches up.
    std::fill(out + available, out + wanted, 0.0f);
    *written = frames;
    return kResultOK;
}

bool FFmpegMoviePlayer::HasRoomForFrame()
{
    if (m_Queue.size() < kQueuedFrames)
        return true;
    const bool soundDecoded = m_HasSound && m_SoundRate > 0;
    return soundDecoded && m_QueuedBytes < kMaxQueuedBytes && GetBufferedSoundSeconds() < kSoundLeadSeconds;
}

bool FFmpegMoviePlayer::ReadyToStart()
{
    if (m_Queue.empty())
        return false;
    if (!m_HasSound || m_SoundRate <= 0 || m_Ended || !m_Error.empty() || m_DecoderWaiting)
        return true;
    return GetBufferedSoundSeconds() >= kSoundStartSeconds;
}

double FFmpegMoviePlayer::GetBufferedSoundSeconds()
{
    std::lock_guard<std::mutex> lock(m_SoundMutex);
    if (m_SoundRate <= 0 || m_SoundChannels <= 0)
        return 0.0;
    return double(m_SoundCount / size_t(m_SoundChannels)) / double(m_SoundRate);
}

void FFmpegMoviePlayer::StartSound(int channels, int sampleRate)
{
    if (m_SoundSystem == nullptr || sampleRate <= 0)
        return;
    CreateSoundInfo info;
    info.numchannels = channels;
    info.defaultfrequency = sampleRate;
    info.format = kSoundFormatPCMFloat;
    info.pcmreadcallback = &FFmpegMoviePlayer::ReadSound;
    info.userdata = this;
    System* system = m_SoundSystem;
    ChannelGroup group;
    if (!m_SoundOutput(system, group) || system != m_SoundSystem)
        return;
    if (system->createSound(nullptr, kModeOpenUser | kMode2D | kModeSoftware | kModeLoopOff, &info, &m_Sound) !=
        kResultOK)
    {
        m_Sound = Sound();
        return;
    }
    if (system->playSound(kChannelFree, m_Sound, true, &m_Channel) != kResultOK)
    {
        system->soundRelease(m_Sound);
        m_Sound = Sound();
        m_Channel = Channel();
        return;
    }
    if (group)
        system->channelSetChannelGroup(m_Channel, group);
    system->channelSetPaused(m_Channel, false);
}

bool FFmpegMoviePlayer::SoundPlaying()
{
    bool playing = false;
    return m_SoundSystem != nullptr && m_Channel && m_SoundSystem->channelIsPlaying(m_Channel, &playing) == kResultOK &&
           playing;
}

void FFmpegMoviePlayer::StopSound()
{
    if (m_SoundSystem != nullptr)
    {
        if (m_Channel)
            m_SoundSystem->channelStop(m_Channel);
        if (m_Sound)
            m_SoundSystem->soundRelease(m_Sound);
    }
    m_Channel = Channel();
    m_Sound = Sound();
}

void FFmpegMoviePlayer::StopMovie()
{
    ReleaseMovie();
}

void FFmpegMoviePlayer::ReleaseMovie()
{
    // The sound first: its callback reads buffers the thread fills.
    StopSound();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
        if (m_Reader != nullptr)
            m_Reader->Interrupt();
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
    m_Queue.clear();
    m_QueuedBytes = 0;
    m_HasFrame = false;
    m_Current = MovieVideoFrame();
    m_Paused = false;
    m_SoundSystem = nullptr;
}

void FFmpegMoviePlayer::SetMoviePaused(bool paused)
{
    if (paused == m_Paused || !m_Preloaded)
        return;
    m_Paused = paused;
    if (paused)
        m_PausedAt = m_LastNow;
    else
        m_ClockStart += m_LastNow - m_PausedAt;
    if (m_SoundSystem != nullptr && m_Channel)
        m_SoundSystem->channelSetPaused(m_Channel, paused);
}

void FFmpegMoviePlayer::UpdateMovie(double now)
{
    m_LastNow = now;
    if (!m_Thread.joinable())
        return;
    std::string preloadError;
    std::string playbackError;
    bool preloadedNow = false;
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_WaitsForDecoder)
        {
            // Until the frame due now (or the first one, with the sound to
            // start it) is decoded, or nothing more can come; a source that
            // stalls is given up by the reader's own time limit.
            const double due = m_Preloaded && !m_Paused ? now - m_ClockStart + 0.001 : 0.0;
            m_Changed.wait_for(lock, std::chrono::duration<double>(m_TimeoutSeconds + 1.0), [&] {
                if (m_Ended || !m_Error.empty())
                    return true;
                if (!m_Preloaded && !ReadyToStart())
                    return false;
                return m_Queue.size() >= kQueuedFrames || (!m_Queue.empty() && m_Queue.back().time >= due);
            });
        }
        if (!m_Preloaded)
        {
            if (ReadyToStart())
            {
                m_Preloaded = true;
                preloadedNow = true;
                m_ClockStart = now;
            }
            else if (!m_Error.empty())
                preloadError = ErrorMessage(m_Error);
            else if (m_Ended)
                preloadError = ErrorMessage("the video has no frames");
        }
        if (m_Preloaded && !m_Paused)
        {
            // A millisecond's slack, so that a clock stepping in frame
            // times meets each frame on the step it is due.
            const double t = now - m_ClockStart + 0.001;
            bool took = false;
            while (!m_Queue.empty() && (m_Queue.front().time <= t || !m_HasFrame))
            {
                if (m_HasFrame && m_Queue.front().time > m_LastFrameTime)
                    m_FrameGap = m_Queue.front().time - m_LastFrameTime;
                m_QueuedBytes -= m_Queue.front().rgba.size();
                m_Current = std::move(m_Queue.front());
                m_Queue.pop_front();
                m_LastFrameTime = m_Current.time;
                m_HasFrame = true;
                ++m_FrameSerial;
                took = true;
            }
            if (took)
                m_Changed.notify_all();
            if (m_Queue.empty() && !m_Error.empty())
                playbackError = ErrorMessage(m_Error);
            // The end is where the pictures or the sound decoded end, not
            // what the container claims: a file cannot hold the game
            // paused with a made-up length.
            else if (m_Queue.empty() && m_Ended && t >= std::max(m_SoundSeconds, m_LastFrameTime + m_FrameGap))
                finished = m_WaitsForDecoder || t >= m_SoundSeconds + kSoundPlayOutSeconds || !SoundPlaying();
        }
    }
    // The notifications last: they may end the movie and release this player.
    if (!preloadError.empty())
    {
        MoviePreloadDidFinish(preloadError);
        return;
    }
    if (preloadedNow)
    {
        if (m_HasSound)
            StartSound(m_SoundChannels, m_SoundRate);
        MoviePreloadDidFinish(std::string());
    }
    if (!playbackError.empty())
    {
        ErrorString(playbackError);
        MoviePlayBackDidFinish();
    }
    else if (finished)
        MoviePlayBackDidFinish();
}
