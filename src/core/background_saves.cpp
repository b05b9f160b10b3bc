/*
 * Runs each save on its own thread and hands the results back in starting order, so a finished
 * save waits behind an earlier one still running.
 */
#include "core/background_saves.h"

#include <chrono>
#include <exception>

void BackgroundSaves::Start(int number, std::function<Result()> save) {
    m_jobs.push_back({number, std::async(std::launch::async, [save = std::move(save)]() -> Result {
                          try {
                              return save();
                          } catch (const std::exception& error) {
                              // Out of memory, mostly: the capture goes on.
                              return tl::unexpected(std::string(error.what()));
                          }
                      })});
}

std::vector<BackgroundSaves::Finished> BackgroundSaves::Collect(bool wait) {
    std::vector<Finished> finished;
    while (!m_jobs.empty()) {
        std::future<Result>& result = m_jobs.front().result;
        if (!wait && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            break;
        // get() waits if the save still runs, which is how `wait` works. Pop only afterwards:
        // `result` refers into the front job.
        finished.push_back({m_jobs.front().number, result.get()});
        m_jobs.pop_front();
    }
    return finished;
}
