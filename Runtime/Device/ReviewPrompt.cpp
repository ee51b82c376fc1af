/*
 * Holds two separate pieces of state: the store URL of a review prompt and the list of URL schemes
 * the application accepts. AskForReview keeps the URL and shows the alert; the later button press
 * resumes the player, opens the URL on "OK!" and forgets it. HandleOpenURL passes an incoming URL
 * to the handler only if its scheme was registered.
 */
#include "Runtime/Device/ReviewPrompt.h"

#include <algorithm>

#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Utilities/Word.h"

namespace
{
AlertPresenter* gPresenter = nullptr;
PlayerResumeFunction gResume = nullptr;
std::string gPendingURL;
OpenURLHandler gOpenURLHandler = nullptr;
std::vector<std::string> gSchemes;

// The scheme of "scheme:rest" in lower case; empty for text without one.
std::string SchemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // Digits, '+', '-' and '.' are accepted only after the first character: "My-App:x" gives
        // "my-app", "9a:x" gives nothing.
        if (!letter && !(other && i > 0))
            return std::string();
    }
    return ToLowerString(url.substr(0, colon));
}
} // namespace

void SetAlertPresenter(AlertPresenter* presenter)
{
    gPresenter = presenter;
}

void SetPlayerResumeFunction(PlayerResumeFunction resume)
{
    gResume = resume;
}

void AskForReview(const char* title, const char* message, const char* storeURL)
{
    // A URL kept from an earlier, unanswered prompt gives way to this one.
    gPendingURL = storeURL != nullptr ? storeURL : "";
    if (gPresenter != nullptr)
        gPresenter->ShowAlert(title != nullptr ? title : "", message != nullptr ? message : "", "Cancel", "OK!",
                              kReviewAlertTag);
}

void ReviewAlertButtonPressed(int tag, int buttonIndex)
{
    if (gResume != nullptr)
        gResume();
    if (tag != kReviewAlertTag)
        return;
    if (buttonIndex == 1)
        OpenURLInSystem(gPendingURL);
    // Cleared on either answer, so a repeated press passes on an empty URL, which OpenURLInSystem
    // ignores.
    gPendingURL.clear();
}

const std::string& GetPendingReviewURL()
{
    return gPendingURL;
}

void SetOpenURLHandler(OpenURLHandler handler)
{
    gOpenURLHandler = handler;
}

void RegisterOpenURLScheme(const std::string& scheme)
{
    // Stored in lower case to match SchemeOf. Register the name without its colon, since SchemeOf
    // leaves the colon out.
    const std::string lower = ToLowerString(scheme);
    if (!lower.empty() && std::find(gSchemes.begin(), gSchemes.end(), lower) == gSchemes.end())
        gSchemes.push_back(lower);
}

void ClearOpenURLSchemes()
{
    gSchemes.clear();
}

bool HandleOpenURL(const std::string& url)
{
    const std::string scheme = SchemeOf(url);
    if (scheme.empty() || std::find(gSchemes.begin(), gSchemes.end(), scheme) == gSchemes.end())
        return false;
    return gOpenURLHandler != nullptr && gOpenURLHandler(url);
}
