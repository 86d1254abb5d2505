#pragma once
// Batch develop: one stored develop preset merged into the develop settings of many files. The
// groups the preset holds replace the file's, every other group keeps the file's own. Read-only
// files and files whose settings cannot be stored are logged and left out of any later export.

#include "batch/settings/BatchLog.h"
#include "filemodel/CDirRefTable.h"

#include <functional>
#include <string>
#include <vector>

class BatchDeveloper {
public:
    /// The preset's settings text (a develop settings document).
    explicit BatchDeveloper(std::u16string presetText) : m_preset(std::move(presetText)) {}

    /// Develops every entry; progress is told (done, total) before each file. The entries not
    /// developed are listed by index.
    void DevelopFiles(const CDirRefTable& entries, const std::function<void(int, int)>& progress = {});
    /// One entry; false (with a log row for a reason the user can mend) when it was left out.
    bool DevelopEntry(const DirEntryRefCountPtr& entry);

    const BatchLogRows& GetLog() const { return m_log; }
    const std::vector<int>& GetNotDeveloped() const { return m_notDeveloped; }
    int GetDevelopedCount() const { return m_developed; }
    /// The developed entries, for the caller's changed list.
    const CDirRefTable& GetChanged() const { return m_changed; }

    /// The settings text of a file merged with the preset: its groups replace the file's.
    /// False, with merged untouched, when the preset cannot be read.
    static bool MergePreset(const std::u16string& preset, const std::u16string& current, bool raw,
                            std::u16string& merged);

private:
    void Log(const DirEntryRefCountPtr& entry, unsigned details);

    std::u16string m_preset;
    BatchLogRows m_log;
    std::vector<int> m_notDeveloped;
    CDirRefTable m_changed;
    int m_developed = 0;
};
