#include "app/SoundFileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"

// The samples go to the file as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "WAV samples are little-endian");

namespace
{
const int kChannels = 2;
const uint32_t kBytesPerFrame = kChannels * sizeof(int16_t);
const size_t kHeaderBytes = 44;
// The header's sizes are 32-bit: about 6.7 hours of sound.
const uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) / kBytesPerFrame * kBytesPerFrame;
// Frames rendered at one call: a frame's share, unless a frame took long.
const int kRenderChunkFrames = 4096;

std::atomic<SoundFileOutput*> gOpenFile{nullptr};

// A pipe's reader that takes nothing for the writer's wait ends the sound
// file (a stuck write once held the game until it was killed, with no quit
// save); the pipe's own 64 KiB hold only 0.37 s of sound.
const char kStoppedReaderReason[] = "the program reading the sound file stopped reading";

std::string CannotWriteLine(const std::string& path, const std::string& reason)
{
    return "--sound-file: cannot write " + path + ": " + reason;
}

// Whether the file is the console's stream on that descriptor, where its
// lines would land amid the sound: a device that keeps nothing (/dev/null)
// is no one's stream, a terminal is.
bool IsConsoleStream(const struct stat& file, int descriptor)
{
    struct stat stream;
    if (fstat(descriptor, &stream) != 0 || file.st_dev != stream.st_dev || file.st_ino != stream.st_ino)
        return false;
    return !S_ISCHR(file.st_mode) || isatty(descriptor);
}

const char kBothConsoleStreamsLine[] =
    "it is where both the console's lines and its errors go (send one of them elsewhere, as 2>FILE)";

void PutLE(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

// The sizes of a stream, which no header written first can know.
const uint64_t kUnknownSize = 0xFFFFFFFFull;

// A plain PCM header (format 1) for this many data bytes, or for a stream
// of unknown length.
void MakeHeader(unsigned char* header, uint64_t dataBytes)
{
    std::memcpy(header, "RIFF", 4);
    PutLE(header + 4, dataBytes == kUnknownSize ? uint32_t(kUnknownSize) : uint32_t(36 + dataBytes), 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE(header + 16, 16, 4);
    PutLE(header + 20, 1, 2);
    PutLE(header + 22, kChannels, 2);
    PutLE(header + 24, SoundFileOutput::kRate, 4);
    PutLE(header + 28, SoundFileOutput::kRate * kBytesPerFrame, 4);
    PutLE(header + 32, kBytesPerFrame, 2);
    PutLE(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLE(header + 40, uint32_t(dataBytes), 4);
}
} // namespace

bool SoundFileOutput::Check(const std::string& path, double fixedFrameTime, std::string& error)
{
    m_Path = path;
    m_Clock = FrameSampleClock(fixedFrameTime, kRate);
    m_Folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_Folder < 0)
        m_Folder = AT_FDCWD;
    // The console's stream is open already; a pipe is kept open from here.
    std::string reason;
    if (m_Writer.Check(m_Folder, path, reason))
    {
        m_Checked = true;
        return true;
    }
    error = CannotWriteLine(path, reason);
    return false;
}

bool SoundFileOutput::KeepConsoleApart(const std::string& path, std::string& error)
{
    struct stat status;
    // A new file, or none that can be: nobody's console (the check says why).
    if (stat(path.c_str(), &status) != 0)
        return true;
    const bool isOutput = IsConsoleStream(status, STDOUT_FILENO);
    const bool isErrors = IsConsoleStream(status, STDERR_FILENO);
    if (isOutput && isErrors)
    {
        error = "--sound-file: cannot write " + path + ": " + kBothConsoleStreamsLine;
        return false;
    }
    if (isOutput || isErrors)
    {
        // Opened now, by the name as it stands: once the console's stream
        // is moved, the name (/dev/stdout) would lead to the other one. A
        // file is emptied only by the first frame, as ever.
        std::string reason;
        if (!m_Writer.Open(AT_FDCWD, path, 0, reason))
        {
            error = CannotWriteLine(path, reason);
            return false;
        }
        // The stream holds the sound alone: the console's lines go to the
        // other of its two streams for this run.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(isOutput ? STDERR_FILENO : STDOUT_FILENO, isOutput ? STDOUT_FILENO : STDERR_FILENO);
    }
    return true;
}

void SoundFileOutput::Open()
{
    m_Opened = std::chrono::steady_clock::now();
    // Not blocking on a device either: a write waits only while its reader
    // reads.
    std::string reason;
    if (!m_Writer.Open(m_Folder, m_Path, O_CREAT | O_TRUNC, reason))
    {
        // The check at start passed; the file went meanwhile.
        Fail(reason.c_str());
        return;
    }
    // Only a file's header can be written again once its sizes are known;
    // a pipe's or a device's stream says they are unknown.
    m_Seekable = m_Writer.IsRegularFile();
    // A file kept open from the start (the console's) is emptied now.
    if (m_Seekable && ftruncate(m_Writer.GetDescriptor(), 0) != 0)
    {
        Fail(errno);
        return;
    }
    if (m_Seekable)
        gOpenFile = this;
    unsigned char header[kHeaderBytes];
    MakeHeader(header, m_Seekable ? 0 : kUnknownSize);
    WriteAll(header, sizeof(header));
}

void SoundFileOutput::EndFrame(int64_t clockFrames)
{
    if (!m_Checked)
        return;
    // Made, or emptied, only now that the run plays: a start refused at
    // any step, or ended before its first frame, leaves an earlier
    // recording as it was.
    if (!m_Started)
    {
        m_Started = true;
        Open();
    }
    const int64_t target = TargetSamples(clockFrames);
    if (target <= m_Rendered)
        return;
    RenderUpTo(target);
    if (!m_Failed)
        WriteHeader();
}

int64_t SoundFileOutput::TargetSamples(int64_t clockFrames) const
{
    return m_Clock.IsFixed()
               ? m_Clock.SamplesOfFrames(clockFrames)
               : m_Clock.SamplesOfNanoseconds(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_Opened)
                         .count());
}

void SoundFileOutput::RenderUpTo(int64_t samples)
{
    AudioKit::System* system = GetAudioSystem();
    while (m_Rendered < samples)
    {
        const int frames = int(std::min<int64_t>(kRenderChunkFrames, samples - m_Rendered));
        m_Buffer.resize(size_t(frames) * kChannels);
        // Without an audio system (a game without an audio manager, or a kit
        // that did not start) the time passes in silence.
        if (system == nullptr || system->renderPCM16Frames(m_Buffer.data(), frames) != AudioKit::kResultOK)
            std::fill(m_Buffer.begin(), m_Buffer.end(), int16_t(0));
        m_Rendered += frames;
        if (m_Failed)
            continue;
        const uint64_t bytes = uint64_t(frames) * kBytesPerFrame;
        if (m_DataBytes + bytes > kMaxDataBytes)
            Fail(EFBIG);
        else if (WriteAll(m_Buffer.data(), size_t(bytes)))
            m_DataBytes += bytes;
    }
}

bool SoundFileOutput::WriteAll(const void* bytes, size_t size)
{
    std::string reason;
    if (m_Writer.WriteAll(bytes, size, kStoppedReaderReason, reason))
        return true;
    Fail(reason.c_str());
    return false;
}

void SoundFileOutput::WriteHeader()
{
    // A stream's first header, with its sizes unknown, stays.
    if (!m_Seekable)
        return;
    unsigned char header[kHeaderBytes];
    MakeHeader(header, m_DataBytes);
    if (pwrite(m_Writer.GetDescriptor(), header, sizeof(header), 0) != ssize_t(sizeof(header)))
        Fail(errno);
}

void SoundFileOutput::Fail(int error)
{
    Fail(std::strerror(error));
}

void SoundFileOutput::Fail(const char* reason)
{
    if (m_Failed)
        return;
    m_Failed = true;
    std::printf("--sound-file: cannot write %s: %s; the sound file ends here and the game plays on\n", m_Path.c_str(),
                reason);
    std::fflush(stdout);
    // A stream's reader meets its end, should it read again; a file keeps
    // its descriptor for the last header.
    if (!m_Seekable)
        m_Writer.Close();
}

void SoundFileOutput::FinishAtExit()
{
    SoundFileOutput* output = gOpenFile.load();
    if (output == nullptr || !output->m_Seekable)
        return;
    // The sizes of the whole frames written, whatever failed after them.
    unsigned char header[kHeaderBytes];
    MakeHeader(header, output->m_DataBytes);
    // Nothing is left to say it to.
    const ssize_t written = pwrite(output->m_Writer.GetDescriptor(), header, sizeof(header), 0);
    (void)written;
}
