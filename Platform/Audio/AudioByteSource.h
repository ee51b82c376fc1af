#pragma once
// Where a sound's bytes come from: a copy of a memory block, a window of a
// file, or the caller's four file callbacks. Every decoder reads through
// one of these, so nothing outside the block, the window or the bytes the
// callbacks hand over is ever read.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Runtime/Audio/AudioKit.h"

class AudioByteSource
{
public:
    virtual ~AudioByteSource() {}
    // Bytes read, at most size; 0 at the end or on an error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    // False, position unchanged, outside [0, Size()].
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t Size() const = 0;
    // Reads everything from the start into one block (for decoders that
    // need the whole file at once).
    bool ReadAll(std::vector<unsigned char>& out);
};

// Opens the source a createSound call names. Fails with the kit's result.
AudioKit::Result OpenAudioByteSource(const char* nameOrData, uint32_t mode, const AudioKit::CreateSoundInfo* info,
                                     std::unique_ptr<AudioByteSource>& source);
