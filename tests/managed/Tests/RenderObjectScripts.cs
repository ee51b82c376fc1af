// Scripts of the render manager's OnRenderObject pass (run from the C++ tests).
using NivexEngine;

namespace NivexTests
{
    public class RenderObjectScript : MonoBehaviour
    {
        void OnRenderObject() { ScriptTrace.Add("Render " + gameObject.name); }
    }

    // Turns itself off during its first call.
    public class RenderObjectOnceScript : MonoBehaviour
    {
        void OnRenderObject()
        {
            ScriptTrace.Add("Once " + gameObject.name);
            enabled = false;
        }
    }
}
