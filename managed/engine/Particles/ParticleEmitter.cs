using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The owner of a particle effect's particles: how many are born, with
    // which energy, size and speed, and the particles themselves.
    [StructLayout(LayoutKind.Sequential)]
    public class ParticleEmitter : Component
    {
        public ParticleEmitter() { }

        public extern bool emit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Negative energies are stored as 0.
        public extern float minEnergy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxEnergy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float emitterVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 worldVelocity
        {
            get { Vector3 value; INTERNAL_get_worldVelocity(out value); return value; }
            set { INTERNAL_set_worldVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_worldVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_worldVelocity(ref Vector3 value);
        public Vector3 localVelocity
        {
            get { Vector3 value; INTERNAL_get_localVelocity(out value); return value; }
            set { INTERNAL_set_localVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_localVelocity(ref Vector3 value);
        public Vector3 rndVelocity
        {
            get { Vector3 value; INTERNAL_get_rndVelocity(out value); return value; }
            set { INTERNAL_set_rndVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_rndVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_rndVelocity(ref Vector3 value);

        public extern bool useWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool rndRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float rndAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // A copy of the live particles; writing replaces them (at most 16250,
        // those without energy dropped).
        public extern Particle[] particles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public void ClearParticles() { INTERNAL_CALL_ClearParticles(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ClearParticles(ParticleEmitter self);

        // As many particles as one draw between the emission limits gives.
        public void Emit()
        {
            Emit2((int)Random.Range(minEmission, maxEmission));
        }

        public void Emit(int count)
        {
            Emit2(count);
        }

        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0.0f, 0.0f);
        }

        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation, float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }

        // Advances the effect by that many seconds, as a frame does.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Simulate(float deltaTime);

        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The one-particle emission record Emit3 reads (56 bytes).
        [StructLayout(LayoutKind.Sequential)]
        private struct InternalEmitParticleArguments
        {
            public Vector3 pos;
            public Vector3 velocity;
            public float size;
            public float energy;
            public Color color;
            public float rotation;
            public float angularVelocity;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Emit2(int count);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Emit3(ref InternalEmitParticleArguments args);
    }
}
