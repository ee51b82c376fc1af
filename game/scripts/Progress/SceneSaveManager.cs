using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

public delegate void StartedHandler();
public delegate void BeforeSaveHandler();

// The scene's registry of saveables: writes all of them under one save slot
// and reads them back, re-creates the objects spawned at run time and then
// restores the references between saved objects. Game time stands still
// while it saves or loads. Slots and profiles are ProgressStore's.
public class SceneSaveManager : MonoBehaviour
{
    public PrefsStore[] fixedObjects = new PrefsStore[0];
    [NonSerialized] public List<PrefsStore> spawnedObjects = new List<PrefsStore>();
    [NonSerialized] public List<PrefsStore> extraObjects = new List<PrefsStore>();
    [NonSerialized] public List<PrefsStore> sceneObjects = new List<PrefsStore>();
    public GameObject[] prefabs = new GameObject[0];
    public string[] prefabNames = new string[0];
    [NonSerialized] public List<StartedHandler> startedCallbacks = new List<StartedHandler>();
    [NonSerialized] public List<BeforeSaveHandler> beforeSaveCallbacks = new List<BeforeSaveHandler>();
    [NonSerialized] public List<ReferenceFixup> pendingReferences = new List<ReferenceFixup>();
    [NonSerialized] public Func<GameObject, string> assetPathSource;
    [NonSerialized] public bool hasLoaded;
    [NonSerialized] public bool isStarted;
    [NonSerialized] public int fixedDone;
    [NonSerialized] public int spawnedDone;
    [NonSerialized] public int sceneDone;
    [NonSerialized] public float savedTimeScale;

    static SceneSaveManager instance;

    // Engine equality: the manager of a level that was unloaded is none.
    public static SceneSaveManager Instance
    {
        get
        {
            if (instance == null)
            {
                instance = (SceneSaveManager)FindFirstObjectOfType(typeof(SceneSaveManager));
                if (instance == null && Application.isEditor && !Application.isPlaying)
                    instance = (SceneSaveManager)new GameObject(SaveKeys.ManagerObject).AddComponent(typeof(SceneSaveManager));
            }
            return instance;
        }
    }

    public static bool HasInstance { get { return instance != null; } }

    public static bool HasSave(string p, int n)
    {
        return ProgressStore.HasSave(p, n);
    }

    public static string GetPrefabName(string path)
    {
        string name = path.Substring(path.LastIndexOf('/') + 1);
        int suffix = name.LastIndexOf(SaveKeys.PrefabSuffix, StringComparison.Ordinal);
        return suffix < 0 ? name : name.Substring(0, suffix);
    }

    public static ObjectReference GetReference(GameObject g)
    {
        PrefsStore store = StoreOf(g);
        return store == null ? new ObjectReference() : new ObjectReference(store.Id, 0);
    }

    // The saveable's component list is taken now when no save or load has
    // taken it yet: a saveable written after the one that refers to it must
    // not lose the reference.
    public static ObjectReference GetReference(Component c)
    {
        PrefsStore store = c == null ? null : StoreOf(c.gameObject);
        if (store == null)
            return new ObjectReference();
        store.EnsureObjects();
        return new ObjectReference(store.Id, store.IndexOfComponent(c));
    }

    static PrefsStore StoreOf(GameObject g)
    {
        return g == null ? null : (PrefsStore)g.GetComponent(typeof(PrefsStore));
    }

    // Engine callbacks ----------------------------------------------------------

    void Awake()
    {
        if (instance != null && instance != this)
        {
            Debug.Log(instance.gameObject.name);
            Debug.LogError(SaveLog.DuplicateManager);
        }
        instance = this;
    }

    // A pending load belongs to the level its slot was saved in; reaching
    // another level first (a load that failed or was overtaken) drops it.
    // The level starts even when its load fails.
    void Start()
    {
        CollectSceneObjects();
        try
        {
            if (ProgressStore.LoadPending)
            {
                if (Application.loadedLevelName == ProgressStore.SavedLevelName)
                    Load(ProgressStore.GetCurrentProfile(), ProgressStore.CurrentSlot);
                else
                {
                    Debug.LogWarning(string.Format(SaveLog.StalePendingLoad, ProgressStore.SavedLevelName, Application.loadedLevelName));
                    ProgressStore.ClearLoadPending();
                }
            }
        }
        finally
        {
            isStarted = true;
            RunStartedCallbacks();
        }
    }

    // Registration ----------------------------------------------------------------

    public int Register(PrefsStore s)
    {
        if (IsSpawned(s))
            return RegisterSpawned(s);
        int known = Array.IndexOf(fixedObjects, s);
        if (known >= 0)
            return known + 1;
        if (fixedObjects.Length == 0)
        {
            fixedObjects = new PrefsStore[] { s };
            return 1;
        }
        if (fixedObjects[fixedObjects.Length - 1] == null)
        {
            fixedObjects[fixedObjects.Length - 1] = s;
            return fixedObjects.Length;
        }
        // Destroyed after this frame, not at once: the engine cannot destroy
        // a behaviour inside its own enable callback, where this runs.
        foreach (PrefsStore other in fixedObjects)
        {
            if (other != null && other.gameObject == s.gameObject)
            {
                Destroy(s);
                return 0;
            }
        }
        PrefsStore[] grown = new PrefsStore[fixedObjects.Length + 1];
        fixedObjects.CopyTo(grown, 0);
        grown[fixedObjects.Length] = s;
        fixedObjects = grown;
        return fixedObjects.Length;
    }

    public int RegisterSpawned(PrefsStore s)
    {
        int known = spawnedObjects.IndexOf(s);
        if (known >= 0)
            return known + 1;
        s.IsSpawned = true;
        spawnedObjects.Add(s);
        return spawnedObjects.Count;
    }

    public bool IsSpawned(PrefsStore s)
    {
        return s.ObjectName != null && s.ObjectName.EndsWith(Names.CloneSuffix, StringComparison.Ordinal);
    }

    public void Unregister(PrefsStore s)
    {
        int known = Array.IndexOf(fixedObjects, s);
        if (known >= 0)
        {
            fixedObjects[known] = null;
            Cleanup();
        }
        else
            spawnedObjects.Remove(s);
    }

    // The saveables of the scene the registrations did not bring: those of
    // objects kept across level loads among them. Copies and the saveables
    // below them are saved through their own entries.
    public int CollectSceneObjects()
    {
        Object[] found = FindObjectsOfType(typeof(PrefsStore));
        foreach (Object item in found)
        {
            PrefsStore store = (PrefsStore)item;
            if (Array.IndexOf(fixedObjects, store) < 0 && !spawnedObjects.Contains(store) &&
                !sceneObjects.Contains(store) && store.containerIndex == PrefsStore.NoCloneRoot)
                sceneObjects.Add(store);
        }
        return found.Length;
    }

    public void AddObjects(IEnumerable collection)
    {
        foreach (object item in collection)
            extraObjects.Add((PrefsStore)item);
    }

    public GameObject FindPrefab(string name)
    {
        if (prefabNames == null || prefabs == null)
            return null;
        int index = Array.IndexOf(prefabNames, name);
        return index < 0 || index >= prefabs.Length ? null : prefabs[index];
    }

    public PrefsStore FindById(Guid id)
    {
        foreach (List<PrefsStore> list in new List<PrefsStore>[] { spawnedObjects, extraObjects })
        {
            foreach (PrefsStore store in list)
            {
                if (store != null && store.Id == id)
                    return store;
            }
        }
        foreach (PrefsStore store in fixedObjects)
        {
            if (store != null && store.Id == id)
                return store;
        }
        foreach (PrefsStore store in sceneObjects)
        {
            if (store != null && store.Id == id)
                return store;
        }
        return null;
    }

    static bool IsLive(PrefsStore store)
    {
        return store != null && store.gameObject != null;
    }

    public void Cleanup()
    {
        fixedObjects = Array.FindAll(fixedObjects, IsLive);
        spawnedObjects.RemoveAll(store => !IsLive(store));
        sceneObjects.RemoveAll(store => !IsLive(store));
        foreach (List<PrefsStore> list in new List<PrefsStore>[] { new List<PrefsStore>(fixedObjects), spawnedObjects, sceneObjects })
        {
            foreach (PrefsStore store in list)
            {
                if (store.Id == Guid.Empty)
                    store.SetId(Guid.NewGuid());
            }
        }
    }

    public void RefreshPrefabNames()
    {
        if (assetPathSource == null)
            return;
        if (prefabs == null)
            prefabs = new GameObject[0];
        prefabNames = new string[prefabs.Length];
        for (int i = 0; i < prefabs.Length; i++)
        {
            if (prefabs[i] != null)
                prefabNames[i] = GetPrefabName(assetPathSource(prefabs[i]));
        }
    }

    public void Refresh()
    {
        Cleanup();
        RefreshPrefabNames();
    }

    // Callbacks -----------------------------------------------------------------

    public void RunWhenStarted(StartedHandler h)
    {
        if (isStarted)
            h();
        else
            startedCallbacks.Add(h);
    }

    public void RunStartedCallbacks()
    {
        List<StartedHandler> callbacks = startedCallbacks;
        startedCallbacks = new List<StartedHandler>();
        foreach (StartedHandler callback in callbacks)
            callback();
    }

    public void RunBeforeNextSave(BeforeSaveHandler h)
    {
        beforeSaveCallbacks.Add(h);
    }

    public void RunBeforeSaveCallbacks()
    {
        List<BeforeSaveHandler> callbacks = beforeSaveCallbacks;
        beforeSaveCallbacks = new List<BeforeSaveHandler>();
        foreach (BeforeSaveHandler callback in callbacks)
            callback();
    }

    // Saving and loading ----------------------------------------------------------

    // A save of the scene alone reaches the disk at once: the player writes
    // its preferences only when it pauses or quits.
    public void Save(string p, int n)
    {
        WriteObjects(p, n);
        PlayerPrefs.Save();
    }

    // Writes every saveable of the scene without flushing, for a save that
    // writes more after the objects (ProgressStore's slot record).
    public void WriteObjects(string p, int n)
    {
        savedTimeScale = Time.timeScale;
        Time.timeScale = 0f;
        try
        {
            RunBeforeSaveCallbacks();
            Cleanup();
            fixedDone = spawnedDone = sceneDone = 0;
            for (int i = 0; i < fixedObjects.Length; i++)
            {
                fixedObjects[i].SaveState(p, n, ProgressStore.Number(i));
                fixedDone++;
            }
            foreach (PrefsStore store in spawnedObjects.ToArray())
            {
                if (!IsLive(store))
                    continue;
                store.SaveState(p, n, SaveKeys.SpawnPrefix + ProgressStore.Number(spawnedDone));
                spawnedDone++;
            }
            string slot = ProgressStore.SlotPrefix(p, n);
            for (int i = 0; i < sceneObjects.Count; i++)
            {
                string name = sceneObjects[i].gameObject.name;
                PlayerPrefs.SetString(slot + SaveKeys.List + ProgressStore.Number(i), slot + name);
                sceneObjects[i].SaveState(p, n, name);
                sceneDone++;
            }
        }
        finally
        {
            Time.timeScale = savedTimeScale;
        }
    }

    public void Load(string p, int n)
    {
        string slot = ProgressStore.SlotPrefix(p, n);
        fixedDone = spawnedDone = sceneDone = 0;
        ProgressStore.ClearLoadPending();
        hasLoaded = true;
        savedTimeScale = Time.timeScale;
        Time.timeScale = 0f;
        try
        {
            Cleanup();
            for (int i = 0; i < fixedObjects.Length; i++)
            {
                fixedObjects[i].LoadState(p, n, ProgressStore.Number(i));
                fixedDone++;
            }
            for (int k = 0; PlayerPrefs.HasKey(slot + SaveKeys.SpawnPrefix + ProgressStore.Number(k) + SaveKeys.RecordName); k++)
            {
                string prefabName = PlayerPrefs.GetString(slot + SaveKeys.SpawnPrefix + ProgressStore.Number(k) + SaveKeys.RecordName);
                GameObject prefab = FindPrefab(prefabName);
                if (prefab == null)
                    continue;
                GameObject copy = (GameObject)Instantiate(prefab);
                PrefsStore store = (PrefsStore)copy.GetComponent(typeof(PrefsStore));
                if (store == null)
                    throw new InvalidOperationException(string.Format(SaveLog.NoPrefabStore, prefabName));
                store.LoadState(p, n, SaveKeys.SpawnPrefix + ProgressStore.Number(k));
                spawnedDone++;
            }
            foreach (PrefsStore store in sceneObjects)
            {
                store.LoadState(p, n, store.gameObject.name);
                sceneDone++;
            }
            ResolveReferences();
        }
        finally
        {
            Time.timeScale = savedTimeScale;
        }
    }

    // References ------------------------------------------------------------------

    public void AddReferenceFixup(MemberInfo member, ObjectReference r, object target)
    {
        ReferenceFixup fixup = new ReferenceFixup();
        fixup.member = member;
        fixup.references = new ObjectReference[] { r };
        fixup.target = target;
        pendingReferences.Add(fixup);
    }

    public void AddReferenceFixup(MemberInfo member, string[] texts, object target)
    {
        ReferenceFixup fixup = new ReferenceFixup();
        fixup.member = member;
        fixup.references = Array.ConvertAll(texts, text => new ObjectReference(text));
        fixup.target = target;
        pendingReferences.Add(fixup);
    }

    // Records stay queued: every later load assigns them again.
    public void ResolveReferences()
    {
        foreach (ReferenceFixup fixup in pendingReferences)
        {
            try
            {
                Resolve(fixup);
            }
            catch (Exception failure)
            {
                if (failure is TargetInvocationException && failure.InnerException != null)
                    failure = failure.InnerException;
                Debug.LogError(string.Format(SaveLog.BadReference, fixup.member.Name, failure.Message));
            }
        }
    }

    void Resolve(ReferenceFixup fixup)
    {
        List<Object> found = new List<Object>();
        foreach (ObjectReference reference in fixup.references)
        {
            PrefsStore store = reference.id == Guid.Empty ? null : FindById(reference.id);
            Object target = store == null ? null : store.ComponentAt(reference.index);
            if (target != null)
                found.Add(target);
        }
        if (found.Count == 0)
            return;
        FieldInfo field = fixup.member as FieldInfo;
        PropertyInfo property = fixup.member as PropertyInfo;
        Type declared = field != null ? field.FieldType : property.PropertyType;
        object value = found[0];
        if (declared.IsArray)
        {
            Type elementType = found[0] is GameObject ? typeof(GameObject) : typeof(Component);
            Array array = Array.CreateInstance(elementType, found.Count);
            for (int i = 0; i < found.Count; i++)
                array.SetValue(found[i], i);
            value = array;
        }
        if (field != null)
            field.SetValue(fixup.target, value);
        else
            property.SetValue(fixup.target, value, null);
    }

    public float Progress
    {
        get
        {
            int total = fixedObjects.Length + spawnedObjects.Count + sceneObjects.Count;
            return total == 0 ? 0f : (float)(fixedDone + spawnedDone + sceneDone) / total;
        }
    }

    public bool HasLoaded { get { return hasLoaded; } }
    public bool IsStarted { get { return isStarted; } }
}
