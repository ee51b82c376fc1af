/*
 * Keeps one reverb of the kit in step with a zone component. Attaching creates the reverb if there
 * is none, switches it on and sends position, distances and properties. Each frame after that
 * sends position and distances alone, and detaching switches the reverb off but keeps it for the
 * next attachment. The preset number decides which properties are sent: from 0 to 26 the built-in
 * record, otherwise the zone's own fields laid over record 0.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRange.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_CLASS(AudioReverbZone)

namespace
{
Vector ZonePosition(const AudioReverbZone& zone)
{
    Vector v;
    GameObject* gameObject = zone.GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform)
    {
        Vector3f p = transform->GetPosition();
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
    return v;
}
} // namespace

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
    // Only the fields are filled here; nothing is created in the kit before Activate.
    CopyPresetToFields();
}

AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->RemoveReverbZone(*this);
    // Unlinked directly as well, because the manager may already be gone and a list neighbour
    // would then keep pointing at freed memory.
    m_Node.RemoveFromList();
}

template <class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

void AudioReverbZone::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // A built-in preset overrides whatever was loaded into the fields: with preset 5, a stored
    // m_Room of -500 becomes -1000 again. With preset 27 the stored values stay.
    CopyPresetToFields();
    ApplyReverbProperties();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    ClampProperties();
}

ReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kReverbPresetCount)
        return GetReverbPreset(preset);
    // Whatever the zone has no field for, such as echo, modulation, environment size and flags,
    // comes from record 0.
    ReverbProperties p = GetReverbPreset(0);
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_Reverb;
    p.reverbDelay = m_ReverbDelay;
    p.hfReference = m_HFReference;
    p.lfReference = m_LFReference;
    p.roomRolloffFactor = m_RoomRolloffFactor;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    return p;
}

void AudioReverbZone::CopyPresetToFields()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const ReverbProperties p = GetReverbProperties(m_ReverbPreset);
    m_Room = p.room;
    m_RoomHF = p.roomHF;
    m_RoomLF = p.roomLF;
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_Reflections = p.reflections;
    m_ReflectionsDelay = p.reflectionsDelay;
    m_Reverb = p.reverb;
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_RoomRolloffFactor = p.roomRolloffFactor;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
}

void AudioReverbZone::ClampProperties()
{
    m_MinDistance = std::max(0.0f, m_MinDistance);
    // Needs the final minimum from the line above: a minimum of 20 and a maximum of 15 give 20 and
    // 20.
    m_MaxDistance = std::max(m_MinDistance, m_MaxDistance);
    ClampInPlace(m_Room, -10000, 0);
    ClampInPlace(m_RoomHF, -10000, 0);
    ClampInPlace(m_DecayTime, 0.1f, 20.0f);
    ClampInPlace(m_DecayHFRatio, 0.1f, 2.0f);
    ClampInPlace(m_Reflections, -10000, 1000);
    ClampInPlace(m_ReflectionsDelay, 0.0f, 0.3f);
    ClampInPlace(m_Reverb, -10000, 2000);
    ClampInPlace(m_ReverbDelay, 0.0f, 0.1f);
    ClampInPlace(m_HFReference, 1000.0f, 20000.0f);
    ClampInPlace(m_RoomRolloffFactor, 0.0f, 10.0f);
    ClampInPlace(m_Diffusion, 0.0f, 100.0f);
    ClampInPlace(m_Density, 0.0f, 100.0f);
    ClampInPlace(m_LFReference, 20.0f, 1000.0f);
    ClampInPlace(m_RoomLF, -10000, 0);
}

void AudioReverbZone::ApplyReverbProperties()
{
    System* system = GetAudioSystem();
    // Changes made before the first attachment are not lost by returning here: they are in the
    // fields, and Activate calls this method once the reverb exists.
    if (!system || !m_ReverbObject)
        return;
    Vector position = ZonePosition(*this);
    system->reverbSet3DAttributes(m_ReverbObject, &position, m_MinDistance, m_MaxDistance);
    // With a built-in preset this is the table's record, so a property changed through SetProperty
    // is stored but not heard while the preset is 0 to 26. Changed distances do take effect.
    ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    system->reverbSetProperties(m_ReverbObject, &properties);
}

void AudioReverbZone::Activate()
{
    System* system = GetAudioSystem();
    if (!system)
        return;
    // A failed creation is reported and leaves the handle empty, so the next attachment tries
    // again.
    if (!m_ReverbObject)
    {
        Reverb reverb;
        Result r = system->createReverb(&reverb);
        if (r == kResultOK)
            m_ReverbObject = reverb;
        else if (AudioManager* manager = AudioManagerInstanceIfExists())
            manager->ReportKitError(r);
    }
    if (m_ReverbObject)
    {
        system->reverbSetActive(m_ReverbObject, true);
        ApplyReverbProperties();
    }
}

void AudioReverbZone::ReleaseReverb()
{
    if (!m_ReverbObject)
        return;
    if (System* system = GetAudioSystem())
        system->reverbRelease(m_ReverbObject);
    // Cleared even when the system is gone, so that no later call hands the kit a stale handle and
    // a second release does nothing.
    m_ReverbObject = Reverb();
}

void AudioReverbZone::Update()
{
    System* system = GetAudioSystem();
    if (!system || !m_ReverbObject)
        return;
    Vector position = ZonePosition(*this);
    system->reverbSet3DAttributes(m_ReverbObject, &position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::AttachToManagers()
{
    Activate();
    // The zone joins the list even when no reverb could be made; its Update then simply returns.
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->AddReverbZone(*this);
}

void AudioReverbZone::DetachFromManagers()
{
    if (System* system = GetAudioSystem(); system && m_ReverbObject)
        system->reverbSetActive(m_ReverbObject, false);
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->RemoveReverbZone(*this);
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    // Reads m_ReverbPreset, so the new number has to be stored first. Going from 5 to 27 copies
    // nothing, and the zone's own properties start out with preset 5's values.
    CopyPresetToFields();
    ApplyReverbProperties();
}
