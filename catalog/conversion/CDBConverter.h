#pragma once
// The conversion of catalogues of earlier versions into the catalogue a connection holds open. An
// old catalogue is read only, table by table, through an engine context of the converter's own
// that opens files read-only; the target's tables are replaced or filled. The schema of the old
// catalogue (MAJOR_VER.MINOR_VER of its first Config row) must be the one its version code names.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class CDBConnectionCore;
class CDBTableBase;
class CDBTableManager;
class CQueryResultQueue;

namespace orquil::xbase {
class Code4;
class Data4;
} // namespace orquil::xbase

/// What every converter shares: the old folder, the private engine, the target and the progress.
class CDBConverterBase {
public:
    CDBConverterBase(CDBConnectionCore& target, std::filesystem::path oldFolder, CQueryResultQueue* queue);
    virtual ~CDBConverterBase();
    CDBConverterBase(const CDBConverterBase&) = delete;
    CDBConverterBase& operator=(const CDBConverterBase&) = delete;

    /// Runs the conversion; the catalogue's result code (1013 success).
    virtual int Convert() = 0;

    /// Opens the old table file name (such as "Folder.dbf"): 1017 when it does not exist, 1024 when
    /// it cannot be opened.
    int OpenOldTable(const std::string& fileName, orquil::xbase::Data4& table);
    /// The records of an old table, deleted ones included; 0 for a missing table, -1 when it exists
    /// but cannot be opened.
    long CountOldRecords(const std::string& fileName);
    /// Replaces the target table's files by the old catalogue's files of the same name and opens it again.
    int CopyOldTable(CDBTableBase& table);

    /// Adds count to the progress position and posts the percentage when it changed.
    void AddProgress(std::int64_t count);
    void SetProgressTotal(std::int64_t total) { m_total = total; }
    /// The status text at the start (code 0, value 0) and the final entry (513 for success, 100).
    void PostStatus();
    void PostFinal(int result);

    orquil::xbase::Code4& Engine() { return *m_engine; }
    CQueryResultQueue* Queue() const { return m_queue; }
    CDBConnectionCore& Target() { return m_target; }
    const std::filesystem::path& OldFolder() const { return m_oldFolder; }

private:
    CDBConnectionCore& m_target;
    std::filesystem::path m_oldFolder;
    CQueryResultQueue* m_queue;
    std::unique_ptr<orquil::xbase::Code4> m_engine;
    std::int64_t m_total = 0;
    std::int64_t m_position = 0;
    int m_lastPercent = -1;
};

/// The schema check of the version codes 4 to 20: 1013 when the old Config.dbf holds the schema
/// the code names; 1017 without the file, 1024 when it cannot be opened, 1015 without a record,
/// 1022 for an older (or, from schema 1.5 on, any other) schema, 1023 for a newer one.
int CheckOldSchema(CDBConverterBase& converter, int code);

/// The text of an old catalogue's 8-bit code page in UTF-8; bytes the code page does not define
/// keep their Latin-1 meaning, so no text is lost.
std::string LegacyToUtf8(const std::string& bytes);

/// The entry of folder named name, letter case ignored as the old catalogues' system did (the
/// exact name first); folder / name when there is none.
std::filesystem::path FindNameNoCase(const std::filesystem::path& folder, const std::string& name);

/// The lookup list of the catalogue bearing this name ("Keyword", "ImageType"); 0 when none.
std::int64_t LookupListIdByName(CDBTableManager& tables, const std::u16string& name);

/// The converter of a version code, or null for a code this build does not convert.
std::unique_ptr<CDBConverterBase> MakeConverter(int code, CDBConnectionCore& target, const std::filesystem::path& oldFolder,
                                                CQueryResultQueue* queue);

/// Converts through the converter of the code: the version check first, then the steps. Codes 1
/// and 2 name the old image database file ("*.ddf") rather than a folder.
int ConvertOlderCatalog(CDBConnectionCore& target, int code, const std::u16string& oldFolder, CQueryResultQueue* queue);

/// Makes the catalogue's conversion entry run these converters.
void InstallCatalogConverters();
