#pragma once
// Work done for each tag of an index on its own: a large index's tags share a few threads, each tag
// handled whole by one.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orquil::xbase::detail {

/// Calls work(i) for every i below count, on up to four threads when entries (the work's size in
/// index entries) makes that worth it; the first exception a call throws is rethrown here.
template <class Work> void ForEachTag(std::size_t count, std::size_t entries, const Work& work)
{
    const unsigned threads = entries < 20000 || count < 2
                                 ? 1
                                 : std::min({4u, std::max(1u, std::thread::hardware_concurrency()),
                                             unsigned(std::min<std::size_t>(count, 4))});
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        try {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        } catch (...) {
            std::lock_guard guard(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // no thread to be had: the others do its share
        }
    }
    run();
    for (auto& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orquil::xbase::detail
