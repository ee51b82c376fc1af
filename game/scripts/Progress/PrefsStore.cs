using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

// The saveable component: writes the chosen public members of its game
// object's components into the player preferences and reads them back, under
// keys built from the save slot and an identifier the save manager hands in.
// It also writes its own identity, which saved references name, and for a
// copy made at run time the prefab's name the manager re-creates it from.
// A saveable below a run-time copy saves as a child of the copy's saveable.
public partial class PrefsStore : MonoBehaviour
{
    [NonSerialized] public string objectName;
    [NonSerialized] public List<PrefsStore> children = new List<PrefsStore>();
    public string saveName;
    public MemberSelection[] selections;
    [NonSerialized] public MemberSelectionFlags[] selectionFlags;
    [NonSerialized] public Object[] objects;
    [NonSerialized] public string key;
    [NonSerialized] public string recordKey;
    [NonSerialized] public string memberKey;
    [NonSerialized] public FieldInfo currentField;
    [NonSerialized] public PropertyInfo currentProperty;
    [NonSerialized] public Component currentTarget;
    [NonSerialized] public int registrationNumber;
    [NonSerialized] public Guid id = Guid.Empty;
    [NonSerialized] public bool isSpawned;
    [NonSerialized] public int containerIndex = NoCloneRoot;
    public int keyMode;
    [NonSerialized] public int recordIndex;

    public const int NoCloneRoot = -1;
    public const int CloneRootWithoutStore = -2;

    static readonly char[] listSeparator;
    static readonly MemberSelectionComparer selectionComparer;

    static PrefsStore()
    {
        listSeparator = new char[] { '^' };
        selectionComparer = new MemberSelectionComparer();
    }

    // Engine callbacks: every saveable has joined its clone root or the
    // scene's manager before any Start, where a pending load runs.
    void Awake() { Initialize(); }
    void OnEnable() { RegisterWithManager(); }

    public void Initialize()
    {
        objectName = gameObject.name;
        FindCloneRoot();
    }

    public void RegisterWithManager()
    {
        bool editing = Application.isEditor && !Application.isPlaying;
        if (containerIndex == NoCloneRoot && (!editing || registrationNumber == 0))
        {
            SceneSaveManager manager = SceneSaveManager.Instance;
            if (manager != null)
            {
                int number = manager.Register(this);
                if (editing)
                    registrationNumber = number;
            }
        }
        if (editing)
            RefreshSelectionFlags();
    }

    public Guid Id { get { return id; } }
    public string ObjectName { get { return objectName; } }
    public bool IsSpawned { get { return isSpawned; } set { isSpawned = value; } }

    public string PrefabName
    {
        get
        {
            int cut = objectName.LastIndexOf(Names.CloneSuffix, StringComparison.Ordinal);
            return cut < 0 ? objectName : objectName.Substring(0, cut);
        }
    }

    public void SetId(Guid g)
    {
        id = g;
        foreach (PrefsStore child in children)
        {
            if (child != null && child.id == Guid.Empty)
                child.SetId(Guid.NewGuid());
        }
    }

    public int AddChild(PrefsStore child)
    {
        children.Add(child);
        return children.Count - 1;
    }

    // The nearest ancestor named as a run-time copy owns this saveable.
    void FindCloneRoot()
    {
        Transform ancestor = transform.parent;
        while (ancestor != null && !ancestor.gameObject.name.EndsWith(Names.CloneSuffix, StringComparison.Ordinal))
            ancestor = ancestor.parent;
        if (ancestor == null)
        {
            containerIndex = NoCloneRoot;
            return;
        }
        PrefsStore root = (PrefsStore)ancestor.gameObject.GetComponent(typeof(PrefsStore));
        if (root == null)
        {
            Debug.LogError(string.Format(SaveLog.NoCloneRootStore, gameObject.name, ancestor.gameObject.name));
            containerIndex = CloneRootWithoutStore;
            return;
        }
        containerIndex = root.AddChild(this);
    }

    // Components ------------------------------------------------------------

    public void CollectObjects()
    {
        Component[] components = gameObject.GetComponents(typeof(Component));
        objects = new Object[components.Length + 1];
        objects[0] = gameObject;
        components.CopyTo(objects, 1);
    }

    // The component list as it stood at the first save, load or reference.
    public void EnsureObjects()
    {
        if (objects == null)
            CollectObjects();
    }

    public int IndexOfComponent(Object o)
    {
        if (objects == null)
            return -1;
        for (int i = 1; i < objects.Length; i++)
        {
            if (objects[i] == o)
                return i;
        }
        return -1;
    }

    public Object ComponentAt(int i)
    {
        if (objects == null || i < 0 || i >= objects.Length)
            return null;
        return objects[i];
    }

    // Selections --------------------------------------------------------------

    public int FindSelection(string typeName)
    {
        if (selections == null)
            return -1;
        for (int i = 0; i < selections.Length; i++)
        {
            if (string.Equals(selections[i].typeName, typeName))
                return i;
        }
        return -1;
    }

    public int AddSelection(int objectIndex)
    {
        MemberSelection added = new MemberSelection();
        added.typeName = objects[objectIndex].GetType().Name;
        added.componentIndex = objectIndex;
        List<MemberSelection> grown = selections == null ? new List<MemberSelection>() : new List<MemberSelection>(selections);
        grown.Add(added);
        selections = grown.ToArray();
        return selections.Length - 1;
    }

    public void RemoveEmptySelections()
    {
        if (selections != null)
            selections = Array.FindAll(selections, selection => !selection.IsEmpty());
    }

    public void TidySelections()
    {
        if (selections == null)
            return;
        MemberSelection[] kept = Array.FindAll(selections, selection => !selection.IsEmpty());
        foreach (MemberSelection selection in kept)
            selection.SortNames();
        Array.Sort(kept, selectionComparer);
        selections = kept;
    }

    public void RefreshSelectionFlags()
    {
        CollectObjects();
        selectionFlags = new MemberSelectionFlags[objects.Length];
        for (int c = 0; c < objects.Length; c++)
        {
            if (objects[c] == null)
                continue;
            FieldInfo[] fields = objects[c].GetType().GetFields();
            PropertyInfo[] properties = objects[c].GetType().GetProperties();
            selectionFlags[c].fieldFlags = new bool[fields.Length];
            selectionFlags[c].propertyFlags = new bool[properties.Length];
            if (selections == null)
                continue;
            recordIndex = FindSelection(objects[c].GetType().Name);
            if (recordIndex < 0 || selections[recordIndex].IsEmpty())
                continue;
            for (int k = 0; k < fields.Length; k++)
                selectionFlags[c].fieldFlags[k] = StringArrays.Contains(fields[k].Name, selections[recordIndex].fieldNames);
            for (int k = 0; k < properties.Length; k++)
                selectionFlags[c].propertyFlags[k] = StringArrays.Contains(properties[k].Name, selections[recordIndex].propertyNames);
        }
    }

    public void ApplyFieldFlag(int objectIndex, int fieldIndex)
    {
        string name = objects[objectIndex].GetType().GetFields()[fieldIndex].Name;
        ApplyFlag(objectIndex, selectionFlags[objectIndex].fieldFlags[fieldIndex], name, true);
    }

    public void ApplyPropertyFlag(int objectIndex, int propertyIndex)
    {
        string name = objects[objectIndex].GetType().GetProperties()[propertyIndex].Name;
        ApplyFlag(objectIndex, selectionFlags[objectIndex].propertyFlags[propertyIndex], name, false);
    }

    void ApplyFlag(int objectIndex, bool ticked, string name, bool isField)
    {
        recordIndex = FindSelection(objects[objectIndex].GetType().Name);
        if (ticked)
        {
            if (recordIndex < 0)
                recordIndex = AddSelection(objectIndex);
            if (isField)
                selections[recordIndex].AddFieldName(name);
            else
                selections[recordIndex].AddPropertyName(name);
        }
        else if (recordIndex >= 0)
        {
            if (isField)
                selections[recordIndex].RemoveFieldName(name);
            else
                selections[recordIndex].RemovePropertyName(name);
            RemoveEmptySelections();
        }
    }

    // Saving and loading ------------------------------------------------------

    // The key prefix of this saveable's record; in modes 1 and 2 the record
    // is also listed so that deleting a profile finds it.
    string RecordPrefix(string p, int n, string d, bool listRecord)
    {
        switch (keyMode)
        {
        case 0:
            return ProgressStore.SlotPrefix(p, n) + d + SaveKeys.Separator;
        case 1:
            if (listRecord)
                ProgressStore.AddToList(p, saveName);
            return p + SaveKeys.Separator + saveName + SaveKeys.Separator;
        case 2:
            if (listRecord)
                ProgressStore.AddToGlobalList(saveName);
            return SaveKeys.GlobalList + saveName + SaveKeys.Separator;
        default:
            return key;
        }
    }

    string ChildIdentifier(string d, int i)
    {
        return d + SaveKeys.ChildMark + ProgressStore.Number(i);
    }

    string RecordKey(int r)
    {
        return key + ProgressStore.Number(r) + SaveKeys.Separator;
    }

    static string MemberKey(string recordKey, string mark, int index)
    {
        return recordKey + mark + ProgressStore.Number(index);
    }

    // The component a selection reads, or null (with one error) when the
    // scene data no longer fits the object.
    Component SelectedComponent(MemberSelection selection)
    {
        Object selected = selection.componentIndex > 0 ? ComponentAt(selection.componentIndex) : null;
        if (selected == null || selected.GetType().Name != selection.typeName)
        {
            Debug.LogError(string.Format(SaveLog.BadSelection, objectName, selection.typeName, selection.componentIndex));
            return null;
        }
        return (Component)selected;
    }

    static FieldInfo FindField(Type type, string name)
    {
        return type.GetField(name);
    }

    // Indexers are listed by their name too ("Item"); a name picks the first
    // property without index parameters.
    static PropertyInfo FindProperty(Type type, string name)
    {
        foreach (PropertyInfo property in type.GetProperties())
        {
            if (property.Name == name && property.GetIndexParameters().Length == 0)
                return property;
        }
        return null;
    }

    public void SaveState(string p, int n, string d)
    {
        EnsureObjects();
        if (selections == null)
            return;
        TidySelections();
        key = RecordPrefix(p, n, d, true);
        if (isSpawned)
            PlayerPrefs.SetString(key + SaveKeys.Name, PrefabName);
        PlayerPrefs.SetString(key + SaveKeys.Identity, id.ToString(SaveKeys.IdentityFormat));
        for (int r = 0; r < selections.Length; r++)
        {
            MemberSelection selection = selections[r];
            recordKey = RecordKey(r);
            Component target = SelectedComponent(selection);
            if (target == null)
                continue;
            Type type = target.GetType();
            for (int f = 0; f < selection.fieldNames.Length; f++)
            {
                currentField = FindField(type, selection.fieldNames[f]);
                if (currentField == null)
                    continue;
                memberKey = MemberKey(recordKey, SaveKeys.FieldMark, f);
                SaveMember(memberKey, currentField.FieldType, currentField.GetValue(target), true);
            }
            currentField = null;
            for (int j = 0; j < selection.propertyNames.Length; j++)
            {
                currentProperty = FindProperty(type, selection.propertyNames[j]);
                if (currentProperty == null || !currentProperty.CanRead)
                    continue;
                memberKey = MemberKey(recordKey, SaveKeys.PropertyMark, j);
                SaveMember(memberKey, currentProperty.PropertyType, currentProperty.GetValue(target, null), false);
            }
            currentProperty = null;
        }
        for (int i = 0; i < children.Count; i++)
            children[i].SaveState(p, n, ChildIdentifier(d, i));
    }

    static void SaveMember(string memberKey, Type declared, object value, bool compositeAllowed)
    {
        if (declared.IsArray)
            SaveArray(memberKey, value);
        else if (compositeAllowed && !IsSupportedType(declared) && IsComposite(declared))
            SaveComposite(memberKey, value);
        else
            SaveValue(memberKey, value);
    }

    public void LoadState(string p, int n, string d)
    {
        EnsureObjects();
        if (selections == null)
            return;
        TidySelections();
        key = RecordPrefix(p, n, d, false);
        LoadIdentity();
        for (int r = 0; r < selections.Length; r++)
        {
            MemberSelection selection = selections[r];
            recordKey = RecordKey(r);
            currentTarget = SelectedComponent(selection);
            if (currentTarget == null)
                continue;
            Type type = currentTarget.GetType();
            for (int f = 0; f < selection.fieldNames.Length; f++)
            {
                currentField = FindField(type, selection.fieldNames[f]);
                if (currentField == null)
                    continue;
                memberKey = MemberKey(recordKey, SaveKeys.FieldMark, f);
                LoadField(currentField);
            }
            currentField = null;
            for (int j = 0; j < selection.propertyNames.Length; j++)
            {
                currentProperty = FindProperty(type, selection.propertyNames[j]);
                if (currentProperty == null || !currentProperty.CanWrite)
                    continue;
                memberKey = MemberKey(recordKey, SaveKeys.PropertyMark, j);
                LoadProperty(currentProperty);
            }
            currentProperty = null;
        }
        for (int i = 0; i < children.Count; i++)
            children[i].LoadState(p, n, ChildIdentifier(d, i));
    }

    // A stored identity that is no identifier (an edited file) leaves the
    // saveable its own, so references to it still resolve within the run.
    void LoadIdentity()
    {
        string identityKey = key + SaveKeys.Identity;
        string text = PlayerPrefs.GetString(identityKey, Guid.Empty.ToString(SaveKeys.IdentityFormat));
        try
        {
            id = new Guid(text);
        }
        catch (FormatException)
        {
            Debug.LogError(string.Format(SaveLog.BadIdentity, identityKey, objectName));
        }
    }

    void LoadField(FieldInfo field)
    {
        Type declared = field.FieldType;
        try
        {
            object value;
            if (declared.IsArray)
                value = LoadArray(memberKey, declared);
            else if (IsSupportedType(declared))
                value = LoadValue(memberKey, declared);
            else if (IsComposite(declared))
                value = LoadComposite(memberKey, declared);
            else
                return;
            if (value != KeepValue)
                field.SetValue(currentTarget, value);
        }
        catch (Exception failure)
        {
            ReportLoadFailure(memberKey, declared, failure);
        }
    }

    void LoadProperty(PropertyInfo property)
    {
        Type declared = property.PropertyType;
        try
        {
            object value = declared.IsArray ? LoadArray(memberKey, declared) : LoadValue(memberKey, declared);
            if (value != KeepValue)
                property.SetValue(currentTarget, value, null);
        }
        catch (Exception failure)
        {
            ReportLoadFailure(memberKey, declared, failure);
        }
    }

    // One error per member; the load goes on with the next one. A stored
    // text the codec refuses (an edited file) costs its member alone. Any
    // other failure is the game's own code failing (a constructor, a
    // setter), whatever its kind: the restored state is not what was saved,
    // and saving it would write it over the player's progress, so nothing
    // more is saved in this run.
    static void ReportLoadFailure(string key, Type declared, Exception failure)
    {
        if (failure is TargetInvocationException && failure.InnerException != null)
            failure = failure.InnerException;
        RefusedSaveText refused = failure as RefusedSaveText;
        if (refused != null)
        {
            Debug.LogError(refused.HasOwnMessage ? refused.Message : string.Format(SaveLog.BadValue, key, declared.Name));
            return;
        }
        Debug.LogError(failure.Message);
        PlayerPrefs.TurnOffSaving(string.Format(SaveLog.RestoreFailed, key, failure.GetType().Name));
    }
}
