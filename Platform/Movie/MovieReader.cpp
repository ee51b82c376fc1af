/*
 * Turns a movie from a file, a web address or a block of memory into RGBA pictures with times and
 * interleaved float sound. Open or OpenMemory sets up the FFmpeg input, and OpenStreams picks the
 * streams and opens their decoders. ReadNext is then called again and again; it drains the
 * decoders before it feeds them another packet, and it returns one picture or one piece of sound
 * at a time. Once it has reported the end or an error, further calls repeat that result. While the
 * library waits on its source it polls ShouldGiveUp, which ends the wait on an interruption or
 * when the deadline has passed.
 */
#include "Platform/Movie/MovieReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PlatformClock.h"

namespace
{
// Containers a movie may come in. Playlist and concatenation formats are
// left out: their contents name further files and addresses to open.
const char* const kContainerWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,ogg,flv,asf,m4v";
const int kMemoryBufferSize = 16384;
const size_t kConversionSlack = 256;
// The longest a frame's time may lie after the one before it (or the first
// after the start).
const double kMaxFrameGapSeconds = 10.0;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix simply compares as different; nothing is read past its end.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The library calls this during blocking operations, and a nonzero answer makes it abandon them
// with an error.
int InterruptCallback(void* opaque)
{
    return static_cast<const MovieReader*>(opaque)->ShouldGiveUp() ? 1 : 0;
}

// The library's own messages would flood the console on a damaged file;
// what matters reaches the caller as the error text.
void QuietLibraryLog()
{
    // The log level holds for the whole process, so setting it once is enough for all readers.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// A view of the caller's bytes with a read position. The bytes are not copied, so they must
// outlive the reading.
struct MemorySource
{
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size)
{
    MemorySource* source = static_cast<MemorySource*>(opaque);
    int64_t left = source->size - source->position;
    // The end has to be reported as this code; the library does not take a count of 0 as the end
    // of the data.
    if (left <= 0)
        return AVERROR_EOF;
    int count = int(std::min<int64_t>(left, size));
    std::memcpy(buffer, source->data + source->position, size_t(count));
    source->position += count;
    return count;
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence)
{
    MemorySource* source = static_cast<MemorySource*>(opaque);
    int64_t target = 0;
    // The force flag may be combined with the seek mode and is masked off first. A size query
    // answers without moving the position.
    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE: return source->size;
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = source->position + offset; break;
        case SEEK_END: target = source->size + offset; break;
        default: return -1;
    }
    // The position just past the last byte is valid, and the next read there reports the end. A
    // refused seek leaves the position where it was.
    if (target < 0 || target > source->size)
        return -1;
    source->position = target;
    return target;
}
} // namespace

struct MovieReader::Impl
{
    AVFormatContext* format = nullptr;
    // Set when reading from memory; for files and addresses the library makes and frees its own
    // I/O.
    AVIOContext* io = nullptr;
    MemorySource memory;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The source has no more packets and the decoders have been told so, though they may still
    // hold frames.
    bool inputEnded = false;
    bool videoEnded = false;
    bool audioEnded = false;
    // The time given to the last picture, in seconds; negative until there has been one.
    double lastVideoTime = -1.0;
};

MovieReader::MovieReader() : m_Impl(new Impl)
{
    QuietLibraryLog();
}

MovieReader::~MovieReader()
{
    Close();
    delete m_Impl;
}

bool MovieReader::ShouldGiveUp() const
{
    // A deadline of 0 means no limit has been set yet.
    return m_Interrupted || (m_Deadline > 0.0 && SecondsSinceStartup() > m_Deadline);
}

bool MovieReader::HasAudio() const
{
    return m_Impl->audio != nullptr;
}

// Frees whatever an open got as far as creating and leaves the pointers null, so it works after a
// failed open and when called twice.
void MovieReader::Close()
{
    Impl& d = *m_Impl;
    sws_freeContext(d.scaler);
    d.scaler = nullptr;
    swr_free(&d.resampler);
    avcodec_free_context(&d.video);
    avcodec_free_context(&d.audio);
    av_frame_free(&d.frame);
    av_packet_free(&d.packet);
    // The input is closed before the I/O below it, since the demuxer may still refer to that while
    // closing.
    if (d.format != nullptr)
        avformat_close_input(&d.format);
    if (d.io != nullptr)
    {
        // The library may have replaced the buffer it was given with another, so the one to free
        // is the one the I/O context holds now.
        av_freep(&d.io->buffer);
        avio_context_free(&d.io);
    }
}

bool MovieReader::Open(const std::string& pathOrURL, const MovieReaderSettings& settings, std::string& error)
{
    m_Settings = settings;
    const bool isURL = pathOrURL.find("://") != std::string::npos;
    if (isURL && !StartsWith(pathOrURL, "http://") && !StartsWith(pathOrURL, "https://"))
    {
        error = "only http and https movie URLs are opened";
        return false;
    }
    // The file protocol opens whatever is at the name and waits on a FIFO
    // for ever (the time limit only counts once the open returns): only a
    // regular file is a movie.
    if (!isURL)
    {
        RegularFileReader file;
        if (!file.Open(pathOrURL))
        {
            error = file.GetReason();
            return false;
        }
    }
    // Allocated here rather than by the opening call, because the interrupt callback has to be in
    // place before that call starts to wait.
    m_Impl->format = avformat_alloc_context();
    if (m_Impl->format == nullptr)
    {
        error = "out of memory";
        return false;
    }
    // A URL may only lead to the web; a file only to the file itself.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", isURL ? "http,https,tcp,tls" : "file", 0);
    av_dict_set(&options, "format_whitelist", kContainerWhitelist, 0);
    // The explicit prefix keeps a file name with a colon in it from being read as a protocol name.
    const std::string url = isURL ? pathOrURL : "file:" + pathOrURL;
    // One limit covers both the opening and the probing of the streams in OpenStreams; ReadNext
    // starts a new one with each call.
    m_Deadline = SecondsSinceStartup() + settings.timeoutSeconds;
    m_Impl->format->interrupt_callback.callback = &InterruptCallback;
    m_Impl->format->interrupt_callback.opaque = this;
    int result = avformat_open_input(&m_Impl->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
    {
        // A failed open has already freed the context, so Close must not find it.
        m_Impl->format = nullptr;
        // An interruption also makes ShouldGiveUp true, so it is ruled out before the time limit
        // is blamed.
        error = ShouldGiveUp() && !m_Interrupted ? "no answer within the time limit" : ErrorText(result);
        return false;
    }
    return OpenStreams(error);
}

// Reads straight from the caller's bytes, which must stay valid until Close. There is no protocol
// list here as in Open; the container list applies all the same.
bool MovieReader::OpenMemory(const uint8_t* data, size_t size, const MovieReaderSettings& settings,
                             std::string& error)
{
    m_Settings = settings;
    Impl& d = *m_Impl;
    d.memory.data = data;
    d.memory.size = int64_t(size);
    d.memory.position = 0;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kMemoryBufferSize));
    d.format = avformat_alloc_context();
    if (buffer != nullptr)
        d.io = avio_alloc_context(buffer, kMemoryBufferSize, 0, &d.memory, &ReadMemory, nullptr, &SeekMemory);
    if (d.io == nullptr || d.format == nullptr)
    {
        // Once the I/O context exists the buffer belongs to it and Close frees both. Without one,
        // the buffer has to be freed here.
        if (d.io == nullptr)
            av_free(buffer);
        error = "out of memory";
        return false;
    }
    d.format->pb = d.io;
    // Tells the library that this I/O is not its own to close.
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->interrupt_callback.callback = &InterruptCallback;
    d.format->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainerWhitelist, 0);
    m_Deadline = SecondsSinceStartup() + settings.timeoutSeconds;
    int result = avformat_open_input(&d.format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
    {
        // The library freed the format context, not our I/O.
        d.format = nullptr;
        error = ErrorText(result);
        return false;
    }
    return OpenStreams(error);
}

namespace
{
// The returned context belongs to the caller. On null, error has the reason and nothing is left to
// free.
AVCodecContext* OpenDecoder(AVStream* stream, int maxDimension, std::string& error)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
    {
        error = std::string("no decoder for the ") + avcodec_get_name(stream->codecpar->codec_id) + " stream";
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
    {
        error = "out of memory";
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    if (result >= 0)
    {
        // Gives the decoder the unit of the packets' time stamps, which it needs when it works out
        // times of its own.
        context->pkt_timebase = stream->time_base;
        // The decoder refuses pictures larger than the largest frame we take.
        context->max_pixels = int64_t(maxDimension) * maxDimension;
        // One thread keeps the decoding on the thread that calls ReadNext.
        context->thread_count = 1;
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0)
    {
        error = "could not open the " + std::string(codec->name) + " decoder: " + ErrorText(result);
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}
} // namespace

bool MovieReader::OpenStreams(std::string& error)
{
    Impl& d = *m_Impl;
    // Some containers do not describe their streams in a header; this reads and decodes ahead as
    // far as needed to learn sizes and formats.
    int result = avformat_find_stream_info(d.format, nullptr);
    if (result < 0)
    {
        error = "could not read the streams: " + ErrorText(result);
        return false;
    }
    d.videoStream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.videoStream < 0)
    {
        error = "the file has no video stream";
        return false;
    }
    AVStream* video = d.format->streams[d.videoStream];
    m_Width = video->codecpar->width;
    m_Height = video->codecpar->height;
    if (m_Width <= 0 || m_Height <= 0)
    {
        error = "the video has no frame size";
        return false;
    }
    if (m_Width > m_Settings.maxDimension || m_Height > m_Settings.maxDimension)
    {
        error = "the video's frames of " + std::to_string(m_Width) + " x " + std::to_string(m_Height) +
                " are larger than " + std::to_string(m_Settings.maxDimension) + " x " +
                std::to_string(m_Settings.maxDimension);
        return false;
    }
    d.video = OpenDecoder(video, m_Settings.maxDimension, error);
    if (d.video == nullptr)
        return false;
    // A sample rate of 0 or less asks for no sound, and the audio stream is then not even looked
    // for.
    if (m_Settings.audioSampleRate > 0)
    {
        // Naming the video stream prefers sound from the same programme where a file carries
        // several.
        d.audioStream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.videoStream, nullptr, 0);
        // A movie whose sound cannot be decoded still plays, silently.
        std::string audioError;
        if (d.audioStream >= 0)
            d.audio = OpenDecoder(d.format->streams[d.audioStream], m_Settings.maxDimension, audioError);
        // With no stream number to match, ReadNext drops the sound packets of a track that could
        // not be opened.
        if (d.audio == nullptr)
            d.audioStream = -1;
    }
    // Without sound this side counts as finished from the start, so the end of the movie depends
    // on the pictures alone.
    d.audioEnded = d.audio == nullptr;
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (d.frame == nullptr || d.packet == nullptr)
    {
        error = "out of memory";
        return false;
    }
    return true;
}

// Keeps the message, so that later calls of ReadNext report the same error instead of decoding on.
MovieReader::Step MovieReader::Fail(const std::string& message, std::string& error)
{
    m_Finished = true;
    m_FinalError = message;
    error = message;
    return kStepError;
}

bool MovieReader::ConvertVideo(MovieVideoFrame& out, std::string& error)
{
    Impl& d = *m_Impl;
    AVFrame* frame = d.frame;
    if (frame->width <= 0 || frame->height <= 0)
    {
        error = "a video frame has no size";
        return false;
    }
    // The size is checked again for each picture because it can change within a stream, and the
    // decoder's limit covers the area alone. With a largest side of 4096, a picture of 8192 x 1024
    // stays below 4096 * 4096 pixels and is stopped here.
    if (frame->width > m_Settings.maxDimension || frame->height > m_Settings.maxDimension)
    {
        error = "a video frame of " + std::to_string(frame->width) + " x " + std::to_string(frame->height) +
                " is larger than " + std::to_string(m_Settings.maxDimension) + " x " +
                std::to_string(m_Settings.maxDimension);
        return false;
    }
    // The converter is reused while size and format stay the same and replaced when they change.
    // Source and target sizes are equal, so only the pixel format is converted.
    d.scaler = sws_getCachedContext(d.scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
    if (d.scaler == nullptr)
    {
        error = "cannot convert the video's pixel format";
        return false;
    }
    out.width = frame->width;
    out.height = frame->height;
    // The converter's vector code may write a little past the end of a row;
    // past the last row that lands in this slack, not in the next block of
    // the heap. The frame then gives the slack back (keeping the memory).
    const size_t bytes = size_t(out.width) * size_t(out.height) * 4;
    out.rgba.resize(bytes + kConversionSlack);
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {out.width * 4, 0, 0, 0};
    const int rows = sws_scale(d.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    out.rgba.resize(bytes);
    if (rows != frame->height)
    {
        error = "cannot convert a video frame";
        return false;
    }
    AVStream* stream = d.format->streams[d.videoStream];
    // The starting value serves a picture without a time stamp when none came before it: it is
    // shown at 0.
    double time = d.lastVideoTime < 0.0 ? 0.0 : d.lastVideoTime;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
    {
        // Times count from the stream's own start. With a start of 90000 and a time base of
        // 1/90000 s, a stamp of 93600 gives 0.04 s.
        int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        time = double(frame->best_effort_timestamp - start) * av_q2d(stream->time_base);
    }
    else if (d.lastVideoTime >= 0.0)
    {
        // Without a stamp, the picture follows the last one by one frame length, 0.04 s if the
        // stream names no rate.
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{25, 1};
        time = d.lastVideoTime + av_q2d(av_inv_q(rate));
    }
    // A damaged or hostile time stamp may not hold the picture for ages.
    const double previous = d.lastVideoTime < 0.0 ? 0.0 : d.lastVideoTime;
    // After a picture at 2 s, a stamp of 500 s is cut to 12 s, and a negative one becomes 0.
    out.time = std::min(std::max(0.0, time), previous + kMaxFrameGapSeconds);
    // The limited time is stored, not the stamp, so the next picture's limit is measured from the
    // time really given out.
    d.lastVideoTime = out.time;
    return true;
}

// Appends to the samples already in the vector. The resampler stays alive between calls, as it can
// hold back samples that come out with a later frame.
bool MovieReader::ConvertAudio(std::vector<float>& audio, std::string& error)
{
    Impl& d = *m_Impl;
    AVFrame* frame = d.frame;
    if (d.resampler == nullptr)
    {
        AVChannelLayout in = {};
        // A layout that gives just a number of channels is replaced by the usual one for that
        // number, and no channels at all by mono.
        if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&in, &frame->ch_layout);
        else
            av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
        AVChannelLayout outLayout = {};
        av_channel_layout_default(&outLayout, m_Settings.audioChannels);
        int result = swr_alloc_set_opts2(&d.resampler, &outLayout, AV_SAMPLE_FMT_FLT, m_Settings.audioSampleRate,
                                         &in, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        if (result >= 0)
            result = swr_init(d.resampler);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&outLayout);
        if (result < 0 || frame->sample_rate <= 0)
        {
            swr_free(&d.resampler);
            error = "cannot resample the sound";
            return false;
        }
    }
    // An upper bound that includes samples held back earlier. The vector is grown to it and cut to
    // the real count afterwards: 1024 samples at 44100 Hz become about 1115 at 48000 Hz, or 2230
    // floats in stereo.
    int capacity = swr_get_out_samples(d.resampler, frame->nb_samples);
    if (capacity < 0)
    {
        error = "cannot resample the sound";
        return false;
    }
    const size_t channels = size_t(m_Settings.audioChannels);
    const size_t before = audio.size();
    audio.resize(before + size_t(capacity) * channels);
    // The address is taken after the resize, which may have moved the samples. Packed output needs
    // just this one plane.
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(audio.data() + before)};
    int converted = swr_convert(d.resampler, outPlanes, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (converted < 0)
    {
        // Drops the unfilled room, so a failure leaves the caller's earlier samples as they were.
        audio.resize(before);
        error = "cannot resample the sound: " + ErrorText(converted);
        return false;
    }
    audio.resize(before + size_t(converted) * channels);
    return true;
}

MovieReader::Step MovieReader::ReadNext(MovieVideoFrame& frameOut, std::vector<float>& audio, std::string& error)
{
    Impl& d = *m_Impl;
    if (m_Finished || d.format == nullptr || d.video == nullptr)
    {
        if (m_FinalError.empty() && (d.format == nullptr || d.video == nullptr))
            return Fail("the movie is not open", error);
        // An empty message is what tells a normal end from a failure.
        error = m_FinalError;
        return m_FinalError.empty() ? kStepEnd : kStepError;
    }
    // The limit applies to a single step, so a long movie does not use it up.
    m_Deadline = SecondsSinceStartup() + m_Settings.timeoutSeconds;
    for (;;)
    {
        // What each decoder has ready, the picture first; a decoder that
        // asks for more input is passed over.
        AVCodecContext* ready = !d.videoEnded ? d.video : !d.audioEnded ? d.audio : nullptr;
        // At most two passes: the picture decoder, then the sound decoder if the first had nothing
        // ready. Once the pictures have ended, the sound is asked directly.
        for (int pass = 0; ready != nullptr && pass < 2; ++pass)
        {
            const bool isVideo = ready == d.video;
            const int result = avcodec_receive_frame(ready, d.frame);
            if (result == 0)
            {
                std::string message;
                const bool converted = isVideo ? ConvertVideo(frameOut, message) : ConvertAudio(audio, message);
                // The converters have copied what they need, so the frame can be emptied for the
                // next one.
                av_frame_unref(d.frame);
                if (!converted)
                    return Fail(message, error);
                return isVideo ? kStepVideoFrame : kStepAudio;
            }
            if (result == AVERROR_EOF)
                (isVideo ? d.videoEnded : d.audioEnded) = true;
            else if (result != AVERROR(EAGAIN))
                return Fail(std::string(isVideo ? "the video" : "the sound") + " could not be decoded: " + ErrorText(result),
                            error);
            ready = isVideo && !d.audioEnded ? d.audio : nullptr;
        }
        if (d.videoEnded && d.audioEnded)
        {
            m_Finished = true;
            return kStepEnd;
        }
        if (d.inputEnded)
        {
            // Both decoders were flushed and the ones not yet at their end
            // still ask for input: nothing more can come.
            m_Finished = true;
            return kStepEnd;
        }
        int result = av_read_frame(d.format, d.packet);
        // A file cut off in the middle may fail with some other code than the end of file. If the
        // source was read to its end without an I/O error, that counts as a normal end, and what
        // was decoded up to there is still shown.
        if (result == AVERROR_EOF || (result < 0 && avio_feof(d.format->pb) && d.format->pb->error == 0))
        {
            d.inputEnded = true;
            // A null packet starts the flush: the decoders now hand out the frames they held back,
            // which the next rounds collect before the end is reported.
            avcodec_send_packet(d.video, nullptr);
            if (d.audio != nullptr)
                avcodec_send_packet(d.audio, nullptr);
            continue;
        }
        if (result < 0)
        {
            if (ShouldGiveUp() && !m_Interrupted)
                return Fail("no answer within the time limit", error);
            return Fail("the movie could not be read: " + ErrorText(result), error);
        }
        // Packets of other streams, such as subtitles or a second sound track, find no decoder and
        // are dropped.
        AVCodecContext* decoder = d.packet->stream_index == d.videoStream   ? d.video
                                  : d.packet->stream_index == d.audioStream ? d.audio
                                                                            : nullptr;
        if (decoder != nullptr)
        {
            result = avcodec_send_packet(decoder, d.packet);
            // The decoders were drained just above, so they have room for a packet. A full or
            // already ended decoder is passed over, while other errors end the movie.
            if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
            {
                av_packet_unref(d.packet);
                return Fail(std::string(decoder == d.video ? "the video" : "the sound") +
                                " could not be decoded: " + ErrorText(result),
                            error);
            }
        }
        av_packet_unref(d.packet);
    }
}
