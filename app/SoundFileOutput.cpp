#include "app/SoundFileOutput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Utilities/File.h"

bool SoundFileOutput::Open(const std::string& path, std::string& error)
{
    // The wave writer gives no reason when it cannot open its file (the
    // player would only say it runs silent): the file is tried here first.
    const std::string file = MakeAbsolutePath(path);
    int probe = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (probe < 0)
    {
        error = "--sound-file: cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    close(probe);

    // A configuration of the user's own stays in force (read first), but
    // for the driver, the file and the format given here.
    std::ostringstream config;
    if (const char* own = std::getenv("ALSOFT_CONF"))
    {
        std::ifstream ownFile(own);
        config << ownFile.rdbuf() << "\n";
    }
    config << "[general]\ndrivers = wave\nfrequency = " << kRate
           << "\nchannels = stereo\nsample-type = int16\nhrtf = false\n[wave]\nbformat = false\nfile = " << file
           << "\n";
    const std::string text = config.str();
    m_ConfigFile = memfd_create("nivex-sound-file.conf", MFD_CLOEXEC);
    if (m_ConfigFile < 0 || write(m_ConfigFile, text.data(), text.size()) != ssize_t(text.size()))
    {
        error = std::string("--sound-file: cannot set up the wave writer: ") + std::strerror(errno);
        return false;
    }
    setenv("ALSOFT_CONF", ("/proc/self/fd/" + std::to_string(m_ConfigFile)).c_str(), 1);
    // Whatever driver list the environment names would go before the file.
    unsetenv("ALSOFT_DRIVERS");
    return true;
}

void SoundFileOutput::KeepUpWith(double gameSeconds)
{
    const int64_t target = int64_t(gameSeconds * kRate);
    int64_t last = GetAudioOutputClock();
    auto progressed = std::chrono::steady_clock::now();
    for (int64_t clock = last; !m_Stalled && clock >= 0 && clock < target; clock = GetAudioOutputClock())
    {
        const auto now = std::chrono::steady_clock::now();
        if (clock != last)
        {
            last = clock;
            progressed = now;
        }
        else if (now - progressed > std::chrono::seconds(1))
            m_Stalled = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
