// Audio clips over the real kit: their layout, mode words, decoding, stream
// instances and download streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "AudioTestSupport.h"
#include "Platform/Http/CurlHttpTransport.h"
#include "Platform/Http/HttpTestServer.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TracingAudioKit.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"

using namespace AudioKit;

namespace
{
// A download whose received bytes and progress the test sets.
class FakeDownload : public WWW
{
public:
    explicit FakeDownload(std::string url) : m_Url(std::move(url)) {}
    // Only counts and deletes nothing, so a test can keep the object on the stack and read how
    // many references are held.
    void Retain() override { ++references; }
    void Release() override { --references; }
    const uint8_t* GetData() override { return bytes.data(); }
    // Returns the same buffer as GetData, so bytes past the received count are really there. A
    // reader that ignores GetPartialSize would show up by returning them.
    const uint8_t* GetPartialData() override { return bytes.data(); }
    size_t GetSize() override { return bytes.size(); }
    size_t GetPartialSize() override { return received; }
    double GetETA() override { return 0; }
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    // Completion follows from the progress alone: a test finishes the download by setting it to
    // exactly 1.
    bool IsDone() override { return progress == 1.0f; }
    float GetProgress() override { return progress; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override { return IsDone(); }
    void BlockUntilDone() override {}
    int GetType() const override { return kPlainDownload; }

    std::vector<uint8_t> bytes;
    size_t received = 0;
    float progress = 0;
    // Starts with the test's own reference, so 2 means that a clip holds the download and 1 that
    // it has let go.
    int references = 1;
    // Goes up and down with each lock and unlock; anything but 0 at the end means an unbalanced
    // pair.
    int locks = 0;

private:
    std::string m_Url;
};

// Gives each test a manager running on a kit that records its calls, together with a list of clips
// to destroy at the end.
class AudioClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // The kit has to be in place before the manager awakes, as the system it then holds is the
        // one the tests trace and play on.
        InstallAudioKit(&m_Kit);
        m_Persistent = new PathNamePersistentManager(2);
        m_Manager = Object::Produce<AudioManager>();
        GetGlobalManagerTable().managers[kAudioManagerSlot] = m_Manager;
        m_Manager->Awake(kDidLoadFromDisk);
        ASSERT_NE(nullptr, m_Manager->GetSystem());
        // Drops the calls made during start-up, so a test sees only those it causes.
        m_Kit.calls.clear();
    }
    void TearDown() override
    {
        // Clips go while the manager and its system still exist. The kit, a member of this
        // fixture, is uninstalled last.
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
        GetGlobalManagerTable().managers[kAudioManagerSlot] = nullptr;
        DeleteObject(m_Manager);
        delete m_Persistent;
        InstallAudioKit(nullptr);
    }
    // The fields are filled before Awake because that is where the clip acts on them; setting them
    // afterwards would come too late for the sound it makes. The clip is listed for deletion in
    // TearDown.
    AudioClip* MakeClip(const std::vector<unsigned char>& bytes, int type, int stream, bool is3D = false,
                        bool hardware = false)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        m_Clips.push_back(clip);
        clip->m_AudioData.assign(bytes.begin(), bytes.end());
        clip->m_Type = type;
        clip->m_Stream = stream;
        clip->m_3D = is3D;
        clip->m_UseHardware = hardware;
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return clip;
    }

    TracingAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
    PersistentManager* m_Persistent = nullptr;
    // A test that deletes a clip itself has to take it off this list, or TearDown would delete it
    // a second time.
    std::vector<AudioClip*> m_Clips;
};
} // namespace

TEST_F(AudioClipTest, LayoutIsVersionThreeWithItsAlignments)
{
    AudioClip* clip = MakeClip({}, kSoundTypeWAV, 1);
    TypeTreeNode root;
    GenerateTypeTree(*clip, root);
    EXPECT_EQ(3, root.m_Version);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
    {
        names.push_back(child.m_Name);
        if (child.m_Name == "m_Format" || child.m_Name == "m_Type")
        {
            EXPECT_EQ("SInt32", child.m_Type);
        }
        if (child.m_Name == "m_Stream")
        {
            EXPECT_EQ("int", child.m_Type);
        }
        if (child.m_Name != "m_Name")
        {
            // The mask takes bits 0x4000 and 0x8000 out before the comparison, so a flag of 0x4010
            // still counts as 0x10. Alignment is checked on its own below.
            EXPECT_EQ(child.m_Name == "m_AudioData" ? 0 : 0x10, child.m_MetaFlag & ~0xC000) << child.m_Name;
        }
        if (child.m_Name == "m_UseHardware" || child.m_Name == "m_AudioData")
        {
            EXPECT_NE(0, child.m_MetaFlag & 0x4000) << child.m_Name << " aligns after itself";
        }
    }
    EXPECT_EQ(std::vector<std::string>({"m_Name", "m_Format", "m_Type", "m_3D", "m_UseHardware", "m_Stream",
                                        "m_AudioData"}),
              names);

    // Five bytes are not a multiple of four, so the size check at the end holds only if padding is
    // written after the array.
    clip->m_AudioData = {1, 2, 3, 4, 5};
    clip->m_3D = false;
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*clip, bytes, 0);
    AudioClip* copy = Object::Produce<AudioClip>();
    m_Clips.push_back(copy);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(clip->m_AudioData, copy->m_AudioData);
    EXPECT_EQ(kSoundTypeWAV, copy->m_Type);
    EXPECT_EQ(1, copy->m_Stream);
    EXPECT_FALSE(copy->m_3D);
    EXPECT_EQ(0u, bytes.size() % 4);
}

// The cases change one input at a time. From the first to the second only the stream value changes
// and 0x200 is added; Ogg Vorbis has 0x80 in its place. Between the first and the last only is3D
// differs, and 0x10 gives way to 0x08.
TEST_F(AudioClipTest, ModeWordsFollowStreamTypeAndDimension)
{
    const struct
    {
        int stream, type;
        bool is3D;
        uint32_t mode;
    } cases[] = {{0, kSoundTypeWAV, true, 0x04008852}, {1, kSoundTypeWAV, true, 0x04008A52},
                 {1, kSoundTypeOggVorbis, true, 0x040088D2}, {0, kSoundTypeWAV, false, 0x0400884A}};
    for (const auto& c : cases)
    {
        AudioClip* clip = MakeClip({}, c.type, c.stream, c.is3D);
        EXPECT_EQ(c.mode, clip->GetCreateMode()) << c.stream << " " << c.type;
    }
}

TEST_F(AudioClipTest, ToneClipsReportTheirFormatAndDropSampleData)
{
    for (const char* kind : {"wav", "aiff", "ogg", "mp3"})
    {
        SCOPED_TRACE(kind);
        std::vector<unsigned char> bytes = MakeToneFile(kind, 440, 0.5, 22050);
        int type = std::string(kind) == "wav" ? kSoundTypeWAV : std::string(kind) == "aiff" ? kSoundTypeAIFF
                 : std::string(kind) == "ogg" ? kSoundTypeOggVorbis : kSoundTypeMPEG;
        AudioClip* clip = MakeClip(bytes, type, 0);
        const bool mp3 = type == kSoundTypeMPEG;
        // Half a second at 22050 Hz is 11025 samples. MP3 stores whole frames, so its length may
        // be off by up to 1152 samples, about 0.052 seconds; the other formats must give the exact
        // count.
        EXPECT_NEAR(0.5, clip->GetLengthSeconds(), mp3 ? 1152.0 / 22050 : 0.001);
        EXPECT_NEAR(11025.0, double(clip->GetSampleCount()), mp3 ? 1152 : 0);
        EXPECT_EQ(22050, clip->GetFrequency());
        EXPECT_EQ(1, clip->GetChannelCount());
        // With a stream value of 0 the encoded bytes are dropped once the sound exists, yet the
        // values above can still be read.
        EXPECT_TRUE(clip->m_AudioData.empty());
    }
}

TEST_F(AudioClipTest, BrokenDataRecordsTheFormatErrorAndLeavesNoSound)
{
    LogCapture log;
    // A run of one repeated byte has no header that a decoder could recognise, so creating the
    // sound fails.
    AudioClip* clip = MakeClip(std::vector<unsigned char>(512, 0x5A), kSoundTypeWAV, 0);
    EXPECT_FALSE(clip->GetSound());
    EXPECT_EQ(0.0f, clip->GetLengthSeconds());
    EXPECT_EQ(0u, clip->GetSampleCount());
    EXPECT_TRUE(clip->m_AudioData.empty()) << "a sample clip loses its data even when the kit refuses it";
    EXPECT_EQ(kResultFormat, m_Manager->GetLastErrorResult());
    // The failure is left in the manager's last result and nothing is logged, so callers have to
    // ask for it.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(clip->CreateChannel());
}

TEST_F(AudioClipTest, SoftwareStreamsCollectInstancesAndReuseIdleOnes)
{
    // Type 14 with "m_Stream" 1 streams from memory and keeps its data.
    AudioClip* clip = MakeClip(MakeToneFile("ogg", 440, 0.2, 22050), kSoundTypeOggVorbis, 1);
    EXPECT_FALSE(clip->m_AudioData.empty());
    System* system = m_Manager->GetSystem();
    Channel first = clip->CreateChannel();
    ASSERT_TRUE(first);
    // Channels start paused. Letting the first one run keeps its instance busy, which forces the
    // next play to make a second instance.
    system->channelSetPaused(first, false);
    Channel second = clip->CreateChannel();
    ASSERT_TRUE(second);
    system->channelSetPaused(second, false);
    EXPECT_EQ(2u, clip->GetStreamInstances().size());
    // Both end; the third play reuses the first instance's channel slot.
    std::vector<float> out(size_t(44100) * 2);
    // Renders 22050 frames, half a second at 44100 Hz and longer than the 0.2 second tone, so both
    // instances become idle. The buffer has room for twice that in stereo.
    system->renderFrames(out.data(), 44100 / 2);
    m_Kit.calls.clear();
    Channel third = clip->CreateChannel();
    EXPECT_TRUE(third);
    // The count stays at 2: the third play took an idle instance and did not add one.
    EXPECT_EQ(2u, clip->GetStreamInstances().size());
    EXPECT_EQ(std::vector<std::string>({"playSound(-2, paused)"}), m_Kit.Calls({"playSound"}));
}

TEST_F(AudioClipTest, HardwareStreamsCutThePreviousPlay)
{
    // MPEG with "m_Stream" 1 is kept compressed, no stream; a type the
    // clip does not name (the kit probes it) streams from memory.
    AudioClip* clip = MakeClip(MakeToneFile("mp3", 440, 0.3, 22050), kSoundTypeUnknown, 1, false, true);
    EXPECT_EQ(0, clip->GetOpenState());
    EXPECT_EQ(0.0f, clip->GetLengthSeconds()) << "the device stream is made at each play";
    System* system = m_Manager->GetSystem();
    Channel first = clip->CreateChannel();
    ASSERT_TRUE(first);
    Channel second = clip->CreateChannel();
    ASSERT_TRUE(second);
    bool playing = true;
    // The second play replaced the sound behind the first channel, so the old handle is no longer
    // valid. That is a different answer from a channel that merely stopped playing.
    EXPECT_EQ(kResultInvalidHandle, system->channelIsPlaying(first, &playing));
    EXPECT_TRUE(clip->GetStreamInstances().empty());
}

TEST_F(AudioClipTest, AnMPEGStreamRetriesWithTheSoftwareDecoder)
{
    // The kit refuses the device decoder's type once: the manager retries as MPEG.
    m_Kit.failures["createSound"] = kResultFormat;
    std::vector<unsigned char> mp3 = MakeToneFile("mp3", 440, 0.2, 22050);
    CreateSoundInfo info;
    // The data is passed as a bare pointer, so the length in the info is what tells the kit where
    // it ends.
    info.length = unsigned(mp3.size());
    info.suggestedsoundtype = kSoundTypeMPEG;
    Sound sound = m_Manager->CreateClipSound(reinterpret_cast<const char*>(mp3.data()), info,
                                             kModeOpenMemory | kModeCreateStream, false);
    EXPECT_FALSE(sound);
    // Both attempts use the same mode word and only the type differs, 24 first and then 13.
    EXPECT_EQ(std::vector<std::string>({"createSound(0x00000880, type 24)", "createSound(0x00000880, type 13)"}),
              m_Kit.Calls({"createSound"}));
    m_Kit.failures.clear();
    m_Kit.calls.clear();
    sound = m_Manager->CreateClipSound(reinterpret_cast<const char*>(mp3.data()), info,
                                       kModeOpenMemory | kModeCreateStream, false);
    EXPECT_TRUE(sound);
}

// The extension is taken from the path alone: a query or fragment after it is cut off, and upper
// case is accepted. In "sounds.d/tune" the dot belongs to a folder, so the extension is empty and
// the message quotes an empty name.
TEST_F(AudioClipTest, DownloadURLsChooseTheTypeByExtension)
{
    const struct
    {
        const char* url;
        int type;
        const char* message;
    } cases[] = {
        {"http://host/a/tune.MP3", kSoundTypeMPEG, nullptr},
        {"http://host/a.mp3?x=1", kSoundTypeMPEG, nullptr},
        {"http://host/a.mp3#top", kSoundTypeMPEG, nullptr},
        {"http://host/sounds.d/tune", 0, "Streaming of '' on this platform is not supported"},
        {"http://host/a/tune.ogg", 0, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        FakeDownload download(c.url);
        LogCapture log;
        AudioClip* clip = Object::Produce<AudioClip>();
        m_Clips.push_back(clip);
        // A null message marks the URLs that must be accepted.
        EXPECT_EQ(c.message == nullptr, clip->InitStream(&download));
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message));
            // A refused download is not retained, while an accepted one gains exactly one
            // reference, which the clip returns when it is deleted.
            EXPECT_EQ(1, download.references);
        }
        else
        {
            EXPECT_EQ(c.type, clip->m_Type);
            EXPECT_EQ(2, download.references);
        }
        // The download lives on the stack of this loop round, so the clip that may refer to it has
        // to go before the round ends.
        DeleteObject(clip);
        m_Clips.pop_back();
        EXPECT_EQ(1, download.references);
    }
    EXPECT_EQ(20, GetSoundTypeFromExtension("WAV"));
    EXPECT_EQ(10, GetSoundTypeFromExtension("it"));
    EXPECT_EQ(21, GetSoundTypeFromExtension("xm"));
    EXPECT_EQ(17, GetSoundTypeFromExtension("s3m"));
    EXPECT_EQ(12, GetSoundTypeFromExtension("mod"));
    EXPECT_EQ(13, GetSoundTypeFromExtension("mp2"));
}

TEST_F(AudioClipTest, DownloadCallbacksReadOnlyWhatWasReceived)
{
    FakeDownload download("http://host/a.mp3");
    download.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    // The name argument carries the address of the download, not text; the open callback turns it
    // back into the object.
    const char* name = reinterpret_cast<const char*>(&download);
    // Nothing has been received yet, so the caller is told to try again later and is not given a
    // size.
    EXPECT_EQ(kResultNotReady, DownloadStreamOpen(name, 0, &size, &handle, &user));
    EXPECT_EQ(kResultInvalidParam, DownloadStreamOpen(nullptr, 0, &size, &handle, &user));
    // Half received at progress 0.5: the whole is estimated at twice that.
    download.received = 4;
    download.progress = 0.5f;
    ASSERT_EQ(kResultOK, DownloadStreamOpen(name, 0, &size, &handle, &user));
    // 4 bytes at progress 0.5 give 4 / 0.5 = 8, the estimated full size.
    EXPECT_EQ(8u, size);
    unsigned char buffer[8] = {};
    unsigned got = 0;
    // Six bytes are asked for and four are there: the read hands over those four, reports the end
    // of the file and leaves the position at 4.
    EXPECT_EQ(kResultFileEOF, DownloadStreamRead(handle, buffer, 6, &got, user));
    EXPECT_EQ(4u, got);
    EXPECT_EQ(4, buffer[3]);
    // 9 lies beyond the estimated size of 8. The failed seek must leave the position where the
    // last read put it.
    EXPECT_EQ(kResultFileCouldNotSeek, DownloadStreamSeek(handle, 9, user));
    EXPECT_EQ(4u, static_cast<DownloadStreamRecord*>(user)->position);
    EXPECT_EQ(kResultOK, DownloadStreamSeek(handle, 2, user));
    EXPECT_EQ(kResultOK, DownloadStreamRead(handle, buffer, 2, &got, user));
    // After the seek to 2 the next byte is the third one, which holds 3.
    EXPECT_EQ(3, buffer[0]);
    EXPECT_EQ(kResultInvalidParam, DownloadStreamRead(nullptr, buffer, 2, &got, user));
    EXPECT_EQ(kResultInvalidParam, DownloadStreamSeek(nullptr, 0, user));
    EXPECT_EQ(kResultInvalidParam, DownloadStreamClose(nullptr, user));
    EXPECT_EQ(kResultOK, DownloadStreamClose(handle, user));
    // A progress of 0 with bytes received: the size is what was received.
    download.progress = 0;
    // Dividing by a progress of 0 gives no usable estimate, so the received count of 4 is used
    // instead.
    ASSERT_EQ(kResultOK, DownloadStreamOpen(name, 0, &size, &handle, &user));
    EXPECT_EQ(4u, size);
    DownloadStreamClose(handle, user);
    // Each lock was released again, on the failing paths as well as on the successful ones.
    EXPECT_EQ(0, download.locks);
}

TEST_F(AudioClipTest, ADownloadClipIsReadyOnlyOnceComplete)
{
    FakeDownload download("http://host/tone.mp3");
    download.bytes = MakeToneFile("mp3", 440, 0.3, 22050);
    download.received = download.bytes.size() / 2;
    download.progress = 0.5f;
    AudioClip* clip = Object::Produce<AudioClip>();
    m_Clips.push_back(clip);
    // Set before the stream starts because the mode word depends on it: the trace below has 0x08
    // where a 3D clip has 0x10.
    clip->m_3D = false;
    ASSERT_TRUE(clip->InitStream(&download));
    EXPECT_FALSE(clip->IsReadyToPlay());
    EXPECT_EQ(3, clip->GetOpenState());
    download.received = download.bytes.size();
    download.progress = 1.0f;
    // Cleared right before the call, so the trace shows that asking for readiness is what creates
    // the sound once the data is complete.
    m_Kit.calls.clear();
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(std::vector<std::string>({"createSound(0x040080CA, type 13)"}), m_Kit.Calls({"createSound"}));
    m_Kit.calls.clear();
    // Asking again must be cheap: the existing sound is kept and no second one is created.
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_TRUE(m_Kit.Calls({"createSound"}).empty());
    EXPECT_EQ(22050, clip->GetFrequency());
    // Every play plays the one stream sound directly.
    EXPECT_TRUE(clip->CreateChannel());
    EXPECT_TRUE(clip->GetStreamInstances().empty());

    // After a restart the clip has no file to read again and streams anew.
    LogCapture log;
    m_Kit.calls.clear();
    // Changing the speaker mode restarts the audio system, so the clip's old sound is gone and an
    // identical one has to be created from the download it still holds.
    m_Manager->SetSpeakerMode(5);
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    EXPECT_EQ(std::vector<std::string>({"createSound(0x040080CA, type 13)"}), m_Kit.Calls({"createSound"}));
    DeleteObject(clip);
    m_Clips.pop_back();
    EXPECT_EQ(1, download.references);
}

TEST_F(AudioClipTest, AWavDownloadStreamIgnoresTags)
{
    FakeDownload download("http://host/tone.wav");
    download.bytes = MakeToneFile("wav", 440, 0.1, 22050);
    download.received = download.bytes.size();
    download.progress = 1.0f;
    AudioClip* clip = Object::Produce<AudioClip>();
    m_Clips.push_back(clip);
    ASSERT_TRUE(clip->InitStream(&download));
    // The download is complete before InitStream, so the sound is already created there and no
    // readiness call is needed. SetUp cleared the trace, which leaves this one entry.
    EXPECT_EQ(std::vector<std::string>({"createSound(0x060000D2, type 20)"}), m_Kit.Calls({"createSound"}));
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_NEAR(0.1, clip->GetLengthSeconds(), 0.001);
    // 0.1 seconds at 22050 Hz are 2205 samples.
    EXPECT_EQ(2205u, clip->GetSampleCount());
    // The clip gives its reference back before the download goes.
    DeleteObject(clip);
    m_Clips.pop_back();
    EXPECT_EQ(1, download.references);
}

// A real download from the loopback server: the clip is ready only once the
// download is done, and then plays.
TEST_F(AudioClipTest, AnMP3DownloadFromTheLoopbackServerBecomesReadyWhenDone)
{
    InstallCurlHttpTransport();
    HttpTestServer server;
    ASSERT_TRUE(server.Running());
    std::vector<unsigned char> mp3 = MakeToneFile("mp3", 440, 0.3, 22050);
    server.Serve("tone.mp3", std::string(mp3.begin(), mp3.end()));
    WWW* download = CreatePlatformWWW(server.Url("/files/tone.mp3?x=1").c_str(), nullptr, -1, {});
    // The test keeps a reference of its own, so the download can still be used after the clip has
    // released its share.
    download->Retain();
    AudioClip* clip = Object::Produce<AudioClip>();
    m_Clips.push_back(clip);
    ASSERT_TRUE(clip->InitStream(download));
    EXPECT_EQ(kSoundTypeMPEG, clip->m_Type);
    // A loopback transfer may already be finished at this point, so the check for not being ready
    // applies only while it is running.
    if (!download->IsDone())
    {
        EXPECT_FALSE(clip->IsReadyToPlay());
    }
    ASSERT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); }));
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_TRUE(clip->CreateChannel());
    DeleteObject(clip);
    m_Clips.pop_back();
    download->Release();
    // Waits until no transfer is active, because the server is a local object and goes away when
    // the test returns.
    PumpDownloadsUntil([] { return GetHttpTransport()->GetActiveTransferCount() == 0; });
}

// A stored data size beyond the bytes that follow is refused before anything
// is allocated: the clip reads as empty.
TEST_F(AudioClipTest, AnOversizedDataLengthLeavesTheClipEmpty)
{
    AudioClip* clip = MakeClip({}, kSoundTypeWAV, 1);
    clip->m_AudioData = {1, 2, 3, 4};
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*clip, bytes, 0);
    // The size field sits right before the four data bytes.
    ASSERT_GE(bytes.size(), 8u);
    // The object ends with a four-byte count and four data bytes, with no padding because four is
    // already aligned. The count therefore starts eight bytes before the end.
    const size_t sizeAt = bytes.size() - 8;
    ASSERT_EQ(4, bytes[sizeAt]);
    // Written lowest byte first, the count becomes 0x7FFFFFF0, far more than the four bytes that
    // follow.
    bytes[sizeAt] = 0xF0;
    bytes[sizeAt + 1] = 0xFF;
    bytes[sizeAt + 2] = 0xFF;
    bytes[sizeAt + 3] = 0x7F; // 2 GB
    LogCapture log;
    AudioClip* copy = Object::Produce<AudioClip>();
    m_Clips.push_back(copy);
    ReadObjectFromMemory(*copy, bytes, 0);
    EXPECT_TRUE(copy->m_AudioData.empty());
}

// A clip stored with "m_Stream" 2 keeps its data in the file's streamed
// resource image: it reads the window from "ri_size"/"ri_offset" and streams
// that window of the image file, never holding the bytes itself.
TEST_F(AudioClipTest, AStreamedClipPlaysTheWindowOfItsFilesResourceImage)
{
    const std::string folder = std::filesystem::path(WaveOutputPath()).parent_path().string();
    const std::string filePath = folder + "/streamedclip.assets";
    const std::string imagePath = filePath + ".streamingResourceImage";
    const std::vector<unsigned char> wav = MakeToneFile("wav", 440, 0.5, 22050);
    // Bytes around the window that no decoder may read.
    const uint32_t offset = 100;
    // The image is 100 bytes of 0xAB, then the WAV file, then 77 bytes of 0xCD. Starting at the
    // wrong offset would meet filler where the WAV header should be.
    std::vector<unsigned char> image(offset + wav.size() + 77, 0xCD);
    std::fill(image.begin(), image.begin() + offset, 0xAB);
    std::copy(wav.begin(), wav.end(), image.begin() + offset);
    {
        std::FILE* out = std::fopen(imagePath.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        ASSERT_EQ(image.size(), std::fwrite(image.data(), 1, image.size(), out));
        // Closing the file flushes it, so the full image is on disk before it is opened for
        // streaming below.
        std::fclose(out);
    }

    AudioClip* stored = MakeClip({}, kSoundTypeWAV, 2, true);
    stored->SetName("Streamed");
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*stored, bytes, 0);
    // The empty data array's count becomes the location in the image.
    ASSERT_GE(bytes.size(), 4u);
    // With stream value 2 the array's zero count is not stored. Its four bytes are cut off and
    // replaced by two 32-bit numbers, the size and then the offset, each written lowest byte
    // first.
    bytes.resize(bytes.size() - 4);
    for (uint32_t value : {uint32_t(wav.size()), offset})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(value >> shift));
    SerializedFileWriter writer;
    // Stored under id 1 with class 83; the same two numbers are used below to read the object and
    // to check its type.
    writer.AddRawObject(1, 83, bytes);
    ASSERT_TRUE(writer.WriteToFile(filePath));

    // Declared before the serialized file that receives its address, so it is destroyed after it.
    ResourceImage streaming(imagePath, true);
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromFile(filePath, nullptr, nullptr, &streaming, kSerializedFileCacheBlockSize,
                                  4, 0));
    Object* object = nullptr;
    file.ProduceAndReadObject(1, 0, kCreateObjectDefault, false, nullptr, object);
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(83, object->ClassID());
    AudioClip* clip = static_cast<AudioClip*>(object);
    m_Clips.push_back(clip);
    EXPECT_EQ(2, clip->m_Stream);
    EXPECT_TRUE(clip->m_AudioData.empty());
    EXPECT_EQ(imagePath, clip->GetStreamPath());
    EXPECT_EQ(offset, clip->GetStreamOffset());
    EXPECT_EQ(uint32_t(wav.size()), clip->GetStreamSize());
    // The mode word has the 0x10 of a 3D clip, as the stored clip was made with is3D set.
    EXPECT_EQ(0x040080D2u, clip->GetCreateMode());

    // Reading has only filled in the fields; the two awake steps, in this order, come before the
    // clip is asked about its sound.
    clip->ThreadAwake();
    clip->Awake(kDidLoadFromDisk);
    EXPECT_NEAR(0.5, clip->GetLengthSeconds(), 0.001);
    // Half a second at 22050 Hz is 11025 samples. The exact count shows that the decoder began at
    // the WAV header and kept to the window.
    EXPECT_EQ(11025u, clip->GetSampleCount());
    EXPECT_EQ(22050, clip->GetFrequency());
    EXPECT_EQ(1, clip->GetChannelCount());
    EXPECT_TRUE(clip->CreateChannel());
    std::remove(filePath.c_str());
    std::remove(imagePath.c_str());
}
