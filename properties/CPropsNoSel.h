#pragma once
// The empty-selection tab of the properties pane: how many folders and files the current list
// holds while nothing is selected.

#include "properties/CPropertyDialog.h"

class IBrowser;
class QLabel;

class CPropsNoSel : public CPropertyDialog {
public:
    static constexpr int kFolders = 3377;
    static constexpr int kFiles = 3378;

    CPropsNoSel(CPropertyBar2* bar, IBrowser* frame, QWidget* parent = nullptr);

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;

    QString GetFoldersText() const;
    QString GetFilesText() const;

private:
    IBrowser* m_frame;
    QLabel* m_folders = nullptr;
    QLabel* m_files = nullptr;
};
