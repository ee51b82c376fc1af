// What a used save slot records about itself.
public class SaveSlotInfo
{
    public string description;
    public string time;
    public string levelName;
    public int slot;
    public int levelIndex;
}
