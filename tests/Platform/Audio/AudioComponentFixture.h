/*
 * SetUp installs the tracing kit, then produces the time, delayed call and audio managers and
 * enters them in the global manager table; TearDown undoes this in reverse. The Make methods
 * record what they create in m_GameObjects or m_Objects, so a test need not destroy it. Tests
 * advance the scene with Frame and read what reached the kit through Calls, which filters the
 * record kept in m_Kit.
 */
#pragma once
// A scene for the audio components over the real kit through the tracing
// kit (render-by-call output): the audio manager, a time manager stepping
// 1/30 s per frame, the delayed calls, and game objects with a transform.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "TracingAudioKit.h"
#include "tests/Support/EngineClasses.h"

class AudioComponentFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // SetUp runs for every test, but the static flag outlives the fixture, so the class set-up
        // happens once per process.
        static bool handlersRegistered = false;
        if (!handlersRegistered)
        {
            AudioSource::InitializeClass();
            AudioListener::InitializeClass();
            GameObject::BuildClassMessageTable();
            handlersRegistered = true;
        }
        InstallAudioKit(&m_Kit);
        m_Time = Object::Produce<TimeManager>();
        GetGlobalManagerTable().managers[kTimeManagerSlot] = m_Time;
        // The fixed rate makes time independent of the machine's speed: thirty calls of Frame
        // advance the clock by one second.
        m_Time->SetCaptureFramerate(30);
        m_Time->Update();
        m_Calls = Object::Produce<DelayedCallManager>();
        GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = m_Calls;
        m_Manager = Object::Produce<AudioManager>();
        GetGlobalManagerTable().managers[kAudioManagerSlot] = m_Manager;
        m_Manager->Awake(kDidLoadFromDisk);
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_NE(nullptr, m_Manager->GetSystem());
        // Forgets the calls of the start-up, so a test sees only what it caused itself.
        m_Kit.calls.clear();
    }
    void TearDown() override
    {
        // Newest first, so a child made after its parent goes before it. The clips in m_Objects
        // follow, when no source that was given one is left.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_GameObjects.clear();
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        // Each slot is emptied before its manager is deleted, so the table never holds a dangling
        // pointer.
        GetGlobalManagerTable().managers[kAudioManagerSlot] = nullptr;
        DeleteObject(m_Manager);
        GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
        DeleteObject(m_Calls);
        GetGlobalManagerTable().managers[kTimeManagerSlot] = nullptr;
        DeleteObject(m_Time);
        InstallAudioKit(nullptr);
    }

    GameObject* MakeObject(const char* name = "audio")
    {
        GameObject* gameObject = NewGameObjectWithComponents(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject);
        return gameObject;
    }
    template <class T> T* Add(GameObject& gameObject)
    {
        return static_cast<T*>(AddComponentByClassName(gameObject, T::GetClassStringStatic(), nullptr));
    }
    // A source that does not play on awake, on its own object.
    AudioSource* MakeSource(AudioClip* clip, GameObject* gameObject = nullptr)
    {
        if (!gameObject)
            gameObject = MakeObject("source");
        AudioSource* source = Add<AudioSource>(*gameObject);
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        return source;
    }
    AudioClip* MakeClip(double seconds = 1.0, bool is3D = false, double frequency = 440, int rate = 44100)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        m_Objects.push_back(clip);
        std::vector<unsigned char> bytes = MakeToneFile("wav", frequency, seconds, rate);
        // The data, type and 3D flag are all in place before Awake is called.
        clip->m_AudioData.assign(bytes.begin(), bytes.end());
        clip->m_Type = AudioKit::kSoundTypeWAV;
        clip->m_3D = is3D;
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return clip;
    }
    // One player frame of the audio: the clock, then the manager.
    void Frame()
    {
        m_Time->Update();
        m_Manager->Update();
    }
    AudioKit::System* Kit() const { return m_Manager->GetSystem(); }
    std::vector<std::string> Calls(const std::vector<std::string>& prefixes) const { return m_Kit.Calls(prefixes); }

    TracingAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
