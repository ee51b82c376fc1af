using NivexEngine;

// Receivers of "OnParticleCollision": each writes its own game object and
// the other one to ScriptTrace. The destroyer also destroys, at its first
// collision, the game object it was aimed at, in the middle of the emitters'
// update.
namespace NivexTests
{
    public class ParticleCollisionReader : MonoBehaviour
    {
        void OnParticleCollision(GameObject other)
        {
            ScriptTrace.Add(gameObject.name + " OnParticleCollision " + other.name);
        }
    }

    public class ParticleCollisionDestroyer : MonoBehaviour
    {
        static GameObject s_Target;

        public static void Aim(GameObject target)
        {
            s_Target = target;
        }

        void OnParticleCollision(GameObject other)
        {
            ScriptTrace.Add(gameObject.name + " OnParticleCollision " + other.name);
            if (s_Target == null)
                return;
            Object.DestroyImmediate(s_Target);
            s_Target = null;
        }
    }
}
