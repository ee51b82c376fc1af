#pragma once
// The sound asset: the encoded data of one sound (or where it lies in a data
// file, or the download that delivers it) and how the kit opens it. It makes
// its kit sound when loaded, hands out paused kit channels for sources to
// play, and answers the script questions about length, samples, frequency
// and channels. Sounds are released when the clip goes or the kit closes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeMacros.h"

class WWW;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, 83)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioClip() override;

    void Awake(AwakeFromLoadMode mode) override;
    void ThreadAwake() override;

    bool LoadSound();
    bool ReloadSound();
    void ReleaseSounds();
    bool IsReadyToPlay();
    AudioKit::Channel CreateChannel();
    bool InitStream(WWW* download);

    float GetLengthSeconds();
    unsigned GetSampleCount();
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }

    uint32_t GetCreateMode() const;
    AudioKit::CreateSoundInfo FillCreationInfo() const;

    AudioKit::Sound GetSound() const { return m_Sound; }
    bool IsDownloadStream() const { return m_IsDownloadStream; }
    const std::vector<std::pair<AudioKit::Sound, AudioKit::Channel>>& GetStreamInstances() const
    {
        return m_StreamInstances;
    }
    const std::string& GetStreamPath() const { return m_StreamPath; }
    uint32_t GetStreamOffset() const { return m_StreamOffset; }
    uint32_t GetStreamSize() const { return m_StreamSize; }
    int GetOpenState() const { return m_OpenState; }

    // Serialized.
    int m_Format = 0;
    int m_Type = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_Stream = 0;
    std::vector<uint8_t> m_AudioData;

private:
    AudioKit::Sound CreateSound();
    AudioKit::Sound CreateStreamSound();
    AudioKit::Channel GetFreeStreamChannel();

    int m_Frequency = 0;
    int m_Channels = 0;
    std::string m_StreamPath;
    uint32_t m_StreamOffset = 0;
    uint32_t m_StreamSize = 0;
    WWW* m_Download = nullptr;
    bool m_IsDownloadStream = false;
    AudioKit::Sound m_Sound;
    int m_OpenState = 3;
    std::vector<std::pair<AudioKit::Sound, AudioKit::Channel>> m_StreamInstances;
};

// The sound type of a file extension (any case): "mp2"/"mp3" 13, "wav" 20,
// "it" 10, "xm" 21, "s3m" 17, "mod" 12, anything else 0.
int GetSoundTypeFromExtension(const std::string& extension);
// The extension of a download's URL: after the last '.' of the path (the part
// before any '?' or '#') when it follows the last '/', lower-cased.
std::string GetURLSoundExtension(const std::string& url);

// The kit's file callbacks over a download's buffer: the name handed to open
// is the download's address.
struct DownloadStreamRecord
{
    WWW* download = nullptr;
    uint32_t position = 0;
    uint32_t fileSize = 0;
};
AudioKit::Result DownloadStreamOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
AudioKit::Result DownloadStreamClose(void* handle, void* userData);
AudioKit::Result DownloadStreamRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void* userData);
AudioKit::Result DownloadStreamSeek(void* handle, unsigned position, void* userData);
