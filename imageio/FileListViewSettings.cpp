/*
 * Deep-copies view settings: plain values are assigned, while each table is emptied and refilled
 * with new records that it owns. Copy construction and assignment both go through CopyFrom.
 */
#include "imageio/FileListViewSettings.h"

namespace {

// The records are copied, not shared: a request outlives the list that made it.
template <class T> void CopyRecords(Table<T>& target, const Table<T>& source)
{
    // With one table as both, RemoveAll would empty the source before it was copied.
    if (&target == &source)
        return;
    target.RemoveAll();
    target.SetOwnsItems(true);
    for (const T* record : source)
        target.Add(new T(*record));
}

void DeleteTag(METADATA_TAG* tag)
{
    delete tag;
}

} // namespace

FileListViewSettings::FileListViewSettings() : tags(Table<METADATA_TAG>::kDefaultSize, &DeleteTag)
{
    tags.SetOwnsItems(true);
}

FileListViewSettings::~FileListViewSettings() = default;

// The delegated constructor gives tags its delete function and ownership before CopyFrom adds
// records.
FileListViewSettings::FileListViewSettings(const FileListViewSettings& other) : FileListViewSettings()
{
    CopyFrom(other);
}

FileListViewSettings& FileListViewSettings::operator=(const FileListViewSettings& other)
{
    CopyFrom(other);
    return *this;
}

void FileListViewSettings::CopyFrom(const FileListViewSettings& other)
{
    if (this == &other)
        return;
    viewValues = other.viewValues;
    CopyRecords(columns, other.columns);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        CopyRecords(tiles[i], other.tiles[i]);
    requestValues = other.requestValues;
    CopyRecords(tags, other.tags);
}
