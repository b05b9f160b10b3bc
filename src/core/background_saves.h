#pragma once

#include <deque>
#include <functional>
#include <future>
#include <string>
#include <tl/expected.hpp>
#include <vector>

// Pictures written on a thread of their own, so that a poll tick never
// waits while a large plot is drawn and encoded: each save starts with its
// dump number, and what became of it is collected later, in the order the
// saves started. A save owns everything it uses (a copy of the plot, the
// name, the options); the destructor waits for those still running.
class BackgroundSaves {
public:
    // The path written, or why not.
    using Result = tl::expected<std::string, std::string>;
    struct Finished {
        int number = 0;
        Result result;
    };

    BackgroundSaves() = default;
    BackgroundSaves(const BackgroundSaves&) = delete;
    BackgroundSaves& operator=(const BackgroundSaves&) = delete;
    ~BackgroundSaves() = default; // each job's future waits for its thread

    void Start(int number, std::function<Result()> save);
    // The saves that have ended, the earliest first, up to the first still
    // running; with wait, every save, waiting for each.
    std::vector<Finished> Collect(bool wait);
    bool Pending() const { return !m_jobs.empty(); }

private:
    struct Job {
        int number;
        std::future<Result> result;
    };
    std::deque<Job> m_jobs;
};
