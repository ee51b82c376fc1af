using System;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // The level's main camera made into a 960 x 640 view with a 60 degree
    // field of view at `at`, and the touch companion measuring. Disposing
    // frees what the test made; the next test's level brings the camera back.
    public sealed class ViewScene : IDisposable
    {
        public readonly Camera Camera;
        readonly RenderTexture target;
        readonly GameObject made = new GameObject("ViewSceneObjects");

        public ViewScene(Vector3 at, float aspect)
        {
            Camera = Camera.main;
            Camera.transform.position = at;
            Camera.fieldOfView = 60f;
            target = new RenderTexture(960, 640, 16);
            Camera.targetTexture = target;
            Camera.aspect = aspect;
            TouchInput.DragSmoothing = 0.8f;
            TouchInput companion = TouchInput.Instance;
        }

        // A trigger box of the playing field, centred at `centre`.
        public BoxCollider Field(Vector3 centre, Vector3 extents)
        {
            GameObject field = new GameObject("Field");
            field.transform.parent = made.transform;
            field.transform.position = centre;
            BoxCollider box = field.AddComponent<BoxCollider>();
            box.isTrigger = true;
            box.size = extents * 2f;
            return box;
        }

        // An orthographic camera below the main one.
        public Camera OrthoChild()
        {
            GameObject child = new GameObject("Overlay");
            child.transform.parent = Camera.transform;
            Camera overlay = child.AddComponent<Camera>();
            overlay.orthographic = true;
            overlay.enabled = false;
            return overlay;
        }

        public void Dispose()
        {
            Object.DestroyImmediate(made);
            if (Camera != null)
                Camera.targetTexture = null;
            Object.DestroyImmediate(target);
        }
    }
}
