#pragma once
// One run of the burn wizard after its writer page: the disc in the writer is checked against the
// chosen media kind (another disc is asked for, a rewritable one may be erased), the basket is
// written once per copy, the catalogue copy the run exported is removed again and, when asked,
// the basket's source files are deleted once the written disc has been read back and compared.

#include "output/burn/BurnDiscLayout.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBurnEngine;
class CBurnModel;

/// Result types of a run, as the finish page shows them.
enum BurnRunResult : int {
    kBurnSucceeded = 0,
    kBurnFailed = 1,
    kBurnCancelled = 2,
    kBurnNeedsAttention = 4,
};

struct BurnRunSettings {
    int kind = 0;
    int speedIndex = -1;
    int copies = 1;
    /// Option A: leave the written disc in the drive and open it.
    bool openDisc = false;
    /// Option B: delete the basket's source files once the disc is written and verified.
    bool deleteSources = false;
    bool includeCatalog = false;
    std::u16string label;
    std::u16string tempFolder;
    std::string applicationId = "Orquil Vantor 7";
    /// The media the writer writes (BurnMediaFlags), for the question that asks for a disc.
    std::uint32_t writerMedia = 0;
};

/// The questions and reports of a run; the wizard answers them on its window thread.
class IBurnRunUi {
public:
    virtual ~IBurnRunUi() = default;
    /// Asks for another disc with the message: false when the user gives up.
    virtual bool AskForDisc(const std::u16string& message) = 0;
    /// The erase dialog: -1 Cancel, 1 the full erase, 0 the quick one.
    virtual int AskErase() = 0;
    virtual void Progress(std::uint32_t /*code*/, std::uint32_t /*seconds*/) {}
    virtual void Status(int /*stringId*/) {}
    virtual void ShowMessage(int /*stringId*/, const std::u16string& /*argument*/) {}
    /// Puts the catalogue copy of the basket's files into the folder; false on failure.
    virtual bool ExportCatalog(const std::u16string& /*folder*/) { return true; }
};

/// What the written disc holds at a path within it (a "/" separated path): false when the file
/// cannot be read back.
using BurnReadBack = std::function<bool(const std::u16string& discPath, std::uint64_t& size, std::uint32_t& crc)>;
/// Reads files back from a folder where the written disc is mounted (or was extracted).
BurnReadBack MakeFolderReadBack(const std::u16string& folder);
/// The checksum the run compares sources and their read-back copies with.
bool FileChecksum(const std::u16string& path, std::uint64_t& size, std::uint32_t& crc);

class CBurnRun {
public:
    CBurnRun(CBurnEngine& engine, CBurnModel& model, IBurnRunUi& ui, BurnRunSettings settings);

    /// The whole run; answers its result type.
    int Run();
    /// From the window thread while the run goes on.
    void Cancel();

    int GetCopiesWritten() const { return m_copiesWritten; }
    bool AllWritten() const { return m_allWritten; }
    bool LastEraseLeftBlank() const { return m_eraseLeftBlank; }
    const BurnLayoutResult& GetLayoutResult() const { return m_layout; }
    void SetReadBack(BurnReadBack readBack) { m_readBack = std::move(readBack); }
    /// Deletes the listed source files; the default moves them to the Trash.
    void SetSourceDeleter(std::function<bool(const std::vector<std::u16string>&)> deleter)
    {
        m_deleter = std::move(deleter);
    }

    /// The message that asks for a disc (string 131, 132 or 164 with its inserts).
    std::u16string DiscQuestion(const std::u16string& discName) const;

private:
    bool CheckDisc(bool& gaveUp);
    bool AskForDisc(const std::u16string& discName, bool& gaveUp);
    int Burn(bool furtherCopy);
    bool RemoveExportedCatalog();
    bool VerifyAndDeleteSources();

    CBurnEngine& m_engine;
    CBurnModel& m_model;
    IBurnRunUi& m_ui;
    BurnRunSettings m_settings;
    std::atomic<bool> m_cancelRequested{false};
    int m_copiesWritten = 0;
    bool m_allWritten = false;
    bool m_eraseLeftBlank = false;
    bool m_needsAttention = false;
    BurnLayoutResult m_layout;
    BurnReadBack m_readBack;
    std::function<bool(const std::vector<std::u16string>&)> m_deleter;
};
