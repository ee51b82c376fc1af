using System;
using System.Collections.Generic;
using NivexEngine;

// The game's one state object, kept across level loads: the current
// profile's record, the level to load next and the effect of one level of
// each upgrade. It creates, loads and switches profiles through the
// progress store and the scene's save manager.
public class PersistentGameState : MonoBehaviour
{
    public ProgressRecord progress;
    public string nextLevelName;
    public float[] upgradeSteps = new float[Enum.GetValues(typeof(UpgradeId)).Length];

    private EventHandler profileLoaded;
    private static PersistentGameState instance;

    public event EventHandler ProfileLoaded
    {
        add { lock (this) profileLoaded += value; }
        remove { lock (this) profileLoaded -= value; }
    }

    public static PersistentGameState Instance
    {
        get
        {
            if (instance == null)
            {
                NivexEngine.Object[] found = FindObjectsOfType(typeof(PersistentGameState));
                instance = found.Length > 0 ? found[0] as PersistentGameState : null;
            }
            return instance;
        }
    }

    // The current profile's record; null without the game's state.
    public static ProgressRecord CurrentProgress
    {
        get
        {
            PersistentGameState state = Instance;
            return state != null ? state.progress : null;
        }
    }

    void Awake()
    {
        // The first scene's state object lives on; the one a later load of
        // that scene brings goes.
        if (instance != null && instance != this)
        {
            Destroy(gameObject);
            return;
        }
        instance = this;
        string current = ProgressStore.GetCurrentProfile();
        if (string.IsNullOrEmpty(current) || current == Profiles.Guest)
            CreateProfile(Profiles.Guest);
        else
            LoadProfile(current);
        DontDestroyOnLoad(gameObject);
    }

    public Language CurrentData
    {
        get { return progress.language; }
        set
        {
            progress.language = value;
            TextTable.CurrentLanguage = value;
        }
    }

    // A name in use keeps its record: only the default profile is made anew.
    public bool CreateProfile(string name)
    {
        if (name != Profiles.Guest && ProgressStore.IndexOfProfile(name) != -1)
            return false;
        bool added = ProgressStore.AddProfile(name);
        progress = new ProgressRecord(name);
        ProgressStore.SetCurrentProfile(name);
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.Save(name, ProgressStore.CurrentSlot);
        else
            PlayerPrefs.Save();
        Debug.Log(string.Format(name == Profiles.Guest ? LogLines.DefaultProfileCreated : LogLines.ProfileCreated, name));
        return added;
    }

    // Saves the outgoing profile, then loads the named one.
    public void SelectProfile(string name)
    {
        SaveProfile();
        LoadProfile(name);
    }

    // Saves the current profile to its automatic slot, unless it has left
    // the store's list.
    public void SaveProfile()
    {
        ProgressStore store = ProgressStore.Instance;
        if (store == null || progress == null)
            return;
        store.SaveListed(progress.profileName, ProgressStore.CurrentSlot, SaveKeys.AutoSaveDescription);
    }

    // Loads the named profile without saving the current one. Only a profile
    // with no record starts afresh. A record restored under the profile's
    // key is the profile's own whatever name it holds: a damaged name is
    // repaired, the progress kept. A record edited out of range is repaired,
    // and a profile missing from the list is listed again.
    public void LoadProfile(string name)
    {
        ProgressStore.SetCurrentProfile(name);
        // The choice is kept at once: the player writes its preferences
        // only when it pauses or quits.
        PlayerPrefs.Save();
        ProgressRecord before = progress;
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.Load(name, ProgressStore.CurrentSlot);
        // The restore puts a new record in place; the one before belongs to
        // whichever profile was loaded last.
        bool restored = progress != null && !ReferenceEquals(progress, before);
        if (progress == null || (!restored && progress.profileName != name))
        {
            Debug.Log(string.Format(LogLines.ProfileStartedAfresh, name));
            progress = new ProgressRecord(name);
        }
        else if (progress.profileName != name)
        {
            Debug.LogWarning(string.Format(LogLines.ProfileNameRepaired, name));
            progress.profileName = name;
        }
        else
            Debug.Log(string.Format(LogLines.ProfileLoaded, name));
        // Only listed profiles are saved back: one the list lost (an edited
        // file) would lose every win of the run. The default profile is
        // never listed.
        if (name != Profiles.Guest && ProgressStore.IndexOfProfile(name) == -1)
        {
            Debug.LogWarning(string.Format(LogLines.ProfileRelisted, name));
            ProgressStore.AddProfile(name);
        }
        progress.Repair();
        CurrentData = progress.language;
        OnProfileLoaded();
    }

    public static void DeleteProfile(string name)
    {
        ProgressStore.DeleteProfile(name);
    }

    public static List<string> GetProfileNames()
    {
        List<string> names = new List<string>();
        string[] stored = ProgressStore.GetProfiles();
        if (stored == null)
            return names;
        foreach (string name in stored)
        {
            if (!string.IsNullOrEmpty(name) && name != Profiles.Guest)
                names.Add(name);
        }
        return names;
    }

    // At once: its saveable leaves the scene's saves before anything else
    // is written in the same frame.
    public static void DestroyInstance()
    {
        if (instance == null)
            return;
        DestroyImmediate(instance.gameObject);
        instance = null;
    }

    protected virtual void OnProfileLoaded()
    {
        EventHandler handlers = profileLoaded;
        if (handlers != null)
            handlers(this, null);
    }
}
