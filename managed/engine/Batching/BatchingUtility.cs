namespace NivexEngine
{
    // Scripts' entry points to static batching; combined meshes always use
    // triangle strips where every source has them.
    public sealed class BatchingUtility
    {
        public BatchingUtility() { }

        public static void Combine(GameObject staticBatchRoot)
        {
            StaticBatcher.Combine(staticBatchRoot, true);
        }

        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            StaticBatcher.Combine(gos, staticBatchRoot, true);
        }
    }
}
