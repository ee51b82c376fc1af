using System.Runtime.InteropServices;
using NivexEngine;

// The scripts' way to the platform's review prompt: an alert that asks the
// player to rate the game and, when they agree, opens the store page. The
// prompt is the shell's; it answers later, never inside this call.
public static class ReviewBinding
{
    [DllImport("__Internal")]
    static extern void _askForReview(string title, string message, string storeUrl);

    public static void AskForReview(string title, string message, string storeUrl)
    {
        AskForReview(title, message, storeUrl, Application.platform);
    }

    // On the platform given: the device shows the prompt, the editor only
    // notes it, anything else does nothing.
    public static void AskForReview(string title, string message, string storeUrl, RuntimePlatform platform)
    {
        if (platform == RuntimePlatform.IPhonePlayer)
            _askForReview(title ?? string.Empty, message ?? string.Empty, storeUrl ?? string.Empty);
        if (platform == RuntimePlatform.OSXEditor)
            Debug.Log(ScreenLog.ReviewOnDeviceOnly);
    }
}
