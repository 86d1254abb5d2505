/*
 * Writes the contents of a file list or an image basket as a plain text table and opens it with
 * the program for text files. Generate drives it all: it collects headers, rows and totals from a
 * source, adds the localised words, formats the text, writes it to a fixed path and opens it. The
 * source interface hides whether rows come from a grouped list or from the basket. Formatting
 * needs only the two plain structures, so it works without a list or a window. Cancelling while
 * rows are collected ends the run before a file is written.
 */
#include "browser/CGenerateFileList.h"

#include "browser/CFileListControllerBase.h"
#include "browser/CViewFilter.h"
#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "core/MessageBoxes.h"
#include "core/ui/ProgressDialog.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

namespace {

constexpr UINT kProgressTitle = 944;
constexpr UINT kMeasuringMessage = 945;
constexpr UINT kWritingMessage = 946;
constexpr UINT kContentsOfText = 947;
constexpr UINT kAtText = 948;
constexpr UINT kOnText = 949;
constexpr UINT kFilesText = 950;
constexpr UINT kFoldersText = 951;
constexpr UINT kBytesText = 952;
constexpr UINT kFailureCaption = 953;
constexpr UINT kImageBasketName = 1011;
// Limits how far a cell can widen its column; the cell's own text is not cut.
constexpr std::size_t kCellCap = 80;
constexpr int kSeparatorCap = 255;
constexpr int kStepEvery = 10;
constexpr char16_t kReportName[] = u"Folder-Contents.txt";

/// A list controller (file list or image basket) as the report reads it.
class ListSource final : public IFolderContentsSource {
public:
    // The list is borrowed and may be null, in which case the source reports no columns, groups or
    // rows.
    ListSource(CFileListControllerBase* list, bool basketMode) : m_list(list), m_basketMode(basketMode) {}
    int GetColumnCount() override { return m_list ? m_list->GetColumnCount() : 0; }
    std::u16string GetColumnHeader(int column) override
    {
        std::u16string text;
        if (!m_list || !m_list->GetColumnTitle(column, text))
            text.clear();
        return text;
    }
    // The basket's rows count as one group.
    int GetGroupCount() override { return !m_list ? 0 : m_basketMode ? 1 : m_list->GetGroupCount(); }
    int GetGroupItemCount(int group) override
    {
        if (!m_list)
            return 0;
        // In basket mode the group number is ignored here and in the two readers below, because
        // GetGroupCount offers just one group.
        return m_basketMode ? m_list->GetItemCount(TRUE) : m_list->GetGroupItemCount(group);
    }
    DirEntryRefCountPtr GetGroupEntry(int group, int index) override
    {
        if (!m_list)
            return {};
        return m_basketMode ? m_list->GetEntryAt(index) : m_list->GetGroupEntry(group, index);
    }
    std::u16string GetCellText(int group, int index, int column) override
    {
        std::u16string text;
        const BOOL found = m_basketMode ? m_list->GetItemText(index, column, text)
                                        : m_list->GetGroupItemColumnText(group, index, column, text);
        if (!found)
            text.clear();
        return text;
    }

private:
    CFileListControllerBase* m_list;
    bool m_basketMode;
};

/// Tabs and line feeds would break the table's lines.
std::u16string OneLine(std::u16string text)
{
    // Each break becomes one space, so the text keeps its length and the measured widths stay
    // right.
    std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\n' || c == u'\t'; }, u' ');
    return text;
}

void AppendPadded(std::u16string& out, const std::u16string& text, int width)
{
    out += text;
    // The comparison is made in signed numbers before subtracting, so text wider than its column
    // can't wrap round to a huge count. "Name" in a width of 10 gets 6 spaces, then the gap of 3;
    // longer text gets the gap alone.
    if (static_cast<int>(text.size()) < width)
        out.append(static_cast<std::size_t>(width) - text.size(), u' ');
    out += u"   ";
}

std::u16string Number(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

} // namespace

// Widths count UTF-16 units, and the header sets the minimum. With a header of 4 and cells of 12
// and 200, the column is 80 wide: the long cell counts as 80 and pushes the rest of its own line
// to the right. Cells beyond the last header are ignored.
std::vector<int> MeasureFolderContentsColumns(const FolderContentsTable& table)
{
    std::vector<int> widths;
    for (const std::u16string& header : table.headers)
        widths.push_back(static_cast<int>(header.size()));
    for (const auto& row : table.rows)
        for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = std::max(widths[column], static_cast<int>(std::min(row[column].size(), kCellCap)));
    return widths;
}

std::u16string FormatFolderContentsReport(const FolderContentsTable& table, const FolderContentsTexts& texts)
{
    const std::vector<int> widths = MeasureFolderContentsColumns(table);
    std::u16string out;
    out += texts.contentsOf + u" " + texts.listedName + u" " + texts.at + u" " + texts.time + u" " + texts.on + u" " +
           texts.date + u"\r\n";
    out += Number(table.files) + u" " + texts.filesWord + u"    " + Number(table.folders) + u" " + texts.foldersWord +
           u"    " + texts.sizeShort + u" (" + texts.sizeGrouped + u" " + texts.bytesWord + u")\r\n\r\n";
    for (std::size_t column = 0; column < widths.size(); ++column)
        AppendPadded(out, table.headers[column], widths[column]);
    out += u"\r\n";
    for (const int width : widths) {
        // Cells can't take a column past 80, so this limit matters only for a very long header:
        // one of 300 units gets 255 dashes.
        const int dashes = std::min(width, kSeparatorCap);
        out.append(static_cast<std::size_t>(dashes), u'-');
        out += u"   ";
    }
    out += u"\r\n";
    for (const auto& row : table.rows) {
        // Runs over the columns, not the row's cells, so a short row is filled with blanks and
        // keeps its line in step with the headers.
        for (std::size_t column = 0; column < widths.size(); ++column)
            AppendPadded(out, column < row.size() ? row[column] : std::u16string(), widths[column]);
        out += u"\r\n";
    }
    return out;
}

bool WriteFolderContentsReport(const std::filesystem::path& path, const std::u16string& text)
{
    // Binary mode keeps the bytes as built, and an earlier report at the same path is emptied.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The byte order mark for little-endian UTF-16. Each unit then follows low byte first,
    // whatever the machine's own order: 'A' (0x0041) is written as 41 00.
    std::string bytes{'\xFF', '\xFE'};
    bytes.reserve(2 + text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the test so that it happens even after a short write. Its result
    // counts too, since buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// m_source points into m_ownSource, so m_ownSource has to be initialised first, which the order of
// the members in the class decides.
CGenerateFileList::CGenerateFileList(CFileListControllerBase* list, QWidget* owner, IBrowser* browser,
                                     bool basketMode)
    : m_ownSource(std::make_unique<ListSource>(list, basketMode)), m_source(m_ownSource.get()), m_owner(owner),
      m_browser(browser), m_basketMode(basketMode), m_progress(std::make_unique<ProgressDialog>())
{
    m_progress->Create(orquil::lang::GetResourceHandle(), owner, 0, 0, FALSE, FALSE, FALSE);
}

// The source is borrowed and must outlive this object. No progress dialog is created here; the
// code that reports progress tests for one first.
CGenerateFileList::CGenerateFileList(IFolderContentsSource* source, QWidget* owner, IBrowser* browser,
                                     bool basketMode)
    : m_source(source), m_owner(owner), m_browser(browser), m_basketMode(basketMode),
      m_progress(std::make_unique<ProgressDialog>())
{
}

CGenerateFileList::~CGenerateFileList()
{
    if (m_progress && m_progress->dialog != nullptr)
        m_progress->Destroy();
}

std::filesystem::path CGenerateFileList::ReportPath()
{
    // The name is fixed, so each run replaces the report of the one before.
    return orquil::store::CacheFolder() / "temp" / kReportName;
}

// Collects the headers, rows and totals; the widths are worked out later from the finished table.
// Returns false only when the user cancels, and the table is then incomplete.
bool CGenerateFileList::MeasureColumns(FolderContentsTable& table)
{
    const int columns = m_source ? m_source->GetColumnCount() : 0;
    for (int column = 0; column < columns; ++column)
        table.headers.push_back(OneLine(m_source->GetColumnHeader(column)));
    std::set<std::int32_t> listed;
    const int groups = m_source ? m_source->GetGroupCount() : 0;
    for (int group = 0; group < groups; ++group) {
        const int count = m_source->GetGroupItemCount(group);
        for (int index = 0; index < count; ++index) {
            // Progress and cancelling are handled at every tenth row, counted afresh in each
            // group: 25 rows give steps at 0, 10 and 20. The test comes before the skips below, so
            // skipped rows still move the progress on.
            if (index % kStepEvery == 0 && !Step(index, count))
                return false;
            const DirEntryRefCountPtr entry = m_source->GetGroupEntry(group, index);
            if (entry.IsNull())
                continue;
            // An entry shown in several groups is listed once, at its first place.
            if (!m_basketMode && (entry->GetUniqueID() == -1 || !listed.insert(entry->GetUniqueID()).second))
                continue;
            const bool folder = entry->IsFolder(0, false);
            std::vector<std::u16string> row;
            const std::u16string name = OneLine(entry->GetDisplayNameCached());
            // Column 0 is always the entry's display name, with brackets marking a folder, so the
            // cell texts are read from column 1 on.
            row.push_back(folder ? u"[" + name + u"]" : name);
            for (int column = 1; column < columns; ++column)
                row.push_back(OneLine(m_source->GetCellText(group, index, column)));
            table.rows.push_back(std::move(row));
            if (folder) {
                ++table.folders;
            } else {
                ++table.files;
            }
            std::uint64_t size = 0;
            // An entry whose size can't be read is still listed and counted, but adds nothing to
            // the total.
            if (entry->GetFileSize(size, 0))
                table.totalSize += size;
        }
    }
    return true;
}

bool CGenerateFileList::Step(int position, int total)
{
    // Without a dialog there is nobody to cancel, so the work simply goes on.
    if (!m_progress || m_progress->dialog == nullptr)
        return true;
    // Either a failed update or the cancelled flag stops the run; the flag is read after the
    // update, which may have just set it.
    return m_progress->UpdateAndPump(position, total) != FALSE && m_progress->cancelled == 0;
}

bool CGenerateFileList::OpenReport(const std::filesystem::path& path)
{
    return ShellOpenFile(orquil::widgets::HandleFromWidget(m_owner), path.u16string()) != FALSE;
}

void CGenerateFileList::ShowFailure()
{
    ShowLastErrorBox(orquil::lang::GetResourceHandle(), orquil::widgets::HandleFromWidget(m_owner), kFailureCaption);
}

BOOL CGenerateFileList::Generate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the early returns; without it the wait
    // cursor would stay on the whole application.
    struct CursorRestore {
        ~CursorRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const bool dialog = m_progress && m_progress->dialog != nullptr;
    if (dialog) {
        m_progress->SetTitleFromResource(kProgressTitle);
        m_progress->SetMessageFromResource(kMeasuringMessage);
        m_progress->Show();
    }
    FolderContentsTable table;
    // A cancelled run ends without a message, unlike a failed write or open.
    if (!MeasureColumns(table))
        return FALSE;
    if (dialog)
        m_progress->SetMessageFromResource(kWritingMessage);

    SYSTEMTIME now{};
    // Taken once, so the time and the date in the heading belong to the same moment even around
    // midnight.
    GetLocalTime(&now);
    FolderContentsTexts texts;
    texts.contentsOf = Text(kContentsOfText);
    if (m_basketMode) {
        texts.listedName = Text(kImageBasketName);
    } else if (CViewFilter* scope = m_browser ? m_browser->GetViewFilter() : nullptr) {
        texts.listedName = scope->GetDescription();
    }
    texts.at = Text(kAtText);
    texts.time = FormatDateTimeLocal(now, false, true);
    texts.on = Text(kOnText);
    texts.date = FormatDateTimeLocal(now, true, false);
    texts.filesWord = Text(kFilesText);
    texts.foldersWord = Text(kFoldersText);
    texts.sizeShort = FormatFileSizeShort(orquil::lang::GetResourceHandle(), table.totalSize);
    texts.sizeGrouped = FormatNumberGrouped(static_cast<std::int64_t>(table.totalSize));
    texts.bytesWord = Text(kBytesText);

    const std::filesystem::path path = ReportPath();
    // The folder is private to the program; a report that cannot be written says so like one that
    // cannot be opened.
    errno = 0;
    // The report is written only if its folder is there, so a failed folder also counts as not
    // written.
    const bool written = orquil::store::EnsureFolder(path.parent_path()) &&
                         WriteFolderContentsReport(path, FormatFolderContentsReport(table, texts));
    // Hidden before any message box or the opened report appears, so the progress window doesn't
    // stand in front of them.
    if (dialog)
        m_progress->Hide();
    if (!written) {
        // The failure box shows the last error, so one has to be set: errno is translated when it
        // holds something, and a general write fault stands in when it is zero or has no
        // translation.
        if (errno == 0 || orquil::SetLastErrorFromErrno() == 0)
            SetLastError(ERROR_WRITE_FAULT);
        ShowFailure();
        return FALSE;
    }
    if (!OpenReport(path)) {
        ShowFailure();
        return FALSE;
    }
    return TRUE;
}
