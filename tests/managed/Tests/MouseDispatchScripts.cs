using NivexEngine;

// Mouse-event dispatch over a real scene: the native tests
// (tests/Runtime/Mono/MouseDispatchTests.cpp) set the pointer and button and
// call Dispatch once per frame; MouseLogger traces what each object receives.
namespace NivexTests
{
    public class MouseLogger : MonoBehaviour
    {
        void OnMouseDown() { ScriptTrace.Add(name + " Down"); }
        void OnMouseDrag() { ScriptTrace.Add(name + " Drag"); }
        void OnMouseUp() { ScriptTrace.Add(name + " Up"); }
        void OnMouseEnter() { ScriptTrace.Add(name + " Enter"); }
        void OnMouseOver() { ScriptTrace.Add(name + " Over"); }
        void OnMouseExit() { ScriptTrace.Add(name + " Exit"); }
    }

    public static class MouseDispatchChecks
    {
        static Camera s_Main;
        static Camera s_Second;
        static GameObject s_Target;
        static GameObject s_Badge;

        // A camera at (0, 0, -10) looking along +z at a unit box "Target".
        public static void MakeScene()
        {
            GameObject eye = new GameObject("Main");
            eye.transform.position = new Vector3(0, 0, -10);
            s_Main = (Camera)eye.AddComponent(typeof(Camera));
            s_Target = new GameObject("Target");
            s_Target.AddComponent(typeof(BoxCollider));
            s_Target.AddComponent(typeof(MouseLogger));
        }

        public static void DropScene()
        {
            NivexEngine.Object.DestroyImmediate(s_Main.gameObject);
            NivexEngine.Object.DestroyImmediate(s_Target);
            if (s_Badge != null)
                NivexEngine.Object.DestroyImmediate(s_Badge);
        }

        // A GUI layer on the main camera and a GUI texture "Badge" over the
        // middle fifth of the screen; it joins the layer's elements once the
        // native side applies the pending ones.
        public static void AddBadge()
        {
            s_Main.gameObject.AddComponent(typeof(GUILayer));
            s_Badge = new GameObject("Badge");
            s_Badge.transform.position = new Vector3(0.5f, 0.5f, 0);
            s_Badge.transform.localScale = new Vector3(0.2f, 0.2f, 1);
            s_Badge.AddComponent(typeof(GUITexture));
            s_Badge.AddComponent(typeof(MouseLogger));
        }

        // A later camera beside the first, looking away from the box.
        public static void AddSecondCamera(int clearFlags, bool coversPointer)
        {
            GameObject eye = new GameObject("Second");
            eye.transform.position = new Vector3(0, 0, -10);
            eye.transform.rotation = Quaternion.Euler(0, 180, 0);
            s_Second = (Camera)eye.AddComponent(typeof(Camera));
            s_Second.depth = 1;
            s_Second.clearFlags = (CameraClearFlags)clearFlags;
            if (!coversPointer)
                s_Second.rect = new Rect(0, 0, 0.1f, 0.1f);
        }

        public static void DropSecondCamera() { NivexEngine.Object.DestroyImmediate(s_Second.gameObject); }

        // The target made again on the layer, so that its shape has it.
        public static void PutTargetOnLayer(int layer)
        {
            NivexEngine.Object.DestroyImmediate(s_Target);
            s_Target = new GameObject("Target");
            s_Target.layer = layer;
            s_Target.AddComponent(typeof(BoxCollider));
            s_Target.AddComponent(typeof(MouseLogger));
        }
        public static void SetFarClip(int far) { s_Main.farClipPlane = far; }
        public static void ClearMainCamera(int clearFlags) { s_Main.clearFlags = (CameraClearFlags)clearFlags; }

        public static void Dispatch() { MouseMessageDispatcher.DispatchMouseMessages(); }
    }
}
