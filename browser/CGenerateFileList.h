#pragma once
// The folder contents report: what the browser lists (or the image basket holds) written as a
// plain-text table, "Folder-Contents.txt" in the program's private temporary folder, then opened
// with the desktop's program for text files.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CFileListControllerBase;
class IBrowser;
class QWidget;
struct ProgressDialog;

/// What the report lists, read through the list it comes from.
class IFolderContentsSource {
public:
    virtual ~IFolderContentsSource() = default;
    virtual int GetColumnCount() = 0;
    virtual std::u16string GetColumnHeader(int column) = 0;
    virtual int GetGroupCount() = 0;
    virtual int GetGroupItemCount(int group) = 0;
    virtual DirEntryRefCountPtr GetGroupEntry(int group, int index) = 0;
    /// The text of a column after the first; empty when the entry has no value.
    virtual std::u16string GetCellText(int group, int index, int column) = 0;
};

/// The table as it is written.
struct FolderContentsTable {
    std::vector<std::u16string> headers;
    std::vector<std::vector<std::u16string>> rows;
    int files = 0;
    int folders = 0;
    std::uint64_t totalSize = 0;
};

/// The fixed texts around the table (the language bundle's, the clock's and the locale's).
struct FolderContentsTexts {
    std::u16string contentsOf; // 947
    std::u16string listedName;
    std::u16string at; // 948
    std::u16string time;
    std::u16string on; // 949
    std::u16string date;
    std::u16string filesWord;   // 950
    std::u16string foldersWord; // 951
    std::u16string sizeShort;
    std::u16string sizeGrouped;
    std::u16string bytesWord; // 952
};

/// Each column as wide as its header or its widest cell, a cell counting at most 80 characters.
std::vector<int> MeasureFolderContentsColumns(const FolderContentsTable& table);

/// The whole report text, lines ended by CR LF; separators are at most 255 dashes.
std::u16string FormatFolderContentsReport(const FolderContentsTable& table, const FolderContentsTexts& texts);

/// The text as UTF-16LE after the byte order signature FF FE; false when it cannot be written.
bool WriteFolderContentsReport(const std::filesystem::path& path, const std::u16string& text);

class CGenerateFileList {
public:
    /// list: the browser's file list controller, or the image basket with basketMode.
    CGenerateFileList(CFileListControllerBase* list, QWidget* owner, IBrowser* browser, bool basketMode);
    /// A source other than a list (tests).
    CGenerateFileList(IFolderContentsSource* source, QWidget* owner, IBrowser* browser, bool basketMode);
    virtual ~CGenerateFileList();
    CGenerateFileList(const CGenerateFileList&) = delete;
    CGenerateFileList& operator=(const CGenerateFileList&) = delete;

    /// Measures, writes and opens the report; FALSE when cancelled or when it could not be
    /// written or opened (a box says why).
    BOOL Generate();

    /// The table of the source: every listed entry once (basket rows as they stand), folders in
    /// square brackets, tabs and line feeds made spaces. False when the user cancelled.
    bool MeasureColumns(FolderContentsTable& table);

    /// "<cache folder>/temp/Folder-Contents.txt".
    static std::filesystem::path ReportPath();

protected:
    /// Opens the written report; false when no program would take it (tests replace it).
    virtual bool OpenReport(const std::filesystem::path& path);
    /// Shows why the report failed, captioned with string 953 (tests replace it).
    virtual void ShowFailure();
    /// Moves the progress bar and pumps messages; false when the user cancelled.
    virtual bool Step(int position, int total);

private:
    std::unique_ptr<IFolderContentsSource> m_ownSource;
    IFolderContentsSource* m_source;
    QWidget* m_owner;
    IBrowser* m_browser;
    bool m_basketMode;
    std::unique_ptr<ProgressDialog> m_progress;
};
