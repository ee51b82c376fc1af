#pragma once
// The store-review prompt (a two-button alert that opens the store page on
// "OK!") and the application's open-URL hook, through which another program
// hands back a URL (a login's return address, say).

#include <string>
#include <vector>

const int kReviewAlertTag = 7777;

class AlertPresenter
{
public:
    virtual ~AlertPresenter() {}
    // Shows the alert; the answer comes later through ReviewAlertButtonPressed.
    virtual void ShowAlert(const std::string& title, const std::string& message, const std::string& cancelTitle,
                           const std::string& otherTitle, int tag) = 0;
};

void SetAlertPresenter(AlertPresenter* presenter);
// The shell's own un-pause (which also syncs the preferences), installed by
// the shell with its presenter; every answered alert calls it.
typedef void (*PlayerResumeFunction)();
void SetPlayerResumeFunction(PlayerResumeFunction resume);

// Null arguments count as empty texts.
void AskForReview(const char* title, const char* message, const char* storeURL);
// Button 0 "Cancel", 1 "OK!". Resumes the player through the shell whatever
// the alert.
void ReviewAlertButtonPressed(int tag, int buttonIndex);
// The kept store URL of the alert being shown; empty when none.
const std::string& GetPendingReviewURL();

// Open-URL hook. Only URLs whose scheme the application registered are
// handed to the handler; the answer is the handler's.
typedef bool (*OpenURLHandler)(const std::string& url);
void SetOpenURLHandler(OpenURLHandler handler);
void RegisterOpenURLScheme(const std::string& scheme);
void ClearOpenURLSchemes();
bool HandleOpenURL(const std::string& url);
