// The particle update with an animator (ramp, damping, force, random force,
// axis, growth) over 10,000 particles, against a plain loop of the energy,
// velocity, position and size updates over the same records; and the
// renderer's quads in billboard and sorted mode against a plain loop writing
// four vertices per particle. Report the ratios of the items-per-second
// figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/Particles/ParticleQuads.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Support/EngineClasses.h"

namespace
{
const int kParticles = 10000;

ParticleArray MakeParticles()
{
    ParticleArray a;
    a.reserve(kParticles);
    for (int i = 0; i < kParticles; ++i)
    {
        Particle p;
        p.position = Vector3f(float(i % 100), float(i / 100), 0);
        p.velocity = Vector3f(1, 2, 3);
        p.size = 1;
        p.energy = p.startEnergy = 1e9f; // none die during the run
        a.push_back(p);
    }
    return a;
}

void BM_AnimatorUpdate(benchmark::State& state)
{
    EnsureEngineClassRegistry();
    GameObject* go = NewGameObjectWithComponents("Bench", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                                 nullptr);
    EllipsoidParticleEmitter& emitter = *go->QueryComponent<EllipsoidParticleEmitter>();
    ParticleAnimator& animator = *go->QueryComponent<ParticleAnimator>();
    emitter.m_Emit = false;
    animator.m_Damping = 0.9f;
    animator.m_Force = Vector3f(0, -9.8f, 0);
    animator.m_RndForce = Vector3f(1, 1, 1);
    animator.m_WorldRotationAxis = Vector3f(0, 1, 0);
    animator.m_SizeGrow = 0.1f;
    emitter.GetParticles() = MakeParticles();
    for (auto _ : state)
    {
        emitter.UpdateParticleSystem(0.001f);
        benchmark::DoNotOptimize(emitter.GetParticles()[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    DestroyObjectImmediate(go);
}
BENCHMARK(BM_AnimatorUpdate);

// The same per-frame factors as the animator takes from its settings
// (damping and growth raised to the frame time, force times it): a plain
// factor of 0.9 every frame would drive the velocities into denormals within
// a few hundred frames and time the slow path of the processor instead.
void BM_PlainParticleLoop(benchmark::State& state)
{
    ParticleArray a = MakeParticles();
    const float dt = 0.001f;
    const float damping = std::pow(0.9f, dt);
    const float grow = std::pow(1.1f, dt);
    const Vector3f force = Vector3f(0, -9.8f, 0) * dt;
    for (auto _ : state)
    {
        for (Particle& p : a)
        {
            p.energy -= dt;
            p.velocity = p.velocity * damping + force;
            p.position += p.velocity * dt;
            p.size *= grow;
        }
        benchmark::DoNotOptimize(a[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainParticleLoop);

// Particles spread over a cube in front of a camera at the origin looking
// along -z, in no particular depth order.
ParticleArray MakeViewedParticles()
{
    ParticleArray a = MakeParticles();
    for (size_t i = 0; i < a.size(); ++i)
        a[i].position = Vector3f(float(i % 21) - 10, float(i % 17) - 8, -20 - float((i * 7919) % 100) * 0.1f);
    return a;
}

ParticleQuadSettings ViewSettings(int mode)
{
    ParticleQuadSettings s;
    s.mode = mode;
    s.toCamera.SetIdentity();
    s.sizeLimit = 0.25f;
    return s;
}

void QuadsInMode(benchmark::State& state, int mode)
{
    ParticleArray a = MakeViewedParticles();
    std::vector<ParticleQuadVertex> out(a.size() * 4);
    const ParticleQuadSettings s = ViewSettings(mode);
    if (mode == 2)
        SortParticlesBackToFront(s.toCamera, a);
    for (auto _ : state)
    {
        if (mode == 2)
            SortParticlesBackToFront(s.toCamera, a);
        WriteParticleQuads(s, a.data(), a.size(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_BillboardQuads(benchmark::State& state) { QuadsInMode(state, 0); }
BENCHMARK(BM_BillboardQuads);

// Sorted once before timing: the array then stays in order, as it nearly
// does between the frames of a real effect.
void BM_SortedBillboardQuads(benchmark::State& state) { QuadsInMode(state, 2); }
BENCHMARK(BM_SortedBillboardQuads);

// The centre through the view, four corners of half the size around it with
// the colour, the normal and the texture corners.
void BM_PlainQuadLoop(benchmark::State& state)
{
    ParticleArray a = MakeViewedParticles();
    std::vector<ParticleQuadVertex> out(a.size() * 4);
    const ParticleQuadSettings s = ViewSettings(0);
    const float corners[4][4] = {{-1, 1, 0, 1}, {1, 1, 1, 1}, {1, -1, 1, 0}, {-1, -1, 0, 0}};
    for (auto _ : state)
    {
        ParticleQuadVertex* v = out.data();
        for (const Particle& p : a)
        {
            const Vector3f c = s.toCamera.MultiplyPoint3(p.position);
            const float h = p.size * 0.5f;
            for (const float* k : corners)
            {
                v->position = Vector3f(c.x + k[0] * h, c.y + k[1] * h, c.z);
                v->normal = Vector3f(0, 0, 1);
                v->color = p.color;
                v->uv = Vector2f(k[2], k[3]);
                ++v;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainQuadLoop);
} // namespace
