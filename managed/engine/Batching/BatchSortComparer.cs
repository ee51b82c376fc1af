using System.Collections;

namespace NivexEngine
{
    // Orders batch candidates by material, then by lightmap, so that objects
    // drawn alike end up next to each other.
    internal class BatchSortComparer : IComparer
    {
        public BatchSortComparer() { }

        public int Compare(object a, object b)
        {
            if (ReferenceEquals(a, b))
                return 0;
            Renderer ra = RendererOf(a as GameObject);
            Renderer rb = RendererOf(b as GameObject);
            int byMaterial = MaterialKey(ra).CompareTo(MaterialKey(rb));
            if (byMaterial != 0)
                return byMaterial;
            return LightmapKey(ra).CompareTo(LightmapKey(rb));
        }

        public static int MaterialKey(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material != null ? material.GetInstanceID() : 0;
        }

        public static int LightmapKey(Renderer renderer)
        {
            return renderer == null ? -1 : renderer.lightmapIndex;
        }

        public static Renderer RendererOf(GameObject gameObject)
        {
            if (gameObject == null)
                return null;
            MeshFilter filter = (MeshFilter)gameObject.GetComponent(typeof(MeshFilter));
            return filter == null ? null : filter.renderer;
        }
    }
}
