using System.Collections;
using NivexEngine;

// Scripts of the native device tests, driven through the player loop.
namespace NivexTests
{
    public class KeyboardWaitScript : MonoBehaviour
    {
        public static iPhoneKeyboard s_Keyboard;
        bool m_Started;

        void Update()
        {
            if (m_Started)
                return;
            m_Started = true;
            StartCoroutine("WaitForTyping");
        }

        IEnumerator WaitForTyping()
        {
            s_Keyboard = iPhoneKeyboard.Open("draft", iPhoneKeyboardType.Default, false, false, false, false, "name");
            ScriptTrace.Add("opened:" + s_Keyboard.active);
            yield return s_Keyboard;
            ScriptTrace.Add("closed:" + s_Keyboard.done + ":" + s_Keyboard.text);
        }
    }
}
