using NivexEngine;

namespace NivexTests
{
    // Loops the renderer benchmark (bench/ScriptRendererBench.cpp) runs
    // beside the empty internal call and memcpy of the same bytes.
    public static class ScriptRendererBenchTargets
    {
        static Particle[] s_Particles;

        // Writes the particles and reads them back: two conversions of each.
        public static void WriteAndReadParticles(ParticleEmitter emitter, int count)
        {
            if (s_Particles == null || s_Particles.Length != count)
            {
                s_Particles = new Particle[count];
                for (int i = 0; i < count; ++i)
                {
                    Particle p = new Particle();
                    p.position = new Vector3(i, 0, 1);
                    p.energy = 1 + i;
                    p.size = 0.5f;
                    p.rotation = i;
                    p.color = new Color(1, 0.5f, 0.25f, 1);
                    s_Particles[i] = p;
                }
            }
            emitter.particles = s_Particles;
            if (emitter.particles.Length != count)
                throw new System.Exception("particles lost");
        }

        public static void SetEveryPosition(LineRenderer line, int count)
        {
            for (int i = 0; i < count; ++i)
                line.SetPosition(i, new Vector3(i, 1, 2));
        }
    }
}
