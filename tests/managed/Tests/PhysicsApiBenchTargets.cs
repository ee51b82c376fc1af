using NivexEngine;

namespace NivexTests
{
    // Loops the physics script benchmark (bench/PhysicsApiBench.cpp) runs
    // against the same queries made natively.
    public static class PhysicsApiBenchTargets
    {
        public static int Raycast(int count)
        {
            int hits = 0;
            RaycastHit hit;
            for (int i = 0; i < count; i++)
                if (Physics.Raycast(Vector3.zero, Vector3.forward, out hit, 100))
                    hits++;
            return hits;
        }

        public static int RaycastAll(int count)
        {
            int hits = 0;
            for (int i = 0; i < count; i++)
                hits += Physics.RaycastAll(Vector3.zero, Vector3.forward, 100).Length;
            return hits;
        }
    }
}
