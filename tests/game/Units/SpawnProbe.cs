using System.Collections.Generic;
using NivexEngine;

namespace NivexGameTests.Units
{
    // Stamps each walker that comes into play with the level's clock and the
    // spawner it stands on. It looks after the frame's coroutines have run
    // (LateUpdate), so a walker is stamped in the frame it was made; the
    // walkers already in play when it wakes are not the spawners'.
    public class SpawnProbe : MonoBehaviour
    {
        public struct Stamp
        {
            public float At;
            public string Spawner;
        }

        public readonly List<Stamp> Stamps = new List<Stamp>();
        readonly HashSet<int> seen = new HashSet<int>();

        void Awake()
        {
            foreach (GameObject walker in GameObject.FindGameObjectsWithTag(Tags.Walker))
                seen.Add(walker.GetInstanceID());
        }

        void LateUpdate()
        {
            foreach (GameObject walker in GameObject.FindGameObjectsWithTag(Tags.Walker))
            {
                if (!seen.Add(walker.GetInstanceID()))
                    continue;
                Stamp stamp;
                stamp.At = Time.timeSinceLevelLoad;
                stamp.Spawner = NearestSpawner(walker.transform.position);
                Stamps.Add(stamp);
            }
        }

        static string NearestSpawner(Vector3 at)
        {
            string nearest = null;
            float best = float.MaxValue;
            foreach (Object found in FindObjectsOfType(typeof(WaveSpawner)))
            {
                WaveSpawner spawner = (WaveSpawner)found;
                float distance = (spawner.transform.position - at).sqrMagnitude;
                if (distance < best)
                {
                    best = distance;
                    nearest = spawner.name;
                }
            }
            return nearest;
        }
    }
}
