using System;

namespace NivexEngine
{
    // What a control shows: text, image and tooltip.
    [Serializable]
    public class GUIControlContent
    {
        private string m_Text = "";
        private Texture m_Image;
        private string m_Tooltip = "";

        private static readonly GUIControlContent s_Text = new GUIControlContent();
        private static readonly GUIControlContent s_Image = new GUIControlContent();
        private static readonly GUIControlContent s_TextImage = new GUIControlContent();
        public static readonly GUIControlContent none = new GUIControlContent("");

        public GUIControlContent() {}
        public GUIControlContent(string text) { m_Text = text; }
        public GUIControlContent(Texture image) { m_Image = image; }
        public GUIControlContent(string text, Texture image) { m_Text = text; m_Image = image; }
        public GUIControlContent(string text, string tooltip) { m_Text = text; m_Tooltip = tooltip; }
        public GUIControlContent(Texture image, string tooltip) { m_Image = image; m_Tooltip = tooltip; }
        public GUIControlContent(string text, Texture image, string tooltip) { m_Text = text; m_Image = image; m_Tooltip = tooltip; }
        public GUIControlContent(GUIControlContent src) { m_Text = src.m_Text; m_Image = src.m_Image; m_Tooltip = src.m_Tooltip; }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        internal static GUIControlContent TempText(string t) { s_Text.m_Text = t; return s_Text; }
        internal static GUIControlContent TempImage(Texture i) { s_Image.m_Image = i; return s_Image; }

        internal static GUIControlContent TempTextAndImage(string t, Texture i)
        {
            s_TextImage.m_Text = t;
            s_TextImage.m_Image = i;
            return s_TextImage;
        }

        internal static GUIControlContent[] Temp(string[] texts)
        {
            GUIControlContent[] result = new GUIControlContent[texts.Length];
            for (int i = 0; i < texts.Length; i++)
                result[i] = new GUIControlContent(texts[i]);
            return result;
        }

        internal static GUIControlContent[] Temp(Texture[] images)
        {
            GUIControlContent[] result = new GUIControlContent[images.Length];
            for (int i = 0; i < images.Length; i++)
                result[i] = new GUIControlContent(images[i]);
            return result;
        }

        internal int HintHash()
        {
            return string.IsNullOrEmpty(m_Text) ? 0 : m_Text.GetHashCode() * 37;
        }
    }
}
