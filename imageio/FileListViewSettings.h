#pragma once
// How a requesting file list shows its items, carried by browse and scan requests so the worker
// fetches the fields the list needs: the details-view columns, the lines of the three tiles
// views, the metadata tags to load, and the view values the list and request code give meaning.

#include "core/Table.h"

#include <array>
#include <cstdint>

/// The number that names a metadata field of an item (0 to 519).
using METADATA_TAG = std::int32_t;

/// One chosen details-view column.
struct ColumnInfo {
    METADATA_TAG field = 0;
    std::int32_t width = 0;
    std::int32_t order = 0;
};

/// The chosen metadata columns of a list view or property picker; owns its records.
class ColumnInfoTable : public Table<ColumnInfo> {
public:
    ColumnInfoTable() { SetOwnsItems(true); }
};

/// One line of a tiles view: the field it shows.
struct TilesLineInfo {
    METADATA_TAG field = 0;
    std::int32_t flags = 0;
};

/// The lines of one tiles view; owns its records.
class CTilesInfoTable : public Table<TilesLineInfo> {
public:
    CTilesInfoTable() { SetOwnsItems(true); }
};

class FileListViewSettings {
public:
    FileListViewSettings();
    ~FileListViewSettings();
    FileListViewSettings(const FileListViewSettings& other);
    FileListViewSettings& operator=(const FileListViewSettings& other);

    /// Becomes a copy of the other's values and of every record of its tables; the copy owns its
    /// records, so it outlives its source.
    void CopyFrom(const FileListViewSettings& other);

    std::array<std::int32_t, 10> viewValues{};
    ColumnInfoTable columns;
    std::array<CTilesInfoTable, 3> tiles;
    std::array<std::int32_t, 9> requestValues{0, 0, -1, 0, 0, 0, 0, -1, 0};
    Table<METADATA_TAG> tags;
};
