#pragma once
// The conversion of version-5 catalogues: the image database, converted as version 4 does, and
// beside it a folder of six tables holding the category tree, the files' categories and their
// timeline dates. The categories come under a new "Orquil 5.x" category of a category root of
// their own; each file is found again by its full path among the assets the image database gave.

#include "catalog/conversion/CDB4XConverter.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class CDB5XConverter : public CDBConverterBase {
public:
    /// database names the ".ddf" file, tables the folder of the six tables.
    CDB5XConverter(CDBConnectionCore& target, std::filesystem::path database, std::filesystem::path tables,
                   CQueryResultQueue* queue);

    int Convert() override;

private:
    struct OldTables;
    int OpenSource(OldTables& old);
    int ConvertCategories(const OldTables& old);
    int ConvertFileCategories(const OldTables& old);
    void PostPercent(int percent);

    std::filesystem::path m_database;
    CDB4XConverter::PathTable m_paths;
    std::map<std::string, std::int64_t> m_categoryOfPath;  // full component text to category
    std::map<std::int64_t, std::int64_t> m_categoryOfPathId; // CCATPID to category
    int m_percent = 50;
};

/// The date of an old timeline text ("yyyymmddhh:mm:ss", the separators anything): false when
/// it names no valid moment.
bool ParseOldTimelineDate(const std::string& text, FILETIME& time);
