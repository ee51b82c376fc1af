using NivexEngine;

// A look-and-feel sample of a GUI skin: four draggable windows, drawn with
// the skin, holding labels in the skin's named styles, buttons, a toggle, a
// box, text fields, a scroll view, two sliders and the skin's ornament
// pieces; the fourth window switches the other three on and off. It keeps
// the script language's shape: untyped fields, every operation on them late
// bound, every method overridable, an empty top-level entry.
public class SkinShowcase : MonoBehaviour
{
    public object titleLeft;
    public object titleMiddle;
    public object titleRight;
    public object ornamentAnchor;
    public object barSegments;
    public string longText;
    public GUISkin skin;
    public bool showControls;
    public bool showStyles;
    public bool showScroller;
    public bool showSwitches;
    public Rect controlsRect;
    public Rect stylesRect;
    public Rect scrollerRect;
    public Rect switchesRect;
    public Vector2 scrollPosition;
    public float horizontalValue;
    public float verticalValue;
    public bool toggleState;

    public SkinShowcase()
    {
        longText = "A skin gives every control its look: its background in each state, its text colour, " +
                   "its padding and its font. This window scrolls both ways to show the scroll view's bars " +
                   "and thumbs, and the text wraps as the style says.";
        showControls = true;
        showStyles = true;
        showScroller = true;
        showSwitches = true;
        controlsRect = new Rect(500f, 140f, 350f, 510f);
        stylesRect = new Rect(380f, 40f, 262f, 420f);
        scrollerRect = new Rect(700f, 40f, 306f, 480f);
        switchesRect = new Rect(0f, 40f, 350f, 500f);
        scrollPosition = new Vector2(0f, 0f);
        horizontalValue = 0.5f;
        verticalValue = 0.5f;
        toggleState = false;
    }

    public virtual void Main()
    {
    }

    public virtual void OnGUI()
    {
        GUI.skin = skin;
        if (showControls)
            controlsRect = GUI.Window(0, controlsRect, new GUIWindowCallback(ControlsWindow), "");
        EmptyClip();
        if (showStyles)
            stylesRect = GUI.Window(1, stylesRect, new GUIWindowCallback(StylesWindow), "");
        EmptyClip();
        if (showScroller)
            scrollerRect = GUI.Window(2, scrollerRect, new GUIWindowCallback(ScrollerWindow), "");
        EmptyClip();
        if (showSwitches)
            switchesRect = GUI.Window(3, switchesRect, new GUIWindowCallback(SwitchesWindow), "");
        EmptyClip();
    }

    public virtual void EmptyClip()
    {
        GUI.BeginClipArea(new Rect(0f, 0f, 100f, 100f));
        GUI.EndClipArea();
    }

    public virtual void ControlsWindow(int id)
    {
        DrawBar(controlsRect.width);
        GUIAutoLayout.BeginColumn();
        GUIAutoLayout.Gap(8f);
        Separator();
        GUIAutoLayout.Label("Labels show text in the skin's label style.");
        GUIAutoLayout.Label("A heading", "ShowcaseHeading");
        Separator();
        GUIAutoLayout.Button("Button");
        GUIAutoLayout.Button("Styled button", "ShowcaseButton");
        Separator();
        toggleState = GUIAutoLayout.Toggle(toggleState, "Toggle");
        Separator();
        GUIAutoLayout.Box("Box");
        GUIAutoLayout.TextField("Text field");
        GUIAutoLayout.TextArea("Text area\nover two lines");
        GUIAutoLayout.EndColumn();
        GUI.MakeWindowDraggable(new Rect(0f, 0f, 10000f, 10000f));
    }

    public virtual void StylesWindow(int id)
    {
        DrawBar(stylesRect.width);
        GUIAutoLayout.BeginColumn();
        Separator();
        GUIAutoLayout.Label("Label", "label");
        GUIAutoLayout.Label("Box", "box");
        GUIAutoLayout.Label("Button", "button");
        GUIAutoLayout.Label("Toggle", "toggle");
        GUIAutoLayout.Label("Text field", "textField");
        GUIAutoLayout.Label("Text area", "textArea");
        GUIAutoLayout.Label("Window", "window");
        GUIAutoLayout.Label("Scroll view", "scrollView");
        GUIAutoLayout.Label("Heading", "ShowcaseHeading");
        GUIAutoLayout.Label("Note", "ShowcaseNote");
        GUIAutoLayout.Label("Small print", "ShowcaseSmall");
        GUIAutoLayout.EndColumn();
        GUI.MakeWindowDraggable(new Rect(0f, 0f, 10000f, 10000f));
    }

    public virtual void ScrollerWindow(int id)
    {
        DrawBar(scrollerRect.width);
        GUIAutoLayout.BeginColumn();
        GUIAutoLayout.Gap(8f);
        GUIAutoLayout.BeginRow();
        scrollPosition = GUIAutoLayout.BeginScrollView(scrollPosition, true, true);
        GUIAutoLayout.Label(longText, "ShowcaseNote");
        GUIAutoLayout.EndScrollView();
        GUIAutoLayout.EndRow();
        GUIAutoLayout.Gap(8f);
        horizontalValue = GUIAutoLayout.HorizontalSlider(horizontalValue, 0f, 1.1f);
        verticalValue = GUIAutoLayout.VerticalSlider(verticalValue, 0f, 1.1f, GUIAutoLayout.HeightOption(70f));
        DrawSideOrnaments(scrollerRect.width, 350);
        GUIAutoLayout.EndColumn();
        GUI.MakeWindowDraggable(new Rect(0f, 0f, 10000f, 10000f));
    }

    public virtual void SwitchesWindow(int id)
    {
        DrawBar(switchesRect.width);
        GUIAutoLayout.BeginColumn();
        DrawTitleOrnaments(switchesRect.width);
        GUIAutoLayout.Gap(8f);
        GUIAutoLayout.Label("Windows");
        Separator();
        GUIAutoLayout.Label("Show or hide", "ShowcaseHeading");
        Separator();
        GUIAutoLayout.Gap(8f);
        showControls = GUIAutoLayout.Toggle(showControls, "Controls");
        showStyles = GUIAutoLayout.Toggle(showStyles, "Styles");
        showScroller = GUIAutoLayout.Toggle(showScroller, "Scroller");
        GUIAutoLayout.Gap(8f);
        Separator();
        GUIAutoLayout.Label("Pieces", "ShowcaseHeading");
        GUIAutoLayout.BeginRow();
        GUIAutoLayout.Label("One", "ShowcaseSmall");
        GUIAutoLayout.Label("Two", "ShowcaseSmall");
        GUIAutoLayout.Label("Three", "ShowcaseSmall");
        GUIAutoLayout.Label("Four", "ShowcaseSmall");
        GUIAutoLayout.Label("Five", "ShowcaseSmall");
        GUIAutoLayout.EndRow();
        Separator();
        GUIAutoLayout.Gap(26f);
        GUIAutoLayout.Label("The windows drag anywhere.", "ShowcaseNote");
        GUIAutoLayout.EndColumn();
        DrawCornerOrnaments(switchesRect.width, switchesRect.height);
        GUI.MakeWindowDraggable(new Rect(0f, 0f, 10000f, 10000f));
    }

    public virtual void Separator()
    {
        GUIAutoLayout.Label("", "ShowcaseSeparator");
    }

    public virtual void DrawBar(object width)
    {
        barSegments = LateBound.Op("op_Division", Mathf.Floor(LateBound.ToFloat(LateBound.Op("op_Subtraction", width, 152))), 22);
        GUIAutoLayout.BeginRow();
        GUIAutoLayout.Label("", "BarStart");
        for (object count = 0; LateBound.ToBool(LateBound.Op("op_LessThan", count, barSegments));
             count = LateBound.Op("op_Addition", count, 1))
            GUIAutoLayout.Label("", "BarMiddle");
        GUIAutoLayout.Label("", "BarEnd");
        GUIAutoLayout.EndRow();
    }

    public virtual void DrawTitleOrnaments(object width)
    {
        object half = LateBound.Op("op_Division", width, 2);
        titleLeft = LateBound.Op("op_Subtraction", half, 64);
        titleMiddle = LateBound.Op("op_Subtraction", half, 27);
        titleRight = LateBound.Op("op_Addition", half, 20);
        GUI.Label(new Rect(LateBound.ToFloat(titleLeft), 18f, 0f, 0f), "", "TitleLeft");
        GUI.Label(new Rect(LateBound.ToFloat(titleMiddle), 3f, 0f, 0f), "", "TitleMiddle");
        GUI.Label(new Rect(LateBound.ToFloat(titleRight), 12f, 0f, 0f), "", "TitleRight");
    }

    public virtual void DrawCornerOrnaments(object a, object b)
    {
        GUI.Label(new Rect(LateBound.ToFloat(LateBound.Op("op_Subtraction", a, 120)),
                           LateBound.ToFloat(LateBound.Op("op_Subtraction", b, 115)), 0f, 0f), "", "CornerUpper");
        GUI.Label(new Rect(LateBound.ToFloat(LateBound.Op("op_Subtraction", a, 114)),
                           LateBound.ToFloat(LateBound.Op("op_Subtraction", b, 83)), 0f, 0f), "", "CornerLower");
    }

    public virtual void DrawSideOrnaments(object a, object b)
    {
        ornamentAnchor = a;
        GUI.Label(new Rect(LateBound.ToFloat(LateBound.Op("op_Subtraction", a, 3)),
                           LateBound.ToFloat(LateBound.Op("op_Subtraction", b, 10)), 0f, 0f), "", "SideUpper");
        GUI.Label(new Rect(LateBound.ToFloat(LateBound.Op("op_Subtraction", a, 22)),
                           LateBound.ToFloat(LateBound.Op("op_Subtraction", b, 9)), 0f, 0f), "", "SideLower");
    }
}
