#pragma once
// The path box's folder history in the registry ("HistPaths"): the records of
// core/StringOrPidlRecords.h, newest first, each checked against the bytes present.

#include "platform/base/WinTypes.h"

#include <QIcon>

#include <string>

class IBrowser;
class IEntryDataManager;
class QComboBox;

/// Item roles of the path box's list: the item's identifier-list bytes (none for a typed path)
/// and its image index (-1 until asked for).
inline constexpr int kPathItemListRole = 0x0100;
inline constexpr int kPathItemImageRole = 0x0101;

/// Appends the stored items that resolve through the data manager and still stand (a special
/// root, a removable or optical drive, a catalogued disc folder the catalogue knows, or an
/// existing item), with their display paths and image -1. FALSE when the key cannot be opened or
/// the value is missing or damaged.
BOOL LoadPathComboHistory(QComboBox* combo, const char16_t* key, const char16_t* valueName,
                          IEntryDataManager* dataManager);
/// Writes the first min(maximum, count) items in list order (kind 2 for items with an
/// identifier list, kind 1 for the others); TRUE when written.
BOOL SavePathComboHistory(QComboBox* combo, int maximum, const char16_t* key, const char16_t* valueName);

/// The image index of a path's icon in the system's small image list; -1 when a scope owner is
/// given whose scope is not one folder, or when the path neither exists nor resolves.
int GetPathIconIndex(IEntryDataManager* dataManager, IBrowser* scopeOwner, const std::u16string& path, BOOL open);
/// The small system image list's icon at index; a null icon for -1.
QIcon SmallSystemIcon(int index);
