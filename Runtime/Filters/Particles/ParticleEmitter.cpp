/*
 * Runs the life cycle shared by particle emitters: it tracks active emitters, works out how many
 * particles are due, makes room for them and passes the new slots to the derived shape's
 * InitParticles. UpdateAllEmitters drives UpdateParticleSystem, which emits, then runs the
 * animator and the collider, and then flags the renderer. These steps share m_Particles and
 * m_Info, and their order matters because newborns are aged in the frame of their birth. The
 * current and previous emitter positions supply inherited velocity and spread births along the
 * emitter's path. Scripts can also add, replace or read particles directly.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Filters/Particles/ParticleEmitter";
// Keeps lifetimes finite even when an energy field is infinite.
const float kMaxEnergyLimit = 1e20f;
const float kTwoPi = 6.2831855f;

float DegreesToRadians(float degrees)
{
    return (degrees / 360.0f) * kTwoPi;
}

// A function-local static, so the list exists before its first use whatever the order of static
// initialisation.
IntrusiveList& EmitterList()
{
    static IntrusiveList list;
    return list;
}

float ClampEnergy(float e)
{
    // NaN becomes 0 through the comparisons.
    return e > 0 ? std::min(e, kMaxEnergyLimit) : 0.0f;
}
} // namespace

// Converting a negative, NaN or too large float to unsigned is undefined in C++, so those cases
// are settled first. 4294967040 is the largest float below 2^32 and equals 0xFFFFFF00. Other
// values are cut down: 2.9 gives 2.
unsigned ParticleCountFromFloat(float value)
{
    if (!(value > 0))
        return 0;
    if (value >= 4294967040.0f)
        return 0xFFFFFF00u;
    return unsigned(value);
}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(ParticleEmitter)

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode)
{
    // Lets UpdateAllEmitters get from a list node back to its emitter.
    m_ListNode.owner = this;
}

ParticleEmitter::~ParticleEmitter()
{
    // The node is a member, so leaving it linked would make the global list point into freed
    // memory.
    m_ListNode.RemoveFromList();
}

template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    if (transfer.IsRemapping())
        return;
    // Settings only: live particles, the emission remainder and the emitter positions are not
    // transferred.
    transfer.Transfer(m_Enabled, "m_Enabled", kRecordedFieldFlag0x1);
    transfer.Transfer(m_Emit, "m_Emit", kRecordedFieldFlag0x800);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MaxSize, "maxSize", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MinEnergy, "minEnergy", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MinEmission, "minEmission", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MaxEmission, "maxEmission", kRecordedFieldFlag0x800);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kRecordedFieldFlag0x800);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kRecordedFieldFlag0x800);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kRecordedFieldFlag0x800);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", kRecordedFieldFlag0x800);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", kRecordedFieldFlag0x800);
    transfer.Transfer(m_RndRotation, "rndRotation", kRecordedFieldFlag0x800);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
    // No alignment: the shapes align before their own fields.
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

void ParticleEmitter::Awake(AwakeFromLoadMode mode)
{
    Component::Awake(mode);
    // Without this, the distance from a stale position would count as emitter motion in the first
    // emission.
    if (IsActive())
        ResetEmitterPosition();
    // TimedEmit fires a one-shot burst only into an empty array, so clearing lets the burst play
    // again.
    if (m_OneShot)
        ClearParticles();
    UpdateListMembership();
}

void ParticleEmitter::MakeInactive(int mode)
{
    Component::MakeInactive(mode);
    // Forgets earlier emission, so an armed animator does not take a later update with emission
    // off as the end of an effect.
    m_Info.emitWasOn = false;
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::UpdateListMembership()
{
    // m_Enabled and m_Emit play no part here. An emitter that is switched off stays listed, so its
    // remaining particles keep being updated; m_Enabled is checked in UpdateParticleSystem.
    bool wanted = GetGameObjectPtr() != nullptr && IsActive();
    if (wanted == m_ListNode.IsInList())
        return;
    if (wanted)
        EmitterList().PushBack(m_ListNode);
    else
        m_ListNode.RemoveFromList();
}

size_t ParticleEmitter::GetListedEmitterCount()
{
    size_t count = 0;
    for (IntrusiveListNode& node : EmitterList())
    {
        (void)node;
        ++count;
    }
    return count;
}

void ParticleEmitter::UpdateAllEmitters()
{
    // A snapshot of instance IDs: an emitter's update may send messages whose
    // handlers destroy or deactivate other emitters, or add new ones.
    std::vector<int> ids;
    // The downcast holds because the nodes pushed to this list are emitters' m_ListNode members.
    for (IntrusiveListNode& node : EmitterList())
        ids.push_back(static_cast<ListNode&>(node).owner->GetInstanceID());
    TimeManager* time = TimeManagerInstanceIfExists();
    float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (int id : ids)
    {
        ParticleEmitter* emitter = dynamic_pptr_cast<ParticleEmitter>(InstanceIDToObjectIfLoaded(id));
        // Skips emitters destroyed or unlisted by an earlier update in this pass. Ones added
        // during the pass wait for the next.
        if (emitter == nullptr || !emitter->m_ListNode.IsInList())
            continue;
        emitter->UpdateParticleSystem(deltaTime);
    }
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    if (GetGameObjectPtr() == nullptr || !IsActive() || !m_Enabled)
        return;
    m_Info.maxEmitterParticleSize = m_MaxSize;
    m_Info.maxParticleSize = m_MaxSize;
    m_Info.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_Info.useWorldSpace = m_UseWorldSpace;
    // Set here but not cleared when emission stops, so emitWasOn with emitIsOn false tells the
    // animator that emission has ended.
    if (m_Emit)
        m_Info.emitWasOn = true;
    m_Info.emitIsOn = m_Emit;

    // Taken before the collider runs, because afterwards this object may be gone and its members
    // unreadable.
    const int selfID = GetInstanceID();
    GameObject& go = GetGameObject();
    ParticleAnimator* animator = go.QueryComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // A one-shot effect that has died out is waiting for its delayed destruction. Emitting now
        // would see the empty array and fire a second burst.
        bool finished = animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutodestruct(m_Info);
        if (!finished)
            TimedEmit(deltaTime);
    }
    if (animator != nullptr)
        animator->Update(m_Particles, m_Info, deltaTime);
    if (WorldParticleCollider* collider = go.QueryComponent<WorldParticleCollider>())
    {
        collider->Update(m_Particles, m_Info, deltaTime);
        // Collision handlers may have destroyed this emitter or its game object.
        if (dynamic_pptr_cast<ParticleEmitter>(InstanceIDToObjectIfLoaded(selfID)) != this || GetGameObjectPtr() == nullptr)
            return;
    }
    if (ParticleRenderer* renderer = GetGameObject().QueryComponent<ParticleRenderer>())
        renderer->SetPendingSceneUpdate(true);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Sizes the array for the expected population. A continuous emitter holds about rate times
    // lifetime, rounded up: 10 per second living 3.02 s give 30.2, so 31. A one-shot holds a
    // single burst, rounded to nearest.
    float target = m_OneShot ? std::min(m_MaxEmission, float(kMaxParticleCount)) + 0.5f
                             : std::min(m_MaxEmission * m_MaxEnergy, float(kMaxParticleCount)) + 0.99999994f;
    unsigned capacityTarget = std::min(ParticleCountFromFloat(target), unsigned(kMaxParticleCount) + 1);
    // This reservation also acts as the population limit, since births are later cut to the free
    // capacity.
    m_Particles.reserve(capacityTarget);

    float rate = GetParticleEmitterRandom().FractionRange(m_MinEmission, m_MaxEmission);
    rate = std::min(rate, float(capacityTarget));
    unsigned births = 0;
    if (!m_OneShot)
    {
        // The fraction of a particle left over is carried to the next frame, so low rates still
        // emit at high frame rates. At 10 per second and 0.25 s steps, 2.5 gives 2 births and
        // carries 0.5; the next step reaches 3.0 and gives 3.
        float f = m_EmissionRemainder + rate * deltaTime;
        births = ParticleCountFromFloat(f);
        // A negative or NaN rate carries nothing into the next frame.
        m_EmissionRemainder = (f > 0 && std::isfinite(f)) ? f - float(births) : 0.0f;
    }
    else if (m_Particles.empty())
    {
        // For a one-shot the drawn rate is a particle count, not a rate per second, and is rounded
        // to nearest.
        births = ParticleCountFromFloat(rate + 0.5f);
    }
    // Applied after the remainder is computed, so births cut here are not made up later.
    births = unsigned(std::min<size_t>(births, m_Particles.capacity() - m_Particles.size()));

    if (m_UseWorldSpace)
    {
        // Done even without births, so that the two positions stay one frame apart and the next
        // emission does not see several frames of motion as one.
        m_PreviousEmitterPosition = m_EmitterPosition;
        Transform* transform = GetGameObject().QueryComponent<Transform>();
        m_EmitterPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    }
    else
    {
        m_PreviousEmitterPosition = m_EmitterPosition = Vector3f(0, 0, 0);
    }
    // A nearly zero time step uses 1 instead of its inverse, which would blow up the inherited
    // velocity.
    if (births > 0)
        Emit(births, deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::Emit(unsigned count, float inverseDeltaTime)
{
    if (count == 0)
        return;
    // Before the first emission the stored previous position is not a place the emitter has moved
    // from, so both positions start at the current one.
    if (m_FirstEmit)
    {
        ResetEmitterPosition();
        m_FirstEmit = false;
    }
    // Slots from old onwards are the new ones. InitParticles fills them from that index, and if it
    // fails the array shrinks back to old, leaving existing particles untouched.
    size_t old = m_Particles.size();
    size_t wanted = std::min(old + size_t(count), kMaxParticleCount);
    if (wanted <= old)
        return;
    if (!m_Particles.resize(wanted))
        return;
    Vector3f velocity;
    Matrix3x3f rotation;
    GetEmitterVelocityAndRotation(inverseDeltaTime, velocity, rotation);
    if (!InitParticles(m_Particles, velocity, rotation, old))
        m_Particles.resize(old);
}

// Yields the base velocity and the rotation for a batch of births, in simulation space. In world
// space the emitter's own motion is added: moving 0.5 units in 0.25 s gives 0.5 x 4 = 2 units per
// second, times m_EmitterVelocityScale. In local space the rotation is identity and the world
// velocity is turned into the emitter's frame.
void ParticleEmitter::GetEmitterVelocityAndRotation(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (m_UseWorldSpace)
    {
        if (transform != nullptr)
        {
            m_EmitterPosition = transform->GetPosition();
            QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        }
        else
        {
            rotation.SetIdentity();
        }
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   (m_EmitterPosition - m_PreviousEmitterPosition) * inverseDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        velocity = m_LocalVelocity +
                   (transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
}

// Adds one particle with the caller's values as given: position and velocity must already be in
// simulation space, and no random spread or energy clamp is applied. Angles arrive in degrees and
// are stored in radians. At the particle limit, or if the array cannot grow, the call does
// nothing.
void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    if (m_Particles.size() >= kMaxParticleCount)
        return;
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = DegreesToRadians(rotationDegrees);
    p.angularVelocity = DegreesToRadians(angularVelocityDegrees);
    p.energy = energy;
    p.startEnergy = energy;
    p.color = color;
    if (!m_Particles.push_back(p))
        return;
    m_Info.bounds.ExtendByPoint(position);
    UpdateListMembership();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateListMembership();
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the same value again must not reset the positions, or a moving emitter would lose
    // its inherited velocity for that frame.
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateListMembership();
    // Movement made while emission was off should not count as motion of the next births.
    if (emit)
        ResetEmitterPosition();
}

void ParticleEmitter::SetParticles(const ScriptParticle* source, int count)
{
    if (count > int(kMaxParticleCount))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "You are assigning more than %d particles", int(kMaxParticleCount));
        ReportMessageString(message, 0, kSourceFile, 387, kLogModeError, GetInstanceID());
        count = int(kMaxParticleCount);
    }
    // A null source or negative count empties the emitter.
    if (count < 0 || source == nullptr)
        count = 0;
    m_Info.EmptyBounds();
    if (!m_Particles.resize(size_t(count)))
    {
        m_Particles.clear();
        count = 0;
    }
    // Write index for packing out dead entries: w advances only past particles with energy left,
    // so the next entry overwrites a dead one. Energies 2, 0, 5 end up as two particles, 2 and 5,
    // and the final resize drops the spare slot.
    size_t w = 0;
    for (int i = 0; i < count; ++i)
    {
        const ScriptParticle& s = source[i];
        Particle& p = m_Particles[w];
        p.position = s.position;
        m_Info.bounds.ExtendByPoint(s.position);
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = DegreesToRadians(s.rotation);
        p.angularVelocity = DegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Keeps the remaining share of life at or below 1, which the animator's colour ramp
        // divides out.
        p.startEnergy = std::max(s.startEnergy, s.energy);
        ColorRGBAfToPackedColorRGBA(&p.color.r, s.color);
        if (p.energy > 0)
            ++w;
    }
    m_Particles.resize(w);
}

void ParticleEmitter::ReadParticles(ScriptParticle* destination, int first, int count)
{
    // The sign tests come first because a negative value cast to size_t would become huge. Adding
    // as size_t also keeps a large first plus count from overflowing int. A bad range copies
    // nothing.
    if (first < 0 || count < 0 || size_t(first) + size_t(count) > m_Particles.size())
    {
        ReportMessageString("Reading out of bounds particles", 0, kSourceFile, 363, kLogModeError, GetInstanceID());
        return;
    }
    const float kRadiansToDegrees = 180.0f / 3.14159265f;
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[size_t(first + i)];
        ScriptParticle& d = destination[i];
        d.position = p.position;
        d.velocity = p.velocity;
        d.size = p.size;
        d.rotation = p.rotation * kRadiansToDegrees;
        d.angularVelocity = p.angularVelocity * kRadiansToDegrees;
        d.energy = p.energy;
        d.startEnergy = p.startEnergy;
        d.color = ColorRGBAf::FromColor32(p.color);
    }
}

// Making both positions equal means no inherited velocity and no spread along a path until the
// emitter moves again.
void ParticleEmitter::ResetEmitterPosition()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (m_UseWorldSpace && transform != nullptr)
        m_EmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = Vector3f(0, 0, 0);
    m_PreviousEmitterPosition = m_EmitterPosition;
}

void ParticleEmitter::InitParticleEnergy(XorshiftRandom& random, Particle& p, float deltaTime)
{
    float e = ClampEnergy(random.FractionRange(m_MinEnergy, m_MaxEnergy));
    p.startEnergy = e;
    // The animator subtracts this frame's time right after emission, so it is added in advance.
    // The extra 0.001 keeps a particle with zero lifetime alive for one frame: with a step of 0.02
    // it starts at 0.021 and is left with 0.001.
    p.energy = e + deltaTime + 0.001f;
}

// Spreads births over the frame instead of stacking them at one spot: a random share of a frame's
// travel at the given velocity, plus a random point between the previous and current emitter
// positions.
Vector3f ParticleEmitter::SpreadPosition(XorshiftRandom& random, const Vector3f& velocity, float deltaTime)
{
    const Vector3f& e = m_EmitterPosition;
    const Vector3f& p = m_PreviousEmitterPosition;
    float along = random.FractionRange(0.0f, deltaTime);
    Vector3f position = p + velocity * along;
    return position + (e - p) * random.RandomFraction();
}

void ParticleEmitter::InitParticleRotation(XorshiftRandom& random, Particle& p)
{
    p.rotation = m_RndRotation ? random.FractionRange(0.0f, kTwoPi) : 0.0f;
    // The random part is symmetric around the base value: 90 with a range of 30 gives 60 to 120
    // degrees per second.
    float degrees = random.FractionRange(-m_RndAngularVelocity, m_RndAngularVelocity) + m_AngularVelocity;
    p.angularVelocity = DegreesToRadians(degrees);
}

void ParticleEmitter::InitParticleColorAndSize(XorshiftRandom& random, Particle& p)
{
    // White is the starting colour; an animator with colour animation on replaces it in the same
    // frame.
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = random.FractionRange(m_MinSize, m_MaxSize);
}

// Gives shapes the same step that UpdateAllEmitters passes on, so the time added to a newborn's
// energy matches what the animator takes off.
float ParticleFrameDeltaTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
