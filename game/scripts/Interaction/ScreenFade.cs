using System.Collections;
using NivexEngine;

// Fades the screen in, holds, and fades out again. The screens draw no
// overlay yet: each step only works out its factor (0 clear, 1 the full
// colour) and logs it, so a play can follow the fade.
public class ScreenFade : MonoBehaviour
{
    public float FadeTime = 1f;
    public float HoldTime = 3f;
    public Color FadeColour = Color.black;
    public float Factor = 1f;

    IEnumerator Start()
    {
        yield return StartCoroutine(Fade(1f, 0f));
        yield return new WaitForSeconds(HoldTime);
        yield return StartCoroutine(Fade(0f, 1f));
    }

    IEnumerator Fade(float from, float to)
    {
        float start = Time.time;
        for (;;)
        {
            float t = FadeTime > 0f ? Mathf.Clamp01((Time.time - start) / FadeTime) : 1f;
            Step(Mathf.Lerp(from, to, t));
            if (t >= 1f)
                yield break;
            yield return null;
        }
    }

    void Step(float factor)
    {
        Factor = factor;
        Debug.Log(string.Format(System.Globalization.CultureInfo.InvariantCulture, FadeLog.Factor, factor));
    }
}
