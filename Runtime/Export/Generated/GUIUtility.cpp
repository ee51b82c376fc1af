// Internal-call bodies of the managed GUI's control-ID lists, GUIUtility
// state, styles, settings and clip stack. Styles are reached through the
// native pointer in the managed style's first field, the clip calls through
// the native record inside the managed event; both raise
// NullReferenceException for a null argument instead of reading through it.

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIRepaintLog.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/GameGUIState.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"

namespace
{
// Carries the managed GUI's calls into native code: it hands out control IDs, mirrors managed
// styles into native ones, draws and measures with them, and drives the clip stack. A style's life
// runs from Init, which stores a native pointer in the managed object, through
// Internal_ApplyToCache, which copies the managed fields into that record, to Cleanup, which
// deletes it. Managed fields are read by offsets asked of the runtime and cached in shared tables
// that have no locking. Null styles, events and ID lists are recorded as script exceptions, after
// which the body returns a neutral value.
struct ManagedRect
{
    float x, y, width, height;
};

// A null rectangle becomes an empty one at the origin, so callers that accept optional rectangles
// need no test of their own.
Rectf ToRect(const ManagedRect* r)
{
    return r != nullptr ? Rectf(r->x, r->y, r->width, r->height) : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

ManagedRect FromRect(const Rectf& r)
{
    return ManagedRect{r.x, r.y, r.width, r.height};
}

// Reads an instance field of a managed object by its runtime offset.
template <typename T>
T ReadField(MonoObject* object, MonoClassField* field)
{
    // A missing object or field leaves this zeroed, so callers get 0, false or null. The offset
    // counts from the start of the object, header included, so nothing is subtracted here, unlike
    // in ValueFieldOffset. Copying the bytes avoids reading the memory through an unrelated
    // pointer type.
    T value{};
    if (object != nullptr && field != nullptr)
        std::memcpy(&value, reinterpret_cast<char*>(object) + mono_field_get_offset(field), sizeof(T));
    return value;
}

MonoClassField* FieldOf(MonoClass* klass, const char* name)
{
    return klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
}

// ---------------------------------------------------------------------------
// Managed objects passed in.

Texture* TextureArgument(MonoObject* wrapper)
{
    // An object that is not a texture comes out as null, the same as no image.
    return dynamic_pptr_cast<Texture>(NativeObjectFromManagedIfExists(wrapper));
}

// Yields 0 for a null wrapper, which stands for no object in the references that are set from it.
int InstanceIDOfWrapper(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetWrapperInstanceID(wrapper) : 0;
}

UTF16String TextArgument(MonoString* text)
{
    if (text == nullptr)
        return UTF16String();
    // Managed strings hold UTF-16, and the length counts 16-bit units, so a character outside the
    // basic plane counts as 2. The length is passed along, so the text may contain zero units.
    return UTF16String(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text));
}

// ---------------------------------------------------------------------------
// The managed style's fields, looked up once per class.

struct StyleFieldTable
{
    // The class the table was filled for, and the key that decides whether it can be reused.
    MonoClass* styleClass = nullptr;
    MonoClassField* ptr = nullptr;
    // Indexed like the native style's states, so the order of the names in StyleFields must follow
    // the native order.
    MonoClassField* states[GUIStyle::kStateCount] = {};
    MonoClassField* border = nullptr;
    MonoClassField* padding = nullptr;
    MonoClassField* margin = nullptr;
    MonoClassField* overflow = nullptr;
    MonoClassField* font = nullptr;
    MonoClassField* imagePosition = nullptr;
    MonoClassField* alignment = nullptr;
    MonoClassField* wordWrap = nullptr;
    MonoClassField* clipping = nullptr;
    MonoClassField* contentOffset = nullptr;
    MonoClassField* clipOffset = nullptr;
    MonoClassField* fixedWidth = nullptr;
    MonoClassField* fixedHeight = nullptr;
    MonoClassField* fontSize = nullptr;
    MonoClassField* fontStyle = nullptr;
    // These two belong to the class of a state object, and the four edges below to the class of
    // the border and padding objects. They are offsets into those objects, not into the style.
    MonoClassField* background = nullptr;
    MonoClassField* textColor = nullptr;
    MonoClassField* left = nullptr;
    MonoClassField* right = nullptr;
    MonoClassField* top = nullptr;
    MonoClassField* bottom = nullptr;
};

// Holds one class at a time. References returned by StyleFields point here, so a call for a style
// of another class changes what an earlier reference shows.
StyleFieldTable gStyleFields;

// Finds the fields by name once and answers from the table while the class stays the same. Calls
// that alternate between two classes would repeat the lookups each time. The style must not be
// null, since its class is read from the object itself.
const StyleFieldTable& StyleFields(MonoObject* style)
{
    MonoClass* klass = mono_object_get_class(style);
    if (gStyleFields.styleClass == klass)
        return gStyleFields;
    // Filled as a local copy and stored at the end, so the shared table is replaced only once all
    // lookups are done.
    StyleFieldTable t;
    t.styleClass = klass;
    t.ptr = FieldOf(klass, "m_Ptr");
    static const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",
                                                                  "m_Focused",  "m_OnNormal", "m_OnHover",
                                                                  "m_OnActive", "m_OnFocused"};
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        t.states[i] = FieldOf(klass, kStateNames[i]);
    t.border = FieldOf(klass, "m_Border");
    t.padding = FieldOf(klass, "m_Padding");
    t.margin = FieldOf(klass, "m_Margin");
    t.overflow = FieldOf(klass, "m_Overflow");
    t.font = FieldOf(klass, "m_Font");
    t.imagePosition = FieldOf(klass, "m_ImagePosition");
    t.alignment = FieldOf(klass, "m_Alignment");
    t.wordWrap = FieldOf(klass, "m_WordWrap");
    t.clipping = FieldOf(klass, "m_Clipping");
    t.contentOffset = FieldOf(klass, "m_ContentOffset");
    t.clipOffset = FieldOf(klass, "m_ClipOffset");
    t.fixedWidth = FieldOf(klass, "m_FixedWidth");
    t.fixedHeight = FieldOf(klass, "m_FixedHeight");
    t.fontSize = FieldOf(klass, "m_FontSize");
    t.fontStyle = FieldOf(klass, "m_FontStyle");
    // The class of a state is taken from the declared type of the first state field, so no state
    // object has to exist yet. If the field is missing, the class is null and the lookups below
    // give null fields, which later read as zero.
    MonoClass* stateClass = t.states[0] != nullptr ? mono_class_from_mono_type(mono_field_get_type(t.states[0])) : nullptr;
    t.background = FieldOf(stateClass, "m_Background");
    t.textColor = FieldOf(stateClass, "m_TextColor");
    // Border stands in for all four edge objects; padding, margin and overflow are read with the
    // same field offsets.
    MonoClass* offsetsClass = t.border != nullptr ? mono_class_from_mono_type(mono_field_get_type(t.border)) : nullptr;
    t.left = FieldOf(offsetsClass, "m_Left");
    t.right = FieldOf(offsetsClass, "m_Right");
    t.top = FieldOf(offsetsClass, "m_Top");
    t.bottom = FieldOf(offsetsClass, "m_Bottom");
    gStyleFields = t;
    return gStyleFields;
}

// Null is tested before the field table is used, because the table needs a live object. The result
// can also be null for a style that was not initialised or has been cleaned up.
GUIStyle* NativeStyle(MonoObject* style)
{
    if (style == nullptr)
        return nullptr;
    return ReadField<GUIStyle*>(style, StyleFields(style).ptr);
}

// Null (with NullReferenceException recorded) for a null style or record.
GUIStyle* StyleOrRecord(GUIStyle* style)
{
    // Recording the exception does not stop the native code, so each caller still has to test the
    // result and return.
    if (style == nullptr)
        RecordNullReferenceExceptionFormat("The style is null or has no native record");
    return style;
}

// Limits an edge to plus or minus 100000, so 250000 becomes 100000. Sums of several such edges
// then stay far inside the range of an int.
int ClampOffset(int value)
{
    return std::max(-100000, std::min(value, 100000));
}

EdgeOffsets ReadOffsets(MonoObject* offsets, const StyleFieldTable& t)
{
    EdgeOffsets out;
    // A style without this edge object gets the default-constructed offsets.
    if (offsets == nullptr)
        return out;
    out.left = ClampOffset(ReadField<int32_t>(offsets, t.left));
    out.right = ClampOffset(ReadField<int32_t>(offsets, t.right));
    out.top = ClampOffset(ReadField<int32_t>(offsets, t.top));
    out.bottom = ClampOffset(ReadField<int32_t>(offsets, t.bottom));
    return out;
}

// The drawing records passed by reference, read by the runtime's offsets.
struct ArgumentOffsets
{
    // Set only when every needed field was found; until then the offsets are looked up again on
    // each call.
    bool ready = false;
    int text = 0, image = 0, style = 0, position = 0, first = 0, last = 0, cursorColor = 0, selectionColor = 0;
};

// The runtime reports a value type's field offsets as if it were boxed, with the object header in
// front. The drawing records arrive unboxed, so the header is taken off: with a 16-byte header, a
// reported 24 becomes 8 and the first field becomes 0. Since 0 is a valid offset, a missing field
// is reported as -1.
int ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = FieldOf(klass, name);
    return field != nullptr ? int(mono_field_get_offset(field)) - int(sizeof(MonoObject)) : -1;
}

// Keeps one table for plain drawing and one for drawing with a selection, as the two records are
// different classes. Returns null while the class or one of its fields cannot be found, and the
// caller then draws nothing.
const ArgumentOffsets* DrawArgumentOffsets(bool selection)
{
    static ArgumentOffsets draw;
    static ArgumentOffsets select;
    ArgumentOffsets& out = selection ? select : draw;
    if (out.ready)
        return &out;
    // Failure is not cached: a call made before the script manager or the class is available
    // simply tries again next time.
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* klass = manager != nullptr ? manager->FindEngineClass(
                                                selection ? "GUIStyleSelectionArguments" : "GUIStyleDrawArguments", false)
                                          : nullptr;
    if (klass == nullptr)
        return nullptr;
    out.text = ValueFieldOffset(klass, "text");
    out.image = ValueFieldOffset(klass, "image");
    out.style = ValueFieldOffset(klass, "style");
    out.position = ValueFieldOffset(klass, "position");
    if (selection)
    {
        out.first = ValueFieldOffset(klass, "firstSelected");
        out.last = ValueFieldOffset(klass, "lastSelected");
        out.cursorColor = ValueFieldOffset(klass, "cursorColor");
        out.selectionColor = ValueFieldOffset(klass, "selectionColor");
    }
    // For plain drawing the last four offsets were not looked up and are still 0, so they pass
    // this test without a separate branch.
    out.ready = out.text >= 0 && out.image >= 0 && out.style >= 0 && out.position >= 0 && out.first >= 0 &&
                out.last >= 0 && out.cursorColor >= 0 && out.selectionColor >= 0;
    return out.ready ? &out : nullptr;
}

// Unlike ReadField this checks nothing: the record must not be null and the offset must come from
// a table that is ready. The offset is relative to an unboxed record, so it has no header in it.
template <typename T>
T ReadAt(const void* record, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(T));
    return value;
}

// ---------------------------------------------------------------------------
// Events of the clip-stack calls.

InputEvent* EventOrRecord(MonoObject* managedEvent)
{
    // The native record sits inside the managed event. A null result here is reported to the
    // script, and the clip calls skip their work.
    InputEvent* record = ManagedGUIEventRecord(managedEvent);
    if (record == nullptr)
        RecordNullReferenceExceptionFormat("The GUI event is null (Event.current is only set inside OnGUI)");
    return record;
}

// Accepts a list only if both the managed object and its native pointer are there. The second
// argument names the calling operation and goes into the exception text. The pointer field is
// looked up on each call, without a cache.
NativeIDList* IDListOrRecord(MonoObject* list, const char* what)
{
    NativeIDList* native = nullptr;
    if (list != nullptr)
    {
        MonoClassField* field = FieldOf(mono_object_get_class(list), "m_Ptr");
        native = ReadField<NativeIDList*>(list, field);
    }
    if (native == nullptr)
        RecordNullReferenceExceptionFormat("%s accessing GUI state from destroyed monobehaviour", what);
    return native;
}

// Text copied by scripts is kept in this string alone; the two copy-buffer calls below do not
// exchange it with the desktop's clipboard.
std::string gCopyBuffer;
// Instance IDs rather than pointers, so a skin that has been unloaded is noticed and not followed
// through a stale address. 0 means nothing has been loaded.
int gDefaultSkins[3] = {0, 0, 0};
} // namespace

// IDList --------------------------------------------------------------------------

extern "C" void IDList_CUSTOM_ResetIdx(MonoObject* self)
{
    // Only the cursor is rewound. The entries stay, which is how controls asked for in the same
    // order in the next pass get the same IDs back.
    if (NativeIDList* list = IDListOrRecord(self, "ResetIDx"))
        list->m_Cursor = 0;
}

// Searches forward from the cursor for the hint and reuses the ID found there, or appends a new
// one. Take entries (hint 5, ID 11), (7, 12), (5, 13) with the cursor at 0: hint 7 returns 12 and
// moves the cursor to 2, hint 5 then returns 13, and another hint 5 finds nothing left and gets a
// new ID.
extern "C" int IDList_CUSTOM_CalculateNextFromHintList(MonoObject* self, int hint)
{
    NativeIDList* list = IDListOrRecord(self, "CalculateNextFromHintList");
    if (list == nullptr)
        return 0;
    for (size_t i = list->m_Cursor; i < list->m_Entries.size(); ++i)
    {
        if (list->m_Entries[i].hint != hint)
            continue;
        // Moving past the match gives two controls with the same hint different IDs within one
        // pass. Entries that were skipped are not offered again until the cursor is reset.
        list->m_Cursor = uint32_t(i + 1);
        if (list->m_Entries[i].controlID != 0)
            return list->m_Entries[i].controlID;
        // A matching entry with ID 0 holds no usable ID. The search ends there and a new entry is
        // appended.
        break;
    }
    const int id = GetGameGUIState().TakeNextControlID();
    list->m_Entries.push_back(GUIControlIDEntry{hint, id});
    // With the cursor at the end, the hints that follow find nothing either and append their own
    // entries until the list is reset.
    list->m_Cursor = uint32_t(list->m_Entries.size());
    return id;
}

// Looks only from the cursor onwards, and leaves the cursor alone if the ID is not found.
extern "C" void IDList_CUSTOM_Internal_SkipToControlID(MonoObject* self, int id)
{
    NativeIDList* list = IDListOrRecord(self, "SkipToControlID");
    if (list == nullptr)
        return;
    for (size_t i = list->m_Cursor; i < list->m_Entries.size(); ++i)
    {
        if (list->m_Entries[i].controlID == id)
        {
            // The cursor lands on the entry, not behind it, so the next request with that entry's
            // hint returns this same ID.
            list->m_Cursor = uint32_t(i);
            return;
        }
    }
}

// GUIUtility ---------------------------------------------------------------------

extern "C" mono_bool GUIUtility_CUSTOM_GetMouseUsed()
{
    ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists();
    // Without a GUI manager the state reads as unused, and the setter below does nothing. The
    // other manager-backed calls here follow the same pattern.
    return gui != nullptr && gui->GetMouseUsed();
}

extern "C" void GUIUtility_CUSTOM_SetMouseUsed(mono_bool used)
{
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SetMouseUsed(used != 0);
}

extern "C" void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(int instanceID)
{
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SetKeyboardScriptInstanceID(instanceID);
}

extern "C" mono_bool GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus()
{
    ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists();
    return gui != nullptr && gui->CurrentScriptHasKeyboardFocus();
}

extern "C" int GUIUtility_CUSTOM_GetKeyboardDirection()
{
    ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists();
    return gui != nullptr ? gui->GetKeyboardDirection() : 0;
}

extern "C" void GUIUtility_CUSTOM_SetKeyboardDirection(int direction)
{
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SetKeyboardDirection(direction);
}

extern "C" void GUIUtility_CUSTOM_SetHasKeyboardControl(mono_bool has)
{
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SetHasKeyboardControl(has != 0);
}

extern "C" void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(mono_bool ate)
{
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SetDidGUIWindowsEatLastEvent(ate != 0);
}

extern "C" MonoObject* GUIUtility_CUSTOM_GetInGameWindowsIDList()
{
    // The list is held through a garbage-collector handle, and 0 means no list has been
    // registered. The object is fetched through the handle on each call and not kept as an
    // address.
    const uint32_t handle = GetGameGUIState().m_WindowListHandle;
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

extern "C" MonoObject* GUIUtility_CUSTOM_Internal_LoadSkin(int index)
{
    // Only entry 0 is ever filled; any other index answers null.
    if (index != 0)
        return nullptr;
    // Resolves the remembered ID first, so the built-in resource is loaded again only when the
    // skin is no longer in memory.
    Object* skin = InstanceIDToObjectIfLoaded(gDefaultSkins[0]);
    if (skin == nullptr)
    {
        // The registry logs its own message when the file lacks the skin.
        skin = ResourceManager::GetBuiltinResource(MonoBehaviour::kClassID, "GameSkin/GameSkin.guiskin");
        // A failed load stores 0, so the next call tries again.
        gDefaultSkins[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    // Scripts need the managed instance of the skin, not the native behaviour that holds it, so an
    // object of another type gives null.
    MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(skin);
    return script != nullptr ? script->GetInstance() : nullptr;
}

extern "C" void GUIUtility_CUSTOM_Internal_ExitGUI()
{
}

extern "C" MonoString* GUIUtility_CUSTOM_get_systemCopyBuffer()
{
    return StdStringToManagedString(gCopyBuffer);
}

extern "C" void GUIUtility_CUSTOM_set_systemCopyBuffer(MonoString* text)
{
    // Replaces the whole buffer; the getter builds a new managed string from it on each call.
    gCopyBuffer = ManagedStringToStdString(text);
}

extern "C" mono_bool GUIUtility_CUSTOM_get_textFieldInput()
{
    InputManager* input = InputManagerInstanceIfExists();
    return input != nullptr && input->GetTextFieldInput();
}

extern "C" void GUIUtility_CUSTOM_set_textFieldInput(mono_bool on)
{
    if (InputManager* input = InputManagerInstanceIfExists())
        input->SetTextFieldInput(on != 0);
}

extern "C" MonoString* GUIUtility_CUSTOM_get_compositionString()
{
    InputManager* input = InputManagerInstanceIfExists();
    // Without an input manager the composition text is empty, as when nothing is being composed.
    return StdStringToManagedString(input != nullptr ? input->GetCompositionString() : std::string());
}

extern "C" void GUIUtility_CUSTOM_INTERNAL_get_textFieldCursorPos(Vector2f* value)
{
    InputManager* input = InputManagerInstanceIfExists();
    // The output is written even when there is no input manager, so the script does not read an
    // old value.
    if (value != nullptr)
        *value = input != nullptr ? input->GetTextFieldCursorPos() : Vector2f(0.0f, 0.0f);
}

extern "C" void GUIUtility_CUSTOM_INTERNAL_set_textFieldCursorPos(const Vector2f* value)
{
    if (InputManager* input = InputManagerInstanceIfExists())
    {
        if (value != nullptr)
            input->SetTextFieldCursorPos(*value);
    }
}

// GUIStyle -------------------------------------------------------------------------

extern "C" void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    if (self == nullptr)
        return RecordNullReferenceException();
    // Looked up before anything is allocated: without a field to hold the pointer, the new style
    // could never be found and deleted again.
    MonoClassField* field = StyleFields(self).ptr;
    if (field == nullptr)
        return;
    GUIStyle* style = new GUIStyle();
    // Stores the pointer itself in the managed field. The garbage collector does not manage what
    // it points to, so the style lives until Cleanup deletes it.
    std::memcpy(reinterpret_cast<char*>(self) + mono_field_get_offset(field), &style, sizeof(style));
}

extern "C" void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    MonoClassField* field = StyleFields(self).ptr;
    GUIStyle* style = ReadField<GUIStyle*>(self, field);
    // Deleting null does nothing, so a style that was never initialised can be cleaned up too.
    delete style;
    GUIStyle* none = nullptr;
    // The field is cleared after the delete, so a repeated Cleanup finds null and later calls
    // record an exception instead of using freed memory.
    if (field != nullptr)
        std::memcpy(reinterpret_cast<char*>(self) + mono_field_get_offset(field), &none, sizeof(none));
}

// Copies the managed style into its native record. Drawing and measuring read the native record,
// so a change to the managed fields has no effect there until this runs again.
extern "C" void GUIStyle_CUSTOM_Internal_ApplyToCache(MonoObject* managed)
{
    GUIStyle* style = StyleOrRecord(NativeStyle(managed));
    if (style == nullptr)
        return;
    const StyleFieldTable& t = StyleFields(managed);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        MonoObject* state = ReadField<MonoObject*>(managed, t.states[i]);
        // Both values are reset before the null test, so a state object that has been removed does
        // not leave its old background or text colour behind. The default is no background and
        // opaque black text.
        style->m_States[i].m_Background = PPtr<Texture2D>();
        style->m_States[i].m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        if (state == nullptr)
            continue;
        // Only the instance ID is copied, so the background does not have to be resolved here. The
        // font below is handled in the same way.
        style->m_States[i].m_Background.SetInstanceID(InstanceIDOfWrapper(ReadField<MonoObject*>(state, t.background)));
        style->m_States[i].m_TextColor = ReadField<ColorRGBAf>(state, t.textColor);
    }
    style->m_Border = ReadOffsets(ReadField<MonoObject*>(managed, t.border), t);
    style->m_Padding = ReadOffsets(ReadField<MonoObject*>(managed, t.padding), t);
    style->m_Margin = ReadOffsets(ReadField<MonoObject*>(managed, t.margin), t);
    style->m_Overflow = ReadOffsets(ReadField<MonoObject*>(managed, t.overflow), t);
    style->m_Font.SetInstanceID(InstanceIDOfWrapper(ReadField<MonoObject*>(managed, t.font)));
    style->m_ImagePosition = ReadField<int32_t>(managed, t.imagePosition);
    style->m_Alignment = ReadField<int32_t>(managed, t.alignment);
    // A managed bool takes one byte inside an object, so exactly one byte is read; a wider read
    // would pick up its neighbours.
    style->m_WordWrap = ReadField<uint8_t>(managed, t.wordWrap) != 0;
    style->m_Clipping = ReadField<int32_t>(managed, t.clipping);
    style->m_ContentOffset = ReadField<Vector2f>(managed, t.contentOffset);
    style->m_ClipOffset = ReadField<Vector2f>(managed, t.clipOffset);
    style->m_FixedWidth = ReadField<float>(managed, t.fixedWidth);
    style->m_FixedHeight = ReadField<float>(managed, t.fixedHeight);
    // Text layout gets sizes and styles it can build a font texture for.
    style->m_FontSize = std::max(0, std::min(ReadField<int32_t>(managed, t.fontSize), 1000));
    // Out-of-range styles go to the nearest end: -1 becomes 0 and 7 becomes 3.
    style->m_FontStyle = std::max(0, std::min(ReadField<int32_t>(managed, t.fontStyle), 3));
}

extern "C" void GUIStyle_CUSTOM_Internal_Draw(const void* arguments, mono_bool hover, mono_bool active, mono_bool on,
                                              mono_bool keyboardFocus)
{
    // Without a usable offset table the record cannot be interpreted, so the call draws nothing
    // and records no exception.
    const ArgumentOffsets* offsets = DrawArgumentOffsets(false);
    if (arguments == nullptr || offsets == nullptr)
        return;
    // The record carries the native style pointer itself, not the managed style object, so the
    // field table is not needed here.
    GUIStyle* style = StyleOrRecord(ReadAt<GUIStyle*>(arguments, offsets->style));
    if (style == nullptr)
        return;
    UTF16String text = TextArgument(ReadAt<MonoString*>(arguments, offsets->text));
    Texture* image = TextureArgument(ReadAt<MonoObject*>(arguments, offsets->image));
    const Rectf position = ReadAt<Rectf>(arguments, offsets->position);
    style->Draw(position, text, image, hover != 0, active != 0, on != 0, keyboardFocus != 0);
}

extern "C" mono_bool GUIRepaintLog_CUSTOM_get_recording()
{
    return GetGUIRepaintLog().IsRecording() ? 1 : 0;
}

// Builds one log entry from whatever the caller supplies. Image, style and font are optional, and
// each missing one leaves its part of the entry at the default.
extern "C" void GUIRepaintLog_CUSTOM_Internal_Add(int kind, const ManagedRect* screenRect, MonoString* text,
                                                  MonoString* styleName, GUIStyle* style, MonoObject* image,
                                                  mono_bool pressable, float verticalScale)
{
    GUIRepaintEntry entry;
    // Anything other than a texture draw is logged as a style draw, so an unknown kind never
    // enters the log.
    entry.kind = kind == GUIRepaintEntry::kTextureDraw ? GUIRepaintEntry::kTextureDraw : GUIRepaintEntry::kStyleDraw;
    entry.screenRect = ToRect(screenRect);
    entry.text = ManagedStringToStdString(text);
    entry.style = ManagedStringToStdString(styleName);
    if (Texture* texture = TextureArgument(image))
        entry.image = texture->GetName();
    if (style != nullptr)
    {
        if (Font* font = style->GetCurrentFont())
        {
            entry.font = font->GetName();
            // A baked font draws at the size it was baked at; a dynamic one
            // at the style's size when it names one.
            const int size = font->IsDynamic() && style->m_FontSize > 0 ? style->m_FontSize : font->m_FontSize;
            // The scale turns the chosen size into pixels. A dynamic font with style size 20 and
            // scale 2 logs 40; if the style names no size and the font's own is 16, it logs 32.
            // For a baked font the style's 20 is ignored.
            entry.fontPixelSize = float(size) * verticalScale;
        }
    }
    entry.pressable = pressable != 0;
    GetGUIRepaintLog().Add(entry);
}

extern "C" void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(const void* arguments, mono_bool hover,
                                                               mono_bool active, mono_bool on, mono_bool keyboardFocus,
                                                               mono_bool asComposition)
{
    // Asks for the selection record's own table. Its text, image, style and position may lie at
    // other offsets than in the plain drawing record, so the two tables must not be mixed.
    const ArgumentOffsets* offsets = DrawArgumentOffsets(true);
    if (arguments == nullptr || offsets == nullptr)
        return;
    GUIStyle* style = StyleOrRecord(ReadAt<GUIStyle*>(arguments, offsets->style));
    if (style == nullptr)
        return;
    UTF16String text = TextArgument(ReadAt<MonoString*>(arguments, offsets->text));
    Texture* image = TextureArgument(ReadAt<MonoObject*>(arguments, offsets->image));
    style->DrawWithTextSelection(ReadAt<Rectf>(arguments, offsets->position), text, image, hover != 0, active != 0,
                                 on != 0, keyboardFocus != 0, asComposition != 0,
                                 ReadAt<int32_t>(arguments, offsets->first), ReadAt<int32_t>(arguments, offsets->last),
                                 ReadAt<ColorRGBAf>(arguments, offsets->cursorColor),
                                 ReadAt<ColorRGBAf>(arguments, offsets->selectionColor));
}

extern "C" void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(GUIStyle* target, const ManagedRect* position,
                                                                  MonoString* text, MonoObject* image, int index,
                                                                  const ColorRGBAf* color)
{
    GUIStyle* style = StyleOrRecord(target);
    if (style == nullptr)
        return;
    UTF16String content = TextArgument(text);
    style->DrawCursor(ToRect(position), content, TextureArgument(image), index,
                      color != nullptr ? *color : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
}

extern "C" void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(GUIStyle* target,
                                                                              const ManagedRect* position,
                                                                              MonoString* text, MonoObject* image,
                                                                              int index, Vector2f* value)
{
    GUIStyle* style = StyleOrRecord(target);
    // The output is left untouched in both cases, but only the missing style is reported to the
    // script.
    if (style == nullptr || value == nullptr)
        return;
    UTF16String content = TextArgument(text);
    *value = style->GetCursorPixelPosition(ToRect(position), content, TextureArgument(image), index);
}

extern "C" int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(GUIStyle* target,
                                                                           const ManagedRect* position,
                                                                           MonoString* text, MonoObject* image,
                                                                           const Vector2f* point)
{
    GUIStyle* style = StyleOrRecord(target);
    // Index 0, the start of the text, is the answer when there is no style.
    if (style == nullptr)
        return 0;
    UTF16String content = TextArgument(text);
    return style->GetCursorStringIndex(ToRect(position), content, TextureArgument(image),
                                       point != nullptr ? *point : Vector2f(0.0f, 0.0f));
}

extern "C" void GUIStyle_CUSTOM_Internal_CalcSize(GUIStyle* target, MonoString* text, MonoObject* image,
                                                  Vector2f* value)
{
    GUIStyle* style = StyleOrRecord(target);
    // The style is tested first so that its absence is recorded even if there is nowhere to put
    // the size.
    if (style == nullptr || value == nullptr)
        return;
    UTF16String content = TextArgument(text);
    *value = style->CalcSize(content, TextureArgument(image));
}

extern "C" float GUIStyle_CUSTOM_Internal_CalcHeight(GUIStyle* target, MonoString* text, MonoObject* image,
                                                     float width)
{
    GUIStyle* style = StyleOrRecord(target);
    if (style == nullptr)
        return 0.0f;
    UTF16String content = TextArgument(text);
    return style->CalcHeight(content, TextureArgument(image), width);
}

extern "C" void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(GUIStyle* target, MonoString* text, MonoObject* image,
                                                         float* minWidth, float* maxWidth)
{
    GUIStyle* style = StyleOrRecord(target);
    // Both outputs are required, because they are passed on by reference; if one is missing,
    // neither is written.
    if (style == nullptr || minWidth == nullptr || maxWidth == nullptr)
        return;
    UTF16String content = TextArgument(text);
    style->CalcMinMaxWidth(content, TextureArgument(image), *minWidth, *maxWidth);
}

extern "C" float GUIStyle_CUSTOM_Internal_GetLineHeight(GUIStyle* target)
{
    GUIStyle* style = StyleOrRecord(target);
    return style != nullptr ? style->GetLineHeight() : 0.0f;
}

extern "C" float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists();
    // Gives the time of the last GUI event, or 0 without a manager, as the base for the cursor's
    // flashing.
    return gui != nullptr ? gui->GetLastEventTime() : 0.0f;
}

extern "C" void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font)
{
    // Anything that is not a font arrives as null, the same as passing no font.
    GUIStyle::SetDefaultFont(dynamic_pptr_cast<Font>(NativeObjectFromManagedIfExists(font)));
}

// GUISettings ----------------------------------------------------------------------

extern "C" float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    // A fixed value, the same for each skin and style.
    return 2.0f;
}

// GUIClip --------------------------------------------------------------------------

extern "C" void GUIClip_CUSTOM_Begin(MonoObject* managedEvent, int type)
{
    // The clip stack works on the native event record, so without an event nothing is begun and
    // the exception tells the script why.
    if (InputEvent* event = EventOrRecord(managedEvent))
        GUIClip::Begin(*event, type);
}

extern "C" void GUIClip_CUSTOM_End(int type)
{
    // Ending needs no event, so there is nothing to check and the call always reaches the clip
    // stack.
    GUIClip::End(type);
}

extern "C" void GUIClip_CUSTOM_EndThroughException()
{
    GUIClip::EndThroughException();
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_Push(MonoObject* managedEvent, int type, const ManagedRect* rect,
                                                  const Vector2f* scrollOffset, const Vector2f* renderOffset,
                                                  mono_bool resetOffset)
{
    InputEvent* event = EventOrRecord(managedEvent);
    if (event == nullptr)
        return;
    // Missing offsets count as zero and a missing rectangle as an empty one. Only a missing event
    // stops the push.
    GUIClip::Push(*event, type, ToRect(rect), scrollOffset != nullptr ? *scrollOffset : Vector2f(0.0f, 0.0f),
                  renderOffset != nullptr ? *renderOffset : Vector2f(0.0f, 0.0f), resetOffset != 0);
}

extern "C" void GUIClip_CUSTOM_Pop(MonoObject* managedEvent, int type)
{
    if (InputEvent* event = EventOrRecord(managedEvent))
        GUIClip::Pop(*event, type);
}

extern "C" void GUIClip_CUSTOM_Reapply(MonoObject* managedEvent, int type)
{
    if (InputEvent* event = EventOrRecord(managedEvent))
        GUIClip::Reapply(*event, type);
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* managedEvent, int type, const Matrix4x4f* matrix)
{
    InputEvent* event = EventOrRecord(managedEvent);
    // A null event has been recorded as an exception by now, while a null matrix is ignored and
    // the current one stays in force.
    if (event == nullptr || matrix == nullptr)
        return;
    GUIClip::SetMatrix(*event, type, *matrix);
}

extern "C" Matrix4x4f GUIClip_CUSTOM_GetMatrix()
{
    return GUIClip::GetMatrix();
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    // The point is converted in place, so the caller's own value is replaced; a null pointer is
    // skipped.
    if (point != nullptr)
        *point = GUIClip::Clip(*point);
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    if (point != nullptr)
        *point = GUIClip::Unclip(*point);
}

extern "C" ManagedRect GUIClip_CUSTOM_INTERNAL_CALL_Clip_Rect(const ManagedRect* rect)
{
    // Returns the result and leaves the input as it is, unlike Unclip_Rect, which overwrites its
    // argument. A null input is clipped as an empty rectangle.
    return FromRect(GUIClip::ClipRect(ToRect(rect)));
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(ManagedRect* rect)
{
    // ToRect makes a copy first, so writing the result over the input does not disturb the
    // calculation.
    if (rect != nullptr)
        *rect = FromRect(GUIClip::UnclipRect(ToRect(rect)));
}

extern "C" ManagedRect GUIClip_CUSTOM_get_topmostRect()
{
    return FromRect(GUIClip::GetTopRect());
}

extern "C" ManagedRect GUIClip_CUSTOM_get_visibleRect()
{
    return FromRect(GUIClip::GetVisibleRect());
}

extern "C" mono_bool GUIClip_CUSTOM_get_enabled()
{
    return GUIClip::GetEnabled();
}

extern "C" void GUIClip_CUSTOM_set_enabled(mono_bool enabled)
{
    GUIClip::SetEnabled(enabled != 0);
}

extern "C" void GUIClip_CUSTOM_INTERNAL_GetAbsoluteMousePosition(Vector2f* value)
{
    if (value != nullptr)
        *value = GUIClip::GetAbsoluteMousePosition();
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_SetAbsoluteMousePosition(const Vector2f* position)
{
    // A null position leaves the stored mouse position unchanged.
    if (position != nullptr)
        GUIClip::SetAbsoluteMousePosition(*position);
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_SetAbsoluteGUIScroll(const Vector2f* scroll)
{
    if (scroll != nullptr)
        GUIClip::SetAbsoluteGUIScroll(*scroll);
}

extern "C" void GUIClip_CUSTOM_INTERNAL_CALL_SetGUIClipRect(const ManagedRect* rect)
{
    // Null is not ignored here as it is in the setters above: it sets an empty rectangle at the
    // origin.
    SetGUIClipTextureRect(ToRect(rect));
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/GUIUtility.entries.inc"
