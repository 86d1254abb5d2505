#pragma once
// The batch rename tool: new names from a template, files of one base name numbered together,
// duplicates inside the batch and names taken on disk resolved, the whole batch moved through
// temporary names so names can be swapped, and every file put back when a run fails.

#include "batch/tools/CBatchOperation.h"
#include "filemodel/MetadataTemplate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class CBatchRename : public CBatchOperation {
public:
    enum Error : int {
        RENAME_OK = 0,
        RENAME_CANCELLED = 1,
        RENAME_FAILED = 2,
        RENAME_INVALID_NAME = 3,
        RENAME_CONFLICT_DECLINED = 4,
        RENAME_EXTENSION_DECLINED = 5,
        RENAME_PATH_TOO_LONG = 6,
    };
    /// Renames a file without replacing anything at the target; 0 on success (tests inject
    /// failures).
    using RenameFunction = std::function<int(const std::string& from, const std::string& to)>;
    using StepCallback = std::function<bool()>;

    CBatchRename(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                 const std::u16string& helpFileName);

    void LoadSettings(const std::u16string& keyPath, CDirRefTable* entries);
    void SaveSettings();
    /// The template and the number a file name suggests: IMG_0123.JPG gives IMG_#### and 123.
    static std::u16string TemplateFromFileName(const std::u16string& name, std::int32_t* number);
    /// Builds the base-name groups of the entries (numbering follows the order of first appearance).
    void PrepareGroups();
    std::u16string PreviewName(int index) const;
    /// The run; 0 or the code that stopped it. Every stop puts the files back.
    int RenameFiles(const StepCallback& step = {});
    void SetRenameFunction(RenameFunction rename) { m_rename = std::move(rename); }
    /// The metadata fields of the template ("<group:field>") are read through the handler, dates
    /// in the formats given; without a handler they stay as written.
    void SetMetadata(CMetadataHandler* handler, const MetadataDateFormats& formats);
    CMetadataHandler* MetadataHandler() const { return m_handler; }

    int autoResolveConflicts = 0;
    int noWarnExtensionChange = 0;
    int useTemplate = 1;
    int useLetters = 0;
    std::u16string nameTemplate;
    std::int32_t startNumber = 1;
    int useSearchAndReplace = 0;
    std::u16string searchFor;
    std::u16string replaceWith;
    int autoClose = 0;
    int caseMode = 0;
    int caseSensitive = 0;
    int startMode = 0;
    std::int32_t fixedStart = 1;
    std::int32_t startFromName = 0;
    int rememberSettings = 1;

private:
    struct Record {
        DirEntryRefCountPtr entry;
        std::u16string folder;
        std::u16string oldName;
        std::u16string newName;
        std::u16string currentName; ///< where the file is now
        bool renamed = false;
        bool resolved = false;
        /// A file's companions (sidecar, clip thumbnail, kept original and its sidecar,
        /// developed version), which take names after the file's new one.
        std::vector<Record> companions;
    };

    std::u16string NewNameFor(const DirEntryRefCountPtr& entry, std::int64_t number) const;
    bool AskOnce(bool& flag, int& setting, unsigned textId);
    int Move(Record& record, const std::u16string& name);
    /// The companions of the lead that exist and take a name of their own from its new name.
    void FindCompanions(Record& lead, const std::unordered_set<std::u16string>& selected) const;
    /// Moves the lead's companions after it, to temporary names or to the names after its new one.
    bool MoveCompanions(Record& lead, bool toTemporary);
    void Restore(std::vector<Record>& records);

    std::u16string m_keyPath;
    std::map<std::u16string, int> m_groups; ///< base name to group index
    RenameFunction m_rename;
    CMetadataHandler* m_handler = nullptr;
    MetadataDateFormats m_formats;
};
