using System;
using System.Runtime.InteropServices;
using NivexEngine;

// The social network's sharing client, as the game calls it: five entry
// points of the player itself. A player that lacks them is told once in the
// log; from then on every call does nothing and the user reads as logged out.
public static class SocialClient
{
    [DllImport("__Internal")] static extern void _socialInitialize(string appId);
    [DllImport("__Internal")] static extern int _socialIsLoggedIn();
    [DllImport("__Internal")] static extern void _socialLogIn();
    [DllImport("__Internal")] static extern void _socialLogOut();
    [DllImport("__Internal")] static extern int _socialPostLink(string message, string link, string caption);

    static bool missing;

    public static void Initialize(string appId)
    {
        if (missing)
            return;
        try
        {
            _socialInitialize(appId);
        }
        catch (EntryPointNotFoundException) { Missing("_socialInitialize"); }
        catch (DllNotFoundException) { Missing("_socialInitialize"); }
    }

    public static bool IsLoggedIn()
    {
        if (missing)
            return false;
        try
        {
            return _socialIsLoggedIn() != 0;
        }
        catch (EntryPointNotFoundException) { Missing("_socialIsLoggedIn"); }
        catch (DllNotFoundException) { Missing("_socialIsLoggedIn"); }
        return false;
    }

    public static void LogIn()
    {
        if (missing)
            return;
        try
        {
            _socialLogIn();
        }
        catch (EntryPointNotFoundException) { Missing("_socialLogIn"); }
        catch (DllNotFoundException) { Missing("_socialLogIn"); }
    }

    public static void LogOut()
    {
        if (missing)
            return;
        try
        {
            _socialLogOut();
        }
        catch (EntryPointNotFoundException) { Missing("_socialLogOut"); }
        catch (DllNotFoundException) { Missing("_socialLogOut"); }
    }

    // True when the post was made.
    public static bool PostLink(string message, string link, string caption)
    {
        if (missing)
            return false;
        try
        {
            return _socialPostLink(message ?? "", link ?? "", caption ?? "") != 0;
        }
        catch (EntryPointNotFoundException) { Missing("_socialPostLink"); }
        catch (DllNotFoundException) { Missing("_socialPostLink"); }
        return false;
    }

    static void Missing(string entryPoint)
    {
        missing = true;
        Debug.LogError(string.Format(MenuLog.SocialMissing, entryPoint));
    }
}
