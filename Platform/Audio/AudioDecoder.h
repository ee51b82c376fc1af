#pragma once
// Decoders of the sound types the kit plays, all reading through an
// AudioByteSource: WAV, AIFF and Ogg Vorbis through libsndfile, MPEG
// through libmpg123, tracker modules (IT, MOD, S3M, XM) through libopenmpt.
// Output is interleaved float frames, one or two channels.

#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioByteSource.h"

class AudioDecoder
{
public:
    virtual ~AudioDecoder() {}
    // Frames read into out (channels floats each); 0 at the end or on a
    // decoding error.
    virtual long Read(float* out, long frames) = 0;
    virtual bool Rewind() = 0;

    int type = 0;          // AudioKit::SoundType
    int format = 0;        // AudioKit::SoundFormat of the encoded data
    int bits = 0;
    int channels = 0;      // 1 or 2 after the decoder's own downmix
    int frequency = 0;
    int64_t frames = 0;    // total frames; 0 when unknown
};

// Opens a decoder of the type (0 probes every type in turn). Answers
// kResultFormat when no decoder accepts the bytes.
AudioKit::Result OpenAudioDecoder(int soundType, std::unique_ptr<AudioByteSource> source,
                                  std::unique_ptr<AudioDecoder>& decoder);

// A decoder whose frames come from a user stream's read callback (kModeOpenUser).
AudioKit::Result OpenUserPCMDecoder(const AudioKit::CreateSoundInfo* info, std::unique_ptr<AudioDecoder>& decoder);
