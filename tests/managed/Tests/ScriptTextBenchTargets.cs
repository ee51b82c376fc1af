using NivexEngine;

namespace NivexTests
{
    // The text and GUI-element loops of the renderer benchmark
    // (bench/ScriptRendererBench.cpp).
    public static class ScriptTextBenchTargets
    {
        // Ten characters each, two in turn: every set differs from the text
        // held, so every set lays the mesh out again.
        static readonly string[] s_Texts = { "Score 0042", "Score 0043" };

        public static void SetChangingText(TextMesh mesh, int count)
        {
            for (int i = 0; i < count; ++i)
                mesh.text = s_Texts[i & 1];
        }

        public static void HitTestElement(GUIElement element, int count)
        {
            Vector3 inside = new Vector3(10, 10, 0);
            int hits = 0;
            for (int i = 0; i < count; ++i)
                if (element.HitTest(inside))
                    ++hits;
            if (hits != count)
                throw new System.Exception("the point left the element");
        }
    }
}
