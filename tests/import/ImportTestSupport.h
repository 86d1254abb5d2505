#pragma once
// What the import tests share: a scratch folder with small files, a host that records what a
// run asks of the catalogue side, and an observer that keeps a session's notifications.

#include "import/CImportSession.h"
#include "import/IImportHost.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {

std::u16string U16Path(const std::filesystem::path& path);
/// A file of that many bytes (a pattern, so a cut copy is seen), with a fixed modification time.
void WriteBytes(const std::filesystem::path& path, std::size_t size);
/// The files below a folder, by their path relative to it.
std::set<std::string> FilesBelow(const std::filesystem::path& folder);
/// Whether one of the session's error lines holds this text.
bool HasError(const CImportSession& session, std::u16string_view part);
/// Loads the language bundle once for the process.
void LoadImportStrings();
/// A scratch folder of its own below the test home, removed afterwards (write bits restored).
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name);
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return m_path; }
    std::u16string U16(const char* relative = "") const { return U16Path(m_path / relative); }

private:
    std::filesystem::path m_path;
};

class RecordingHost : public IImportHost {
public:
    void ExcludeFromCatalogue(const std::u16string& folder) override;
    void ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record, int counter) override;
    void CatalogueFile(const std::u16string& path) override;
    int ReadOrientation(const std::u16string& path) override;
    bool IsExifAutoRotateEnabled() override { return exifRotate; }
    bool RotateFile(const std::u16string& path, int angle) override;
    void ApplyCatalogueMetadata(const std::u16string& path, const CImportFileMetadata& record) override;
    void SetCatalogueDate(const std::u16string& path, const FILETIME& time, bool toLocal) override;

    std::mutex lock;
    bool exifRotate = true;
    std::map<std::u16string, int> orientations; // by file name
    std::vector<std::u16string> excluded;
    std::vector<std::u16string> catalogued;
    std::vector<std::pair<std::u16string, int>> rotated; // file name, angle
    std::vector<std::pair<std::u16string, bool>> dated;  // path, toLocal
    std::vector<FILETIME> dates;
    std::vector<std::pair<std::u16string, std::u16string>> fileMetadata;      // file name, joined texts
    std::vector<std::pair<std::u16string, std::u16string>> catalogueMetadata; // file name, joined texts
    /// Runs inside CatalogueFile (to cancel or pause a run at a known point).
    std::function<void(const std::u16string&)> onCatalogue;
};

class HintRecorder : public Observer {
public:
    /// A file list's hints carry their code alone; a session's carry the progress too.
    explicit HintRecorder(bool fileListHints = false) : m_fileListHints(fileListHints) {}
    bool Update(Observable* observable, void* hint) override;
    std::vector<ImportHint> Hints();
    int Count(int code);
    std::function<void(const ImportHint&)> onHint;

private:
    bool m_fileListHints;
    std::mutex m_lock;
    std::vector<ImportHint> m_hints;
};

/// Waits for a condition another thread makes true; the limit only ends a hung test.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 60000);

} // namespace orquil::test
