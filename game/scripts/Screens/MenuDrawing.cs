using NivexEngine;

// Drawing steps several menu screens share.
public static class MenuDrawing
{
    // A picture left unset in the scene draws nothing.
    public static void Picture(Rect where, Texture picture)
    {
        if (picture != null)
            GUI.DrawTexture(where, picture);
    }

    // The text twice at one place: first in the shadow style, then over it
    // in the text style.
    public static void Shadowed(Rect where, string text, string shadowStyle, string textStyle)
    {
        GUI.Label(where, text, (GUIStyle)shadowStyle);
        GUI.Label(where, text, (GUIStyle)textStyle);
    }

    // The lines as automatic-layout labels in an area, once in the shadow
    // style and once more over them in the text style.
    public static void ShadowedLines(Rect area, string[] lines, string shadowStyle, string textStyle)
    {
        LinesIn(area, lines, shadowStyle);
        LinesIn(area, lines, textStyle);
    }

    static void LinesIn(Rect area, string[] lines, string style)
    {
        GUIAutoLayout.BeginFixedArea(area);
        GUIStyle drawn = style;
        foreach (string line in lines)
            GUIAutoLayout.Label(line, drawn);
        GUIAutoLayout.EndFixedArea();
    }

    // A value with its caption: caption, separator and the number.
    public static string Captioned(string caption, string separator, int value)
    {
        return caption + separator + value.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }
}
