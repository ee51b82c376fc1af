using System;
using System.Collections.Generic;
using System.Globalization;
using NivexEngine;

// The player's saved games in the player preferences: named profiles, each
// with numbered slots whose record says what was saved, when and in which
// level, while the scene's save manager writes the objects. Loading a slot
// of another level loads that level first; its manager performs the load
// when it starts. One store lives for the whole run.
public class ProgressStore : MonoBehaviour
{
    public bool autoSaveEnabled;
    public int autoSaveSlot;

    static ProgressStore instance;
    static string savedLevelName;
    static int savedLevelIndex;
    static bool loadPending;
    static string currentLevelName;
    static int currentLevelIndex;
    static string currentProfile = "";
    public static int CurrentSlot;

    public virtual void Load(string p, int n)
    {
        SetCurrentProfile(p);
        CurrentSlot = n;
        if (!HasSave(p, n))
            return;
        string slot = SlotPrefix(p, n);
        savedLevelName = PlayerPrefs.GetString(slot + SaveKeys.LevelName);
        savedLevelIndex = PlayerPrefs.GetInt(slot + SaveKeys.LevelIndex);
        if (Application.loadedLevelName != savedLevelName)
        {
            // A level the build lacks would leave the load pending for
            // whichever level comes next.
            if (!Application.CanStreamedLevelBeLoaded(savedLevelName))
            {
                Debug.LogError(string.Format(SaveLog.MissingLevel, n, p, savedLevelName));
                loadPending = false;
                return;
            }
            loadPending = true;
            Application.LoadLevel(savedLevelName);
            return;
        }
        loadPending = true;
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.Load(p, n);
    }

    // The slot's objects first and its marker last, so that a save that
    // fails midway leaves no slot that claims to be whole; the old record is
    // gone by then. Nothing reaches the disk before the whole save has.
    public virtual void Save(string p, int n, string description)
    {
        SetCurrentProfile(p);
        CurrentSlot = n;
        if (!SceneSaveManager.HasInstance)
            return;
        DeleteSlot(p, n);
        if (IndexOfProfile(p) == -1)
            ListProfile(p);
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.WriteObjects(p, n);
        string slot = SlotPrefix(p, n);
        PlayerPrefs.SetString(slot + SaveKeys.Name, description);
        PlayerPrefs.SetString(slot + SaveKeys.SavedTime, DateTime.Now.ToString());
        PlayerPrefs.SetString(slot + SaveKeys.LevelName, currentLevelName);
        PlayerPrefs.SetInt(slot + SaveKeys.LevelIndex, currentLevelIndex);
        PlayerPrefs.SetInt(slot + SaveKeys.SlotUsed, 1);
        PlayerPrefs.Save();
    }

    public virtual void AutoSave()
    {
        if (autoSaveEnabled && SceneSaveManager.HasInstance)
            SaveListed(currentProfile, autoSaveSlot, SaveKeys.AutoSaveDescription);
    }

    // The game's own saves of a player's profile: one that has left the
    // list (deleted, or named by a tampered file) is not saved, since the
    // save would list it again and bring its records back. False when
    // nothing was saved.
    public bool SaveListed(string p, int n, string description)
    {
        if (IndexOfProfile(p) == -1)
            return false;
        Save(p, n, description);
        return true;
    }

    public virtual void Prepare()
    {
    }

    public virtual void Awake()
    {
        if (instance != null)
            Debug.LogError(SaveLog.DuplicateManager);
        instance = this;
        DontDestroyOnLoad(gameObject);
        currentLevelName = Application.loadedLevelName;
        currentLevelIndex = Application.loadedLevel;
    }

    void OnLevelWasLoaded()
    {
        currentLevelName = Application.loadedLevelName;
        currentLevelIndex = Application.loadedLevel;
    }

    void OnApplicationQuit()
    {
        Debug.Log(SaveLog.Quit);
        AutoSave();
    }

    // Engine equality: a store destroyed with its object is none.
    public static ProgressStore Instance
    {
        get
        {
            if (instance == null)
            {
                instance = (ProgressStore)FindFirstObjectOfType(typeof(ProgressStore));
                if (instance == null)
                {
                    if (Application.isEditor && !Application.isPlaying)
                        Debug.LogError(SaveLog.NoStoreInScene);
                    instance = (ProgressStore)new GameObject(SaveKeys.StoreObject).AddComponent(typeof(ProgressStore));
                }
            }
            return instance;
        }
    }

    // Keys ------------------------------------------------------------------------

    // Numbers in keys are decimal whatever the player's language.
    internal static string Number(int n)
    {
        return n.ToString(CultureInfo.InvariantCulture);
    }

    // The prefix of every key of profile p's slot n.
    internal static string SlotPrefix(string p, int n)
    {
        return p + SaveKeys.Separator + Number(n) + SaveKeys.Separator;
    }

    static string ProfileKey(int i)
    {
        return SaveKeys.ProfilePrefix + Number(i);
    }

    static string ProfileListPrefix(string p)
    {
        return p + SaveKeys.Separator;
    }

    static string ListEntry(string listPrefix, int i)
    {
        return listPrefix + SaveKeys.List + Number(i);
    }

    // Profiles ----------------------------------------------------------------------

    public static void SetCurrentProfile(string p)
    {
        currentProfile = p;
        PlayerPrefs.SetString(SaveKeys.CurrentProfile, p);
    }

    public static string GetCurrentProfile()
    {
        currentProfile = PlayerPrefs.GetString(SaveKeys.CurrentProfile, Profiles.Guest);
        return currentProfile;
    }

    public static bool HasSave(string p, int n)
    {
        return PlayerPrefs.HasKey(p + SaveKeys.Separator + Number(n) + SaveKeys.SlotMarker);
    }

    public static int CountSaves(string p) { return CountSaves(p, 0); }

    public static int CountSaves(string p, int minSlots)
    {
        return UsedSlots(p, minSlots).Count;
    }

    public static int FirstFreeSlot(string p)
    {
        int n = 0;
        while (HasSave(p, n))
            n++;
        return n;
    }

    public static SaveSlotInfo[] GetSaves(string p) { return GetSaves(p, 0); }

    public static SaveSlotInfo[] GetSaves(string p, int minSlots)
    {
        List<int> used = UsedSlots(p, minSlots);
        if (used.Count == 0)
            return null;
        SaveSlotInfo[] saves = new SaveSlotInfo[used.Count];
        for (int i = 0; i < used.Count; i++)
        {
            string slot = SlotPrefix(p, used[i]);
            SaveSlotInfo info = new SaveSlotInfo();
            info.description = PlayerPrefs.GetString(slot + SaveKeys.Name);
            info.time = PlayerPrefs.GetString(slot + SaveKeys.SavedTime);
            info.levelName = PlayerPrefs.GetString(slot + SaveKeys.LevelName);
            info.slot = used[i];
            info.levelIndex = PlayerPrefs.GetInt(slot + SaveKeys.LevelIndex);
            saves[i] = info;
        }
        return saves;
    }

    // Slots 0, 1, 2 ... that hold a save; a free slot ends the walk once
    // minSlots slots have been looked at.
    static List<int> UsedSlots(string p, int minSlots)
    {
        List<int> used = new List<int>();
        for (int n = 0; ; n++)
        {
            if (HasSave(p, n))
                used.Add(n);
            else if (n >= minSlots)
                return used;
        }
    }

    public static string[] GetProfiles()
    {
        int count = ProfileCount();
        if (count == 0)
            return null;
        string[] profiles = new string[count];
        for (int i = 0; i < count; i++)
            profiles[i] = PlayerPrefs.GetString(ProfileKey(i));
        return profiles;
    }

    public static string[] GetProfilesWithSaves() { return GetProfilesWithSaves(0); }

    public static string[] GetProfilesWithSaves(int minSlots)
    {
        string[] profiles = GetProfiles();
        if (profiles == null)
            return null;
        return Array.FindAll(profiles, p => CountSaves(p, minSlots) != 0);
    }

    public static int IndexOfProfile(string p)
    {
        int count = ProfileCount();
        for (int i = 0; i < count; i++)
        {
            if (PlayerPrefs.GetString(ProfileKey(i)) == p)
                return i;
        }
        return -1;
    }

    // The list ends at its first gap.
    public static int ProfileCount()
    {
        int count = 0;
        while (PlayerPrefs.HasKey(ProfileKey(count)))
            count++;
        return count;
    }

    public static bool AddProfile(string p)
    {
        if (!ListProfile(p))
            return false;
        PlayerPrefs.Save();
        return true;
    }

    static bool ListProfile(string p)
    {
        if (IndexOfProfile(p) != -1)
            return false;
        PlayerPrefs.SetString(ProfileKey(ProfileCount()), p);
        SetCurrentProfile(p);
        return true;
    }

    public static void DeleteProfile(string p)
    {
        int position = IndexOfProfile(p);
        if (position >= 0)
        {
            int count = ProfileCount();
            for (int i = position; i + 1 < count; i++)
                PlayerPrefs.SetString(ProfileKey(i), PlayerPrefs.GetString(ProfileKey(i + 1)));
            PlayerPrefs.DeleteKey(ProfileKey(count - 1));
        }
        DeleteAllSlots(p, 0);
        ClearList(p);
        if (GetCurrentProfile() == p)
            PlayerPrefs.DeleteKey(SaveKeys.CurrentProfile);
        PlayerPrefs.Save();
    }

    // Slots -------------------------------------------------------------------------

    // Whether any object records were deleted.
    public static bool DeleteSlot(string p, int n)
    {
        string slot = SlotPrefix(p, n);
        foreach (string suffix in new string[] { SaveKeys.SlotUsed, SaveKeys.Name, SaveKeys.SavedTime, SaveKeys.LevelName, SaveKeys.LevelIndex })
            PlayerPrefs.DeleteKey(slot + suffix);
        bool deleted = false;
        foreach (string prefix in new string[] { slot, slot + SaveKeys.SpawnPrefix })
        {
            for (int i = 0; ; i++)
            {
                string record = prefix + Number(i);
                PlayerPrefs.DeleteKey(record + SaveKeys.RecordName);
                if (!DeleteRecord(record))
                    break;
                deleted = true;
            }
        }
        for (int i = 0; PlayerPrefs.HasKey(ListEntry(slot, i)); i++)
        {
            deleted = DeleteRecord(PlayerPrefs.GetString(ListEntry(slot, i))) || deleted;
            PlayerPrefs.DeleteKey(ListEntry(slot, i));
        }
        return deleted;
    }

    // Goes on past a slot that held a save even when its objects wrote no
    // record, so that such a slot does not hide the slots after it.
    public static void DeleteAllSlots(string p, int minSlots)
    {
        for (int n = 0; ; n++)
        {
            bool marked = HasSave(p, n);
            if (!DeleteSlot(p, n) && !marked && n >= minSlots)
                return;
        }
    }

    // A record: its identity, its members by selection, then its children.
    static bool DeleteRecord(string r)
    {
        if (!PlayerPrefs.HasKey(r + SaveKeys.RecordMarker))
            return false;
        PlayerPrefs.DeleteKey(r + SaveKeys.RecordMarker);
        for (int c = 0; ; c++)
        {
            string selection = r + SaveKeys.Separator + Number(c) + SaveKeys.Separator;
            bool any = false;
            for (int j = 0; ; j++)
            {
                bool field = PrefsStore.DeleteMember(selection + SaveKeys.FieldMark + Number(j));
                bool property = PrefsStore.DeleteMember(selection + SaveKeys.PropertyMark + Number(j));
                if (!field && !property)
                    break;
                any = true;
            }
            if (!any)
                break;
        }
        for (int m = 0; DeleteRecord(r + SaveKeys.ChildMark + Number(m)); m++)
        {
        }
        return true;
    }

    // Record lists ------------------------------------------------------------------

    public static bool AddToList(string p, string name)
    {
        return AddToNamedList(ProfileListPrefix(p), name);
    }

    public static bool AddToGlobalList(string name)
    {
        return AddToNamedList(SaveKeys.GlobalList, name);
    }

    public static bool RemoveFromList(string p, string name)
    {
        return RemoveFromNamedList(ProfileListPrefix(p), name);
    }

    public static bool RemoveFromGlobalList(string name)
    {
        return RemoveFromNamedList(SaveKeys.GlobalList, name);
    }

    public static void ClearList(string p)
    {
        ClearNamedList(ProfileListPrefix(p));
    }

    public static void ClearGlobalList()
    {
        ClearNamedList(SaveKeys.GlobalList);
    }

    static bool AddToNamedList(string listPrefix, string name)
    {
        string record = listPrefix + name;
        int i = 0;
        for (; PlayerPrefs.HasKey(ListEntry(listPrefix, i)); i++)
        {
            if (PlayerPrefs.GetString(ListEntry(listPrefix, i)) == record)
                return false;
        }
        PlayerPrefs.SetString(ListEntry(listPrefix, i), record);
        return true;
    }

    static bool RemoveFromNamedList(string listPrefix, string name)
    {
        string record = listPrefix + name;
        PlayerPrefs.DeleteKey(record);
        DeleteRecord(record);
        int count = 0;
        while (PlayerPrefs.HasKey(ListEntry(listPrefix, count)))
            count++;
        int found = -1;
        for (int i = 0; i < count && found < 0; i++)
        {
            if (PlayerPrefs.GetString(ListEntry(listPrefix, i)) == record)
                found = i;
        }
        if (found < 0)
            return false;
        for (int i = found; i + 1 < count; i++)
            PlayerPrefs.SetString(ListEntry(listPrefix, i), PlayerPrefs.GetString(ListEntry(listPrefix, i + 1)));
        PlayerPrefs.DeleteKey(ListEntry(listPrefix, count - 1));
        return true;
    }

    static void ClearNamedList(string listPrefix)
    {
        for (int i = 0; PlayerPrefs.HasKey(ListEntry(listPrefix, i)); i++)
        {
            string record = PlayerPrefs.GetString(ListEntry(listPrefix, i));
            DeleteRecord(record);
            PlayerPrefs.DeleteKey(record);
            PlayerPrefs.DeleteKey(ListEntry(listPrefix, i));
            PlayerPrefs.DeleteKey(record + SaveKeys.RecordName);
        }
    }

    // Pending loads and slot texts ----------------------------------------------

    public static string SavedLevelName { get { return savedLevelName; } }
    public static int SavedLevelIndex { get { return savedLevelIndex; } }
    public static bool LoadPending { get { return loadPending; } }

    public static void ClearLoadPending()
    {
        loadPending = false;
    }

    public static string GetSlotText(string p, int n)
    {
        return PlayerPrefs.GetString(p + SaveKeys.Separator + Number(n) + SaveKeys.SlotText, SaveKeys.SlotTextDefault);
    }

    public static string GetSlotExtraText(string p, int n)
    {
        return PlayerPrefs.GetString(p + SaveKeys.Separator + Number(n) + SaveKeys.SlotExtraText, SaveKeys.SlotTextDefault);
    }
}
