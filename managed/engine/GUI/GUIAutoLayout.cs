namespace NivexEngine
{
    // GUI code that asks for rectangles instead of giving them: every control
    // here reserves its rectangle from the layout state and then runs the GUI
    // control of the same kind in it. Rows, columns, fixed areas, scroll
    // views and windows arrange what is reserved inside them.
    public sealed class GUIAutoLayout
    {
        // Texts that size sliders and scroll bars: a slider or bar is as high
        // (or as wide) as its style makes them.
        private const string kHorizontalSample = "mmmm";
        private const string kVerticalSliderSample = "mmmmm";
        private const string kVerticalScrollerSample = "MMMM";

        // What a flexible gap weighs against an ordinary stretching item.
        private const int kFlexibleGapWeight = 10000;

        private GUIAutoLayout() {}

        // ------------------------------------------------------------------
        // Labels, boxes, buttons and toggles.

        public static void Label(string text, params GUIAutoLayoutOption[] options) { DrawLabel(GUIControlContent.TempText(text), GUI.skin.label, options); }
        public static void Label(Texture image, params GUIAutoLayoutOption[] options) { DrawLabel(GUIControlContent.TempImage(image), GUI.skin.label, options); }
        public static void Label(GUIControlContent content, params GUIAutoLayoutOption[] options) { DrawLabel(content, GUI.skin.label, options); }
        public static void Label(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { DrawLabel(GUIControlContent.TempText(text), style, options); }
        public static void Label(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { DrawLabel(GUIControlContent.TempImage(image), style, options); }
        public static void Label(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options) { DrawLabel(content, style, options); }

        internal static void DrawLabel(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUI.Label(GUIAutoLayoutState.GetRect(content, style, options), content, style);
        }

        public static void Box(string text, params GUIAutoLayoutOption[] options) { DrawBox(GUIControlContent.TempText(text), GUI.skin.box, options); }
        public static void Box(Texture image, params GUIAutoLayoutOption[] options) { DrawBox(GUIControlContent.TempImage(image), GUI.skin.box, options); }
        public static void Box(GUIControlContent content, params GUIAutoLayoutOption[] options) { DrawBox(content, GUI.skin.box, options); }
        public static void Box(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { DrawBox(GUIControlContent.TempText(text), style, options); }
        public static void Box(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { DrawBox(GUIControlContent.TempImage(image), style, options); }
        public static void Box(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options) { DrawBox(content, style, options); }

        internal static void DrawBox(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUI.Box(GUIAutoLayoutState.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params GUIAutoLayoutOption[] options) { return DoButton(GUIControlContent.TempText(text), GUI.skin.button, options); }
        public static bool Button(Texture image, params GUIAutoLayoutOption[] options) { return DoButton(GUIControlContent.TempImage(image), GUI.skin.button, options); }
        public static bool Button(GUIControlContent content, params GUIAutoLayoutOption[] options) { return DoButton(content, GUI.skin.button, options); }
        public static bool Button(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoButton(GUIControlContent.TempText(text), style, options); }
        public static bool Button(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoButton(GUIControlContent.TempImage(image), style, options); }
        public static bool Button(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoButton(content, style, options); }

        internal static bool DoButton(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            return GUI.Button(GUIAutoLayoutState.GetRect(content, style, options), content, style);
        }

        public static bool HoldButton(string text, params GUIAutoLayoutOption[] options) { return DoHoldButton(GUIControlContent.TempText(text), GUI.skin.button, options); }
        public static bool HoldButton(Texture image, params GUIAutoLayoutOption[] options) { return DoHoldButton(GUIControlContent.TempImage(image), GUI.skin.button, options); }
        public static bool HoldButton(GUIControlContent content, params GUIAutoLayoutOption[] options) { return DoHoldButton(content, GUI.skin.button, options); }
        public static bool HoldButton(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoHoldButton(GUIControlContent.TempText(text), style, options); }
        public static bool HoldButton(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoHoldButton(GUIControlContent.TempImage(image), style, options); }
        public static bool HoldButton(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoHoldButton(content, style, options); }

        internal static bool DoHoldButton(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            return GUI.RepeatButton(GUIAutoLayoutState.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, string text, params GUIAutoLayoutOption[] options) { return DoToggle(value, GUIControlContent.TempText(text), GUI.skin.toggle, options); }
        public static bool Toggle(bool value, Texture image, params GUIAutoLayoutOption[] options) { return DoToggle(value, GUIControlContent.TempImage(image), GUI.skin.toggle, options); }
        public static bool Toggle(bool value, GUIControlContent content, params GUIAutoLayoutOption[] options) { return DoToggle(value, content, GUI.skin.toggle, options); }
        public static bool Toggle(bool value, string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoToggle(value, GUIControlContent.TempText(text), style, options); }
        public static bool Toggle(bool value, Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoToggle(value, GUIControlContent.TempImage(image), style, options); }
        public static bool Toggle(bool value, GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoToggle(value, content, style, options); }

        internal static bool DoToggle(bool value, GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            return GUI.Toggle(GUIAutoLayoutState.GetRect(content, style, options), value, content, style);
        }

        // ------------------------------------------------------------------
        // Text inputs. The game screens' names (TextField, TextArea) are the
        // same controls.

        public static string TextInput(string text, params GUIAutoLayoutOption[] options) { return DoTextInput(text, -1, false, GUI.skin.textField, options); }
        public static string TextInput(string text, int maxLength, params GUIAutoLayoutOption[] options) { return DoTextInput(text, maxLength, false, GUI.skin.textField, options); }
        public static string TextInput(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoTextInput(text, -1, false, style, options); }
        public static string TextInput(string text, int maxLength, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoTextInput(text, maxLength, false, style, options); }

        public static string TextBlock(string text, params GUIAutoLayoutOption[] options) { return DoTextInput(text, -1, true, GUI.skin.textArea, options); }
        public static string TextBlock(string text, int maxLength, params GUIAutoLayoutOption[] options) { return DoTextInput(text, maxLength, true, GUI.skin.textArea, options); }
        public static string TextBlock(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoTextInput(text, -1, true, style, options); }
        public static string TextBlock(string text, int maxLength, GUIStyle style, params GUIAutoLayoutOption[] options) { return DoTextInput(text, maxLength, true, style, options); }

        public static string TextField(string text, params GUIAutoLayoutOption[] options) { return TextInput(text, options); }
        public static string TextField(string text, int maxLength, params GUIAutoLayoutOption[] options) { return TextInput(text, maxLength, options); }
        public static string TextField(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return TextInput(text, style, options); }
        public static string TextField(string text, int maxLength, GUIStyle style, params GUIAutoLayoutOption[] options) { return TextInput(text, maxLength, style, options); }

        public static string TextArea(string text, params GUIAutoLayoutOption[] options) { return TextBlock(text, options); }
        public static string TextArea(string text, int maxLength, params GUIAutoLayoutOption[] options) { return TextBlock(text, maxLength, options); }
        public static string TextArea(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { return TextBlock(text, style, options); }
        public static string TextArea(string text, int maxLength, GUIStyle style, params GUIAutoLayoutOption[] options) { return TextBlock(text, maxLength, style, options); }

        internal static string DoTextInput(string text, int maxLength, bool multiline, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            int id = GUIUtility.GetControlID(1);
            GUIControlContent content = GUIControlContent.TempText(text);
            bool focused = GUIUtility.keyboardControl == id;
            // Text still being composed takes room too.
            if (focused)
                content.text = text + GUIUtility.compositionString;
            Rect position = GUIAutoLayoutState.GetRect(content, style, options);
            if (focused)
                content.text = text;
            GUI.DoTextField(position, id, content, multiline, maxLength, style, null, '\0');
            return content.text;
        }

        public static string PasswordInput(string password, char maskChar, params GUIAutoLayoutOption[] options) { return PasswordInput(password, maskChar, -1, GUI.skin.textField, options); }
        public static string PasswordInput(string password, char maskChar, int maxLength, params GUIAutoLayoutOption[] options) { return PasswordInput(password, maskChar, maxLength, GUI.skin.textField, options); }
        public static string PasswordInput(string password, char maskChar, GUIStyle style, params GUIAutoLayoutOption[] options) { return PasswordInput(password, maskChar, -1, style, options); }

        public static string PasswordInput(string password, char maskChar, int maxLength, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            GUIControlContent content = GUIControlContent.TempText(GUI.MaskPassword(password, maskChar));
            // Sized as a text field whatever style draws it.
            Rect position = GUIAutoLayoutState.GetRect(content, GUI.skin.textField, options);
            return GUI.PasswordField(position, password, maskChar, maxLength, style);
        }

        // ------------------------------------------------------------------
        // Segment bars and choice grids.

        public static int SegmentBar(int selected, string[] texts, params GUIAutoLayoutOption[] options) { return SegmentBar(selected, GUIControlContent.Temp(texts), GUI.skin.button, options); }
        public static int SegmentBar(int selected, Texture[] images, params GUIAutoLayoutOption[] options) { return SegmentBar(selected, GUIControlContent.Temp(images), GUI.skin.button, options); }
        public static int SegmentBar(int selected, GUIControlContent[] contents, params GUIAutoLayoutOption[] options) { return SegmentBar(selected, contents, GUI.skin.button, options); }
        public static int SegmentBar(int selected, string[] texts, GUIStyle style, params GUIAutoLayoutOption[] options) { return SegmentBar(selected, GUIControlContent.Temp(texts), style, options); }
        public static int SegmentBar(int selected, Texture[] images, GUIStyle style, params GUIAutoLayoutOption[] options) { return SegmentBar(selected, GUIControlContent.Temp(images), style, options); }

        public static int SegmentBar(int selected, GUIControlContent[] contents, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            GUIStyle first, middle, last;
            GUI.FindSegmentStyles(ref style, out first, out middle, out last, GUI.kFirstSegment, GUI.kMiddleSegment, GUI.kLastSegment);
            int count = contents.Length;
            GUIStyle currentStyle = count > 1 ? first : style;
            GUIStyle nextStyle = count > 1 ? middle : style;
            GUIStyle endStyle = count > 1 ? last : style;
            float margins = currentStyle.margin.left;
            float widest = 0f, tallest = 0f;
            for (int i = 0; i < count; i++)
            {
                if (i == count - 2)
                {
                    currentStyle = nextStyle;
                    nextStyle = endStyle;
                }
                if (i == count - 1)
                    currentStyle = endStyle;
                Vector2 size = currentStyle.CalcSize(contents[i]);
                widest = Mathf.Max(widest, size.x);
                tallest = Mathf.Max(tallest, size.y);
                if (i == count - 1)
                    margins += currentStyle.margin.right;
                else
                    margins += Mathf.Max(currentStyle.margin.right, nextStyle.margin.left);
            }
            Rect position = GUIAutoLayoutState.GetRect(widest * count + margins, tallest, style, options);
            return GUI.Toolbar(position, selected, contents, style);
        }

        public static int ChoiceGrid(int selected, string[] texts, int columns, params GUIAutoLayoutOption[] options) { return ChoiceGrid(selected, GUIControlContent.Temp(texts), columns, GUI.skin.button, options); }
        public static int ChoiceGrid(int selected, Texture[] images, int columns, params GUIAutoLayoutOption[] options) { return ChoiceGrid(selected, GUIControlContent.Temp(images), columns, GUI.skin.button, options); }
        public static int ChoiceGrid(int selected, GUIControlContent[] contents, int columns, params GUIAutoLayoutOption[] options) { return ChoiceGrid(selected, contents, columns, GUI.skin.button, options); }
        public static int ChoiceGrid(int selected, string[] texts, int columns, GUIStyle style, params GUIAutoLayoutOption[] options) { return ChoiceGrid(selected, GUIControlContent.Temp(texts), columns, style, options); }
        public static int ChoiceGrid(int selected, Texture[] images, int columns, GUIStyle style, params GUIAutoLayoutOption[] options) { return ChoiceGrid(selected, GUIControlContent.Temp(images), columns, style, options); }

        public static int ChoiceGrid(int selected, GUIControlContent[] contents, int columns, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Rect position = GUIAutoLayoutGridItem.GetRect(contents, columns, style, options);
            return GUI.ButtonGrid(position, selected, contents, columns, style);
        }

        // ------------------------------------------------------------------
        // Sliders and scroll bars. The game screens' names (HorizontalSlider,
        // VerticalSlider) are the same controls.

        public static float HorizontalValueSlider(float value, float leftValue, float rightValue, params GUIAutoLayoutOption[] options)
        {
            return DoHorizontalValueSlider(value, leftValue, rightValue, GUI.skin.horizontalSlider, GUI.skin.horizontalSliderThumb, options);
        }

        public static float HorizontalValueSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb, params GUIAutoLayoutOption[] options)
        {
            return DoHorizontalValueSlider(value, leftValue, rightValue, slider, thumb, options);
        }

        internal static float DoHorizontalValueSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb, GUIAutoLayoutOption[] options)
        {
            Rect position = GUIAutoLayoutState.GetRect(GUIControlContent.TempText(kHorizontalSample), slider, options);
            return GUI.HorizontalSlider(position, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalValueSlider(float value, float topValue, float bottomValue, params GUIAutoLayoutOption[] options)
        {
            return DoVerticalValueSlider(value, topValue, bottomValue, GUI.skin.verticalSlider, GUI.skin.verticalSliderThumb, options);
        }

        public static float VerticalValueSlider(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb, params GUIAutoLayoutOption[] options)
        {
            return DoVerticalValueSlider(value, topValue, bottomValue, slider, thumb, options);
        }

        internal static float DoVerticalValueSlider(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb, GUIAutoLayoutOption[] options)
        {
            Rect position = GUIAutoLayoutState.GetRect(GUIControlContent.TempText(kVerticalSliderSample), slider, options);
            return GUI.VerticalSlider(position, value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, params GUIAutoLayoutOption[] options)
        {
            return HorizontalValueSlider(value, leftValue, rightValue, options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb, params GUIAutoLayoutOption[] options)
        {
            return HorizontalValueSlider(value, leftValue, rightValue, slider, thumb, options);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, params GUIAutoLayoutOption[] options)
        {
            return VerticalValueSlider(value, topValue, bottomValue, options);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb, params GUIAutoLayoutOption[] options)
        {
            return VerticalValueSlider(value, topValue, bottomValue, slider, thumb, options);
        }

        public static float HorizontalScroller(float value, float size, float leftValue, float rightValue, params GUIAutoLayoutOption[] options)
        {
            return HorizontalScroller(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, options);
        }

        public static float HorizontalScroller(float value, float size, float leftValue, float rightValue, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Rect position = GUIAutoLayoutState.GetRect(GUIControlContent.TempText(kHorizontalSample), style, options);
            return GUI.HorizontalScrollbar(position, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScroller(float value, float size, float topValue, float bottomValue, params GUIAutoLayoutOption[] options)
        {
            return VerticalScroller(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, options);
        }

        public static float VerticalScroller(float value, float size, float topValue, float bottomValue, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Rect position = GUIAutoLayoutState.GetRect(GUIControlContent.TempText(kVerticalScrollerSample), style, options);
            return GUI.VerticalScrollbar(position, value, size, topValue, bottomValue, style);
        }

        // ------------------------------------------------------------------
        // Gaps.

        public static void Gap(float pixels)
        {
            GUIUtility.EnsureInsideGUICall();
            if (GUIAutoLayoutState.current.currentGroup.vertical)
                GUIAutoLayoutState.GetRect(0f, pixels, GUIAutoLayoutState.spaceStyle, HeightOption(pixels));
            else
                GUIAutoLayoutState.GetRect(pixels, 0f, GUIAutoLayoutState.spaceStyle, WidthOption(pixels));
        }

        public static void FlexibleGap()
        {
            GUIUtility.EnsureInsideGUICall();
            GUIAutoLayoutOption option = GUIAutoLayoutState.current.currentGroup.vertical ? StretchHeightOption(true) : StretchWidthOption(true);
            option.value = kFlexibleGapWeight;
            GUIAutoLayoutState.GetRect(0f, 0f, GUIAutoLayoutState.spaceStyle, option);
        }

        // ------------------------------------------------------------------
        // Rows and columns.

        public static void BeginRow(params GUIAutoLayoutOption[] options) { BeginRow(GUIControlContent.none, GUIStyle.none, options); }
        public static void BeginRow(GUIStyle style, params GUIAutoLayoutOption[] options) { BeginRow(GUIControlContent.none, style, options); }
        public static void BeginRow(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { BeginRow(GUIControlContent.TempText(text), style, options); }
        public static void BeginRow(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { BeginRow(GUIControlContent.TempImage(image), style, options); }

        public static void BeginRow(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            BeginLine(false, content, style, options);
        }

        public static void EndRow() { GUIAutoLayoutState.EndGroup("EndRow"); }

        public static void BeginColumn(params GUIAutoLayoutOption[] options) { BeginColumn(GUIControlContent.none, GUIStyle.none, options); }
        public static void BeginColumn(GUIStyle style, params GUIAutoLayoutOption[] options) { BeginColumn(GUIControlContent.none, style, options); }
        public static void BeginColumn(string text, GUIStyle style, params GUIAutoLayoutOption[] options) { BeginColumn(GUIControlContent.TempText(text), style, options); }
        public static void BeginColumn(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options) { BeginColumn(GUIControlContent.TempImage(image), style, options); }

        public static void BeginColumn(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            BeginLine(true, content, style, options);
        }

        public static void EndColumn() { GUIAutoLayoutState.EndGroup("EndColumn"); }

        private static void BeginLine(bool vertical, GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            if (style == null)
                style = GUIStyle.none;
            GUIAutoLayoutGroup group = GUIAutoLayoutState.BeginGroup(style, options, typeof(GUIAutoLayoutGroup));
            group.vertical = vertical;
            if (!ReferenceEquals(style, GUIStyle.none))
                GUI.Box(group.placedRect, content, style);
        }

        // ------------------------------------------------------------------
        // Fixed areas: layout roots of their own at a given screen rectangle,
        // each a clip area whose controls use coordinates relative to it.

        public static void BeginFixedArea(Rect screenRect) { BeginFixedArea(screenRect, GUIControlContent.none, GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, string text) { BeginFixedArea(screenRect, GUIControlContent.TempText(text), GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, Texture image) { BeginFixedArea(screenRect, GUIControlContent.TempImage(image), GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, GUIControlContent content) { BeginFixedArea(screenRect, GUIControlContent.none, GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, GUIStyle style) { BeginFixedArea(screenRect, GUIControlContent.none, style); }
        public static void BeginFixedArea(Rect screenRect, string text, GUIStyle style) { BeginFixedArea(screenRect, GUIControlContent.TempText(text), style); }
        public static void BeginFixedArea(Rect screenRect, Texture image, GUIStyle style) { BeginFixedArea(screenRect, GUIControlContent.TempImage(image), style); }

        public static void BeginFixedArea(Rect screenRect, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.EnsureInsideGUICall();
            if (style == null)
                style = GUIStyle.none;
            GUIAutoLayoutGroup group = GUIAutoLayoutState.BeginAreaGroup(style, typeof(GUIAutoLayoutGroup));
            if (Event.current.rawType == 8)
            {
                group.placeAtOrigin = true;
                group.minimumWidth = group.maximumWidth = GUIAutoLayoutItem.Sane(screenRect.width);
                group.minimumHeight = group.maximumHeight = GUIAutoLayoutItem.Sane(screenRect.height);
                Rect previous = group.placedRect;
                float x = GUIAutoLayoutItem.Finite(screenRect.x), y = GUIAutoLayoutItem.Finite(screenRect.y);
                group.placedRect = new Rect(x, y, previous.xMax - x, previous.yMax - y);
            }
            GUI.BeginClipArea(group.placedRect, content, style);
        }

        public static void EndFixedArea()
        {
            GUIUtility.EnsureInsideGUICall();
            if (Event.current.rawType == 12)
                return;
            GUIAutoLayoutCache current = GUIAutoLayoutState.current;
            current.groupStack.Pop();
            current.currentGroup = current.groupStack.Peek();
            GUI.EndClipArea();
        }

        // ------------------------------------------------------------------
        // Scroll views: a column that stretches both ways and scrolls what
        // does not fit.

        public static Vector2 BeginScrollView(Vector2 scrollPosition, params GUIAutoLayoutOption[] options)
        {
            GUISkin s = GUI.skin;
            return BeginScrollView(scrollPosition, false, false, s.horizontalScrollbar, s.verticalScrollbar, s.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, params GUIAutoLayoutOption[] options)
        {
            GUISkin s = GUI.skin;
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, s.horizontalScrollbar, s.verticalScrollbar, s.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, params GUIAutoLayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollView, options);
        }

        // The bars of a named background are the skin's styles named after it.
        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
        {
            GUISkin s = GUI.skin;
            string name = style.name;
            GUIStyle vertical = s.FindStyleByName(name + "verticalscrollbar") ?? s.verticalScrollbar;
            GUIStyle horizontal = s.FindStyleByName(name + "horizontalscrollbar") ?? s.horizontalScrollbar;
            return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style, new GUIAutoLayoutOption[0]);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, params GUIAutoLayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background, params GUIAutoLayoutOption[] options)
        {
            GUIUtility.EnsureInsideGUICall();
            GUIAutoLayoutScrollGroup group = GUIAutoLayoutState.BeginGroup(background, null, typeof(GUIAutoLayoutScrollGroup)) as GUIAutoLayoutScrollGroup;
            if (group == null)
                throw new System.ArgumentException("The layout recorded another kind of group where this event begins a scroll view, during the "
                                                   + Event.TypeName(Event.current.rawType) + " event.");
            if (Event.current.rawType == 8)
            {
                group.placeAtOrigin = true;
                group.vertical = true;
                group.widthStretch = group.heightStretch = 1;
                group.verticalBarStyle = verticalScrollbar ?? GUIStyle.none;
                group.horizontalBarStyle = horizontalScrollbar ?? GUIStyle.none;
                group.showVerticalBar = alwaysShowVertical;
                group.showHorizontalBar = alwaysShowHorizontal;
                group.ApplyLayoutOptions(options);
            }
            return GUI.BeginScrollView(group.placedRect, scrollPosition, new Rect(0f, 0f, group.viewWidth, group.viewHeight),
                                       alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
        }

        public static void EndScrollView()
        {
            GUIAutoLayoutState.EndGroup("EndScrollView");
            GUI.EndScrollView();
        }

        // ------------------------------------------------------------------
        // Windows whose content is laid out automatically.

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, string text, params GUIAutoLayoutOption[] options)
        {
            return MakeLayoutWindow(id, screenRect, func, GUIControlContent.TempText(text), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, Texture image, params GUIAutoLayoutOption[] options)
        {
            return MakeLayoutWindow(id, screenRect, func, GUIControlContent.TempImage(image), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, GUIControlContent content, params GUIAutoLayoutOption[] options)
        {
            return MakeLayoutWindow(id, screenRect, func, content, GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return MakeLayoutWindow(id, screenRect, func, GUIControlContent.TempText(text), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return MakeLayoutWindow(id, screenRect, func, GUIControlContent.TempImage(image), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return MakeLayoutWindow(id, screenRect, func, content, style, options);
        }

        internal static Rect MakeLayoutWindow(int id, Rect screenRect, GUIWindowCallback func, GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIUtility.EnsureInsideGUICall();
            GUIAutoLayoutWindow window = new GUIAutoLayoutWindow(func, screenRect, content, options);
            return GUI.Window(id, screenRect, window.WindowFunction, content, style);
        }

        // ------------------------------------------------------------------
        // Option factories.

        public static GUIAutoLayoutOption WidthOption(float width) { return new GUIAutoLayoutOption(0, width); }
        public static GUIAutoLayoutOption MinWidthOption(float minWidth) { return new GUIAutoLayoutOption(2, minWidth); }
        public static GUIAutoLayoutOption MaxWidthOption(float maxWidth) { return new GUIAutoLayoutOption(3, maxWidth); }
        public static GUIAutoLayoutOption HeightOption(float height) { return new GUIAutoLayoutOption(1, height); }
        public static GUIAutoLayoutOption MinHeightOption(float minHeight) { return new GUIAutoLayoutOption(4, minHeight); }
        public static GUIAutoLayoutOption MaxHeightOption(float maxHeight) { return new GUIAutoLayoutOption(5, maxHeight); }
        public static GUIAutoLayoutOption StretchWidthOption(bool expand) { return new GUIAutoLayoutOption(6, expand ? 1 : 0); }
        public static GUIAutoLayoutOption StretchHeightOption(bool expand) { return new GUIAutoLayoutOption(7, expand ? 1 : 0); }
    }

    // One declaration of a layout window: its function runs inside the
    // window's own layout root, which it prepares on the layout event.
    internal sealed class GUIAutoLayoutWindow
    {
        internal GUIWindowCallback windowFunction;
        internal Rect declaredRect;
        internal GUIAutoLayoutOption[] options;

        internal GUIAutoLayoutWindow(GUIWindowCallback windowFunction, Rect declaredRect, GUIControlContent content, GUIAutoLayoutOption[] options)
        {
            this.windowFunction = windowFunction;
            this.declaredRect = declaredRect;
            this.options = options;
        }

        internal void WindowFunction(int id)
        {
            GUIAutoLayoutGroup root = GUIAutoLayoutState.current.currentGroup;
            if (Event.current.rawType == 8)
            {
                GUIWindowRecord record = GUIWindowList.current.Get(id);
                root.placeAtOrigin = true;
                root.placedRect = declaredRect;
                if (options != null && options.Length != 0)
                    root.ApplyLayoutOptions(options);
                root.windowOwned = true;
                root.windowId = id;
                if (record != null)
                    root.style = record.style ?? GUIStyle.none;
            }
            else
                root.readIndex = 0;
            if (windowFunction != null)
                windowFunction(id);
        }
    }
}
