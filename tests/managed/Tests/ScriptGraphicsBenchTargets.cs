using NivexEngine;

namespace NivexTests
{
    // Loops the script graphics benchmark (bench/ScriptGraphicsBench.cpp)
    // runs beside the empty internal call.
    // The GUI frame benchmark's menu: 50 buttons and 50 labels, or nothing.
    public class GUIBenchMenu : MonoBehaviour
    {
        public static bool s_Full;

        void OnGUI()
        {
            if (!s_Full)
                return;
            for (int i = 0; i < 50; i++)
            {
                GUI.Button(new Rect(4, 4 + i * 2, 60, 20), "Button");
                GUI.Label(new Rect(70, 4 + i * 2, 60, 20), "Label");
            }
        }
    }

    public static class ScriptGraphicsBenchTargets
    {
        public static void SetMaterialColor(Material material, int count)
        {
            Color c = new Color(0.5f, 0.25f, 1.0f, 1.0f);
            for (int i = 0; i < count; i++)
                material.SetColor("_Color", c);
        }

        public static void AddColorAndClear(MaterialPropertyBlock block, int count)
        {
            int id = Shader.PropertyToID("_Color");
            Color c = new Color(0.5f, 0.25f, 1.0f, 1.0f);
            for (int i = 0; i < count; i++)
            {
                block.AddColor(id, c);
                block.Clear();
            }
        }

        public static void Vertices(int count)
        {
            GL.Begin(GL.TRIANGLES);
            for (int i = 0; i < count; i++)
                GL.Vertex3(i * 0.001f, 0.0f, 0.0f);
            GL.End();
        }

        public static void MoveAndQueue(Transform transform, Mesh mesh, Material material, int count)
        {
            for (int i = 0; i < count; i++)
            {
                transform.position = new Vector3(i * 0.001f, 0.0f, 0.0f);
                Graphics.DrawMesh(mesh, transform.position, Quaternion.identity, material, 0);
            }
        }

        public static int ReadSharedMaterial(Renderer renderer, int count)
        {
            int found = 0;
            for (int i = 0; i < count; i++)
            {
                if ((object)renderer.sharedMaterial != null)
                    found++;
            }
            return found;
        }

        public static GameObject MakeGUIMenu(bool full)
        {
            GUIBenchMenu.s_Full = full;
            GameObject menu = new GameObject("GUI bench menu");
            menu.AddComponent(typeof(GUIBenchMenu));
            return menu;
        }

        public static void DropGUIMenu(GameObject menu)
        {
            NivexEngine.Object.DestroyImmediate(menu);
        }
    }
}
