/*
 * Turns encoded sound bytes, or a caller's callback, into interleaved float frames behind the
 * AudioDecoder interface. OpenAudioDecoder goes through TryType for one type or a fixed sequence
 * of types; an Open that succeeds fills the public description fields and is then read with Read
 * and Rewind. The byte source is passed by reference from attempt to attempt, so an Open that
 * fails must leave it with the caller for the next one. The libsndfile and libmpg123 decoders take
 * the source over while they try and keep it on success; the libopenmpt one reads it whole and
 * does not keep it. The callback decoder needs no byte source.
 */
#include "Platform/Audio/AudioDecoder.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace AudioKit;

namespace
{
// The module renderer plays at this rate; the kit resamples it to the output.
const int kModuleRate = 44100;

// libsndfile over the byte source.
sf_count_t SfLength(void* user) { return static_cast<AudioByteSource*>(user)->Size(); }
// Turns libsndfile's offset and whence into an absolute position: -10 from the end of 1000 bytes
// becomes 990. The answer is where the source stands afterwards, not the position asked for, so
// libsndfile sees the true place.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    AudioByteSource* s = static_cast<AudioByteSource*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->Tell() : s->Size();
    s->Seek(base + offset);
    return s->Tell();
}
// A zero or negative count is answered before the cast to size_t, which would turn -1 into an
// enormous request.
sf_count_t SfRead(void* ptr, sf_count_t count, void* user)
{
    return count <= 0 ? 0 : sf_count_t(static_cast<AudioByteSource*>(user)->Read(ptr, size_t(count)));
}
// The file is opened for reading, so there is nothing to write; the function fills the write entry
// of the SF_VIRTUAL_IO table.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<AudioByteSource*>(user)->Tell(); }

// Owns both the byte source and the libsndfile handle that reads through a raw pointer to it. The
// destructor closes the handle in its body, before the members go, so the source outlives the last
// callback.
class SndfileDecoder : public AudioDecoder
{
public:
    ~SndfileDecoder() override
    {
        if (m_File)
            sf_close(m_File);
    }
    bool Open(int wantedType, std::unique_ptr<AudioByteSource>& source)
    {
        // Only containers with their signature reach libsndfile, which
        // would otherwise try its own MPEG reading on anything.
        unsigned char head[12] = {};
        source->Seek(0);
        size_t got = source->Read(head, sizeof head);
        source->Seek(0);
        // Twelve bytes hold the container tag at 0 and the form type at 8. A shorter source leaves
        // got below 12 and matches neither RIFF nor FORM, while Ogg needs just its four-byte tag.
        // Returning here leaves the source unmoved and back at its start.
        bool riff = got >= 12 && (!memcmp(head, "RIFF", 4) || !memcmp(head, "RIFX", 4)) && !memcmp(head + 8, "WAVE", 4);
        bool form = got >= 12 && !memcmp(head, "FORM", 4) && (!memcmp(head + 8, "AIFF", 4) || !memcmp(head + 8, "AIFC", 4));
        bool ogg = got >= 4 && !memcmp(head, "OggS", 4);
        if (!(wantedType == kSoundTypeWAV ? riff : wantedType == kSoundTypeAIFF ? form : ogg))
            return false;
        m_Source = std::move(source);
        SF_VIRTUAL_IO io = {SfLength, SfSeek, SfRead, SfWrite, SfTell};
        SF_INFO info;
        memset(&info, 0, sizeof info);
        m_File = sf_open_virtual(&io, SFM_READ, &info, m_Source.get());
        if (!m_File)
            return Give(source);
        int major = info.format & SF_FORMAT_TYPEMASK;
        int sub = info.format & SF_FORMAT_SUBMASK;
        if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX)
            type = kSoundTypeWAV;
        else if (major == SF_FORMAT_AIFF)
            type = kSoundTypeAIFF;
        else if (major == SF_FORMAT_OGG && sub == SF_FORMAT_VORBIS)
            type = kSoundTypeOggVorbis;
        else
            type = kSoundTypeUnknown;
        // What libsndfile found must agree with the type asked for: an Ogg container with a codec
        // other than Vorbis passes the signature test, comes out as unknown and is refused here.
        // The handle is closed before Give takes away the source it reads from.
        if (type != wantedType || info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0)
        {
            sf_close(m_File);
            m_File = nullptr;
            return Give(source);
        }
        m_FileChannels = info.channels;
        // Frames are handed out with at most two channels, while m_FileChannels keeps the true
        // width that Read needs to step through the file.
        channels = std::min(info.channels, 2);
        frequency = info.samplerate;
        frames = info.frames;
        switch (sub)
        {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: format = kSoundFormatPCM8; bits = 8; break;
        case SF_FORMAT_PCM_16: format = kSoundFormatPCM16; bits = 16; break;
        case SF_FORMAT_PCM_24: format = kSoundFormatPCM24; bits = 24; break;
        case SF_FORMAT_PCM_32: format = kSoundFormatPCM32; bits = 32; break;
        case SF_FORMAT_FLOAT: format = kSoundFormatPCMFloat; bits = 32; break;
        // Sub-formats without a PCM width of their own, such as Vorbis, are described as 16-bit.
        // This affects the reported format and byte lengths, not the floats that Read gives.
        default: format = kSoundFormatPCM16; bits = 16; break;
        }
        return true;
    }
    // Wider files are read into m_Wide and their first two channels picked out; the others are
    // dropped, not mixed in. With six channels, frame 10 starts at float 60 and fills out[20] and
    // out[21].
    long Read(float* out, long count) override
    {
        if (m_FileChannels <= 2)
            return long(sf_readf_float(m_File, out, count));
        m_Wide.resize(size_t(count) * size_t(m_FileChannels));
        long got = long(sf_readf_float(m_File, m_Wide.data(), count));
        for (long f = 0; f < got; ++f)
        {
            out[f * 2] = m_Wide[size_t(f * m_FileChannels)];
            out[f * 2 + 1] = m_Wide[size_t(f * m_FileChannels + 1)];
        }
        return got;
    }
    bool Rewind() override { return sf_seek(m_File, 0, SEEK_SET) == 0; }

private:
    bool Give(std::unique_ptr<AudioByteSource>& source)
    {
        source = std::move(m_Source);
        return false;
    }
    std::unique_ptr<AudioByteSource> m_Source;
    SNDFILE* m_File = nullptr;
    int m_FileChannels = 0;
    std::vector<float> m_Wide;
};

// libmpg123 over the byte source.
ssize_t MpgRead(void* handle, void* buffer, size_t size)
{
    return ssize_t(static_cast<AudioByteSource*>(handle)->Read(buffer, size));
}
// Reports a failed seek as -1, as lseek does and libmpg123 expects, where SfSeek answers with the
// position.
off_t MpgSeek(void* handle, off_t offset, int whence)
{
    AudioByteSource* s = static_cast<AudioByteSource*>(handle);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->Tell() : s->Size();
    if (!s->Seek(base + offset))
        return -1;
    return off_t(s->Tell());
}

class MpegDecoder : public AudioDecoder
{
public:
    ~MpegDecoder() override
    {
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    // Takes the source over at the start, so each failure from there on has to leave through Give,
    // or through Fail once a handle exists; a plain false would destroy the source and end the
    // probing.
    bool Open(std::unique_ptr<AudioByteSource>& source)
    {
        // The library is initialised once for the process, however many decoders are opened and
        // from whichever threads.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        m_Source = std::move(source);
        m_Source->Seek(0);
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return Give(source);
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the list of output formats and then allows float in mono or stereo at each of the
        // library's rates. Read casts its buffer to bytes on the strength of this.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(m_Handle, MpgRead, MpgSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, m_Source.get()) != MPG123_OK)
            return Fail(source);
        long rate = 0;
        int ch = 0, encoding = 0;
        if (mpg123_getformat(m_Handle, &rate, &ch, &encoding) != MPG123_OK || rate <= 0 || ch <= 0)
            return Fail(source);
        // Only a stream that decodes at least one frame counts as MPEG:
        // the parser resynchronises on almost any bytes.
        mpg123_frameinfo frame;
        if (mpg123_info(m_Handle, &frame) != MPG123_OK)
            return Fail(source);
        // Walks the stream frame by frame so that the length asked for next is counted and not
        // estimated from the first header. It has to come before mpg123_length.
        mpg123_scan(m_Handle);
        off_t length = mpg123_length(m_Handle);
        type = kSoundTypeMPEG;
        format = kSoundFormatPCM16;
        bits = 16;
        channels = ch;
        frequency = int(rate);
        frames = length > 0 ? int64_t(length) : 0;
        if (frames <= 0)
            return Fail(source);
        return true;
    }
    // The library counts bytes: 1024 stereo frames are 1024 * 2 * 4 = 8192. MPG123_DONE and
    // MPG123_NEW_FORMAT may come with data already written, so their bytes still count; other
    // errors read as the end of the sound.
    long Read(float* out, long count) override
    {
        size_t done = 0;
        int error = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out),
                                size_t(count) * size_t(channels) * sizeof(float), &done);
        if (error != MPG123_OK && error != MPG123_DONE && error != MPG123_NEW_FORMAT)
            return 0;
        return long(done / (size_t(channels) * sizeof(float)));
    }
    bool Rewind() override { return mpg123_seek(m_Handle, 0, SEEK_SET) >= 0; }

private:
    bool Fail(std::unique_ptr<AudioByteSource>& source)
    {
        mpg123_close(m_Handle);
        mpg123_delete(m_Handle);
        m_Handle = nullptr;
        return Give(source);
    }
    bool Give(std::unique_ptr<AudioByteSource>& source)
    {
        source = std::move(m_Source);
        return false;
    }
    std::unique_ptr<AudioByteSource> m_Source;
    mpg123_handle* m_Handle = nullptr;
};

void QuietLog(const char*, void*) {}

// Needs the byte source just during Open. libopenmpt keeps what it needs of the module, so the
// local byte vector may go when Open returns, and a failed attempt leaves the source with the
// caller.
class ModuleDecoder : public AudioDecoder
{
public:
    ~ModuleDecoder() override
    {
        if (m_Module)
            openmpt_module_destroy(m_Module);
    }
    bool Open(int wantedType, std::unique_ptr<AudioByteSource>& source)
    {
        std::vector<unsigned char> bytes;
        if (!source->ReadAll(bytes) || bytes.empty())
            return false;
        m_Module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), QuietLog, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr);
        if (!m_Module)
            return false;
        // The string belongs to libopenmpt: it is copied into name and given back through the
        // library's own free function.
        const char* kind = openmpt_module_get_metadata(m_Module, "type");
        std::string name = kind ? kind : "";
        openmpt_free_string(kind);
        int found = name == "it" ? kSoundTypeIT : name == "mod" ? kSoundTypeMOD : name == "s3m" ? kSoundTypeS3M
                  : name == "xm" ? kSoundTypeXM : kSoundTypeUnknown;
        double seconds = openmpt_module_get_duration_seconds(m_Module);
        // Written as a negation so that a duration that is not a number is refused along with zero
        // and negative ones.
        if (found != wantedType || !(seconds > 0))
        {
            openmpt_module_destroy(m_Module);
            m_Module = nullptr;
            return false;
        }
        type = found;
        format = kSoundFormatPCM16;
        bits = 16;
        channels = 2;
        frequency = kModuleRate;
        // The length follows from the duration at the rendering rate: 2.5 seconds make 110250
        // frames.
        frames = int64_t(seconds * kModuleRate);
        return true;
    }
    long Read(float* out, long count) override
    {
        return long(openmpt_module_read_interleaved_float_stereo(m_Module, kModuleRate, size_t(count), out));
    }
    bool Rewind() override
    {
        openmpt_module_set_position_seconds(m_Module, 0.0);
        return true;
    }

private:
    openmpt_module* m_Module = nullptr;
};

// Sets decoder on success alone. The module decoder must see the source from the start whatever
// was tried before, which it gets by asking for the whole of it through ReadAll.
bool TryType(int type, std::unique_ptr<AudioByteSource>& source, std::unique_ptr<AudioDecoder>& decoder)
{
    switch (type)
    {
    case kSoundTypeWAV:
    case kSoundTypeAIFF:
    case kSoundTypeOggVorbis:
    {
        std::unique_ptr<SndfileDecoder> d(new SndfileDecoder);
        if (!d->Open(type, source))
            return false;
        decoder = std::move(d);
        return true;
    }
    case kSoundTypeMPEG:
    case kSoundTypeAudioQueue:
    {
        std::unique_ptr<MpegDecoder> d(new MpegDecoder);
        if (!d->Open(source))
            return false;
        decoder = std::move(d);
        return true;
    }
    case kSoundTypeIT:
    case kSoundTypeMOD:
    case kSoundTypeS3M:
    case kSoundTypeXM:
    {
        std::unique_ptr<ModuleDecoder> d(new ModuleDecoder);
        if (!d->Open(type, source))
            return false;
        decoder = std::move(d);
        return true;
    }
    default:
        return false;
    }
}
} // namespace

// The first type that opens wins, so the order of the list decides what ambiguous bytes become.
// The source belongs to this call and is destroyed with it when no decoder takes it.
Result OpenAudioDecoder(int soundType, std::unique_ptr<AudioByteSource> source, std::unique_ptr<AudioDecoder>& decoder)
{
    if (soundType == kSoundTypeUnknown)
    {
        // Containers with signatures first; MPEG resynchronises on nearly
        // anything and the module formats include signature-less MODs.
        for (int type : {kSoundTypeWAV, kSoundTypeAIFF, kSoundTypeOggVorbis, kSoundTypeIT, kSoundTypeXM,
                         kSoundTypeS3M, kSoundTypeMOD, kSoundTypeMPEG})
            if (TryType(type, source, decoder))
                return kResultOK;
        return kResultFormat;
    }
    return TryType(soundType, source, decoder) ? kResultOK : kResultFormat;
}

namespace
{
class UserPCMDecoder : public AudioDecoder
{
public:
    UserPCMDecoder(PCMReadCallback read, void* userData) : m_Read(read), m_UserData(userData) {}
    // The callback's count is cut to the frames asked for, so a caller that walks the buffer by
    // the result stays inside it. A failure or a negative count reads as the end of the stream.
    long Read(float* out, long frames) override
    {
        int written = 0;
        if (m_Read(m_UserData, out, int(frames), &written) != kResultOK || written < 0)
            return 0;
        return std::min<long>(written, frames);
    }
    // The source decides what comes next; there is no start to go back to.
    bool Rewind() override { return true; }

private:
    PCMReadCallback m_Read;
    void* m_UserData;
};
} // namespace

// Checks the description before anything is made, since no header will supply channels or rate
// later. The frame count stays 0, which the users of a decoder must take as unknown length.
Result OpenUserPCMDecoder(const CreateSoundInfo* info, std::unique_ptr<AudioDecoder>& decoder)
{
    if (info == nullptr || info->pcmreadcallback == nullptr || info->numchannels < 1 || info->numchannels > 2 ||
        info->defaultfrequency <= 0)
        return kResultInvalidParam;
    decoder.reset(new UserPCMDecoder(info->pcmreadcallback, info->userdata));
    decoder->type = kSoundTypeRaw;
    decoder->format = kSoundFormatPCMFloat;
    decoder->bits = 32;
    decoder->channels = info->numchannels;
    decoder->frequency = info->defaultfrequency;
    decoder->frames = 0;
    return kResultOK;
}
