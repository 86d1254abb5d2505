#pragma once
// Missing-entry handling: before a frame opens, edits or hands on a catalogued file it asks whether
// the file is really there. An entry whose file has gone is an orphan; the handler asks the user to
// insert an unmounted volume or to bring the catalogue in line with the disk, and answers a code that
// tells the caller whether to go on.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class CDataManager;
class IFolderRootCatalog;

inline constexpr unsigned IDS_ORPHAN_UPDATE_CATALOG = 146;
inline constexpr unsigned IDS_ORPHAN_MISSING = 147;
inline constexpr unsigned IDS_ORPHAN_INSERT_VOLUME_CAPTION = 170;
inline constexpr unsigned IDS_ORPHAN_INSERT_VOLUME = 171;
inline constexpr unsigned IDS_ORPHAN_CAPTION = 10544;

/// What the handler asks of an entry, its folders and the data side.
class IOrphanEntrySource {
public:
    virtual ~IOrphanEntrySource() = default;
    /// Takes the entry's parent (askForVolume is the shortcut-target argument); false for none.
    virtual bool TakeParent(bool askForVolume) = 0;
    /// The folder-object kind of the parent taken.
    virtual std::int32_t GetParentFolderKind() = 0;
    /// Checks the entry's file again, bypassing what is cached.
    virtual bool ExistsNow() = 0;
    virtual bool IsParentOnUnmountedVolume() = 0;
    /// The parent's folder root in the catalogue; 0 for none.
    virtual std::int64_t GetParentFolderRootID() = 0;
    /// The second and fifth text fields of the folder-root record; false when there is no record.
    virtual bool GetFolderRootTexts(std::int64_t rootId, std::u16string& second, std::u16string& fifth) = 0;
    virtual std::u16string GetEntryPath() = 0;
    /// The entry changed: catalogue synchronisation, cache refresh and the changed call-back.
    virtual void OnEntryChanged() = 0;
};

/// The entry source over the directory-entry model: the folder roots come from the catalogue, and
/// the change report goes to the caller's data side.
class CDirEntryOrphanSource : public IOrphanEntrySource {
public:
    using EntryChanged = std::function<void(const DirEntryRefCountPtr&)>;
    CDirEntryOrphanSource(DirEntryRefCountPtr entry, IFolderRootCatalog* roots, EntryChanged changed);

    bool TakeParent(bool askForVolume) override;
    std::int32_t GetParentFolderKind() override;
    bool ExistsNow() override;
    bool IsParentOnUnmountedVolume() override;
    std::int64_t GetParentFolderRootID() override;
    bool GetFolderRootTexts(std::int64_t rootId, std::u16string& second, std::u16string& fifth) override;
    std::u16string GetEntryPath() override;
    void OnEntryChanged() override;

private:
    DirEntryRefCountPtr m_entry;
    DirEntryRefCountPtr m_parent;
    IFolderRootCatalog* m_roots;
    EntryChanged m_changed;
};

/// The folder-root ID an unmounted volume's root text carries ("<Unmounted [id]>" at the head of a
/// path); 0 when the path does not start with one.
std::int64_t UnmountedRootIDOfPath(const std::u16string& path);

class COrphanHandler {
public:
    virtual ~COrphanHandler() = default;

    /// 0 the entry can be used; 1 the user chose to update the catalogue; 2 missing and nothing done;
    /// 3 on an unmounted volume that the user did not insert (or may not be asked for).
    int ResolveMissingEntry(HWND owner, IOrphanEntrySource& entry, int errorOnly, int askForVolume);
    /// The same for an entry of the program: the folder roots come from the data manager's open
    /// catalogue, and a Yes to updating the catalogue drops the gone file from the catalogue and
    /// from every list that shows it. Without a data manager no volume record is found and the
    /// catalogue is left alone.
    int ResolveMissingEntry(HWND owner, const DirEntryRefCountPtr& entry, CDataManager* dataManager, int errorOnly,
                            int askForVolume);
};
