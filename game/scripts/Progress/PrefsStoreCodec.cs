using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

// How one member value, an array or a small serializable composite is
// written into the player preferences and read back for a declared type.
// Kinds match by exact type (any component for the reference kinds): Mono
// takes an enum array for an int array, and such an array is no kind here.
// Numbers are written and read in the invariant culture, so a save made
// under one language reads back whole under any other.
public partial class PrefsStore
{
    // A load that leaves its member as it is.
    static readonly object KeepValue = new object();

    const char ValueSeparator = '\t';
    const NumberStyles FloatStyle = NumberStyles.Float | NumberStyles.AllowThousands;
    const string TrueWord = "True";
    const string FalseWord = "False";
    // How the engine writes a float that is no finite number, either sign.
    const string EngineNotANumber = "nan";
    const string EngineInfinity = "inf";

    public static bool IsSupportedType(Type type)
    {
        return type == typeof(float) || type == typeof(int) || type == typeof(bool) || type == typeof(string) ||
               type == typeof(Color) || type == typeof(Vector2) || type == typeof(Vector3) || type == typeof(Quaternion) ||
               type == typeof(float[]) || type == typeof(int[]) || type == typeof(bool[]) || type == typeof(string[]) ||
               type == typeof(Color[]) || type == typeof(Vector2[]) || type == typeof(Vector3[]) || type == typeof(Quaternion[]) ||
               type.IsEnum || type == typeof(Component) || type == typeof(Component[]) ||
               type == typeof(GameObject) || type == typeof(GameObject[]);
    }

    // A composite is one of the game's own serializable types: the class
    // library's (a List among them) are not taken apart.
    static bool IsComposite(Type type)
    {
        return type.IsSerializable && !type.IsAbstract && !type.IsInterface &&
               type.Assembly != typeof(object).Assembly && !typeof(Object).IsAssignableFrom(type);
    }

    // Single values -----------------------------------------------------------

    public static void SaveValue(string key, object value)
    {
        if (value == null)
            return;
        Type type = value.GetType();
        if (type == typeof(float))
            PlayerPrefs.SetFloat(key, (float)value);
        else if (type == typeof(int))
            PlayerPrefs.SetInt(key, (int)value);
        else if (type.IsEnum)
            PlayerPrefs.SetString(key, value.ToString());
        else if (type == typeof(bool))
            SetBool(key, (bool)value);
        else if (type == typeof(string))
            PlayerPrefs.SetString(key, (string)value);
        else if (type == typeof(Color))
            SetColor(key, (Color)value);
        else if (type == typeof(Vector2))
            SetVector2(key, (Vector2)value);
        else if (type == typeof(Vector3))
            SetVector3(key, (Vector3)value);
        else if (type == typeof(Quaternion))
            SetQuaternion(key, (Quaternion)value);
        else if (value is Component)
            SetComponent(key, (Component)value);
        else if (value is GameObject)
            SetGameObject(key, (GameObject)value);
    }

    public object LoadValue(string key, Type type)
    {
        if (type == typeof(float))
            return FloatFromText(key);
        if (type == typeof(int))
            return IntFromText(key);
        if (type.IsEnum)
            return EnumFromName(key, PlayerPrefs.HasKey(key) ? PlayerPrefs.GetString(key) : null, type);
        if (type == typeof(bool))
            return GetBool(key);
        if (type == typeof(string))
            return PlayerPrefs.GetString(key);
        if (type == typeof(Color))
            return GetColor(key);
        if (type == typeof(Vector2))
            return GetVector2(key);
        if (type == typeof(Vector3))
            return GetVector3(key);
        if (type == typeof(Quaternion))
            return GetQuaternion(key);
        if (type == typeof(Component) || type == typeof(GameObject))
            return GetReference(key);
        return null;
    }

    // The engine reads text that is no number as 0; a stored int that does
    // not parse (an edited file) is reported instead, and its member keeps
    // its value.
    static object IntFromText(string key)
    {
        if (!PlayerPrefs.HasKey(key))
            return PlayerPrefs.GetInt(key);
        int value;
        if (!int.TryParse(PlayerPrefs.GetString(key), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value))
            throw new RefusedSaveText();
        return value;
    }

    // The engine reads a text that holds no number as 0, and so its own
    // text of a float that is no finite number: the first is reported, its
    // member keeping its value; the second comes back as what was saved, for
    // the member's owner to put back in range.
    static object FloatFromText(string key)
    {
        float value = PlayerPrefs.GetFloat(key);
        if (value != 0f || !PlayerPrefs.HasKey(key))
            return value;
        string text = PlayerPrefs.GetString(key).Trim();
        string magnitude = text.TrimStart('+', '-');
        bool negative = text.StartsWith("-", StringComparison.Ordinal);
        if (magnitude == EngineNotANumber)
            return float.NaN;
        if (magnitude == EngineInfinity)
            return negative ? float.NegativeInfinity : float.PositiveInfinity;
        double number;
        if (!double.TryParse(text, FloatStyle, CultureInfo.InvariantCulture, out number))
            throw new RefusedSaveText();
        return value;
    }

    // Only a name of the type itself: Enum.Parse also takes "1",
    // "English,Deutsch" and " Deutsch ", none of which the game writes. A
    // language an earlier version offered is the first one now.
    static object EnumFromName(string key, string name, Type type)
    {
        if (type == typeof(Language) && name != null && Array.IndexOf(Texts.RetiredLanguages, name) >= 0)
        {
            Language first = (Language)Enum.GetValues(type).GetValue(0);
            Debug.LogWarning(string.Format(Texts.RetiredLanguage, key, name, first));
            return first;
        }
        if (name == null || Array.IndexOf(Enum.GetNames(type), name) < 0)
            throw new RefusedSaveText(string.Format(SaveLog.BadEnumName, key, name ?? "", type.Name));
        return Enum.Parse(type, name);
    }

    public static void SetBool(string key, bool b) { PlayerPrefs.SetInt(key, b ? 1 : 0); }
    // 1 is true, 0 and no entry false. Any other number, NaN or a text is
    // refused (an edited file): read as false it would turn a switch off.
    public static bool GetBool(string key)
    {
        if (!PlayerPrefs.HasKey(key))
            return false;
        int value;
        if (!int.TryParse(PlayerPrefs.GetString(key).Trim(), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture,
                          out value) || (value != 0 && value != 1))
            throw new RefusedSaveText();
        return value == 1;
    }

    public static void SetColor(string key, Color value) { PlayerPrefs.SetString(key, ColorToText(value)); }
    public static void SetVector2(string key, Vector2 value) { PlayerPrefs.SetString(key, Vector2ToText(value)); }
    public static void SetVector3(string key, Vector3 value) { PlayerPrefs.SetString(key, Vector3ToText(value)); }
    public static void SetQuaternion(string key, Quaternion value) { PlayerPrefs.SetString(key, QuaternionToText(value)); }

    public static Color GetColor(string key) { return TextToColor(PlayerPrefs.GetString(key)); }
    public static Vector2 GetVector2(string key) { return TextToVector2(PlayerPrefs.GetString(key)); }
    public static Vector3 GetVector3(string key) { return TextToVector3(PlayerPrefs.GetString(key)); }
    public static Quaternion GetQuaternion(string key) { return TextToQuaternion(PlayerPrefs.GetString(key)); }

    public static string ColorToText(Color c) { return JoinNumbers(c.r, c.g, c.b, c.a); }
    public static string Vector2ToText(Vector2 v) { return JoinNumbers(v.x, v.y); }
    public static string Vector3ToText(Vector3 v) { return JoinNumbers(v.x, v.y, v.z); }
    public static string QuaternionToText(Quaternion q) { return JoinNumbers(q.x, q.y, q.z, q.w); }

    public static Color TextToColor(string text)
    {
        float[] c = SplitNumbers(text, 4);
        return c == null ? Color.white : new Color(c[0], c[1], c[2], c[3]);
    }

    public static Vector2 TextToVector2(string text)
    {
        float[] v = SplitNumbers(text, 2);
        return v == null ? new Vector2(0f, 0f) : new Vector2(v[0], v[1]);
    }

    public static Vector3 TextToVector3(string text)
    {
        float[] v = SplitNumbers(text, 3);
        return v == null ? Vector3.zero : new Vector3(v[0], v[1], v[2]);
    }

    public static Quaternion TextToQuaternion(string text)
    {
        float[] q = SplitNumbers(text, 4);
        return q == null ? Quaternion.identity : new Quaternion(q[0], q[1], q[2], q[3]);
    }

    // "R" keeps every digit a float needs: the default text keeps seven, so
    // 1.00000012 would come back as 1.
    static string FloatText(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    static float ParseFloat(string text)
    {
        float value;
        if (!float.TryParse(text, FloatStyle, CultureInfo.InvariantCulture, out value))
            throw new RefusedSaveText();
        return value;
    }

    static string JoinNumbers(params float[] values)
    {
        string[] texts = new string[values.Length];
        for (int i = 0; i < values.Length; i++)
            texts[i] = FloatText(values[i]);
        return string.Join("\t", texts);
    }

    // The numbers of a text of exactly count parts; null for any other count.
    static float[] SplitNumbers(string text, int count)
    {
        string[] parts = text.Split(ValueSeparator);
        if (parts.Length != count)
            return null;
        float[] values = new float[count];
        for (int i = 0; i < count; i++)
            values[i] = ParseFloat(parts[i]);
        return values;
    }

    static bool ParseBoolWord(string text)
    {
        string word = text.Trim();
        if (string.Equals(word, TrueWord, StringComparison.OrdinalIgnoreCase))
            return true;
        if (string.Equals(word, FalseWord, StringComparison.OrdinalIgnoreCase))
            return false;
        throw new RefusedSaveText();
    }

    // References ----------------------------------------------------------------

    public static void SetComponent(string key, Component c)
    {
        PlayerPrefs.SetString(key, SceneSaveManager.GetReference(c).ToString());
    }

    public static void SetGameObject(string key, GameObject g)
    {
        PlayerPrefs.SetString(key, SceneSaveManager.GetReference(g).ToString());
    }

    public object GetReference(string key)
    {
        return QueueReference(PlayerPrefs.GetString(key));
    }

    // The member holds null until the manager, after the whole load, assigns
    // the object the reference names.
    public object QueueReference(string text)
    {
        ObjectReference reference;
        try
        {
            reference = new ObjectReference(text);
        }
        catch (FormatException)
        {
            throw new RefusedSaveText();
        }
        if (reference.id == Guid.Empty || reference.index == -1)
            return null;
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.AddReferenceFixup(CurrentMember(), reference, currentTarget);
        return null;
    }

    MemberInfo CurrentMember()
    {
        return currentField != null ? (MemberInfo)currentField : currentProperty;
    }

    // Arrays --------------------------------------------------------------------

    public static void SaveArray(string key, object value)
    {
        if (value == null)
            return;
        Type type = value.GetType();
        if (type == typeof(float[]))
            SetFloatArray(key, (float[])value);
        else if (type == typeof(int[]))
            SetIntArray(key, (int[])value);
        else if (type == typeof(Enum[]))
            SetEnumArray(key, (Enum[])value);
        else if (type == typeof(bool[]))
            SetBoolArray(key, (bool[])value);
        else if (type == typeof(string[]))
            SetStringArray(key, (string[])value);
        else if (type == typeof(Color[]))
            SetColorArray(key, (Color[])value);
        else if (type == typeof(Vector2[]))
            SetVector2Array(key, (Vector2[])value);
        else if (type == typeof(Vector3[]))
            SetVector3Array(key, (Vector3[])value);
        else if (type == typeof(Quaternion[]))
            SetQuaternionArray(key, (Quaternion[])value);
        else if (value is Component[])
            SetComponentArray(key, (Component[])value);
        else if (type == typeof(GameObject[]))
            SetGameObjectArray(key, (GameObject[])value);
    }

    public object LoadArray(string key, Type type)
    {
        if (type == typeof(float[]))
            return GetFloatArray(key);
        if (type == typeof(int[]))
            return GetIntArray(key);
        // The names do not say which enumeration they belong to.
        if (type == typeof(Enum[]))
            return KeepValue;
        if (type == typeof(bool[]))
            return GetBoolArray(key);
        if (type == typeof(string[]))
            return GetStringArray(key);
        if (type == typeof(Color[]))
            return GetColorArray(key);
        if (type == typeof(Vector2[]))
            return GetVector2Array(key);
        if (type == typeof(Vector3[]))
            return GetVector3Array(key);
        if (type == typeof(Quaternion[]))
            return GetQuaternionArray(key);
        if (type == typeof(Component[]))
            return GetComponentArray(key);
        if (type == typeof(GameObject[]))
            return GetGameObjectArray(key);
        return null;
    }

    // An empty array writes nothing: the entry keeps what was saved before.
    static void SetArrayText<T>(string key, T[] values, char separator, Func<T, string> text)
    {
        if (values == null || values.Length == 0)
            return;
        string[] texts = new string[values.Length];
        for (int i = 0; i < values.Length; i++)
            texts[i] = text(values[i]);
        PlayerPrefs.SetString(key, string.Join(separator.ToString(), texts));
    }

    static T[] GetArrayParts<T>(string key, char separator, Func<string, T> parse)
    {
        string[] parts = PlayerPrefs.GetString(key).Split(separator);
        T[] values = new T[parts.Length];
        for (int i = 0; i < parts.Length; i++)
            values[i] = parse(parts[i]);
        return values;
    }

    static string IntText(int value) { return value.ToString(CultureInfo.InvariantCulture); }
    static int ParseInt(string text)
    {
        int value;
        if (!int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            throw new RefusedSaveText();
        return value;
    }
    static string BoolWord(bool value) { return value ? TrueWord : FalseWord; }
    static string Same(string text) { return text; }
    static string EnumName(Enum value) { return value.ToString(); }

    public static void SetFloatArray(string key, float[] values) { SetArrayText(key, values, ValueSeparator, FloatText); }
    public static void SetIntArray(string key, int[] values) { SetArrayText(key, values, ValueSeparator, IntText); }
    public static void SetEnumArray(string key, Enum[] values) { SetArrayText(key, values, listSeparator[0], EnumName); }
    public static void SetBoolArray(string key, bool[] values) { SetArrayText(key, values, ValueSeparator, BoolWord); }
    public static void SetStringArray(string key, string[] values) { SetArrayText(key, values, listSeparator[0], Same); }
    public static void SetColorArray(string key, Color[] values) { SetArrayText(key, values, listSeparator[0], ColorToText); }
    public static void SetVector2Array(string key, Vector2[] values) { SetArrayText(key, values, listSeparator[0], Vector2ToText); }
    public static void SetVector3Array(string key, Vector3[] values) { SetArrayText(key, values, listSeparator[0], Vector3ToText); }
    public static void SetQuaternionArray(string key, Quaternion[] values) { SetArrayText(key, values, listSeparator[0], QuaternionToText); }

    public static void SetComponentArray(string key, Component[] values)
    {
        SetArrayText(key, values, listSeparator[0], c => SceneSaveManager.GetReference(c).ToString());
    }

    public static void SetGameObjectArray(string key, GameObject[] values)
    {
        SetArrayText(key, values, listSeparator[0], g => SceneSaveManager.GetReference(g).ToString());
    }

    public static float[] GetFloatArray(string key) { return GetArrayParts(key, ValueSeparator, ParseFloat); }
    public static int[] GetIntArray(string key) { return GetArrayParts(key, ValueSeparator, ParseInt); }
    public static bool[] GetBoolArray(string key) { return GetArrayParts(key, ValueSeparator, ParseBoolWord); }
    public static string[] GetStringArray(string key) { return GetArrayParts(key, listSeparator[0], Same); }
    public static Color[] GetColorArray(string key) { return GetArrayParts(key, listSeparator[0], TextToColor); }
    public static Vector2[] GetVector2Array(string key) { return GetArrayParts(key, listSeparator[0], TextToVector2); }
    public static Vector3[] GetVector3Array(string key) { return GetArrayParts(key, listSeparator[0], TextToVector3); }
    public static Quaternion[] GetQuaternionArray(string key) { return GetArrayParts(key, listSeparator[0], TextToQuaternion); }

    public Component[] GetComponentArray(string key)
    {
        return (Component[])QueueReferences(key, typeof(Component));
    }

    public GameObject[] GetGameObjectArray(string key)
    {
        return (GameObject[])QueueReferences(key, typeof(GameObject));
    }

    // One null per stored reference now; the manager assigns the objects it
    // finds after the load.
    Array QueueReferences(string key, Type elementType)
    {
        string[] texts = PlayerPrefs.GetString(key).Split(listSeparator);
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.AddReferenceFixup(CurrentMember(), texts, currentTarget);
        return Array.CreateInstance(elementType, texts.Length);
    }

    // Composites ----------------------------------------------------------------

    // The member key itself lists the fields written below it, so that a
    // record deleted without its objects at hand (a profile's) takes them too.
    public static void SaveComposite(string key, object value)
    {
        if (value == null)
            return;
        List<string> written = new List<string>();
        foreach (FieldInfo field in value.GetType().GetFields())
        {
            if (field.IsLiteral)
                continue;
            string fieldKey = key + SaveKeys.Separator + field.Name;
            if (field.FieldType.IsArray)
                SaveArray(fieldKey, field.GetValue(value));
            else
                SaveValue(fieldKey, field.GetValue(value));
            written.Add(field.Name);
        }
        PlayerPrefs.SetString(key, string.Join(listSeparator[0].ToString(), written.ToArray()));
    }

    // A member's key, and the fields a composite wrote below it.
    public static bool DeleteMember(string key)
    {
        if (!PlayerPrefs.HasKey(key))
            return false;
        foreach (string field in PlayerPrefs.GetString(key).Split(listSeparator))
        {
            if (field.Length != 0)
                PlayerPrefs.DeleteKey(key + SaveKeys.Separator + field);
        }
        PlayerPrefs.DeleteKey(key);
        return true;
    }

    // A field that does not decode keeps the value the constructor gave it.
    // A composite never saved under the key leaves its member as it is:
    // its fields' keys are missing too, and would each be reported.
    public object LoadComposite(string key, Type type)
    {
        if (!PlayerPrefs.HasKey(key))
            return KeepValue;
        string[] written = PlayerPrefs.GetString(key).Split(listSeparator);
        object composite = Activator.CreateInstance(type);
        foreach (FieldInfo field in type.GetFields())
        {
            if (field.IsLiteral)
                continue;
            string fieldKey = key + SaveKeys.Separator + field.Name;
            // A table the composite never wrote (one a newer game added to
            // it) keeps the constructor's: an older save holds none, and an
            // absent text reads as no table of numbers. An absent single
            // value reads as its kind's zero, as it always has.
            if (field.FieldType.IsArray && Array.IndexOf(written, field.Name) < 0 && !PlayerPrefs.HasKey(fieldKey))
                continue;
            try
            {
                // A value is always written; one the composite lists that
                // reads as absent was removed, or is of a kind the store
                // does not read (another program's).
                if (field.FieldType.IsValueType && Array.IndexOf(written, field.Name) >= 0 && !PlayerPrefs.HasKey(fieldKey))
                    throw new RefusedSaveText();
                object value = field.FieldType.IsArray ? LoadArray(fieldKey, field.FieldType) : LoadValue(fieldKey, field.FieldType);
                if (value != KeepValue)
                    field.SetValue(composite, value);
            }
            catch (Exception failure)
            {
                ReportLoadFailure(fieldKey, field.FieldType, failure);
            }
        }
        return composite;
    }
}
