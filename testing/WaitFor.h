#pragma once
// Waits for a condition with a bound, looking again every few milliseconds:
// the tests' one way to wait for another thread or process.
#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

inline bool WaitFor(const std::function<bool()>& done, int seconds = 20)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace qvtest
