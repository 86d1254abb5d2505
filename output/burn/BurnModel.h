#pragma once
// The burn basket: a tree of folders that exist only in the basket, each holding files that point
// at files on disk under the name they are to bear on the disc. The root folder is the disc; its
// name is the volume label. The model announces every folder and file that enters or leaves the
// tree to one change handler (the controller), in an order its disc-usage arithmetic relies on.

#include "filemodel/DirEntryRefCountPtr.h"
#include "metadata/CTree.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CDirRefTable;
class CBurnFolder;

class CBurnFile {
public:
    /// Wraps the disk file's entry in a basket entry of its own.
    CBurnFile(DirEntryRefCountPtr diskEntry, std::u16string name);
    CBurnFile(const CBurnFile&) = delete;
    CBurnFile& operator=(const CBurnFile&) = delete;
    virtual ~CBurnFile();

    const std::u16string& GetName() const { return m_name; }
    void SetName(std::u16string name) { m_name = std::move(name); }
    DirEntryRefCountPtr GetEntry() const { return m_entry; }
    /// The disk file's full path.
    std::u16string GetPath() const;
    /// The disk file's entry behind the basket entry.
    DirEntryRefCountPtr GetDiskEntry() const;

private:
    DirEntryRefCountPtr m_entry;
    std::u16string m_name;
};

class CBurnFolder : public CTree::Node {
public:
    class IChangeHandler {
    public:
        virtual ~IChangeHandler() = default;
        virtual void OnFolderRemoved(CBurnFolder* folder) = 0;
        virtual void OnFolderAdded(CBurnFolder* folder) = 0;
        virtual void OnFileRemoved(CBurnFile* file) = 0;
        virtual void OnFileAdded(CBurnFile* file) = 0;
    };
    using FileList = std::list<std::unique_ptr<CBurnFile>>;

    CBurnFolder(std::u16string name, IChangeHandler* handler);
    ~CBurnFolder() override;

    const std::u16string& GetName() const { return m_name; }
    void SetName(std::u16string name) { m_name = std::move(name); }
    const FileList& GetFiles() const { return m_files; }
    DirEntryRefCountPtr GetEntry() const { return m_entry; }
    IChangeHandler* GetHandler() const { return m_handler; }

    CBurnFolder* GetParentFolder() const { return static_cast<CBurnFolder*>(GetParent()); }
    CBurnFolder* GetFirstSubfolder() const { return static_cast<CBurnFolder*>(GetFirstChild()); }
    CBurnFolder* GetNextFolder() const { return static_cast<CBurnFolder*>(GetNextSibling()); }

    /// Announces the file, then takes it at the tail.
    void AddFile(std::unique_ptr<CBurnFile> file);
    /// Unlinks the file of that basket entry and hands it back; null when there is none.
    std::unique_ptr<CBurnFile> RemoveFile(const DirEntryRefCountPtr& entry);
    void DeleteFile(const DirEntryRefCountPtr& entry) { RemoveFile(entry); }
    void RemoveAllFiles();
    bool RenameFile(const DirEntryRefCountPtr& entry, std::u16string name);

    CBurnFile* FindFileByName(std::u16string_view name) const;
    CBurnFolder* FindSubfolderByName(std::u16string_view name) const;
    bool ContainsName(std::u16string_view name) const;
    CBurnFile* FindFileByEntry(const DirEntryRefCountPtr& entry) const;
    /// The basket file made from the disk file the entry stands for.
    CBurnFile* FindFileByAssetUniqueID(const DirEntryRefCountPtr& entry) const;
    CBurnFile* FindFileByUniqueID(std::int32_t uniqueId) const;

    /// Subfolders in tree order, then files in list order.
    void GetEntries(CDirRefTable& table) const;
    /// The files in the order of the table's rows; rows that are no file of this folder are
    /// skipped, files of the folder that no row names follow at the end. No handler is told.
    void ReorderFiles(const CDirRefTable& table);
    /// The folder lies somewhere below this one (not this one itself).
    bool HasDescendant(const CBurnFolder* folder) const;
    bool IsSameFolder(const CBurnFolder* folder) const;

private:
    std::u16string m_name;
    FileList m_files;
    DirEntryRefCountPtr m_entry;
    IChangeHandler* m_handler;
};

/// Compares basket names as the basket does everywhere: without regard to case.
bool SameBasketName(std::u16string_view a, std::u16string_view b);

class CBurnModel {
public:
    CBurnModel(std::unique_ptr<CTree> tree, std::int32_t hasCustomSort, std::int32_t includeCatalog);
    CBurnModel(const CBurnModel&) = delete;
    CBurnModel& operator=(const CBurnModel&) = delete;
    virtual ~CBurnModel();

    CTree* GetTree() const { return m_tree.get(); }
    CBurnFolder* GetRoot() const { return static_cast<CBurnFolder*>(m_tree->GetRoot()); }
    std::int32_t GetHasCustomSort() const { return m_hasCustomSort; }
    void SetHasCustomSort(std::int32_t value) { m_hasCustomSort = value; }
    std::int32_t GetOutputMediaKind() const { return m_outputMediaKind; }
    void SetOutputMediaKind(std::int32_t kind) { m_outputMediaKind = kind; }
    std::int32_t GetIncludeCatalog() const { return m_includeCatalog; }
    void SetIncludeCatalog(std::int32_t value) { m_includeCatalog = value; }

private:
    std::unique_ptr<CTree> m_tree;
    std::int32_t m_hasCustomSort;
    std::int32_t m_outputMediaKind = 0;
    std::int32_t m_includeCatalog;
};

/// A new tree whose root folder bears the label.
std::unique_ptr<CTree> MakeBurnTree(std::u16string label, CBurnFolder::IChangeHandler* handler);
