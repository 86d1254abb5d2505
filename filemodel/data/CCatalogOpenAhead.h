#pragma once
// The catalogue made or opened on a thread of its own from the program's start, beside the
// plug-in scan and the first frame, so the data manager made with that frame finds it ready or
// waits only for what is left. It runs only the steps that ask no one: the identity check and
// the creator. A catalogue whose identity needs the user's answer is left to the data manager's
// opening, as is every prompt, so those come where and when they would without it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CCatalogOpenAhead {
public:
    /// Creates or finds the catalogue at a path: 513 made, 622 already there, else a failure.
    using Creator = std::function<int(const std::u16string& catalogPath)>;
    /// What Take answers when nothing was done for that path: the caller opens it itself.
    static constexpr int kNotDone = -1;

    /// Without a creator, the catalogue request layer's (which must be started by then).
    CCatalogOpenAhead(std::u16string catalogPath, std::u16string catalogTag, Creator creator = {});
    /// Waits for the worker: a creation is never cut short.
    ~CCatalogOpenAhead();
    CCatalogOpenAhead(const CCatalogOpenAhead&) = delete;
    CCatalogOpenAhead& operator=(const CCatalogOpenAhead&) = delete;

    /// Starts the worker, once; false when no thread could be made (Take then answers kNotDone).
    bool Start();
    /// The creator's result for this path, waiting for the worker if it still runs; kNotDone for
    /// another path, when the identity was not plainly this program's, when nothing started, or
    /// when the result was taken already (it is handed over once).
    int Take(const std::u16string& catalogPath);
    /// Whether its path had no catalogue when it started: this start makes it, so no folder is
    /// catalogued yet.
    bool IsMadeAnew() const { return m_madeAnew; }
    /// Waits for the worker to end; the result stays to be taken.
    void Join();

private:
    void Run();

    const std::u16string m_path;
    const std::u16string m_tag;
    const Creator m_creator;
    std::mutex m_joinLock;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_started = false;
    bool m_madeAnew = false;
    bool m_finished = false;
    bool m_taken = false;
    int m_result = kNotDone;
    std::thread m_worker;
};

/// The program's creator for an early opening: the request layer makes or finds the catalogue,
/// and a new one gets its shared connection at once, so the first request does not open every
/// table again on its own thread.
int CreateAndConnectCatalog(const std::u16string& catalogPath);
