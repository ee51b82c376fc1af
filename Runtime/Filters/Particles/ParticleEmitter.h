#pragma once
// The owner of a legacy particle effect's particles: decides each frame how
// many are born, lets its shape initialise them, and hands the array to the
// animator, the collider and the renderer of its game object, in that order.
// Every active emitter is on one list the player loop walks once a frame.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"

class XorshiftRandom;

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component, 88)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void Awake(AwakeFromLoadMode mode) override;
    void MakeInactive(int mode) override;

    // Updates every emitter on the list with the frame delta. Emitters
    // removed or destroyed during the walk are skipped; one that joins
    // starts next frame.
    static void UpdateAllEmitters();
    static size_t GetListedEmitterCount();

    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);
    void Emit(unsigned count, float inverseDeltaTime);
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    void ClearParticles();
    void SetEmit(bool emit);
    bool GetEmit() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }

    // The managed record: angles in degrees, colour as floats.
    struct ScriptParticle
    {
        Vector3f position;
        Vector3f velocity;
        float size;
        float rotation;
        float angularVelocity;
        float energy;
        float startEnergy;
        ColorRGBAf color;
    };
    void SetParticles(const ScriptParticle* source, int count);
    void ReadParticles(ScriptParticle* destination, int first, int count);

    void ResetEmitterPosition();
    void InitParticleEnergy(XorshiftRandom& random, Particle& p, float deltaTime);

    ParticleArray& GetParticles() { return m_Particles; }
    ParticleUpdateInfo& GetInfo() { return m_Info; }
    bool IsListed() const { return m_ListNode.IsInList(); }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

    bool m_Enabled = true;
    bool m_Emit = true;
    float m_MinSize = 0.1f;
    float m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f;
    float m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f;
    float m_MaxEmission = 50.0f;
    Vector3f m_WorldVelocity = Vector3f(0, 0, 0);
    Vector3f m_LocalVelocity = Vector3f(0, 0, 0);
    Vector3f m_RndVelocity = Vector3f(0, 0, 0);
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_TangentVelocity = Vector3f(0, 0, 0);
    float m_AngularVelocity = 0;
    float m_RndAngularVelocity = 0;
    bool m_RndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

protected:
    // The shape initialises records first .. size - 1 and grows the bounds;
    // false when it left them uninitialised (they are then dropped).
    virtual bool InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                               size_t first) = 0;
    // Common end of every shape: rotation and angular velocity, then
    // (after the ellipsoid's tangential speeds) colour and size.
    void InitParticleRotation(XorshiftRandom& random, Particle& p);
    void InitParticleColorAndSize(XorshiftRandom& random, Particle& p);
    // Energy and the spread along the emitter's path and flight.
    Vector3f SpreadPosition(XorshiftRandom& random, const Vector3f& velocity, float deltaTime);

private:
    struct ListNode : IntrusiveListNode
    {
        ParticleEmitter* owner = nullptr;
    };
    void UpdateListMembership();
    void GetEmitterVelocityAndRotation(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation);

    ParticleArray m_Particles;
    ParticleUpdateInfo m_Info;
    Vector3f m_EmitterPosition = Vector3f(0, 0, 0);
    Vector3f m_PreviousEmitterPosition = Vector3f(0, 0, 0);
    float m_EmissionRemainder = 0;
    bool m_FirstEmit = true;
    ListNode m_ListNode;
};

// Float to unsigned with negatives, NaN and values too large read as 0 or
// clamped: file and script values reach these conversions.
unsigned ParticleCountFromFloat(float value);

// The time manager's frame delta (0 without one): what the shapes spread
// births over, whatever step the emitter was given.
float ParticleFrameDeltaTime();
