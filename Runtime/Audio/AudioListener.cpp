/*
 * Feeds a listener's world position, velocity and axes to the AudioManager and hangs its game
 * object's filters on the manager's effects group. AttachToManagers records a starting position,
 * joins the manager's list and applies the filters; after that the manager's Update and
 * FixedUpdate passes call in here, and the update mode decides which of the two sends attributes.
 * Each send measures velocity from m_LastPosition and then moves it on. Without a manager, nothing
 * is registered or sent.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(AudioListener, &AudioListener::InitializeClass, nullptr)

namespace
{
// The added component may be a filter, so the filters of the listener's game object are attached
// again.
void ListenerDidAddComponent(Object* receiver, int, const MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

AudioKit::Vector KitVector(const Vector3f& v)
{
    AudioKit::Vector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}
} // namespace

Vector3f AudioVelocity(const Vector3f& now, const Vector3f& last)
{
    TimeManager* time = TimeManagerInstanceIfExists();
    // The negated test also turns away a NaN step, which a plain "less or equal" test would let
    // through. A move of 0.5 units in a step of 0.02 gives 25 units per second.
    if (!time || !(time->GetDeltaTime() > 0.0f))
        return Vector3f::zero;
    return (now - last) * time->GetInvDeltaTime();
}

void AudioListener::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kDidAddComponent, &ListenerDidAddComponent,
                                   MessageIdentifier::kComponentParameter);
}

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_LastPosition(Vector3f::zero)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->RemoveAudioListener(*this);
    // Unlinks the node even when no manager is left to do it.
    m_Node.RemoveFromList();
}

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

Transform* AudioListener::GetTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
}

void AudioListener::AttachToManagers()
{
    // Seeding with the current position keeps the first update from taking the distance to the
    // origin, or to where the listener was last enabled, for one step's move.
    if (Transform* transform = GetTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->AddAudioListener(*this);
    ApplyFilters();
}

void AudioListener::DetachFromManagers()
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->RemoveAudioListener(*this);
}

// The mode is looked up once and then kept: a Rigidbody added later changes nothing until the mode
// is set back to 0. Without a game object it stays 0, and neither update sends attributes.
void AudioListener::ResolveUpdateMode()
{
    if (m_VelocityUpdateMode == 0)
        if (GameObject* gameObject = GetGameObjectPtr())
            m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(*gameObject);
}

void AudioListener::Update()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = GetTransform();
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!transform || !manager)
        return;
    const Vector3f p = transform->GetPosition();
    const Vector3f velocity = AudioVelocity(p, m_LastPosition);
    const Vector3f up = Vector3f::NormalizeOrZero(transform->TransformDirection(Vector3f(0, 1, 0)));
    const Vector3f forward = Vector3f::NormalizeOrZero(transform->TransformDirection(Vector3f(0, 0, 1)));
    manager->SetListenerAttributes(KitVector(p), KitVector(velocity), KitVector(forward), KitVector(up));
    m_LastPosition = p;
}

void AudioListener::ApplyFilters()
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        AudioFilter::AttachFiltersOf(GetGameObjectPtr(), manager->GetEffectsParentGroup(), false);
}

void AudioListener::ReleaseFilters()
{
    AudioFilter::ReleaseFiltersOf(GetGameObjectPtr());
}
