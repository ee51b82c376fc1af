using System;
using System.Collections;
using NivexEngine;

// A development view of memory: how many engine objects of seven kinds are
// loaded, drawn every GUI pass, and a button that logs the same counts
// before and, five seconds later, after unreferenced assets are freed. The
// report runs once at start; each press starts another beside it.
public class ObjectCountView : MonoBehaviour
{
    static readonly string[] labels = ObjectCountTexts.Labels;
    static readonly Type[] types = {
        typeof(NivexEngine.Object), typeof(Texture), typeof(AudioClip), typeof(Mesh),
        typeof(Material), typeof(GameObject), typeof(Component),
    };

    void Start()
    {
        BeginReport();
    }

    public void BeginReport()
    {
        StartCoroutine(ReportObjects());
    }

    public void OnGUI()
    {
        for (int i = 0; i < types.Length; ++i)
            GUIAutoLayout.Label(labels[i] + Count(types[i]));
        DrawReportButton();
    }

    public void DrawReportButton()
    {
        if (GUI.Button(new Rect(100f, 100f, 100f, 80f), ObjectCountTexts.Caption))
            StartCoroutine(ReportObjects());
    }

    public IEnumerator ReportObjects()
    {
        LogCounts(ObjectCountTexts.BeforeCleanup);
        yield return new WaitForSeconds(5f);
        Resources.UnloadUnusedAssets();
        LogCounts(ObjectCountTexts.AfterCleanup);
    }

    // The first line carries the pass's own label for every object.
    static void LogCounts(string allLabel)
    {
        Debug.Log(allLabel + Count(types[0]));
        for (int i = 1; i < types.Length; ++i)
            Debug.Log(labels[i] + Count(types[i]));
    }

    static string Count(Type type)
    {
        return Resources.FindObjectsOfTypeAll(type).Length.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }
}
