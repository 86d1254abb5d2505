#pragma once
// A background engine of the test's own, handed to the data side as the program's engine while
// the guard lives: settings changes queue their previews on it.

#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"

namespace orquil::test {

class ScopedPreviewEngine {
public:
    explicit ScopedPreviewEngine(CBackgroundEngine& engine)
    {
        Installed() = &engine;
        m_callbacks.GetBackgroundEngine = &Current;
        SetDataManagerAppCallbacks(&m_callbacks);
    }
    ~ScopedPreviewEngine()
    {
        SetDataManagerAppCallbacks(nullptr);
        Installed() = nullptr;
    }
    ScopedPreviewEngine(const ScopedPreviewEngine&) = delete;
    ScopedPreviewEngine& operator=(const ScopedPreviewEngine&) = delete;

private:
    static CBackgroundEngine*& Installed()
    {
        static CBackgroundEngine* engine = nullptr;
        return engine;
    }
    static CBackgroundEngine* Current() { return Installed(); }

    DataManagerAppCallbacks m_callbacks{};
};

} // namespace orquil::test
