#pragma once
// Shared by the movie tests: the standard small movie, a file holding given
// bytes for the length of a test, and a loopback server that takes
// connections and never answers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Movie/MovieFixtureWriter.h"
#include "Runtime/Utilities/File.h"
#include "tests/Platform/Audio/AudioTestSupport.h"
#include "tests/Support/TestWorkingDirectory.h"

// 64 x 48, three frames at 10 per second (red, green, blue) over a 440 Hz tone.
inline MovieFixture ThreeColourMovie()
{
    MovieFixture movie;
    movie.width = 64;
    movie.height = 48;
    movie.framesPerSecond = 10;
    movie.frameColors = {{{220, 30, 30}}, {{30, 200, 40}}, {{40, 50, 210}}};
    movie.toneFrequency = 440.0;
    return movie;
}

struct TemporaryMovieFile
{
    TemporaryMovieFile(const std::vector<uint8_t>& bytes, const std::string& extension)
    {
        folder = MakeScratchFolder("nivex-movie-test");
        path = folder + "/movie." + extension;
        WriteBytesToFile(bytes.data(), bytes.size(), path);
    }
    ~TemporaryMovieFile() { DeleteFileOrFolderRecursive(folder); }
    std::string folder;
    std::string path;
};

struct SilentServer
{
    SilentServer()
    {
        socketFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (socketFd < 0 || bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(socketFd, 4) != 0 || getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (socketFd >= 0)
            close(socketFd);
    }
    int socketFd = -1;
    int port = 0;
};
