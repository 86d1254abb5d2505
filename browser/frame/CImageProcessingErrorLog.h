#pragma once
// A report of a tool run over a list of files: one row per file with its name and what the tool
// found or what went wrong.

#include <QDialog>

#include <string>
#include <vector>

class QTreeWidget;

class CImageProcessingErrorLog : public QDialog {
public:
    struct Row {
        std::u16string file;
        std::u16string text;
    };

    CImageProcessingErrorLog(QWidget* parent, const std::u16string& title, const std::vector<Row>& rows);

    QTreeWidget* RowList() const { return m_rows; }

private:
    QTreeWidget* m_rows;
};

/// The lens-distortion report's row text of one file.
std::u16string DngDistortionText(const std::u16string& path);

/// The lens-distortion report over files, in their order: the file name and its text.
std::vector<CImageProcessingErrorLog::Row> MakeDngDistortionReport(const std::vector<std::u16string>& paths);

inline constexpr char16_t kDngDistortionTitle[] = u"DNG Distortion Info";
