/*
 * Turns a clip's serialized record, or a finished download, into kit sounds and hands out channels
 * that play them. Transfer fills either m_AudioData or the stream path, offset and size, and
 * GetCreateMode derives the mode flags from these; LoadSound and CreateChannel ask it again to
 * tell a sample, a software stream and a hardware stream apart. Software streams are kept in
 * m_StreamInstances as pairs of sound and channel, with m_Sound holding the one used last. The
 * DownloadStream functions at the end are file callbacks that read a WWW's buffer through a record
 * made at each open.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioTransfer.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_CLASS(AudioClip)

namespace
{
// Matters only for in-memory clips with m_Stream 1: a listed type becomes a compressed sample,
// another one a stream from memory. Type 13 gives a sample, so CreateSound drops the data
// afterwards; type 5 gives a stream, so the data has to stay.
bool KeptCompressed(int type)
{
    switch (type)
    {
    case 2: case 9: case 10: case 12: case 13: case 17: case 20: case 21: case 22: return true;
    default: return false;
    }
}

// Also null when the manager exists without a system, so callers may use GetSystem() of a non-null
// result unchecked.
AudioManager* KitManager()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    return manager != nullptr && manager->GetSystem() != nullptr ? manager : nullptr;
}
} // namespace

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
}

AudioClip::~AudioClip()
{
    // The sounds go before the download's reference is dropped, because a download stream reads
    // the WWW's buffer through its callbacks.
    ReleaseSounds();
    if (m_Download)
        m_Download->Release();
    m_Download = nullptr;
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    TransferSInt32(transfer, m_Format, "m_Format", kRecordedFieldFlag0x10);
    TransferSInt32(transfer, m_Type, "m_Type", kRecordedFieldFlag0x10);
    transfer.Transfer(m_3D, "m_3D", kRecordedFieldFlag0x10);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kRecordedFieldFlag0x10);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kRecordedFieldFlag0x10);
    if constexpr (TransferFunction::IsReading())
    {
        // A clip with m_Stream 2 takes the streaming resource image as its source unless the
        // reader has already chosen one.
        if (m_Stream == 2 && transfer.GetActiveResourceImage() == nullptr)
            transfer.SetActiveResourceImage(BinaryReadTransfer::kStreamingResourceImage);
        ResourceImage* image = transfer.GetActiveResourceImage();
        StreamingInfo info;
        if (image != nullptr && transfer.ReadStreamingInfo(info))
        {
            // Only the place of the data is kept, and the early return leaves m_AudioData unread.
            // The active image is reset to -1 first, so the choice does not carry over to what is
            // read next.
            m_StreamOffset = info.offset;
            m_StreamSize = info.size;
            m_StreamPath = image->GetPath();
            m_AudioData.clear();
            transfer.SetActiveResourceImage(-1);
            return;
        }
        // The other methods take a non-empty path to mean a stream from a file, so a clip reread
        // with in-memory data must not keep an old one.
        m_StreamPath.clear();
    }
    // A clip streamed from its file writes its (empty) in-memory data.
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::Awake(AwakeFromLoadMode mode)
{
    NamedObject::Awake(mode);
    // Objects read from a file made their sound in ThreadAwake.
    if ((int(mode) & 2) != 0)
        return;
    LoadSound();
}

void AudioClip::ThreadAwake()
{
    LoadSound();
}

// A stream path decides first, then m_Stream: any value but 1 gives a plain in-memory sample, and
// 1 leaves the choice to KeptCompressed. Whether kModeCreateStream is set also settles if
// m_AudioData may be dropped and how CreateChannel plays the clip.
uint32_t AudioClip::GetCreateMode() const
{
    uint32_t mode = kModeLoopNormal | kModeSoftware | kModeMPEGSearch | kMode3DCustomRolloff | (m_3D ? kMode3D : kMode2D);
    if (!m_StreamPath.empty())
        mode |= kModeCreateStream;
    else if (m_Stream != 1)
        mode |= kModeOpenMemory;
    else if (KeptCompressed(m_Type))
        mode |= kModeOpenMemory | kModeCreateCompressedSample;
    else
        mode |= kModeOpenMemory | kModeCreateStream;
    return mode;
}

CreateSoundInfo AudioClip::FillCreationInfo() const
{
    CreateSoundInfo info;
    info.suggestedsoundtype = m_Type;
    info.format = m_Format;
    // After a successful LoadSound, frequency and channel count are the kit's own figures rather
    // than the earlier ones, so later stream sounds are made with those.
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    if (!m_StreamPath.empty())
    {
        // For a file, length and offset pick out the clip's bytes within it; for memory, the
        // length is the byte count of m_AudioData.
        info.length = m_StreamSize;
        info.fileoffset = m_StreamOffset;
    }
    else
        info.length = unsigned(m_AudioData.size());
    return info;
}

// Makes one more sound for a streamed clip without storing it; the caller has to keep and release
// it. The name argument carries either a path or the address of the raw data, and kModeOpenMemory
// in the mode tells which.
Sound AudioClip::CreateStreamSound()
{
    AudioManager* manager = KitManager();
    if (!manager)
        return Sound();
    const char* name = !m_StreamPath.empty() ? m_StreamPath.c_str() : reinterpret_cast<const char*>(m_AudioData.data());
    return manager->CreateClipSound(name, FillCreationInfo(), GetCreateMode(), m_UseHardware);
}

// Tries the sources in the order download, file, memory. An empty sound means there is no kit, the
// download is unfinished, there is no data, or the kit failed.
Sound AudioClip::CreateSound()
{
    AudioManager* manager = KitManager();
    if (!manager)
        return Sound();
    if (m_IsDownloadStream)
    {
        if (!m_Download || m_Download->GetProgress() != 1.0f)
            return Sound();
        return manager->CreateDownloadStream(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    if (!m_StreamPath.empty())
        return manager->CreateClipSound(m_StreamPath.c_str(), FillCreationInfo(), GetCreateMode(), m_UseHardware);
    if (m_AudioData.empty())
        return Sound();
    const uint32_t mode = GetCreateMode();
    m_Sound = manager->CreateClipSound(reinterpret_cast<const char*>(m_AudioData.data()), FillCreationInfo(), mode,
                                       m_UseHardware);
    // The kit keeps its own copy of a sample; a stream from memory reads
    // this one for as long as its sounds exist.
    if (!(mode & kModeCreateStream))
    {
        // clear() alone would keep the vector's capacity; shrink_to_fit asks for the memory itself
        // to be given back.
        m_AudioData.clear();
        m_AudioData.shrink_to_fit();
    }
    return m_Sound;
}

// Existing sounds are released before the new one is made. A sample clip that has already dropped
// its data would therefore lose its sound here and get none back; ReloadSound, which rereads the
// data first, is the call for that case.
bool AudioClip::LoadSound()
{
    ReleaseSounds();
    m_Sound = CreateSound();
    if (!m_Sound)
        return false;
    m_OpenState = 0;
    System* system = KitManager()->GetSystem();
    const uint32_t mode = GetCreateMode();
    // The first software stream enters the list with an empty channel, so the first
    // GetFreeStreamChannel plays it instead of opening another stream.
    if ((mode & kModeCreateStream) && !m_UseHardware)
        m_StreamInstances.push_back({m_Sound, Channel()});
    // Asked before the hardware stream is released below, as its sound is needed to learn the
    // channel count and frequency.
    system->soundGetFormat(m_Sound, nullptr, nullptr, &m_Channels, nullptr);
    float frequency = 0;
    system->soundGetDefaults(m_Sound, &frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    if ((mode & kModeCreateStream) && m_UseHardware)
    {
        // A device-decoded stream is made anew for each play.
        system->soundRelease(m_Sound);
        m_Sound = Sound();
    }
    return true;
}

bool AudioClip::ReloadSound()
{
    // A clip that dropped its data after making its sound reads it again;
    // the reread object is awakened, which makes its sound. A clip made at
    // run time (a download's) has no file, and makes its stream again.
    if (m_AudioData.empty())
    {
        PersistentManager* persistent = PersistentManagerInstance();
        // A hardware stream leaves both m_Sound and the list empty even after a successful load,
        // so for such a clip this line loads once more and answers with that result.
        if (persistent != nullptr && persistent->RereadObjectFromFile(*this))
            return bool(m_Sound) || !m_StreamInstances.empty() || LoadSound();
    }
    return LoadSound();
}

// Without a kit system the handles are only forgotten.
void AudioClip::ReleaseSounds()
{
    AudioManager* manager = KitManager();
    System* system = manager ? manager->GetSystem() : nullptr;
    if (system)
    {
        // When the list has entries, m_Sound can be a copy of one of their handles, and releasing
        // it as well would release that sound twice.
        if (m_StreamInstances.empty())
        {
            if (m_Sound)
                system->soundRelease(m_Sound);
        }
        else
        {
            for (auto& instance : m_StreamInstances)
            {
                // Each channel is stopped before the sound it plays is released.
                if (instance.second)
                    system->channelStop(instance.second);
                system->soundRelease(instance.first);
            }
        }
    }
    m_StreamInstances.clear();
    m_Sound = Sound();
}

// A clip without a download, or with m_OpenState 0, is ready at once. Otherwise each call tries
// LoadSound again, which fails until the download's progress is exactly 1, and state 3 marks the
// failed try.
bool AudioClip::IsReadyToPlay()
{
    if (!m_Download || m_OpenState == 0)
        return true;
    if (!LoadSound())
    {
        m_OpenState = 3;
        return false;
    }
    m_OpenState = 0;
    return true;
}

// Finds a channel for a software stream. Every stream sound serves one channel at a time, so
// overlapping plays need several: the list is searched for an idle entry, and a new sound is
// opened only when all are busy.
Channel AudioClip::GetFreeStreamChannel()
{
    AudioManager* manager = KitManager();
    if (!manager)
        return Channel();
    System* system = manager->GetSystem();
    for (auto& instance : m_StreamInstances)
    {
        // Set before the tests, so that on return m_Sound is the sound belonging to the channel
        // handed out.
        m_Sound = instance.first;
        if (instance.second)
        {
            bool playing = false, paused = false;
            system->channelIsPlaying(instance.second, &playing);
            if (system->channelGetPaused(instance.second, &paused) == kResultOK)
            {
                // A paused channel counts as busy, since its play may still be resumed.
                if (!playing && !paused)
                    return instance.second;
                continue;
            }
            // The channel ended or was taken: reuse its handle's slot.
            Channel channel = instance.second;
            // The entry's sound is played again on the old handle, and the handle the kit answers
            // with replaces it in the list.
            if (system->playSound(kChannelReuse, instance.first, true, &channel) != kResultOK)
            {
                manager->RecordKitError(kResultNoFreeChannel);
                return Channel();
            }
            instance.second = channel;
            return channel;
        }
        Channel channel;
        if (system->playSound(kChannelFree, instance.first, true, &channel) != kResultOK)
            return Channel();
        instance.second = channel;
        return channel;
    }
    m_Sound = CreateStreamSound();
    if (!m_Sound)
        return Channel();
    Channel channel = manager->PlayClipSound(m_Sound, true);
    // Only a sound that got a channel joins the list, where later calls can reuse it and
    // ReleaseSounds will release it.
    if (channel)
        m_StreamInstances.push_back({m_Sound, channel});
    return channel;
}

// A sample shares one sound among all its channels. A hardware stream has a single sound, replaced
// at each play, so a new play ends the previous stream. Software streams go through the instance
// list and can overlap.
Channel AudioClip::CreateChannel()
{
    AudioManager* manager = KitManager();
    if (!manager)
        return Channel();
    System* system = manager->GetSystem();
    const uint32_t mode = GetCreateMode();
    Channel channel;
    if (!(mode & kModeCreateStream))
        channel = m_Sound ? manager->PlayClipSound(m_Sound, true) : Channel();
    else if (m_UseHardware)
    {
        if (m_Sound)
            system->soundRelease(m_Sound);
        m_Sound = CreateStreamSound();
        channel = m_Sound ? manager->PlayClipSound(m_Sound, true) : Channel();
    }
    else
        channel = GetFreeStreamChannel();
    if (channel)
        system->channelSetMode(channel, m_3D ? kMode3D : kMode2D);
    return channel;
}

// Passing null just detaches the download and answers true. Otherwise the URL's extension decides
// the type, and an unknown one is refused before a reference is taken, so m_Download is set back
// to null without a Release.
bool AudioClip::InitStream(WWW* download)
{
    m_Download = download;
    if (!download)
        return true;
    std::string extension = GetURLSoundExtension(download->GetUrl() ? download->GetUrl() : "");
    m_Type = GetSoundTypeFromExtension(extension);
    if (m_Type == kSoundTypeUnknown)
    {
        ErrorString(StringPrintf("Streaming of '%s' on this platform is not supported", extension.c_str()));
        m_Download = nullptr;
        return false;
    }
    download->Retain();
    // Must be set before LoadSound, as it is what sends CreateSound to the download branch. The
    // load's result is ignored: an unfinished download yields no sound yet.
    m_IsDownloadStream = true;
    LoadSound();
    return true;
}

float AudioClip::GetLengthSeconds()
{
    // A download clip has its sound once the download is complete: the kit
    // knows its length from the data then (0 while a decoder cannot tell).
    AudioManager* manager = KitManager();
    if (!m_Sound || !manager)
        return 0.0f;
    unsigned ms = 0;
    // ms stays 0 if the kit cannot tell; 2500 ms gives 2.5 seconds.
    manager->GetSystem()->soundGetLength(m_Sound, &ms, kTimeUnitMilliseconds);
    return float(ms) / 1000.0f;
}

unsigned AudioClip::GetSampleCount()
{
    AudioManager* manager = KitManager();
    if (!m_Sound || !manager)
        return 0;
    unsigned samples = 0;
    manager->GetSystem()->soundGetLength(m_Sound, &samples, kTimeUnitPCM);
    return samples;
}

// Expects the extension without its dot and ignores case: "MP3" gives 13. One that is not in the
// table, such as "ogg", gives kSoundTypeUnknown, which InitStream refuses.
int GetSoundTypeFromExtension(const std::string& extension)
{
    const std::string ext = ToLowerString(extension);
    static const struct
    {
        const char* extension;
        int type;
    } kTable[] = {{"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10}, {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    for (const auto& entry : kTable)
        if (ext == entry.extension)
            return entry.type;
    return kSoundTypeUnknown;
}

// For "music/Song.MP3?v=a.b" the cut leaves "music/Song.MP3" and the answer is "mp3"; without it,
// the dot in the query would be taken for the extension's. With neither mark present the whole
// string is used.
std::string GetURLSoundExtension(const std::string& url)
{
    // The query and the fragment are not part of the file name.
    std::string path = url.substr(0, url.find_first_of("?#"));
    return ToLowerString(GetPathNameExtension(path));
}

// Download-stream callbacks. They read the download's buffer only between
// its lock and unlock.

Result DownloadStreamOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    if (name == nullptr || fileSize == nullptr || handle == nullptr || userData == nullptr)
        return kResultInvalidParam;
    // The name is no text but the WWW's own address passed through the kit's name argument.
    WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
    download->LockPartialData();
    const size_t received = download->GetPartialSize();
    if (received == 0)
    {
        download->UnlockPartialData();
        return kResultNotReady;
    }
    const float progress = download->GetProgress();
    // With 50000 bytes received at progress 0.25 the estimate is 200000. It is capped to fit 32
    // bits and fixed for the life of the record.
    double size = double(received);
    // The whole size is estimated from the part received; a progress of 0
    // gives no estimate, and then the bytes received are the size.
    if (progress > 0.0f && progress < 1.0f)
        size = double(received) / double(progress);
    DownloadStreamRecord* record = new DownloadStreamRecord;
    record->download = download;
    record->fileSize = uint32_t(std::min(size, double(UINT32_MAX)));
    *fileSize = record->fileSize;
    *handle = download;
    *userData = record;
    download->UnlockPartialData();
    return kResultOK;
}

Result DownloadStreamClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return kResultInvalidParam;
    // Only the record is freed; the WWW belongs to the clip's reference. A null record is harmless
    // to delete.
    delete static_cast<DownloadStreamRecord*>(userData);
    return kResultOK;
}

Result DownloadStreamRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void* userData)
{
    if (handle == nullptr || userData == nullptr || bytesRead == nullptr)
        return kResultInvalidParam;
    DownloadStreamRecord* record = static_cast<DownloadStreamRecord*>(userData);
    WWW* download = record->download;
    download->LockPartialData();
    const uint8_t* data = download->GetPartialData();
    const size_t received = download->GetPartialSize();
    // A seek may go beyond what has arrived, and the unsigned subtraction below would then wrap to
    // a huge count.
    if (received < record->position)
    {
        download->UnlockPartialData();
        return kResultNotReady;
    }
    const size_t count = std::min(received - record->position, size_t(size));
    *bytesRead = unsigned(count);
    if (count)
        memcpy(buffer, data + record->position, count);
    record->position += uint32_t(count);
    download->UnlockPartialData();
    // A short read still delivers its bytes: with 1000 received, position 900 and 300 asked for,
    // 100 are copied, the position becomes 1000 and the answer is end of file.
    return count < size ? kResultFileEOF : kResultOK;
}

Result DownloadStreamSeek(void* handle, unsigned position, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return kResultInvalidParam;
    DownloadStreamRecord* record = static_cast<DownloadStreamRecord*>(userData);
    // The bound is the size estimated at open, not the bytes received; a position equal to it is
    // allowed.
    if (position > record->fileSize)
        return kResultFileCouldNotSeek;
    record->position = position;
    return kResultOK;
}
