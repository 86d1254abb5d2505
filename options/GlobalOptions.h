#pragma once
// The application-wide option group: tray, start with the session, device detection, the crash
// filter, OpenCL, the association check, start-up panels and the current catalogue with its
// history. Owned by the application object, not by a frame's set.

#include "options/COptionsTemplate.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CGlobalOptions : public COptionsTemplate {
public:
    /// The autostart entry's file name in the user's autostart folder.
    static constexpr const char* kAutostartFile = "orquil-vantor.desktop";
    /// At most this many history entries are stored (the newest ones).
    static constexpr std::size_t kStoredHistory = 10;

    explicit CGlobalOptions(std::u16string keyPath);
    ~CGlobalOptions() override;

    void Load() override;
    void Save() override;
    /// Nothing has a reset value in this group.
    void SetDefaults() override;

    DWORD RunInTray = 0;
    DWORD ShowTrayIcon = 0;
    DWORD ShowNewDeviceDlg = 1;
    DWORD AutoDetectInserts = 1;
    DWORD UseExceptionFilter = 1;
    DWORD ShowQuickStart = 1;
    DWORD EnableOpenCL = 1;
    DWORD VerifyFileAssocs = 1;
    DWORD ShowStartupWizard = 1;
    /// Start with the session: on exactly when the autostart entry has an Exec= key.
    DWORD RunOnStartup = 0;
    std::u16string DBFile;
    /// Oldest first; all entries are kept in memory, the newest ten are stored.
    std::vector<std::u16string> DBFileHistory;

    std::u16string GetDBFile() const { return DBFile; }
    std::u16string GetMetadataPresetsFolder() const { return m_metadataPresetsFolder; }
    std::u16string GetSavedSearchesFolder() const { return m_savedSearchesFolder; }

    /// Makes the path (blanks trimmed) the current catalogue and the newest history entry; an
    /// equal entry (paths compare exactly) moves to the end instead of being added twice.
    void SetCurrentDBFile(const std::u16string& path);
    /// The path without leading and trailing blanks, as catalogue paths are kept and compared.
    static std::u16string TrimCatalogPath(const std::u16string& text);

    /// Where Save writes the autostart entry; nothing without a configuration folder.
    static std::optional<std::filesystem::path> AutostartEntryPath();

private:
    void SaveAutostartEntry() const;

    std::u16string m_metadataPresetsFolder;
    std::u16string m_savedSearchesFolder;
};
