using NivexEngine;

// A level asked of the engine. One the engine refuses (its file missing or
// damaged, which the engine has said) leaves nothing loading and the scene
// that asked in place: a screen that waited for the level would wait for
// ever, so it asks whether the level was refused.
public sealed class LevelRequest
{
    // The level asked for; null until one is asked for and after a refusal
    // was taken.
    string level;

    public void Load(string name)
    {
        level = name;
        Application.LoadLevel(name);
    }

    public void LoadAsync(string name)
    {
        level = name;
        Application.LoadLevelAsync(name);
    }

    // True once, in the first frame after the refusal; a scene kept across
    // level loads sees the level arrive and never a refusal.
    public bool TakeRefusal()
    {
        if (level == null || Application.isLoadingLevel || Application.loadedLevelName == level)
            return false;
        level = null;
        return true;
    }
}
