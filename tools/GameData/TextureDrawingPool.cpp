/*
 * Draws textures on worker threads and hands each result to the caller that asks for it by name.
 * The constructor fills the job table and then starts the threads; each Work loop claims the next
 * index under m_Mutex, draws without the lock and publishes the result together with done, which
 * Take waits for. The table keeps its size while the threads run, so references to its jobs stay
 * valid.
 */
#include "tools/GameData/TextureDrawingPool.h"

#include <algorithm>

TextureDrawingPool::TextureDrawingPool(std::vector<std::pair<std::string, nlohmann::json>> descriptions,
                                       std::string contentDir)
    : m_ContentDir(std::move(contentDir))
{
    m_Jobs.resize(descriptions.size());
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        m_Jobs[i].name = std::move(descriptions[i].first);
        m_Jobs[i].description = std::move(descriptions[i].second);
        m_JobOfName[m_Jobs[i].name] = i;
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1; with no
    // jobs no thread starts.
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), m_Jobs.size());
    for (size_t i = 0; i < threads; ++i)
        m_Threads.emplace_back(&TextureDrawingPool::Work, this);
}

TextureDrawingPool::~TextureDrawingPool()
{
    {
        // Nothing more is started; the pictures being drawn are finished.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Next = m_Jobs.size();
    }
    for (std::thread& thread : m_Threads)
        thread.join();
}

void TextureDrawingPool::Work()
{
    for (;;)
    {
        size_t index;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Next >= m_Jobs.size())
                return;
            index = m_Next++;
        }
        Job& job = m_Jobs[index];
        DrawnTexture drawn;
        std::vector<std::string> errors;
        const bool made = DrawTexture(job.description, m_ContentDir, drawn, errors);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            job.drawn = std::move(drawn);
            job.errors = std::move(errors);
            job.made = made;
            job.done = true;
        }
        m_Done.notify_all();
    }
}

bool TextureDrawingPool::Take(const std::string& name, const nlohmann::json& description, DrawnTexture& drawn,
                              bool& made, std::vector<std::string>& errors)
{
    // m_JobOfName is read here without the lock, so calls of Take must not overlap. Job
    // descriptions do not change after the constructor, so this comparison and the workers can
    // read them at the same time.
    auto found = m_JobOfName.find(name);
    if (found == m_JobOfName.end() || m_Jobs[found->second].description != description)
        return false;
    Job& job = m_Jobs[found->second];
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [&job] { return job.done; });
    m_JobOfName.erase(found);
    drawn = std::move(job.drawn);
    errors.insert(errors.end(), job.errors.begin(), job.errors.end());
    made = job.made;
    return true;
}
