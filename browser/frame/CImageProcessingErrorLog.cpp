/*
 * Shows per-file results in a two-column dialog and builds such results for the lens distortion of
 * DNG files. MakeDngDistortionReport turns paths into rows, taking each text from
 * DngDistortionText, and the dialog copies rows into tree items while it is constructed, so the
 * caller's vector is not needed afterwards.
 */
#include "browser/frame/CImageProcessingErrorLog.h"

#include "platform/dng/dng_warp_rectilinear.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

CImageProcessingErrorLog::CImageProcessingErrorLog(QWidget* parent, const std::u16string& title,
                                                   const std::vector<Row>& rows)
    : QDialog(parent), m_rows(new QTreeWidget(this))
{
    setWindowTitle(QString::fromStdU16String(title));
    m_rows->setColumnCount(2);
    m_rows->setHeaderLabels({tr("File"), tr("Result")});
    m_rows->setRootIsDecorated(false);
    m_rows->setUniformRowHeights(true);
    for (const Row& row : rows) {
        // The row's text may end in a line break; a cell shows it on one line.
        auto* item = new QTreeWidgetItem(
            m_rows, {QString::fromStdU16String(row.file), QString::fromStdU16String(row.text).trimmed()});
        item->setToolTip(0, QString::fromStdU16String(row.file));
    }
    m_rows->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_rows);
    layout->addWidget(buttons);
    resize(560, 320);
}

std::u16string DngDistortionText(const std::u16string& path)
{
    const dng_opcode_result result = ReadWarpRectilinearFile(std::filesystem::path(path));
    switch (result.status) {
    case dng_opcode_status::found: {
        // The longest text takes 35 characters and a terminating null, 36 bytes in all, so it
        // fits.
        char text[64];
        std::snprintf(text, sizeof text, "Has Radial = %d, Has Tangential = %d\n", result.warp->HasRadial() ? 1 : 0,
                      result.warp->HasTangential() ? 1 : 0);
        // Widening char by char is correct because the text is pure ASCII.
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    case dng_opcode_status::damaged: return u"The lens-distortion data of this file is damaged.";
    case dng_opcode_status::unreadable: return u"The file could not be read.";
    case dng_opcode_status::none:
    // A file without warp data and one that is not a TIFF share the zero text below. It differs
    // from a found warp with neither part only by the line break, which the dialog trims.
    case dng_opcode_status::not_tiff: break;
    }
    return u"Has Radial = 0, Has Tangential = 0";
}

std::vector<CImageProcessingErrorLog::Row> MakeDngDistortionReport(const std::vector<std::u16string>& paths)
{
    std::vector<CImageProcessingErrorLog::Row> rows;
    rows.reserve(paths.size());
    // Gives one row per path, in order and with repeats kept; a/b.dng is listed as b.dng, while
    // the full path is used for reading.
    for (const std::u16string& path : paths)
        rows.push_back({std::filesystem::path(path).filename().u16string(), DngDistortionText(path)});
    return rows;
}
