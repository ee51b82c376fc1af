using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Particle emitters, animators and renderers against the real engine.
    public static class ParticleApiTests
    {
        static ParticleEmitter NewEmitter(string name)
        {
            ParticleEmitter emitter = (ParticleEmitter)new GameObject(name).AddComponent("EllipsoidParticleEmitter");
            emitter.emit = false;
            return emitter;
        }

        static Particle Alive(float energy)
        {
            Particle p = new Particle();
            p.energy = energy;
            p.startEnergy = energy;
            p.size = 1;
            p.color = Color.white;
            return p;
        }

        static Particle[] Many(int count)
        {
            Particle[] particles = new Particle[count];
            for (int i = 0; i < count; ++i)
                particles[i] = Alive(1);
            return particles;
        }

        static bool Near(float expected, float actual)
        {
            return Math.Abs(expected - actual) <= 1e-4f * Math.Max(1.0f, Math.Abs(expected));
        }

        struct EmitterCase
        {
            public string name;
            public Action<ParticleEmitter> act;
            public Func<ParticleEmitter, bool> holds;
            public EmitterCase(string name, Action<ParticleEmitter> act, Func<ParticleEmitter, bool> holds)
            {
                this.name = name;
                this.act = act;
                this.holds = holds;
            }
        }

        [Test]
        public static void EmissionWritingAndReadingParticles()
        {
            List<string> log = null;
            var cases = new EmitterCase[] {
                new EmitterCase("Emit() with emission 2.0 to 2.9 emits 2",
                    e => { e.minEmission = 2.0f; e.maxEmission = 2.9f; e.Emit(); }, e => e.particleCount == 2),
                new EmitterCase("Emit(5) on 16248 particles adds 2",
                    e => { e.particles = Many(16248); e.Emit(5); }, e => e.particleCount == 16250),
                new EmitterCase("one particle at 16250 adds nothing",
                    e => { e.particles = Many(16250); e.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white); }, e => e.particleCount == 16250),
                new EmitterCase("one particle at 16249 adds one",
                    e => { e.particles = Many(16249); e.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white); }, e => e.particleCount == 16250),
                new EmitterCase("Emit(-3) adds nothing",
                    e => e.Emit(-3), e => e.particleCount == 0),
                new EmitterCase("Emit() with emission beyond the integer range adds nothing",
                    e => { e.minEmission = 3e9f; e.maxEmission = 3e9f; e.Emit(); }, e => e.particleCount == 0),
                new EmitterCase("writing 20000 logs and keeps 16250",
                    e => log = LogRecorder.Capture(() => e.particles = Many(20000)),
                    e => e.particleCount == 16250 && log.Contains("You are assigning more than 16250 particles")),
                new EmitterCase("energy 0 is dropped and particleCount counts the rest",
                    e => e.particles = new Particle[] { Alive(1), Alive(0), Alive(2), Alive(-1) },
                    e => e.particleCount == 2 && e.particles[0].energy == 1 && e.particles[1].energy == 2),
                new EmitterCase("energy 3 with start energy 1 reads start energy 3",
                    e => { Particle p = Alive(3); p.startEnergy = 1; e.particles = new Particle[] { p }; },
                    e => e.particles[0].startEnergy == 3),
                new EmitterCase("rotation 180 and angular velocity 90 read back",
                    e => { Particle p = Alive(1); p.rotation = 180; p.angularVelocity = 90; e.particles = new Particle[] { p }; },
                    e => Near(180, e.particles[0].rotation) && Near(90, e.particles[0].angularVelocity)),
                new EmitterCase("colour (1, 0.5, 0, 1) reads (1, 128/255, 0, 1)",
                    e => { Particle p = Alive(1); p.color = new Color(1, 0.5f, 0, 1); e.particles = new Particle[] { p }; },
                    e => e.particles[0].color == new Color(1, 128 / 255f, 0, 1) && e.particles[0].color.g == 128 / 255f),
                new EmitterCase("position, velocity and size cross unchanged",
                    e => { Particle p = Alive(1); p.position = new Vector3(1, 2, 3); p.velocity = new Vector3(-4, 5, -6); p.size = 0.3f; e.particles = new Particle[] { p }; },
                    e => e.particles[0].position == new Vector3(1, 2, 3) && e.particles[0].velocity == new Vector3(-4, 5, -6) && e.particles[0].size == 0.3f),
                new EmitterCase("NaN values pass unchanged, a NaN energy counts as none",
                    e => { Particle p = Alive(1); p.position = new Vector3(float.NaN, 0, 0); p.rotation = float.NaN; Particle q = Alive(float.NaN); e.particles = new Particle[] { p, q }; },
                    e => e.particleCount == 1 && float.IsNaN(e.particles[0].position.x) && float.IsNaN(e.particles[0].rotation)),
                new EmitterCase("the long single-particle form converts its angles and packs its colour",
                    e => e.Emit(new Vector3(0, 1, 0), Vector3.up, 0.5f, 4, new Color(0, 0, 1, 0.5f), 45, -30),
                    e => Near(45, e.particles[0].rotation) && Near(-30, e.particles[0].angularVelocity) && e.particles[0].startEnergy == 4 && e.particles[0].color.a == 128 / 255f),
                new EmitterCase("the short form has no rotation",
                    e => e.Emit(Vector3.zero, Vector3.zero, 1, 2, Color.red),
                    e => e.particles[0].rotation == 0 && e.particles[0].angularVelocity == 0 && e.particles[0].energy == 2),
                new EmitterCase("ClearParticles empties the emitter",
                    e => { e.particles = Many(3); e.ClearParticles(); }, e => e.particleCount == 0 && e.particles.Length == 0),
                new EmitterCase("minEnergy = -1 stores 0, as do negative maxEnergy and rndAngularVelocity",
                    e => { e.minEnergy = -1; e.maxEnergy = -2; e.rndAngularVelocity = -3; e.angularVelocity = -90; },
                    e => e.minEnergy == 0 && e.maxEnergy == 0 && e.rndAngularVelocity == 0 && e.angularVelocity == -90),
                new EmitterCase("Simulate(1) on a disabled emitter changes nothing",
                    e => { e.particles = new Particle[] { Alive(5) }; e.enabled = false; e.Simulate(1); },
                    e => !e.enabled && e.particles[0].energy == 5),
                new EmitterCase("Simulate(1) on an enabled emitter ages its particles through the animator",
                    e => { e.gameObject.AddComponent(typeof(ParticleAnimator)); e.particles = new Particle[] { Alive(5) }; e.Simulate(1); },
                    e => e.particleCount == 1 && Near(4, e.particles[0].energy)),
            };
            foreach (EmitterCase c in cases)
            {
                ParticleEmitter emitter = NewEmitter(c.name);
                c.act(emitter);
                Check.True(c.holds(emitter), c.name + " (" + emitter.particleCount + " particles)");
                Object.DestroyImmediate(emitter.gameObject);
            }
        }

        [Test]
        public static void EmitterSettingsRoundTrip()
        {
            ParticleEmitter emitter = NewEmitter("Settings emitter");
            Check.True(emitter.gameObject.particleEmitter == emitter && emitter.particleEmitter == emitter, "the typed shortcut finds it");
            emitter.minSize = 0.25f;
            emitter.maxSize = 0.5f;
            emitter.emitterVelocityScale = 2;
            emitter.worldVelocity = new Vector3(1, 2, 3);
            emitter.localVelocity = new Vector3(4, 5, 6);
            emitter.rndVelocity = new Vector3(7, 8, 9);
            emitter.useWorldSpace = false;
            emitter.rndRotation = true;
            Check.True(emitter.minSize == 0.25f && emitter.maxSize == 0.5f && emitter.emitterVelocityScale == 2, "floats");
            Check.True(emitter.worldVelocity == new Vector3(1, 2, 3) && emitter.localVelocity == new Vector3(4, 5, 6) && emitter.rndVelocity == new Vector3(7, 8, 9), "velocities");
            Check.True(!emitter.useWorldSpace && emitter.rndRotation && !emitter.emit, "flags");
            emitter.emit = true;
            Check.Equal(true, emitter.emit, "emit on");
            emitter.particles = null;
            Check.Equal(0, emitter.particleCount, "a null array leaves no particles");
            Object.DestroyImmediate(emitter.gameObject);
        }

        [Test]
        public static void AnimatorColoursAndRendererTiles()
        {
            GameObject owner = new GameObject("Animated particles");
            ParticleAnimator animator = (ParticleAnimator)owner.AddComponent(typeof(ParticleAnimator));
            Color[] five = { Color.red, Color.green, Color.blue, new Color(1, 0.5f, 0, 1), Color.clear };
            animator.colorAnimation = five;
            Color[] read = animator.colorAnimation;
            Check.True(read.Length == 5 && read[0] == Color.red && read[3].g == 128 / 255f && read[4].a == 0, "five colours through bytes");
            NivexException wrong = Check.Throws<NivexException>(() => animator.colorAnimation = new Color[4], "four colours");
            Check.Equal(" Array needs to contain exactly 5 Colors for colorAnimation.", wrong.Message, "message with its leading blank");
            NullReferenceException none = Check.Throws<NullReferenceException>(() => animator.colorAnimation = null, "null colours");
            Check.Equal("", none.Message, "empty message");
            Check.True(animator.colorAnimation[0] == Color.red && animator.colorAnimation[2] == Color.blue, "the old five are kept");

            animator.doesAnimateColor = false;
            animator.autodestruct = true;
            animator.damping = 0.5f;
            animator.sizeGrow = -0.25f;
            animator.force = new Vector3(0, -9, 0);
            animator.rndForce = Vector3.one;
            animator.worldRotationAxis = Vector3.up;
            animator.localRotationAxis = Vector3.forward;
            Check.True(!animator.doesAnimateColor && animator.autodestruct && animator.damping == 0.5f && animator.sizeGrow == -0.25f, "animator values");
            Check.True(animator.force == new Vector3(0, -9, 0) && animator.rndForce == Vector3.one && animator.worldRotationAxis == Vector3.up && animator.localRotationAxis == Vector3.forward, "animator vectors");

            ParticleRenderer renderer = (ParticleRenderer)owner.AddComponent(typeof(ParticleRenderer));
            Rect[] tiles = { new Rect(0, 0, 0.5f, 0.5f), new Rect(0.5f, 0, 0.5f, 0.5f) };
            renderer.uvTiles = tiles;
            Check.True(renderer.uvTiles.Length == 2 && renderer.uvTiles[1] == tiles[1], "tiles read back");
            NullReferenceException noTiles = Check.Throws<NullReferenceException>(() => renderer.uvTiles = null, "null tiles");
            Check.Equal("", noTiles.Message, "empty message");
            Check.Equal(2, renderer.uvTiles.Length, "the tiles are kept");
            renderer.uvTiles = new Rect[0];
            Check.Equal(0, renderer.uvTiles.Length, "an empty array clears them");

            renderer.particleRenderMode = ParticleRenderMode.SortedBillboard;
            renderer.lengthScale = 3;
            renderer.velocityScale = 0.5f;
            renderer.cameraVelocityScale = 0.25f;
            renderer.uvAnimationYTile = 4;
            renderer.uvAnimationCycles = 2;
            Check.True(renderer.particleRenderMode == ParticleRenderMode.SortedBillboard && renderer.lengthScale == 3 && renderer.velocityScale == 0.5f
                       && renderer.cameraVelocityScale == 0.25f && renderer.uvAnimationYTile == 4 && renderer.uvAnimationCycles == 2, "renderer values");
            renderer.widthCurve = new AnimationCurve();
            renderer.heightCurve = new AnimationCurve();
            renderer.rotationCurve = new AnimationCurve();
            Check.True(renderer.widthCurve == null && renderer.heightCurve == null && renderer.rotationCurve == null, "curves read null after a set");
            Object.DestroyImmediate(owner);
        }
    }
}
