#pragma once
// The worker of an import: copies the checked files of the session's list into the
// destination (subfolder, companion subfolder, template name, a free name), backs them up,
// deletes sources whose copy is complete, writes metadata, catalogues, turns and dates them.

#include "import/CImportSession.h"
#include "import/IImportHost.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/// Between files a run waits while the gate is shut; opening it lets the run go on.
class ImportPauseGate {
public:
    void Close();
    void Open();
    bool IsOpen() const;
    /// Returns at once when open; else waits until opened or until stop answers true.
    void Pass(const std::function<bool()>& stop);
    /// Wakes a waiting run so that it looks at its stop condition again.
    void Wake();
    /// A further stop condition that others set without waking the gate (the engine's quit
    /// flag); a waiting run looks at it every tenth of a second.
    void SetInterrupt(std::function<bool()> interrupt);

private:
    mutable std::mutex m_lock;
    std::function<bool()> m_interrupt;
    std::condition_variable m_changed;
    bool m_open = true;
};

struct CImportFile {
    std::u16string path;
    std::u16string subfolder;
    bool isRaw = false;
    int itemIndex = -1;
};

class CImporter {
public:
    CImporter(ImportSessionPtr session, IImportHost* host, ImportPauseGate* gate = nullptr);
    virtual ~CImporter() = default;

    /// One run; the session completes at its end (after beforeComplete, when given).
    void Run(const std::function<void()>& beforeComplete = {});

    std::u16string GetTargetFolder(int row, bool isBackup, bool cacheDeviceTime);
    bool MakeTargetPath(int row, std::u16string& target, bool isBackup, bool deviceFirstPass);
    std::uint64_t SumSelectedSizes();
    bool CopyToBackup(int row, const std::u16string& imported);
    int GetReusedNames() const { return m_reusedNames; }

private:
    bool Cancelled() const { return m_session->IsCancelled(); }
    void Account(std::uint64_t add);
    bool IsCompanion(const std::u16string& path) const;
    void SetDate(const std::u16string& path, int row);
    void BackUpCompanions(int row, const std::u16string& imported, const std::u16string& target);

    ImportSessionPtr m_session;
    IImportHost* m_host;
    IImportHost m_noHost;
    ImportPauseGate* m_gate;
    IImportItems* m_items = nullptr;
    std::unordered_map<std::u16string, std::u16string> m_names; // source without extension -> new base
    std::vector<CImportFile> m_files;
    int m_position = 0;
    unsigned m_reusedNames = 0;
    int m_lastReusedRow = -1;
    bool m_nameReused = false;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    int m_backupFactor = 1;
};
