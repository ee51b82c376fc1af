using System;
using System.Collections;
using NivexEngine;

// A throw-away timer: runs its callback once after Delay seconds of game
// time, then removes itself. Destroying its object first cancels the call.
public class DelayedCall : MonoBehaviour
{
    public Action Callback;
    public float Delay;

    public static DelayedCall Create(GameObject target, Action callback, float delay)
    {
        DelayedCall call = (DelayedCall)target.AddComponent(typeof(DelayedCall));
        call.Callback = callback;
        call.Delay = delay;
        call.Begin();
        return call;
    }

    public void Begin()
    {
        StartCoroutine(Run());
    }

    IEnumerator Run()
    {
        yield return new WaitForSeconds(Delay);
        Callback();
        Destroy(this);
    }
}
