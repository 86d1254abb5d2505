#pragma once
// The log of a batch run in a list, with the command that saves it as a comma-separated file.

#include "batch/settings/BatchLog.h"
#include "ui/CDialog.h"

class QTreeWidget;

class CBatchProcessFinishLog : public orquil::ui::CDialog {
public:
    static constexpr int kTemplateId = 46680;
    static constexpr int kListId = 1000;
    static constexpr int kSaveId = 1001;
    /// Width of the Details column; the others get this many pixels a character of their name.
    static constexpr int kDetailsWidth = 290;
    static constexpr int kPixelsPerCharacter = 12;

    explicit CBatchProcessFinishLog(QWidget* parent = nullptr);

    /// Empty for the bundle's default title.
    void SetTitle(const CString& title) { m_title = title; }
    /// Borrowed for the life of the dialog; null shows an empty list.
    void SetRows(const BatchLogRows* rows) { m_rows = rows; }

    /// Asks for a file and writes the log to it; a file that cannot be written is reported.
    void SaveLog();
    QTreeWidget* List() const;

    /// The time of day of a row's time text: what follows its first blank.
    static CString TimeOfDay(const CString& time);
    /// The file name of a path: what follows its last "/".
    static CString FileNameOf(const CString& path);

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    /// The file to save to; empty when the user cancels.
    virtual CString ChooseSavePath();

private:
    CString m_title;
    const BatchLogRows* m_rows = nullptr;
};
