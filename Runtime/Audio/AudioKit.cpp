/*
 * Holds the one pointer to the installed audio kit and turns kit result codes into text. A kit has
 * to be installed before anything asks for it, as GetAudioKit just returns the current pointer,
 * which is null at first.
 */
#include "Runtime/Audio/AudioKit.h"

namespace
{
AudioKit::Kit* gAudioKit = nullptr;
}

namespace AudioKit
{
const char* ResultString(Result result)
{
    switch (result)
    {
    case kResultOK: return "No errors.";
    case kResultUnsupported: return "The requested feature is not supported by this audio kit.";
    case kResultOutputInit: return "The audio output device could not be opened.";
    case kResultNotInitialized: return "The audio system is not initialized.";
    case kResultAlreadyInitialized: return "The audio system is already initialized.";
    case kResultOutOfMemory: return "Not enough memory or resources.";
    case kResultNoFreeChannel: return "No free channel for a sound of this priority.";
    case kResultFileNotFound: return "File not found.";
    case kResultFileBad: return "Error loading file.";
    case kResultOutputFailed: return "The audio output device stopped responding.";
    case kResultFileCouldNotSeek: return "Couldn't perform seek operation.";
    case kResultFileEOF: return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
    case kResultFormat: return "Unsupported file or audio format.";
    case kResultInvalidHandle: return "An invalid object handle was used.";
    case kResultInvalidParam: return "An invalid parameter was passed to this function.";
    case kResultNotReady: return "Operation could not be performed because specified sound is not ready.";
    default: break;
    }
    // Codes without a text of their own still count as kit errors up to 97: 10 gets the general
    // message, while 98 and -1 go on to the unknown one.
    if (result >= 1 && result <= 97)
        return "An error occurred in the audio kit.";
    return "Unknown error.";
}
} // namespace AudioKit

// Stores only the pointer: the kit must outlive its use here, and one installed earlier is
// replaced without being deleted.
void InstallAudioKit(AudioKit::Kit* kit)
{
    gAudioKit = kit;
}

AudioKit::Kit* GetAudioKit()
{
    return gAudioKit;
}
