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
            iPhoneNetworkReachability reachability = iPhoneSettings.internetReachability;
            Check.True((int)reachability >= 0 && (int)reachability <= 2, "reachability answer " + reachability);
        }

        [Test]
        public static void SettingsRoundTrip()
        {
            iPhoneSettings.screenCanDarken = false;
            Check.Equal(false, iPhoneSettings.screenCanDarken, "idle timer disabled");
            iPhoneSettings.screenCanDarken = true;
            Check.Equal(true, iPhoneSettings.screenCanDarken, "idle timer enabled again");
            Check.True(iPhoneSettings.systemName != null && iPhoneSettings.name != null, "device strings");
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
            iPhoneUtils.PlayMovie("intro.mp4", Color.black);
            iPhoneUtils.PlayMovie("intro.mp4", Color.red, iPhoneMovieControlMode.CancelOnTouch, iPhoneMovieScalingMode.Fill);
            iPhoneUtils.PlayMovieURL("http://example.invalid/a.mp4", Color.white);
            iPhoneUtils.Vibrate();
        }
    }
}
