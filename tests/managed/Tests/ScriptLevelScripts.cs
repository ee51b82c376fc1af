using System.Collections;
using NivexEngine;

// Scripts that the level-loading script tests store in level files; they
// write to ScriptTrace like the scripts of ScriptComponentScripts.cs.
namespace NivexTests
{
    // Waits in Start for the asynchronous operation handed in by the test and
    // records whether it was done when the coroutine resumed.
    public class OperationWaiterScript : MonoBehaviour
    {
        public static AsyncOperation s_Operation;

        public static void SetOperation(AsyncOperation operation)
        {
            s_Operation = operation;
        }

        IEnumerator Start()
        {
            AsyncOperation operation = s_Operation;
            ScriptTrace.Add("wait");
            yield return operation;
            ScriptTrace.Add(operation.isDone ? "resumed done" : "resumed early");
        }
    }

    // Traces the level and quit messages with its object's name; one that
    // keeps a prefab makes a copy of it in Start.
    public class PrefabKeeperScript : MonoBehaviour
    {
        public GameObject prefab;

        void Start()
        {
            if (prefab != null)
                Instantiate(prefab);
        }

        void OnLevelWasLoaded(int level) { ScriptTrace.Add("OnLevelWasLoaded(" + level + ") " + name); }
        void OnApplicationQuit() { ScriptTrace.Add("OnApplicationQuit " + name); }
    }
}
