#pragma once
// The game's pictures drawn ahead on worker threads while the builder makes
// the levels: drawing them is most of a build's time, and each depends on
// its description alone. The builder still makes every texture where it is
// first used, in the same order, reporting faults there; it takes the
// texels drawn ahead when the description it resolved then is the one
// drawn, so the data is the same byte for byte as drawing in place.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/GameData/Assets/AssetMakers.h"

class TextureDrawingPool
{
public:
    // Draws each named description (resolved, plain JSON) on up to as many
    // threads as the machine has cores.
    TextureDrawingPool(std::vector<std::pair<std::string, nlohmann::json>> descriptions, std::string contentDir);
    // Waits for the threads.
    ~TextureDrawingPool();
    TextureDrawingPool(const TextureDrawingPool&) = delete;
    TextureDrawingPool& operator=(const TextureDrawingPool&) = delete;

    // The texture drawn for name, once drawn, when it was drawn from this
    // very description; false otherwise (draw it in place). The texels and
    // messages move out: each texture is taken once.
    bool Take(const std::string& name, const nlohmann::json& description, DrawnTexture& drawn, bool& made,
              std::vector<std::string>& errors);

private:
    struct Job
    {
        std::string name;
        nlohmann::json description;
        DrawnTexture drawn;
        std::vector<std::string> errors;
        bool made = false;
        bool done = false;
    };
    void Work();

    std::string m_ContentDir;
    std::vector<Job> m_Jobs;
    std::map<std::string, size_t> m_JobOfName;
    size_t m_Next = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    std::vector<std::thread> m_Threads;
};
