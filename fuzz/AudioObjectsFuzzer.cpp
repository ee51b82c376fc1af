// Reads arbitrary bytes as the stored form of an audio component: the first
// byte picks a source, a reverb zone or one of the six filters; the rest is
// its stream. The object is brought into range, put on a game object with a
// playing source and a listener over the real kit (OpenAL's null output),
// and a frame of audio runs: nothing may crash, nothing out of range may
// reach the kit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/Audio/OpenALAudioKit.h"
#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Threads/MainThread.h"
#include "tests/Support/WavBytes.h"

namespace
{
// One second of a quiet square wave.
std::vector<uint8_t> ToneFile()
{
    std::vector<int16_t> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i / 20) % 2 ? 3000 : -3000);
    return Pcm16MonoWav(samples, 8000);
}

AudioClip* Start()
{
    // No sound card: OpenAL's null backend.
    setenv("ALSOFT_DRIVERS", "null", 1);
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    static OpenALAudioKit kit;
    InstallAudioKit(&kit);
    TimeManager* time = Object::Produce<TimeManager>();
    time->SetCaptureFramerate(30);
    GetGlobalManagerTable().managers[kTimeManagerSlot] = time;
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = Object::Produce<DelayedCallManager>();
    AudioManager* manager = Object::Produce<AudioManager>();
    GetGlobalManagerTable().managers[kAudioManagerSlot] = manager;
    manager->Awake(kDidLoadFromDisk);
    AudioClip* clip = Object::Produce<AudioClip>();
    std::vector<uint8_t> bytes = ToneFile();
    clip->m_AudioData.assign(bytes.begin(), bytes.end());
    clip->m_Type = AudioKit::kSoundTypeWAV;
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return clip;
}

bool Read(Object& object, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    return !transfer.HasFailed();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AudioClip* clip = Start();
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (size < 1 || manager == nullptr)
        return 0;
    const int kClasses[] = {AudioSource::kClassID,        AudioReverbZone::kClassID,   AudioLowPassFilter::kClassID,
                            AudioHighPassFilter::kClassID, AudioEchoFilter::kClassID,   AudioDistortionFilter::kClassID,
                            AudioChorusFilter::kClassID,   AudioReverbFilter::kClassID};
    const int classID = kClasses[data[0] % 8];

    GameObject* ears = NewGameObjectWithComponents("Ears", "Transform", "AudioListener", nullptr);
    GameObject* holder = NewGameObjectWithComponents("Holder", "Transform", nullptr);
    if (classID != AudioSource::kClassID)
    {
        AudioSource* source = static_cast<AudioSource*>(AddComponentByClassName(*holder, "AudioSource", nullptr));
        if (source)
        {
            source->SetPlayOnAwake(false);
            source->SetAudioClip(clip);
            source->Play();
        }
    }
    Component* component = static_cast<Component*>(Object::CreateObjectOfClass(classID));
    component->Reset();
    Read(*component, data + 1, size - 1);
    component->CheckConsistency();
    holder->AttachComponent(*component);
    component->Awake(kDidLoadFromDisk);
    if (AudioSource* source = dynamic_pptr_cast<AudioSource>(component))
    {
        source->SetAudioClip(clip);
        source->Play();
        source->PlayOneShot(*clip, 0.5f);
    }
    else
        holder->SendMessage(kDidAddComponent, MessageData());
    static_cast<Behaviour*>(component)->Update();
    TimeManagerInstance().Update();
    manager->Update();
    manager->FixedUpdate();
    DestroyObjectImmediate(holder);
    DestroyObjectImmediate(ears);
    return 0;
}
