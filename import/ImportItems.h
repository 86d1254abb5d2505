#pragma once
// What the import run needs of the list it imports from: the files, their check states, and
// the copy, naming and deletion of one file. The file-system list and the device list both
// answer it.

#include "import/ImportNaming.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CImportFileMetadata;

/// Progress of one copy: bytes copied of this file so far; false stops the copy.
using ImportCopyProgress = std::function<bool(std::uint64_t copied)>;

class IImportItems {
public:
    virtual ~IImportItems() = default;

    virtual int GetItemCount() = 0;
    virtual bool IsItemChecked(int row) = 0;
    /// The full source path; empty out of range.
    virtual std::u16string GetItemPath(int row) = 0;
    /// The file-name part of the source, with its extension.
    virtual std::u16string GetItemFileName(int row) = 0;
    virtual std::uint64_t GetItemSize(int row) = 0;
    virtual bool IsItemRaw(int row) = 0;
    /// A JPEG picture (the partner of a RAW file in a pair).
    virtual bool IsItemJpeg(int row) = 0;
    /// A sound or video file.
    virtual bool IsItemMedia(int row) = 0;
    /// A still picture (neither sound nor video).
    virtual bool IsItemImage(int row) = 0;
    /// Last-modified time, UTC; false out of range.
    virtual bool GetItemModificationTime(int row, FILETIME& time) = 0;
    virtual void SetItemModificationTime(int row, const FILETIME& time) = 0;
    /// The new base name (no extension) of the file under a rename template.
    virtual bool GetItemTargetName(int row, const std::u16string& templateText, int sequence, std::u16string& name) = 0;
    /// Copies the file to target (which may change to the name really used); a failed copy
    /// leaves nothing at target.
    virtual bool CopyItemTo(int row, std::u16string& target, const ImportCopyProgress& progress) = 0;
    /// Deletes the source files of the rows; false when any stays (each refused file is
    /// reported through the session).
    virtual bool DeleteItems(const std::vector<int>& rows) = 0;
    virtual CImportFileMetadata* GetItemMetadata(int row) = 0;
    /// Stops the thumbnail work before files move or go.
    virtual void StopFetcher(int /*milliseconds*/) {}
    /// The run has taken the check states (the dialog's toggle flag is cleared).
    virtual void ClearCheckToggled() {}
    /// The row now stands for the imported copy at path (device sources).
    virtual void ReplaceItemPath(int /*row*/, const std::u16string& /*path*/) {}

    /// The expansion of a file's field tokens in rename templates, asked with the file's path
    /// (none: the tokens stay as typed). Set before the dialog shows; read by the run.
    using NameTokens = std::function<orquil::import::TemplateTokenFormatter(const std::u16string& path)>;
    void SetNameTokens(NameTokens tokens) { m_nameTokens = std::move(tokens); }

protected:
    orquil::import::TemplateTokenFormatter NameTokensFor(const std::u16string& path) const
    {
        return m_nameTokens ? m_nameTokens(path) : orquil::import::TemplateTokenFormatter{};
    }

private:
    NameTokens m_nameTokens;
};
