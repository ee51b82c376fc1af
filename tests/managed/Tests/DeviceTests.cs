using System;
using NivexEngine;

namespace NivexTests
{
    public static class DeviceApiTests
    {
        [Test]
        public static void TouchesAndAccelerationCheckTheirIndices()
        {
            Native.EndInputFrame();
            Check.Equal(0, iPhoneInput.touches.Length, "empty array, not null");
            Native.FeedTouch(77, 0, 12f, 34f, 2.0);
            Native.EndInputFrame();
            int count = iPhoneInput.touchCount;
            Check.Equal(1, count, "one touch");
            Check.Equal("Index out of bounds.", Check.Throws<NivexException>(() => iPhoneInput.GetTouch(-1), "GetTouch(-1)").Message, "message");
            Check.Equal("Index out of bounds.", Check.Throws<NivexException>(() => iPhoneInput.GetTouch(count), "GetTouch(count)").Message, "message");
            iPhoneTouch touch = iPhoneInput.GetTouch(0);
            Check.Equal(new Vector2(12f, 34f), touch.position, "position");
            Check.Equal(touch.deltaTime, touch.deltaTimeAlias, "alias of deltaTime");
            Check.Equal(touch.deltaPosition, touch.deltaPositionAlias, "alias of deltaPosition");
            Check.Equal(TouchPhase.Began, iPhoneInput.touches[0].phase, "touches array");
            // End the touch and let two frames pass, so no finger or emulated
            // mouse button is left for later tests.
            Native.NextInputFrame();
            Native.FeedTouch(77, 3, 12f, 34f, 2.1);
            Native.EndInputFrame();
            Native.NextInputFrame();
            Native.EndInputFrame();
            Native.NextInputFrame();
            Check.Equal(0, iPhoneInput.touchCount, "no touch left");

            int samples = iPhoneInput.accelerationEventCount;
            Check.Equal(samples, iPhoneInput.accelerationEvents.Length, "events array length");
            Check.Equal("Index out of bounds.", Check.Throws<NivexException>(() => iPhoneInput.GetAccelerationEvent(samples), "past the end").Message, "message");
            Check.Throws<NivexException>(() => iPhoneInput.GetAccelerationEvent(-1), "negative index");
        }

        [Test]
        public static void LocationWhileStoppedReadsZerosAndStartAsksTenMetres()
        {
            Check.Equal(LocationServiceStatus.Stopped, iPhoneSettings.locationServiceStatus, "stopped at start");
            LocationInfo location = iPhoneInput.lastLocation;
            Check.Equal(0f, location.latitude, "latitude");
            Check.Equal(0.0, location.timestamp, "timestamp");
            Check.Equal(false, iPhoneSettings.locationServiceEnabledByUser, "a desktop has no location service");
            iPhoneSettings.StartLocationServiceUpdates();
            Check.Equal(LocationServiceStatus.Initializing, iPhoneSettings.locationServiceStatus, "initializing");
            // Stopping before the first update leaves the request running.
            iPhoneSettings.StopLocationServiceUpdates();
            Check.Equal(LocationServiceStatus.Initializing, iPhoneSettings.locationServiceStatus, "still initializing");
            Check.Equal(10f, Native.LocationAccuracy(), "ten metres of accuracy asked");
            Check.Equal(10f, Native.LocationDistanceFilter(), "updates every ten metres asked");
            iPhoneSettings.StartLocationServiceUpdates(25f);
            Check.Equal(25f, Native.LocationAccuracy(), "the accuracy given");
            Check.Equal(10f, Native.LocationDistanceFilter(), "ten metres between updates by default");
        }

        [Test]
        public static void ReachabilityFollowsThePlatformFlags()
        {
            try
            {
                Native.SetReachabilityFlags(true, 0x2);
                Check.Equal(iPhoneNetworkReachability.ReachableViaLocalAreaNetwork, iPhoneSettings.internetReachability, "local network");
                Native.SetReachabilityFlags(true, 0x2 | 0x40000);
                Check.Equal(iPhoneNetworkReachability.ReachableViaCarrierDataNetwork, iPhoneSettings.internetReachability, "carrier");
                Native.SetReachabilityFlags(true, 0);
                Check.Equal(iPhoneNetworkReachability.NotReachable, iPhoneSettings.internetReachability, "nothing reachable");
                Native.SetReachabilityFlags(false, 0x2);
                Check.Equal(iPhoneNetworkReachability.NotReachable, iPhoneSettings.internetReachability, "flags unread");
            }
            finally
            {
                Native.RestoreReachability();
            }
        }

        [Test]
        public static void SettingsRoundTrip()
        {
            iPhoneSettings.screenCanDarken = false;
            Check.Equal(false, iPhoneSettings.screenCanDarken, "idle timer disabled");
            iPhoneSettings.screenCanDarken = true;
            Check.Equal(true, iPhoneSettings.screenCanDarken, "idle timer enabled again");
            Check.Equal("Linux", iPhoneSettings.systemName, "the system's name");
            Check.Equal(System.Environment.MachineName, iPhoneSettings.name, "the machine's name");
            Check.True(iPhoneSettings.systemVersion.Length > 0 && char.IsDigit(iPhoneSettings.systemVersion[0]), "kernel release " + iPhoneSettings.systemVersion);
        }

        [Test]
        public static void KeyboardWithoutViewKeepsItsTextAndSettings()
        {
            iPhoneKeyboard keyboard = iPhoneKeyboard.Open("abc");
            // No view to show it in: nothing opens, the text is kept.
            Check.Equal(false, keyboard.active, "not active");
            Check.Equal(false, iPhoneKeyboard.visible, "not visible");
            Check.Equal("abc", keyboard.text, "text from the constructor record");
            keyboard.text = "xyz";
            Check.Equal("xyz", keyboard.text, "text set");
            iPhoneKeyboard.hideInput = true;
            Check.Equal(true, iPhoneKeyboard.hideInput, "hide input");
            iPhoneKeyboard.hideInput = false;
            iPhoneKeyboard.autorotateToLandscapeLeft = false;
            Check.Equal(false, iPhoneKeyboard.autorotateToLandscapeLeft, "landscape left");
            Check.Equal(true, iPhoneKeyboard.autorotateToLandscapeRight, "landscape right untouched");
            iPhoneKeyboard.autorotateToLandscapeLeft = true;
            Check.Equal(new Rect(0, 0, 0, 0), iPhoneKeyboard.area, "no area");
        }

        [Test]
        public static void MovieWithoutPlayerResumesAtOnce()
        {
            // Without a movie player each movie ends within the call: nothing
            // plays and the player runs again.
            iPhoneUtils.PlayMovie("intro.mp4", Color.black);
            Check.Equal(false, Native.IsMoviePlaying(), "first movie over");
            Check.Equal(0, Native.PlayerPauseState(), "running after the first");
            iPhoneUtils.PlayMovie("intro.mp4", Color.red, iPhoneMovieControlMode.CancelOnTouch, iPhoneMovieScalingMode.Fill);
            iPhoneUtils.PlayMovieURL("http://example.invalid/a.mp4", Color.white);
            Check.Equal(false, Native.IsMoviePlaying(), "later movies over");
            Check.Equal(0, Native.PlayerPauseState(), "running after them");
            int vibrations = Native.VibrationCount();
            iPhoneUtils.Vibrate();
            Check.Equal(vibrations + 1, Native.VibrationCount(), "the vibration reached the device");
        }
    }
}
