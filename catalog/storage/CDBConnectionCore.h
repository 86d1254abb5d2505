#pragma once
// The engine context behind one catalogue connection: the engine settings of its access mode,
// the catalogue folder, the table manager, the last engine and system errors, bulk mode, and the
// trace lines passed to its connection.

#include "catalog/storage/DBResults.h"
#include "platform/xbase/Code4.h"

#include <cstdint>
#include <memory>
#include <string>

class CDBConnection;
class CDBTableManager;

/// Access modes.
inline constexpr int kDBAccessShared = 0;
inline constexpr int kDBAccessReadOnly = 1;
inline constexpr int kDBAccessExclusive = 2;
inline constexpr int kDBAccessExclusiveNoTables = 3;

/// Bulk-mode table groups.
inline constexpr std::uint32_t kOptimizeAssets = 0x1;
inline constexpr std::uint32_t kOptimizeFolders = 0x2;
inline constexpr std::uint32_t kOptimizeCategories = 0x4;
/// The lookup lists' items and the file types with their joins to the asset types: the rows a
/// catalogue gets on its first open, written under one hold of their tables.
inline constexpr std::uint32_t kOptimizeLookupLists = 0x8;
/// With kOptimizeAssets: the asset rows and their words only, leaving out the field-set tables and
/// the list values, which a change of an asset's own columns does not write.
inline constexpr std::uint32_t kOptimizeAssetColumnsOnly = 0x10;
inline constexpr std::uint32_t kOptimizeKeepRecordLocks = 0x100;

class CDBConnectionCore {
public:
    explicit CDBConnectionCore(CDBConnection* connection);
    virtual ~CDBConnectionCore();
    CDBConnectionCore(const CDBConnectionCore&) = delete;
    CDBConnectionCore& operator=(const CDBConnectionCore&) = delete;

    /// folder null keeps the current folder.
    int Connect(const std::u16string* folder, int accessMode, bool createInterfaces);
    int CreateCatalog(const std::u16string& folder, bool keepOpen, bool overwrite);
    int Disconnect(bool closeInterfaces);
    int DeleteCatalog(const std::u16string* folder);
    int SetAccessMode(int mode);
    int SetCode4Parms(int mode);
    int StartOptimization(std::uint32_t flags);
    int EndOptimization();
    int SetCatalogFolder(const std::u16string* folder, bool create);
    int CopyTableFiles(const std::u16string& sourceFolder, const std::string& tableName, bool allowMissing);
    int DeleteTable(const std::u16string& folder, const std::string& tableName);

    int ReportEngineError(int code);
    /// Records errno as the last system error, logs it (1014, Error); returns 1014.
    int ReportSystemError();
    int ReportSystemError(int error);
    int GetLastEngineError(bool clear);
    std::string GetLastEngineErrorText(bool clear);
    int GetLastSystemError(bool clear);
    std::string GetLastSystemErrorText(bool clear);
    void Trace(const std::string& source, const std::string& message);

    bool IsConnected() const { return m_engine != nullptr; }
    int GetAccessMode() const { return m_accessMode; }
    orquil::xbase::Code4* GetEngine() const { return m_engine.get(); }
    CDBTableManager* GetTableManager() const { return m_tableManager.get(); }
    /// Ends in "/".
    const std::u16string& GetCatalogFolder() const { return m_folder; }
    const std::string& GetCatalogFolderAnsi() const { return m_folderAnsi; }
    bool IsOptimizing() const { return m_optimizing; }
    std::uint32_t GetOptimizationFlags() const { return m_optimizationFlags; }
    bool NotificationsSuppressed() const { return m_notificationsSuppressed; }
    void SetNotificationsSuppressed(bool suppressed) { m_notificationsSuppressed = suppressed; }

    /// Makes an engine context with the catalogue's settings for mode (used by probes and repairs too).
    static std::unique_ptr<orquil::xbase::Code4> MakeEngine(int mode);
    static void ApplyEngineSettings(orquil::xbase::Code4& engine, int mode);

private:
    void EndEngine();

    CDBConnection* m_connection;
    std::unique_ptr<CDBTableManager> m_tableManager;
    std::unique_ptr<orquil::xbase::Code4> m_engine;
    std::u16string m_folder;
    std::string m_folderAnsi;
    int m_accessMode = 0;
    int m_lastEngineError = 0;
    std::string m_lastEngineErrorText;
    int m_lastSystemError = 0;
    std::string m_lastSystemErrorText;
    bool m_optimizing = false;
    std::uint32_t m_optimizationFlags = 0;
    bool m_notificationsSuppressed = false;
    bool m_counted = false;
    std::int64_t m_traceCounter = 0;
    std::int64_t m_traceFrequency = 0;
};
