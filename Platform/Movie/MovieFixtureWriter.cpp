/*
 * Writes a short movie from a description: solid-colour pictures, optionally striped and grained,
 * with a sine tone beneath them. The whole job runs through one FFmpeg output context. The
 * encoders are opened first, then the file and its header, then pictures and sound are encoded in
 * step, and at the end the encoders are flushed and the trailer is written. The variant that
 * returns bytes runs the same path into a temporary file and reads it back. Failures come back as
 * false with a text in the error argument.
 */
#include "Platform/Movie/MovieFixtureWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace
{
std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Owns the codec context but not the stream, which belongs to the output context and is freed with
// it. Freeing a null context does nothing, so an encoder that was never opened may go out of scope
// as it is.
struct Encoder
{
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Sends one frame (null to flush) and writes every packet that comes out.
bool Encode(AVFormatContext* output, Encoder& encoder, AVFrame* frame, std::string& error)
{
    int result = avcodec_send_frame(encoder.context, frame);
    if (result < 0)
    {
        error = "encoding failed: " + ErrorText(result);
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    for (;;)
    {
        result = avcodec_receive_packet(encoder.context, packet);
        // Neither code is a failure: the first means the encoder wants another frame before it
        // gives more, the second that a flush has handed out its last packet.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0)
        {
            error = "encoding failed: " + ErrorText(result);
            av_packet_free(&packet);
            return false;
        }
        // Without a duration the last picture would end where it starts
        // and the container would cut it.
        if (packet->duration == 0 && encoder.context->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        // The encoder counts in its own time base, but the container may have chosen another one
        // when the header was written. At 10 pictures a second, picture 3 becomes 3072 in a stream
        // that counts in 1/10240 s.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same packet
        // can be filled again in the next round.
        result = av_interleaved_write_frame(output, packet);
        if (result < 0)
        {
            error = "writing failed: " + ErrorText(result);
            av_packet_free(&packet);
            return false;
        }
    }
    av_packet_free(&packet);
    return true;
}

// The first half of opening an encoder. The caller sets size, format and time base on the context
// afterwards and then calls FinishEncoder, which opens the codec with those values.
bool OpenEncoder(AVFormatContext* output, AVCodecID id, Encoder& encoder, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (codec == nullptr)
    {
        error = std::string("no ") + avcodec_get_name(id) + " encoder";
        return false;
    }
    encoder.stream = avformat_new_stream(output, nullptr);
    encoder.context = avcodec_alloc_context3(codec);
    if (encoder.stream == nullptr || encoder.context == nullptr)
    {
        error = "out of memory";
        return false;
    }
    return true;
}

bool FinishEncoder(Encoder& encoder, AVFormatContext* output, std::string& error)
{
    // Such containers keep the codec's headers in the file header instead of in the packets. The
    // flag has to be set before the codec opens, because that is when the headers are produced.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder.context, encoder.context->codec, nullptr);
    if (result >= 0)
        result = avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context);
    if (result < 0)
    {
        error = "cannot open the encoder: " + ErrorText(result);
        return false;
    }
    // This is a request to the container, which may replace it when the header is written; Encode
    // therefore reads the stream's time base anew for its packets.
    encoder.stream->time_base = encoder.context->time_base;
    return true;
}

// Full-range RGB to the studio-range YCbCr the decoders expect (BT.601).
void FillColumns(AVFrame* frame, int from, int to, const std::array<uint8_t, 3>& rgb)
{
    // White (255, 255, 255) gives Y 16 + 219 = 235 with U and V at 128; pure red gives Y 81, U 90,
    // V 240.
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const int y = int(std::lround(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0));
    const int u = int(std::lround(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0));
    const int v = int(std::lround(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0));
    for (int row = 0; row < frame->height; ++row)
        std::fill(frame->data[0] + row * frame->linesize[0] + from, frame->data[0] + row * frame->linesize[0] + to,
                  uint8_t(y));
    // The colour planes have half the resolution both ways, rounded up so that an odd last row or
    // column is covered. Columns 0 to 5 of the picture fill colour columns 0 to 3.
    for (int row = 0; row < (frame->height + 1) / 2; ++row)
    {
        std::fill(frame->data[1] + row * frame->linesize[1] + from / 2,
                  frame->data[1] + row * frame->linesize[1] + (to + 1) / 2, uint8_t(u));
        std::fill(frame->data[2] + row * frame->linesize[2] + from / 2,
                  frame->data[2] + row * frame->linesize[2] + (to + 1) / 2, uint8_t(v));
    }
}

void FillFrame(AVFrame* frame, const MovieFixture& movie, const std::array<uint8_t, 3>& rgb, uint32_t seed)
{
    // Clamped to the picture, since FillColumns writes wherever its bounds point.
    const int stripe = std::min(std::max(movie.stripeWidth, 0), frame->width);
    // The stripe goes on after the background: with an odd width the two share a colour column,
    // and the later write decides it. For a stripe of 5, column 2 ends up in the stripe's colour.
    FillColumns(frame, stripe, frame->width, rgb);
    if (stripe > 0)
        FillColumns(frame, 0, stripe, movie.stripeColor);
    if (!movie.grain)
        return;
    for (int row = 0; row < frame->height; ++row)
    {
        uint8_t* luma = frame->data[0] + row * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            // The random part runs from -16 to 15, and the sum is held within 16 to 235, the
            // studio range for brightness. The colour planes stay untouched.
            const int value = int(luma[x]) + int((seed >> 24) & 31) - 16;
            luma[x] = uint8_t(std::min(235, std::max(16, value)));
        }
    }
}

bool WriteMovie(AVFormatContext* output, const MovieFixture& movie, std::string& error)
{
    Encoder video;
    if (movie.withVideo && !OpenEncoder(output, AV_CODEC_ID_MPEG4, video, error))
        return false;
    if (movie.withVideo)
    {
    video.context->width = movie.width;
    video.context->height = movie.height;
    video.context->time_base = AVRational{1, movie.framesPerSecond};
    video.context->framerate = AVRational{movie.framesPerSecond, 1};
    video.context->pix_fmt = AV_PIX_FMT_YUV420P;
    // Every picture is a key picture and none is reordered, so packets leave the encoder in
    // picture order.
    video.context->gop_size = 1;
    video.context->max_b_frames = 0;
    // Holds the quantiser at 2 instead of steering towards a bit rate, which keeps the solid
    // colours close to what was asked for.
    video.context->flags |= AV_CODEC_FLAG_QSCALE;
    video.context->global_quality = FF_QP2LAMBDA * 2;
    if (!FinishEncoder(video, output, error))
        return false;
    }

    const bool withSound = movie.toneFrequency > 0.0;
    Encoder sound;
    if (withSound)
    {
        // AVI gets PCM and the other containers AAC. The sample format must fit the codec: 16-bit
        // integers for PCM, planar floats for AAC.
        const bool pcm = movie.container == "avi";
        if (!OpenEncoder(output, pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC, sound, error))
            return false;
        sound.context->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        sound.context->sample_rate = movie.sampleRate;
        sound.context->bit_rate = 128000;
        av_channel_layout_default(&sound.context->ch_layout, 1);
        sound.context->time_base = AVRational{1, movie.sampleRate};
        if (!FinishEncoder(sound, output, error))
            return false;
    }
    // Opened after the encoders, so that a codec failure returns before the target file is
    // touched.
    int result = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE);
    if (result < 0)
    {
        error = "cannot create the file: " + ErrorText(result);
        return false;
    }
    // The streams must be complete by now, because the header describes them from the parameters
    // FinishEncoder copied.
    result = avformat_write_header(output, nullptr);
    if (result < 0)
    {
        error = "cannot write the header: " + ErrorText(result);
        return false;
    }

    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = movie.width;
    picture->height = movie.height;
    AVFrame* samples = av_frame_alloc();
    bool ok = av_frame_get_buffer(picture, 0) >= 0;
    // Three pictures at 10 a second and 44100 Hz make 3 * 44100 / 10 = 13230 samples.
    const int64_t totalSamples = int64_t(movie.frameColors.size()) * movie.sampleRate / movie.framesPerSecond;
    int64_t samplesWritten = 0;
    int frameSize = 0;
    if (withSound)
    {
        // AAC takes blocks of a fixed size; PCM reports 0 for "no fixed size", and then 1024
        // serves.
        frameSize = sound.context->frame_size > 0 ? sound.context->frame_size : 1024;
        samples->format = sound.context->sample_fmt;
        samples->sample_rate = movie.sampleRate;
        samples->nb_samples = frameSize;
        av_channel_layout_copy(&samples->ch_layout, &sound.context->ch_layout);
        ok = ok && av_frame_get_buffer(samples, 0) >= 0;
    }
    for (size_t i = 0; ok && i < movie.frameColors.size(); ++i)
    {
        // The encoder may still hold a reference to the last picture; this gives the frame a
        // buffer of its own before it is painted over.
        ok = av_frame_make_writable(picture) >= 0;
        // The seed depends on the picture's index alone, so the same description yields the same
        // grain on every run.
        FillFrame(picture, movie, movie.frameColors[i], uint32_t(i) * 2654435761u + 1u);
        picture->pts = int64_t(i);
        ok = ok && (!movie.withVideo || Encode(output, video, picture, error));
        // The sound up to the end of this frame.
        const int64_t soundEnd = int64_t(i + 1) * movie.sampleRate / movie.framesPerSecond;
        // Blocks are written until they reach the picture's end, possibly beyond it. With
        // 1024-sample blocks and 4410 samples per picture, the first picture brings 5 blocks (5120
        // samples) and the second 4 more, up to 9216.
        while (ok && withSound && samplesWritten < soundEnd && samplesWritten < totalSamples)
        {
            ok = av_frame_make_writable(samples) >= 0;
            // The last block is cut to what remains: of 13230 samples, 12 full blocks leave 942.
            const int count = int(std::min<int64_t>(frameSize, totalSamples - samplesWritten));
            samples->nb_samples = count;
            for (int s = 0; s < count; ++s)
            {
                const double t = double(samplesWritten + s) / movie.sampleRate;
                const double value = 0.5 * std::sin(2.0 * M_PI * movie.toneFrequency * t);
                // With a single channel, packed and planar layouts are alike: all samples lie in
                // the first plane.
                if (samples->format == AV_SAMPLE_FMT_S16)
                    reinterpret_cast<int16_t*>(samples->data[0])[s] = int16_t(std::lround(value * 32767.0));
                else
                    reinterpret_cast<float*>(samples->data[0])[s] = float(value);
            }
            samples->pts = samplesWritten;
            samplesWritten += count;
            ok = ok && Encode(output, sound, samples, error);
        }
    }
    // The encoders may hold packets back, and these must be in the file before the trailer closes
    // it.
    if (movie.withVideo)
        ok = ok && Encode(output, video, nullptr, error);
    if (withSound)
        ok = ok && Encode(output, sound, nullptr, error);
    av_frame_free(&picture);
    av_frame_free(&samples);
    if (ok && (result = av_write_trailer(output)) < 0)
    {
        error = "cannot finish the file: " + ErrorText(result);
        ok = false;
    }
    avio_closep(&output->pb);
    return ok;
}
} // namespace

bool WriteMovieFixture(const std::string& path, const MovieFixture& movie, std::string& error)
{
    if (movie.frameColors.empty() || movie.width <= 0 || movie.height <= 0 || movie.framesPerSecond <= 0)
    {
        error = "a movie needs a size, a frame rate and at least one frame";
        return false;
    }
    // The encoders' statistics lines are not wanted on the console.
    av_log_set_level(AV_LOG_FATAL);
    AVFormatContext* output = nullptr;
    // The container's name is given explicitly, so the path needs no telling extension; the
    // temporary file below has none.
    int result = avformat_alloc_output_context2(&output, nullptr, movie.container.c_str(), path.c_str());
    if (result < 0 || output == nullptr)
    {
        error = "no " + movie.container + " writer: " + ErrorText(result);
        return false;
    }
    bool ok = WriteMovie(output, movie, error);
    // WriteMovie closes the file itself on its way out and clears the pointer. It is still set
    // here if the header could not be written.
    if (output->pb != nullptr)
        avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

bool EncodeMovieFixture(const MovieFixture& movie, std::vector<uint8_t>& bytes, std::string& error)
{
    char path[] = "/tmp/nivex-movie-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
    {
        error = "cannot make a temporary file";
        return false;
    }
    // What is needed is the unique name; the writer opens the file again by its path.
    close(fd);
    bool ok = WriteMovieFixture(path, movie, error);
    // Emptied on failure too, so that no earlier content passes for a movie.
    bytes.clear();
    if (ok)
    {
        FILE* file = std::fopen(path, "rb");
        ok = file != nullptr;
        unsigned char buffer[65536];
        size_t got = 0;
        while (file != nullptr && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        if (file != nullptr)
            std::fclose(file);
    }
    // Removed whether or not the writing and reading worked.
    unlink(path);
    return ok;
}
