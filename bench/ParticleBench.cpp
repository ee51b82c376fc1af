// The particle update with an animator (ramp, damping, force, random force,
// axis, growth) over 10,000 particles, against a plain loop of the energy,
// velocity, position and size updates over the same records. Report the
// ratio of the two items-per-second figures.
#include <benchmark/benchmark.h>

#include "Runtime/Filters/FiltersClasses.h"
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

void BM_PlainParticleLoop(benchmark::State& state)
{
    ParticleArray a = MakeParticles();
    const float dt = 0.001f;
    for (auto _ : state)
    {
        for (Particle& p : a)
        {
            p.energy -= dt;
            p.velocity = p.velocity * 0.9f + Vector3f(0, -9.8f, 0) * dt;
            p.position += p.velocity * dt;
            p.size *= 1.0001f;
        }
        benchmark::DoNotOptimize(a[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainParticleLoop);
} // namespace
