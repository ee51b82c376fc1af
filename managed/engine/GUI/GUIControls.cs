using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The basic controls: labels, textures, boxes, buttons, repeat buttons and
    // toggles. Each overload family ends in one core that handles the event.
    public partial class GUI
    {
        // ------------------------------------------------------------------
        // Labels.

        public static void Label(Rect position, string text) { Label(position, GUIControlContent.TempText(text), skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIControlContent.TempImage(image), skin.label); }
        public static void Label(Rect position, GUIControlContent content) { Label(position, content, skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIControlContent.TempText(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIControlContent.TempImage(image), style); }

        public static void Label(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.EnsureInsideGUICall();
            Event evt = Event.current;
            if (evt.type != 7)
                return;
            style.Draw(position, content, false, false, false, false);
            string tip = content.tooltip;
            if (!string.IsNullOrEmpty(tip) && position.Contains(evt.mousePosition))
            {
                s_MouseTooltip = tip;
                s_Tooltip = tip;
                Vector2 corner = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.y));
                s_TooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        // ------------------------------------------------------------------
        // Textures.

        // The last record handed to the texture draw and how many were handed
        // on, for diagnostics and tests.
        internal static DrawTextureArguments s_LastTextureArguments;
        internal static int s_TextureDrawCount;

        public static void DrawTexture(Rect position, Texture image) { DrawTexture(position, image, 0, true, 0f); }
        public static void DrawTexture(Rect position, Texture image, int scaleMode) { DrawTexture(position, image, scaleMode, true, 0f); }
        public static void DrawTexture(Rect position, Texture image, int scaleMode, bool alphaBlend) { DrawTexture(position, image, scaleMode, alphaBlend, 0f); }

        public static void DrawTexture(Rect position, Texture image, int scaleMode, bool alphaBlend, float imageAspect)
        {
            Event evt = Event.current;
            if (evt == null || evt.type != 7)
                return;
            if (imageAspect == 0f && image != null)
            {
                int imageHeight = image.height;
                imageAspect = imageHeight != 0 ? (float)image.width / imageHeight : 0f;
            }
            DrawTextureArguments arguments = new DrawTextureArguments();
            arguments.texture = image;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            arguments.color = (Color32)color;
            float d = position.width / position.height;
            switch (scaleMode)
            {
                case 0:
                    arguments.screenRect = position;
                    arguments.sourceRect = new Rect(0f, 0f, 1f, 1f);
                    break;
                case 1:
                    arguments.screenRect = position;
                    if (imageAspect < d)
                    {
                        float s = imageAspect / d;
                        arguments.sourceRect = new Rect(0f, (1f - s) * 0.5f, 1f, s);
                    }
                    else
                    {
                        float s = d / imageAspect;
                        arguments.sourceRect = new Rect(0.5f - s * 0.5f, 0f, s, 1f);
                    }
                    break;
                case 2:
                    arguments.sourceRect = new Rect(0f, 0f, 1f, 1f);
                    if (imageAspect < d)
                    {
                        float s = imageAspect / d;
                        arguments.screenRect = new Rect(position.x + position.width * (1f - s) * 0.5f, position.y, s * position.width, position.height);
                    }
                    else
                    {
                        float s = d / imageAspect;
                        arguments.screenRect = new Rect(position.x, position.y + position.height * (1f - s) * 0.5f, position.width, s * position.height);
                    }
                    break;
                default:
                    return;
            }
            s_LastTextureArguments = arguments;
            s_TextureDrawCount++;
            Graphics.DrawTexture(ref arguments);
            if (GUIRepaintLog.recording)
                GUIRepaintLog.AddTextureDraw(arguments.screenRect, image);
        }

        // ------------------------------------------------------------------
        // Boxes.

        public static void Box(Rect position, string text) { Box(position, GUIControlContent.TempText(text), skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIControlContent.TempImage(image), skin.box); }
        public static void Box(Rect position, GUIControlContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIControlContent.TempText(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIControlContent.TempImage(image), style); }

        public static void Box(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.EnsureInsideGUICall();
            int id = GUIUtility.GetControlID(s_BoxHint, 2);
            Event evt = Event.current;
            if (evt.type == 7)
                style.Draw(position, content, id);
            // A box takes no press, but what it covers is the GUI's: a press
            // on it is no press on the scene behind.
            else if (evt.type == 0 && GUIClip.enabled && position.Contains(evt.mousePosition))
                GUIUtility.mouseUsed = true;
        }

        // ------------------------------------------------------------------
        // Buttons.

        public static bool Button(Rect position, string text) { return Button(position, GUIControlContent.TempText(text), skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIControlContent.TempImage(image), skin.button); }
        public static bool Button(Rect position, GUIControlContent content) { return Button(position, content, skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIControlContent.TempText(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIControlContent.TempImage(image), style); }

        public static bool Button(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.EnsureInsideGUICall();
            int id = GUIUtility.GetControlID(s_ButtonHint, 0, position);
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case 0:
                    CaptureOnPress(position, id, evt);
                    return false;
                case 1:
                    return ReleaseOver(position, id, evt);
                case 3:
                    if (GUIUtility.s_HotControl == id)
                        evt.Use();
                    return false;
                case 7:
                    style.DrawPressable(position, content, id, false);
                    return false;
            }
            return false;
        }

        // ------------------------------------------------------------------
        // Repeat buttons: true once a frame while held with the mouse over them.

        public static bool RepeatButton(Rect position, string text) { return RepeatButton(position, GUIControlContent.TempText(text), skin.button, 0); }
        public static bool RepeatButton(Rect position, Texture image) { return RepeatButton(position, GUIControlContent.TempImage(image), skin.button, 0); }
        public static bool RepeatButton(Rect position, GUIControlContent content) { return RepeatButton(position, content, skin.button, 0); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { return RepeatButton(position, GUIControlContent.TempText(text), style, 0); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return RepeatButton(position, GUIControlContent.TempImage(image), style, 0); }
        public static bool RepeatButton(Rect position, GUIControlContent content, GUIStyle style) { return RepeatButton(position, content, style, 0); }

        internal static bool RepeatButton(Rect position, GUIControlContent content, GUIStyle style, int focus)
        {
            GUIUtility.EnsureInsideGUICall();
            int id = GUIUtility.GetControlID(s_RepeatButtonHint, focus, position);
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case 0:
                    CaptureOnPress(position, id, evt);
                    return false;
                case 1:
                    return ReleaseOver(position, id, evt);
                case 7:
                    style.DrawPressable(position, content, id, false);
                    return id == GUIUtility.s_HotControl && position.Contains(evt.mousePosition);
            }
            return false;
        }

        // ------------------------------------------------------------------
        // Toggles.

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIControlContent.TempText(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIControlContent.TempImage(image), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIControlContent content) { return Toggle(position, value, content, skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIControlContent.TempText(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIControlContent.TempImage(image), style); }

        public static bool Toggle(Rect position, bool value, GUIControlContent content, GUIStyle style)
        {
            return DoToggle(position, GUIUtility.GetControlID(s_ToggleHint, 0, position), value, content, style);
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.EnsureInsideGUICall();
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case 0:
                    CaptureOnPress(position, id, evt);
                    return value;
                case 1:
                    if (!ReleaseOver(position, id, evt))
                        return value;
                    s_Changed = true;
                    return !value;
                case 3:
                    if (GUIUtility.s_HotControl == id)
                        evt.Use();
                    return value;
                case 7:
                    style.DrawPressable(position, content, id, value);
                    return value;
            }
            return value;
        }

        // The press-and-release pattern: a press inside captures the mouse; the
        // release of a held control frees it and answers whether it was over
        // the control (false for a control that did not hold the mouse).
        private static void CaptureOnPress(Rect position, int id, Event evt)
        {
            if (!position.Contains(evt.mousePosition))
                return;
            GUIUtility.s_HotControl = id;
            evt.Use();
        }

        private static bool ReleaseOver(Rect position, int id, Event evt)
        {
            if (GUIUtility.s_HotControl != id)
                return false;
            GUIUtility.s_HotControl = 0;
            evt.Use();
            return position.Contains(evt.mousePosition);
        }

    }
}
