using NivexEngine;

namespace NivexTests
{
    // Loops the camera benchmark (bench/ScriptCameraBench.cpp) runs beside
    // the empty internal call.
    public static class ScriptCameraBenchTargets
    {
        // The view matrix is rebuilt from the moved transform on every read.
        public static float MoveAndReadView(Camera camera, int count)
        {
            float sum = 0.0f;
            Transform transform = camera.transform;
            for (int i = 0; i < count; i++)
            {
                transform.position = new Vector3(i * 0.001f, 0.0f, -5.0f);
                sum += camera.worldToCameraMatrix.m03;
            }
            return sum;
        }

        public static float WorldToScreen(Camera camera, int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
                sum += camera.WorldToScreenPoint(new Vector3(i * 0.001f, 0.0f, 0.0f)).x;
            return sum;
        }

        public static int FindMain(int count)
        {
            int found = 0;
            for (int i = 0; i < count; i++)
                if ((object)Camera.main != null)
                    found++;
            return found;
        }

        public static int ScreenWidth(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
                sum += Screen.width;
            return sum;
        }

        public static void SetFogColor(int count)
        {
            for (int i = 0; i < count; i++)
                RenderSettings.fogColor = new Color(i * 0.001f, 0.5f, 0.25f, 1.0f);
        }
    }
}
