using System;
using NivexEngine;

// A set-up scene's component: writes a list of preset profiles into the
// progress store (optionally after wiping every preference), makes one of
// them current and restarts the game from its first scene.
public class ProgressPresetLoader : MonoBehaviour
{
    public ProgressRecord[] Presets = new ProgressRecord[0];
    // The preset being written: the scene's saveable saves this field.
    public ProgressRecord Current;
    public bool DeleteAllFirst;
    public int ExpectedLevelCount = 6;
    public int StartPreset;

    void Start()
    {
        Debug.Log(LogLines.PresetsWriting);
        // A game state kept from an earlier scene is one of this scene's
        // saveables, under the same record name as the presets: it would
        // write its own profile over each of them.
        PersistentGameState.DestroyInstance();
        if (DeleteAllFirst)
            PlayerPrefs.DeleteAll();
        int upgrades = Enum.GetValues(typeof(UpgradeId)).Length;
        foreach (ProgressRecord preset in Presets)
        {
            Current = preset;
            if (preset.completedStages == null || preset.completedStages.Length != ExpectedLevelCount)
            {
                Debug.LogWarning(string.Format(LogLines.PresetLevelsRepaired, preset.profileName, ExpectedLevelCount));
                preset.completedStages = new int[ExpectedLevelCount];
            }
            if (preset.upgradeLevels == null || preset.upgradeLevels.Length != upgrades)
            {
                Debug.LogWarning(string.Format(LogLines.PresetUpgradesRepaired, preset.profileName, upgrades));
                preset.upgradeLevels = new int[upgrades];
            }
            ProgressStore.AddProfile(preset.profileName);
            ProgressStore.SetCurrentProfile(preset.profileName);
            SceneSaveManager manager = SceneSaveManager.Instance;
            if (manager != null)
                manager.Save(Current.profileName, 0);
        }
        if (StartPreset >= 0 && StartPreset < Presets.Length)
            ProgressStore.SetCurrentProfile(Presets[StartPreset].profileName);
        // The restart must find the chosen preset even when the run ends
        // before the player writes its preferences.
        PlayerPrefs.Save();
        Application.LoadLevel(Scenes.Intro);
    }
}
