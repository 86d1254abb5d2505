#pragma once
// Notifications that frames pass to their observers (the hint of Observable::NotifyObservers):
// a code, and for the cross-mode kinds a relayed flag so that a relayed notice is never
// relayed back.

#include "filemodel/CDirRefTable.h"

class UpdateType {
public:
    explicit UpdateType(int code) : m_code(code) {}
    virtual ~UpdateType() = default;
    int GetCode() const { return m_code; }

private:
    int m_code;
};

/// Entries changed (code 15) or one entry changed (code 17).
class DirEntriesChangedUT : public UpdateType {
public:
    DirEntriesChangedUT(int code, const CDirRefTable& entries) : UpdateType(code), m_entries(entries) {}
    const CDirRefTable& GetEntries() const { return m_entries; }

private:
    const CDirRefTable& m_entries;
};

/// The entry the panes follow changed: the focused entry of the selection (code 11) or the
/// frame's current folder or hot item (code 12); it may be null.
class FolderChangedUT : public UpdateType {
public:
    FolderChangedUT(int code, DirEntryRefCountPtr entry) : UpdateType(code), m_entry(std::move(entry)) {}
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }

private:
    DirEntryRefCountPtr m_entry;
};

/// Entries added to a folder (code 13); the select flag asks the list to select them.
class DirEntriesAddedUT : public UpdateType {
public:
    DirEntriesAddedUT(DirEntryRefCountPtr folder, const CDirRefTable& entries, bool select)
        : UpdateType(13), m_folder(std::move(folder)), m_entries(entries), m_select(select)
    {
    }
    const DirEntryRefCountPtr& GetFolder() const { return m_folder; }
    const CDirRefTable& GetEntries() const { return m_entries; }
    bool GetSelect() const { return m_select; }

private:
    DirEntryRefCountPtr m_folder;
    const CDirRefTable& m_entries;
    bool m_select;
};

/// Entries deleted (code 14).
class DirEntriesDeletedUT : public UpdateType {
public:
    explicit DirEntriesDeletedUT(const CDirRefTable& entries) : UpdateType(14), m_entries(entries) {}
    const CDirRefTable& GetEntries() const { return m_entries; }

private:
    const CDirRefTable& m_entries;
};

/// A batch of search results (code 32) or the final results (code 34).
class SearchResultsUT : public UpdateType {
public:
    SearchResultsUT(int code, const CDirRefTable& entries) : UpdateType(code), m_entries(entries) {}
    const CDirRefTable& GetEntries() const { return m_entries; }

private:
    const CDirRefTable& m_entries;
};

/// Two entries that changed places.
class DirEntrySwappedUT : public UpdateType {
public:
    DirEntrySwappedUT(DirEntryRefCountPtr first, DirEntryRefCountPtr second)
        : UpdateType(16), m_first(std::move(first)), m_second(std::move(second))
    {
    }
    const DirEntryRefCountPtr& GetFirst() const { return m_first; }
    const DirEntryRefCountPtr& GetSecond() const { return m_second; }

private:
    DirEntryRefCountPtr m_first;
    DirEntryRefCountPtr m_second;
};

/// Entries replaced by new versions.
class DirEntriesReplacedUT : public UpdateType {
public:
    explicit DirEntriesReplacedUT(const CDirRefTable& entries) : UpdateType(18), m_entries(entries) {}
    const CDirRefTable& GetEntries() const { return m_entries; }

private:
    const CDirRefTable& m_entries;
};

/// The notices that the Manage frame and the online browser of one family pass to each other.
class CrossModeUpdate : public UpdateType {
public:
    using UpdateType::UpdateType;
    bool IsRelayed() const { return m_relayed; }
    void SetRelayed(bool relayed) { m_relayed = relayed; }
    virtual CrossModeUpdate* Clone() const = 0;

private:
    bool m_relayed = false;
};

template <int Code, class Self> class CrossModeUpdateOf : public CrossModeUpdate {
public:
    static constexpr int kCode = Code;
    CrossModeUpdateOf() : CrossModeUpdate(Code) {}
    CrossModeUpdate* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

class OptionsUpdatedUT : public CrossModeUpdateOf<37, OptionsUpdatedUT> {
public:
    OptionsUpdatedUT() = default;
    explicit OptionsUpdatedUT(DWORD flags) : m_flags(flags) {}
    /// Which option groups changed (0x80000: thumbnails must be made again).
    DWORD GetFlags() const { return m_flags; }

private:
    DWORD m_flags = 0;
};
class FileListSyncUT : public CrossModeUpdateOf<69, FileListSyncUT> {};
class CalendarDescriptionSyncUT : public CrossModeUpdateOf<70, CalendarDescriptionSyncUT> {};
class FolderTreeExpansionSyncUT : public CrossModeUpdateOf<71, FolderTreeExpansionSyncUT> {};
