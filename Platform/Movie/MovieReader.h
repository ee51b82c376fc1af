#pragma once
// Opens a movie (a file, an http or https URL, or a block of bytes) and
// decodes it step by step: video frames come out as RGBA pixels, top row
// first, with their presentation times; audio comes out resampled to
// interleaved float samples at the rate and channel count asked for.
// Everything that goes wrong (a file that is not a movie, a stream without
// video, a zero-size or oversized frame, a decoder error mid-stream, a
// source that does not answer in time) ends in an error text; nothing
// here aborts or throws.
//
// One thread at a time drives a reader; Interrupt may be called from any
// thread to make a blocked open or read give up.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MovieReaderSettings
{
    // Audio output: samples per second (0 skips the audio) and channels (1 or 2).
    int audioSampleRate = 44100;
    int audioChannels = 2;
    // How long an open or a single read may wait on its source.
    double timeoutSeconds = 10.0;
    // Frames wider or taller than this are refused.
    int maxDimension = 4096;
};

struct MovieVideoFrame
{
    // Seconds from the start of the movie; at most 10 s after the frame
    // before (a damaged time stamp may not stall the movie).
    double time = 0.0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width x height x 4 bytes, top row first
};

class MovieReader
{
public:
    enum Step
    {
        kStepVideoFrame, // a frame was decoded into the frame argument
        kStepAudio,      // samples were appended to the audio argument
        kStepEnd,        // the end of the movie
        kStepError,      // the error argument says what went wrong
    };

    MovieReader();
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // A local file path, or an "http://" or "https://" URL; any other scheme
    // is refused. False with the reason in error.
    bool Open(const std::string& pathOrURL, const MovieReaderSettings& settings, std::string& error);
    // The movie held in memory (read through our own I/O callbacks; the
    // bytes must outlive the reader).
    bool OpenMemory(const uint8_t* data, size_t size, const MovieReaderSettings& settings, std::string& error);

    // Decodes until one video frame or one block of audio comes out, the
    // movie ends, or an error stops it. After the end or an error every
    // further call answers the same.
    Step ReadNext(MovieVideoFrame& frame, std::vector<float>& audio, std::string& error);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool HasAudio() const;

    // Any thread: a waiting open or read gives up with an error.
    void Interrupt() { m_Interrupted = true; }

    // Called by the library while it waits; true to give up.
    bool ShouldGiveUp() const;

private:
    struct Impl;
    bool OpenInput(const char* url, std::string& error);
    bool OpenStreams(std::string& error);
    bool ConvertVideo(MovieVideoFrame& frame, std::string& error);
    bool ConvertAudio(std::vector<float>& audio, std::string& error);
    void Close();
    Step Fail(const std::string& message, std::string& error);

    Impl* m_Impl;
    MovieReaderSettings m_Settings;
    int m_Width = 0;
    int m_Height = 0;
    std::atomic<bool> m_Interrupted{false};
    double m_Deadline = 0.0;
    bool m_Finished = false;
    std::string m_FinalError;
};
