/*
 * Keeps the player's preferences as text under string keys in an exchangeable store, with an
 * in-memory one as fallback. Setters turn a value into text and pass its kind along; getters fetch
 * the text and parse it leniently, so a number saved as a string can still be read as a number.
 * The parsers do their own scanning and skip what follows the number. Turning saving off only
 * stops Sync from writing; reading and setting go on as before.
 */
#include "Runtime/Misc/PlayerPrefs.h"

#include <atomic>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Serves until the platform installs its store: keeps values for the life of
// the process, so that preferences work (without persisting) in tools and tests.
class MemoryPlayerPrefsStore : public PlayerPrefsStore
{
public:
    bool SetValue(const std::string& key, PlayerPrefsKind kind, const std::string& text) override
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Entries[key] = Entry{kind, text};
        return true;
    }
    bool GetText(const std::string& key, std::string& text) override
    {
        Mutex::AutoLock lock(m_Mutex);
        std::map<std::string, Entry>::const_iterator it = m_Entries.find(key);
        if (it == m_Entries.end())
            return false;
        text = it->second.text;
        return true;
    }
    void Remove(const std::string& key) override
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Entries.erase(key);
    }
    void GetKeys(std::vector<std::string>& keys) override
    {
        Mutex::AutoLock lock(m_Mutex);
        keys.clear();
        // The map is ordered, so the keys come out sorted.
        for (std::map<std::string, Entry>::const_iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
            keys.push_back(it->first);
    }
    bool Synchronize() override { return true; }

private:
    struct Entry
    {
        PlayerPrefsKind kind;
        std::string text;
    };
    Mutex m_Mutex;
    std::map<std::string, Entry> m_Entries;
};

MemoryPlayerPrefsStore& GetMemoryStore()
{
    static MemoryPlayerPrefsStore store;
    return store;
}

// Not owned: an installed store must outlive its use here. The atomic covers the pointer only, so
// a store has to guard its own contents.
std::atomic<PlayerPrefsStore*> s_InstalledStore(nullptr);

size_t SkipBlanks(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
}

// Null brings back the in-memory store. Values are not carried over from one store to the other.
void SetPlayerPrefsStore(PlayerPrefsStore* store)
{
    s_InstalledStore.store(store);
}

PlayerPrefsStore& GetPlayerPrefsStore()
{
    PlayerPrefsStore* store = s_InstalledStore.load();
    return store != nullptr ? *store : GetMemoryStore();
}

// Reads blanks, one sign and digits, and ignores the rest: " -12abc" gives -12, "3.9" gives 3, and
// text without leading digits gives 0.
int PlayerPrefsTextToInt(const std::string& text)
{
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Past the int range the result stays at its limit; stopping the sum
        // here keeps it from overflowing on long digit runs.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    // The sum's limit, 2147483648, is exactly the magnitude of INT_MIN. "-2147483648" and anything
    // lower give INT_MIN; the same digits without a sign give 2147483647.
    if (negative)
        return value >= int64_t(INT_MAX) + 1 ? INT_MIN : int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

float PlayerPrefsTextToFloat(const std::string& text)
{
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    // Only plain decimal notation counts: digits, a point, digits, an
    // optional exponent. from_chars would also take "inf", "nan" and hex.
    const size_t start = i;
    size_t end = i;
    bool digits = false;
    while (end < text.size() && IsDigit(text[end]))
    {
        ++end;
        digits = true;
    }
    if (end < text.size() && text[end] == '.')
    {
        ++end;
        while (end < text.size() && IsDigit(text[end]))
        {
            ++end;
            digits = true;
        }
    }
    // At least one digit is needed before or after the point: ".5" and "5." are numbers, "." and
    // "-" give 0.
    if (!digits)
        return 0.0f;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
    {
        // The end moves only once a digit follows the exponent letter, so "2e+" is read as 2
        // instead of being rejected.
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent]))
        {
            end = exponent;
            while (end < text.size() && IsDigit(text[end]))
                ++end;
        }
    }

    // Parsing as float rounds correctly at the range's edge ("3.4028235e+38"
    // is FLT_MAX); results it cannot represent are settled through double.
    float magnitude = 0.0f;
    // The sign was taken off above because from_chars does not accept a leading plus.
    std::from_chars_result result = std::from_chars(text.data() + start, text.data() + end, magnitude);
    if (result.ec == std::errc::result_out_of_range)
    {
        double wide = 0.0;
        result = std::from_chars(text.data() + start, text.data() + end, wide);
        if (result.ec == std::errc::result_out_of_range)
        {
            // Tell overflow from underflow by the exponent's sign.
            const size_t e = text.find_first_of("eE", start);
            // An "e" at or past the end belongs to trailing text and is ignored. One inside the
            // number always has a character after it, so reading e + 1 stays in range. "1e-999"
            // ends as 0, "1e999" as infinity.
            wide = (e != std::string::npos && e < end && text[e + 1] == '-') ? 0.0 : HUGE_VAL;
        }
        // Handles numbers that fit a double but not a float: "1e39" becomes infinity and "1e-50"
        // becomes 0. The comparison keeps too large a value out of the cast.
        magnitude = wide > double(FLT_MAX) ? HUGE_VALF : float(wide);
    }
    else if (result.ec != std::errc())
        return 0.0f;
    return negative ? -magnitude : magnitude;
}

std::string PlayerPrefsFloatToText(float value)
{
    char buffer[64];
    // Without a precision to_chars writes the shortest text that reads back as the same float,
    // 0.1f as "0.1". It adds no terminating zero, hence the end pointer.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    return GetPlayerPrefsStore().SetValue(key, kPlayerPrefsInt, std::to_string(value));
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    return GetPlayerPrefsStore().SetValue(key, kPlayerPrefsFloat, PlayerPrefsFloatToText(value));
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    return GetPlayerPrefsStore().SetValue(key, kPlayerPrefsString, value);
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    std::string text;
    // The default stands in only for a missing key; a stored text that is not a number gives 0.
    // GetFloat works the same way.
    if (!GetPlayerPrefsStore().GetText(key, text))
        return defaultValue;
    return PlayerPrefsTextToInt(text);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    std::string text;
    if (!GetPlayerPrefsStore().GetText(key, text))
        return defaultValue;
    return PlayerPrefsTextToFloat(text);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string text;
    if (!GetPlayerPrefsStore().GetText(key, text))
        return defaultValue;
    return text;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    std::string text;
    // Looks for the key alone, so one with an empty text still counts as present.
    return GetPlayerPrefsStore().GetText(key, text);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    GetPlayerPrefsStore().Remove(key);
}

void PlayerPrefs::DeleteAll()
{
    PlayerPrefsStore& store = GetPlayerPrefsStore();
    std::vector<std::string> keys;
    // The keys are copied out first, so the store is not changed while it is being walked. A key
    // added after this call survives.
    store.GetKeys(keys);
    for (size_t i = 0; i < keys.size(); ++i)
        store.Remove(keys[i]);
}

namespace
{
std::atomic<bool> gSavingTurnedOff{false};
}

void PlayerPrefs::Sync()
{
    if (!IsSavingTurnedOff())
        GetPlayerPrefsStore().Synchronize();
}

int PlayerPrefs::ExitStatusAfterTheLastSave(int status)
{
    // A status that already reports a failure is passed on, so the failed save does not hide it;
    // only 0 can turn into 4.
    if (status != 0 || !GetPlayerPrefsStore().LastSaveFailed())
        return status;
    std::printf("The player preferences of this run are not saved: its last save failed (said above); the player "
                "ends with status 4.\n");
    std::fflush(stdout);
    return 4;
}

void PlayerPrefs::TurnOffSaving(const std::string& reason)
{
    // The exchange hands back the old value, so only the first call logs its reason, even if
    // several threads get here together.
    if (gSavingTurnedOff.exchange(true))
        return;
    ErrorString("The player preferences are not saved in this run: " + reason + ".");
}

bool PlayerPrefs::IsSavingTurnedOff()
{
    return gSavingTurnedOff.load();
}

void PlayerPrefs::TurnSavingBackOnForTests()
{
    gSavingTurnedOff.store(false);
}
