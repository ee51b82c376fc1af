#pragma once
// Player preferences: the persistent key-value store behind the scripts'
// PlayerPrefs class and a few engine settings ("NivexGraphicsQuality", the
// screen manager's resolution keys). Values are stored with their kind, but
// every read goes through the stored text, so a value written by one setter
// can be read by every getter: a float 2.5 reads as the integer 2 and the
// string "2.5".

#include <string>
#include <vector>

// The kind a value was stored as. Stores may also hold entries of other
// kinds written by other programs; those read as missing.
enum PlayerPrefsKind
{
    kPlayerPrefsInt = 'i',
    kPlayerPrefsFloat = 'f',
    kPlayerPrefsString = 's',
};

// Where the values live. The platform layer installs a store that keeps them
// in a file; until then an in-memory store serves, which forgets everything
// when the process ends. Implementations must be safe to call from any thread.
class PlayerPrefsStore
{
public:
    virtual ~PlayerPrefsStore() {}

    // Whether the store kept the value; a refused value leaves the key as
    // it was.
    virtual bool SetValue(const std::string& key, PlayerPrefsKind kind, const std::string& text) = 0;
    // The text of an integer, float or string entry; false when the key is
    // missing or holds a value of another kind.
    virtual bool GetText(const std::string& key, std::string& text) = 0;
    virtual void Remove(const std::string& key) = 0;
    virtual void GetKeys(std::vector<std::string>& keys) = 0;
    // Writes unsaved changes to permanent storage; false (reported) on failure.
    virtual bool Synchronize() = 0;
    // Whether changes are left that the last write tried and failed to keep.
    virtual bool LastSaveFailed() { return false; }
};

// Installs the store the preferences use; null returns to the in-memory one.
// The store must outlive its installation.
void SetPlayerPrefsStore(PlayerPrefsStore* store);
PlayerPrefsStore& GetPlayerPrefsStore();

class PlayerPrefs
{
public:
    // Whether the installed store kept the value.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    // A missing key gives the default; a key whose text holds no number
    // gives 0, not the default.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Called when the player is paused or resumed by the system and at
    // shutdown; nothing else forces a write.
    static void Sync();

    // The status a process ends with once its last save has run: status,
    // or 4 in place of 0 when the preferences hold changes that the last
    // save tried and failed to keep (said in a line), so that a run which
    // lost them is never taken for a success.
    static int ExitStatusAfterTheLastSave(int status);

    // Saving off for the rest of the run, with one error naming why: a run
    // whose game scripts failed to load holds a game that never loaded, one
    // whose scripts failed restoring a profile holds a record that is not
    // the saved one, and their saves would write that over the player's
    // progress. Values still change in memory; no store writes them.
    static void TurnOffSaving(const std::string& reason);
    static bool IsSavingTurnedOff();
    // For tests that run many games in one process: saving on again.
    static void TurnSavingBackOnForTests();
};

// The text conversions of the store, shared with the file format.
// The leading decimal integer after blanks, saturated to the int range; 0
// when the text does not start with one.
int PlayerPrefsTextToInt(const std::string& text);
// The leading decimal number after blanks; 0 when there is none.
float PlayerPrefsTextToFloat(const std::string& text);
// The shortest text that reads back as the same float ("2.5", "3", "0.1").
std::string PlayerPrefsFloatToText(float value);
