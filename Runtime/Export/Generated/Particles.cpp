// Internal-call bodies of particle emitters, animators and renderers.

#include "Runtime/Export/Generated/Particles.h"

#include <cstddef>

#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"

namespace
{
using ScriptParticle = ParticleEmitter::ScriptParticle;

// The managed one-particle record of Emit3 (56 bytes).
struct EmitParticleArguments
{
    // The record is read in place from managed memory, so order and types must follow the managed
    // side. The fields sit back to back: pos at 0, velocity at 12, size at 24, energy at 28, color
    // at 32, rotation at 48 and angularVelocity at 52, which ends at 56.
    Vector3f pos;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;
    float angularVelocity;
};

// These checks catch a field that is added, dropped or widened. They can't notice two fields of
// equal size that change places; the offsets in the tables below describe that part of the layout.
static_assert(sizeof(ScriptParticle) == 60, "a managed particle is 15 floats");
static_assert(sizeof(EmitParticleArguments) == 56, "the emission record is 14 floats");

// Pairs the name of a managed field with the byte offset of its native counterpart. offsetof
// follows the native struct by itself when that changes, but the names are plain strings and must
// be kept equal to the managed fields by hand.
const ManagedRecordField kParticleFields[] = {
    {"m_Position", offsetof(ScriptParticle, position)},
    {"m_Velocity", offsetof(ScriptParticle, velocity)},
    {"m_Size", offsetof(ScriptParticle, size)},
    {"m_Rotation", offsetof(ScriptParticle, rotation)},
    {"m_AngularVelocity", offsetof(ScriptParticle, angularVelocity)},
    {"m_Energy", offsetof(ScriptParticle, energy)},
    {"m_StartEnergy", offsetof(ScriptParticle, startEnergy)},
    {"m_Color", offsetof(ScriptParticle, color)},
};
// The names here carry no m_ prefix, because the managed record spells its fields that way. The
// color entry, for example, comes out at 32: two vectors of 12 bytes and two floats of 4 come
// before it.
const ManagedRecordField kEmitFields[] = {
    {"pos", offsetof(EmitParticleArguments, pos)},
    {"velocity", offsetof(EmitParticleArguments, velocity)},
    {"size", offsetof(EmitParticleArguments, size)},
    {"energy", offsetof(EmitParticleArguments, energy)},
    {"color", offsetof(EmitParticleArguments, color)},
    {"rotation", offsetof(EmitParticleArguments, rotation)},
    {"angularVelocity", offsetof(EmitParticleArguments, angularVelocity)},
};
// The counts 8 and 7 are written by hand and must equal the lengths of the two field tables. A
// count left too low would hide the last fields from the layout check, and one too high would read
// past the table. The slash in the second name is Mono's notation for a nested type.
const ManagedRecordLayout kParticleLayouts[] = {
    {"Particle", sizeof(ScriptParticle), kParticleFields, 8},
    {"ParticleEmitter/InternalEmitParticleArguments", sizeof(EmitParticleArguments), kEmitFields, 7},
};

// Gives the address of element 0 of a managed array of plain values, whose elements lie one after
// another. It tests neither null nor length, so the callers here check both before they use it.
// The pointer leads into the managed heap and is meant for use within the call, not for keeping.
template <class T>
T* ArrayElements(MonoArray* array)
{
    return reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0));
}

// Energies and random spreads below 0 mean nothing: stored as 0.
float NotNegative(float value)
{
    // -0.5 becomes 0 and 2 stays 2. A NaN fails the comparison and is passed on as it came.
    return value < 0 ? 0.0f : value;
}
} // namespace

// The count is derived from the size of the table, 2 at present, so a further entry needs no
// change here. The table has static storage: the returned pointer stays valid for the whole run
// and the caller must not free it. count has to point to an int, as it is written without a test.
const ManagedRecordLayout* GetParticleRecordLayouts(int* count)
{
    *count = int(sizeof(kParticleLayouts) / sizeof(kParticleLayouts[0]));
    return kParticleLayouts;
}

// ---------------------------------------------------------------------------
// ParticleEmitter

#define NIVEX_EMITTER_FLOAT(member, field, convert)                                                         \
    extern "C" float ParticleEmitter_CUSTOM_get_##member(MonoObject* self)                                  \
    {                                                                                                       \
        ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);                             \
        return emitter != nullptr ? emitter->field : 0.0f;                                                  \
    }                                                                                                       \
    extern "C" void ParticleEmitter_CUSTOM_set_##member(MonoObject* self, float value)                      \
    {                                                                                                       \
        if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))                         \
            emitter->field = convert(value);                                                                \
    }

// The flag crosses as mono_bool, a plain integer in Mono's C interface. The getter therefore
// yields exactly 1 or 0, and the setter takes every value but 0 as true. The null test comes first
// in the condition, so the field is not read when the wrapper does not convert.
#define NIVEX_EMITTER_FLAG(member, field)                                                                   \
    extern "C" mono_bool ParticleEmitter_CUSTOM_get_##member(MonoObject* self)                              \
    {                                                                                                       \
        ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);                             \
        return emitter != nullptr && emitter->field ? 1 : 0;                                                \
    }                                                                                                       \
    extern "C" void ParticleEmitter_CUSTOM_set_##member(MonoObject* self, mono_bool value)                  \
    {                                                                                                       \
        if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))                         \
            emitter->field = value != 0;                                                                    \
    }

// A vector crosses through a pointer instead of a return value. When the wrapper does not convert,
// the getter writes nothing, so the caller's vector keeps what it held before the call.
#define NIVEX_EMITTER_VECTOR(member, field)                                                                 \
    extern "C" void ParticleEmitter_CUSTOM_INTERNAL_get_##member(MonoObject* self, Vector3f* value)         \
    {                                                                                                       \
        if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))                         \
            *value = emitter->field;                                                                        \
    }                                                                                                       \
    extern "C" void ParticleEmitter_CUSTOM_INTERNAL_set_##member(MonoObject* self, const Vector3f* value)   \
    {                                                                                                       \
        if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))                         \
            emitter->field = *value;                                                                        \
    }

// Fills the convert parameter of NIVEX_EMITTER_FLOAT where a value is stored unchanged, so one
// macro serves limited and unlimited fields alike.
#define NIVEX_AS_IS(value) (value)

// Each line makes a getter and a setter whose exported names contain the first argument, so that
// argument must not be renamed freely. Setting minEnergy to -1 stores 0, while setting minSize to
// -1 stores -1. A minimum and its maximum are stored independently; nothing here keeps them in
// order.
NIVEX_EMITTER_FLOAT(minSize, m_MinSize, NIVEX_AS_IS)
NIVEX_EMITTER_FLOAT(maxSize, m_MaxSize, NIVEX_AS_IS)
NIVEX_EMITTER_FLOAT(minEnergy, m_MinEnergy, NotNegative)
NIVEX_EMITTER_FLOAT(maxEnergy, m_MaxEnergy, NotNegative)
NIVEX_EMITTER_FLOAT(minEmission, m_MinEmission, NIVEX_AS_IS)
NIVEX_EMITTER_FLOAT(maxEmission, m_MaxEmission, NIVEX_AS_IS)
NIVEX_EMITTER_FLOAT(emitterVelocityScale, m_EmitterVelocityScale, NIVEX_AS_IS)
NIVEX_EMITTER_FLOAT(angularVelocity, m_AngularVelocity, NIVEX_AS_IS)
NIVEX_EMITTER_FLOAT(rndAngularVelocity, m_RndAngularVelocity, NotNegative)
NIVEX_EMITTER_FLAG(rndRotation, m_RndRotation)
NIVEX_EMITTER_FLAG(useWorldSpace, m_UseWorldSpace)
NIVEX_EMITTER_VECTOR(worldVelocity, m_WorldVelocity)
NIVEX_EMITTER_VECTOR(localVelocity, m_LocalVelocity)
NIVEX_EMITTER_VECTOR(rndVelocity, m_RndVelocity)

extern "C" mono_bool ParticleEmitter_CUSTOM_get_enabled(MonoObject* self)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    // Enabled and emit go through methods of the emitter instead of a field, which is why they are
    // written out and not made by NIVEX_EMITTER_FLAG.
    return emitter != nullptr && emitter->GetEnabled() ? 1 : 0;
}

extern "C" void ParticleEmitter_CUSTOM_set_enabled(MonoObject* self, mono_bool value)
{
    if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))
        emitter->SetEnabled(value != 0);
}

extern "C" mono_bool ParticleEmitter_CUSTOM_get_emit(MonoObject* self)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    return emitter != nullptr && emitter->GetEmit() ? 1 : 0;
}

extern "C" void ParticleEmitter_CUSTOM_set_emit(MonoObject* self, mono_bool value)
{
    if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))
        emitter->SetEmit(value != 0);
}

extern "C" int ParticleEmitter_CUSTOM_get_particleCount(MonoObject* self)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    return emitter != nullptr ? int(emitter->GetParticles().size()) : 0;
}

extern "C" MonoArray* ParticleEmitter_CUSTOM_get_particles(MonoObject* self)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    if (emitter == nullptr)
        return nullptr;
    // The count is taken once and used both for the size of the array and for the copy, so the two
    // can't disagree.
    const int count = int(emitter->GetParticles().size());
    MonoClass* particleClass = CommonManagedClass(&EngineClassCache::particle);
    if (particleClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), particleClass, uintptr_t(count));
    // An emitter without particles gives an empty array, not null. The copy is skipped then, since
    // an empty array has no element 0 whose address could be taken.
    if (array != nullptr && count > 0)
        emitter->ReadParticles(ArrayElements<ScriptParticle>(array), 0, count);
    return array;
}

extern "C" void ParticleEmitter_CUSTOM_set_particles(MonoObject* self, MonoArray* particles)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    if (emitter == nullptr)
        return;
    // A null array counts as length 0, so assigning null and assigning an empty array do the same:
    // SetParticles receives a null pointer with a count of 0.
    const int count = ManagedArrayLengthOrZero(particles);
    emitter->SetParticles(count > 0 ? ArrayElements<const ScriptParticle>(particles) : nullptr, count);
}

extern "C" void ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles(MonoObject* self)
{
    if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))
        emitter->ClearParticles();
}

extern "C" void ParticleEmitter_CUSTOM_Emit2(MonoObject* self, int count)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    // A negative count (also what Emit() draws from emission limits beyond
    // the integer range) would read as billions of particles: none instead.
    if (emitter == nullptr || count <= 0)
        return;
    // The position is reset before the burst, so the emission already works from the reset state.
    // The guard above leaves a count of at least 1, so the cast keeps its value; -1 would have
    // turned into 4294967295.
    emitter->ResetEmitterPosition();
    emitter->Emit(unsigned(count), 1.0f);
}

extern "C" void ParticleEmitter_CUSTOM_Emit3(MonoObject* self, const EmitParticleArguments* args)
{
    ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self);
    if (emitter == nullptr)
        return;
    // The record carries the colour as four floats but EmitParticle takes it packed, one byte per
    // channel, so it is converted first. The address of r stands for the four consecutive bytes of
    // the packed colour.
    ColorRGBA32 color;
    ColorRGBAfToPackedColorRGBA(&color.r, args->color);
    emitter->EmitParticle(args->pos, args->velocity, args->size, args->energy, color, args->rotation,
                          args->angularVelocity);
}

extern "C" void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float seconds)
{
    // The time step is passed on as given, including zero or a negative number.
    if (ParticleEmitter* emitter = NativeObjectOrRecord<ParticleEmitter>(self))
        emitter->UpdateParticleSystem(seconds);
}

// ---------------------------------------------------------------------------
// ParticleAnimator

#define NIVEX_ANIMATOR_VALUE(member, ManagedType, get, set)                                                 \
    extern "C" ManagedType ParticleAnimator_CUSTOM_get_##member(MonoObject* self)                           \
    {                                                                                                       \
        ParticleAnimator* animator = NativeObjectOrRecord<ParticleAnimator>(self);                          \
        return animator != nullptr ? ManagedType(get) : ManagedType();                                      \
    }                                                                                                       \
    extern "C" void ParticleAnimator_CUSTOM_set_##member(MonoObject* self, ManagedType value)               \
    {                                                                                                       \
        if (ParticleAnimator* animator = NativeObjectOrRecord<ParticleAnimator>(self))                      \
            set;                                                                                            \
    }

// Needs no get and set expressions as NIVEX_ANIMATOR_VALUE does, since both directions are a plain
// copy of one field. The vector is stored without a test of its components.
#define NIVEX_ANIMATOR_VECTOR(member, field)                                                                \
    extern "C" void ParticleAnimator_CUSTOM_INTERNAL_get_##member(MonoObject* self, Vector3f* value)        \
    {                                                                                                       \
        if (ParticleAnimator* animator = NativeObjectOrRecord<ParticleAnimator>(self))                      \
            *value = animator->field;                                                                       \
    }                                                                                                       \
    extern "C" void ParticleAnimator_CUSTOM_INTERNAL_set_##member(MonoObject* self, const Vector3f* value)  \
    {                                                                                                       \
        if (ParticleAnimator* animator = NativeObjectOrRecord<ParticleAnimator>(self))                      \
            animator->field = *value;                                                                       \
    }

// The last two arguments are pasted into functions whose locals are called animator and value, so
// the expressions must use these very names. That lets a plain field such as damping and an
// accessor pair such as autodestruct share one macro. When the wrapper does not convert,
// ManagedType() answers with 0.
NIVEX_ANIMATOR_VALUE(doesAnimateColor, mono_bool, animator->m_DoesAnimateColor ? 1 : 0,
                     animator->m_DoesAnimateColor = value != 0)
NIVEX_ANIMATOR_VALUE(damping, float, animator->m_Damping, animator->m_Damping = value)
NIVEX_ANIMATOR_VALUE(sizeGrow, float, animator->m_SizeGrow, animator->m_SizeGrow = value)
NIVEX_ANIMATOR_VALUE(autodestruct, mono_bool, animator->GetAutodestruct() ? 1 : 0,
                     animator->SetAutodestruct(value != 0))
NIVEX_ANIMATOR_VECTOR(worldRotationAxis, m_WorldRotationAxis)
NIVEX_ANIMATOR_VECTOR(localRotationAxis, m_LocalRotationAxis)
NIVEX_ANIMATOR_VECTOR(force, m_Force)
NIVEX_ANIMATOR_VECTOR(rndForce, m_RndForce)

extern "C" MonoArray* ParticleAnimator_CUSTOM_get_colorAnimation(MonoObject* self)
{
    ParticleAnimator* animator = NativeObjectOrRecord<ParticleAnimator>(self);
    if (animator == nullptr)
        return nullptr;
    // The colours are gathered in a buffer on the stack and then copied into a new managed array.
    // A script thus holds a copy: changing one of its elements has no effect on the animator until
    // the array is assigned back.
    ColorRGBAf colors[ParticleAnimator::kColorKeys];
    animator->GetColorAnimation(colors);
    return CreateManagedArrayFromBuffer(colors, ParticleAnimator::kColorKeys,
                                        CommonManagedClass(&EngineClassCache::color));
}

extern "C" void ParticleAnimator_CUSTOM_set_colorAnimation(MonoObject* self, MonoArray* colors)
{
    ParticleAnimator* animator = NativeObjectOrRecord<ParticleAnimator>(self);
    if (animator == nullptr)
        return;
    // Unlike a null particle array, a null colour array is an error: the exception is recorded and
    // the old colours stay.
    if (colors == nullptr)
        return RecordNullReferenceExceptionFormat("%s", "");
    // SetColorAnimation receives no length, so this test is what keeps its reading within the
    // array. An array of 4 colours is refused and the old ones stay. The message spells out the
    // number 5, so it has to change together with kColorKeys.
    if (ManagedArrayLength(colors) != ParticleAnimator::kColorKeys)
        return RecordNivexException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    animator->SetColorAnimation(ArrayElements<const ColorRGBAf>(colors));
}

// ---------------------------------------------------------------------------
// ParticleRenderer

#define NIVEX_PARTICLE_RENDERER_VALUE(member, ManagedType, field)                                           \
    extern "C" ManagedType ParticleRenderer_CUSTOM_get_##member(MonoObject* self)                           \
    {                                                                                                       \
        ParticleRenderer* renderer = NativeObjectOrRecord<ParticleRenderer>(self);                          \
        return renderer != nullptr ? ManagedType(renderer->field) : ManagedType();                          \
    }                                                                                                       \
    extern "C" void ParticleRenderer_CUSTOM_set_##member(MonoObject* self, ManagedType value)               \
    {                                                                                                       \
        if (ParticleRenderer* renderer = NativeObjectOrRecord<ParticleRenderer>(self))                      \
            renderer->field = value;                                                                        \
    }

// The third argument is pasted after the arrow, so it may reach into a nested struct, as the
// uvAnimation lines do. Values are stored as they come; particleRenderMode takes whatever integer
// the script passes.
NIVEX_PARTICLE_RENDERER_VALUE(particleRenderMode, int, m_StretchParticles)
NIVEX_PARTICLE_RENDERER_VALUE(lengthScale, float, m_LengthScale)
NIVEX_PARTICLE_RENDERER_VALUE(velocityScale, float, m_VelocityScale)
NIVEX_PARTICLE_RENDERER_VALUE(cameraVelocityScale, float, m_CameraVelocityScale)
NIVEX_PARTICLE_RENDERER_VALUE(maxParticleSize, float, m_MaxParticleSize)
NIVEX_PARTICLE_RENDERER_VALUE(uvAnimationXTile, int, m_UVAnimation.xTile)
NIVEX_PARTICLE_RENDERER_VALUE(uvAnimationYTile, int, m_UVAnimation.yTile)
NIVEX_PARTICLE_RENDERER_VALUE(uvAnimationCycles, float, m_UVAnimation.cycles)

extern "C" MonoArray* ParticleRenderer_CUSTOM_get_uvTiles(MonoObject* self)
{
    ParticleRenderer* renderer = NativeObjectOrRecord<ParticleRenderer>(self);
    if (renderer == nullptr)
        return nullptr;
    // This refers to the renderer's own list instead of copying it, so it must be used before
    // anything changes that list. Without rectangles the script gets an empty array made from a
    // null buffer and a size of 0.
    const std::vector<Rectf>& rects = renderer->GetUVRects();
    return CreateManagedArrayFromBuffer(rects.empty() ? nullptr : rects.data(), int(rects.size()),
                                        CommonManagedClass(&EngineClassCache::rect));
}

extern "C" void ParticleRenderer_CUSTOM_set_uvTiles(MonoObject* self, MonoArray* tiles)
{
    ParticleRenderer* renderer = NativeObjectOrRecord<ParticleRenderer>(self);
    if (renderer == nullptr)
        return;
    // Null is refused with an exception and the old rectangles stay. To clear them a script
    // assigns an empty array, which reaches SetUVRects as a null pointer with size 0.
    if (tiles == nullptr)
        return RecordNullReferenceExceptionFormat("%s", "");
    const int count = ManagedArrayLength(tiles);
    renderer->SetUVRects(count > 0 ? ArrayElements<const Rectf>(tiles) : nullptr, size_t(count));
}

// Size and rotation curves are not supported: nothing is read or kept.
#define NIVEX_PARTICLE_RENDERER_CURVE(member)                                                               \
    extern "C" MonoObject* ParticleRenderer_CUSTOM_get_##member(MonoObject* self)                           \
    {                                                                                                       \
        NativeObjectOrRecord<ParticleRenderer>(self);                                                       \
        return nullptr;                                                                                     \
    }                                                                                                       \
    extern "C" void ParticleRenderer_CUSTOM_set_##member(MonoObject* self, MonoObject*)                     \
    {                                                                                                       \
        NativeObjectOrRecord<ParticleRenderer>(self);                                                       \
    }

// The properties keep their getter and setter although no curve is held. The wrapper is still
// converted, with the result dropped, so a call on a bad wrapper is treated as in the other
// properties. With a good one the getter answers null.
NIVEX_PARTICLE_RENDERER_CURVE(widthCurve)
NIVEX_PARTICLE_RENDERER_CURVE(heightCurve)
NIVEX_PARTICLE_RENDERER_CURVE(rotationCurve)

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Particles.entries.inc"
