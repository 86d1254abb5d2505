#pragma once
// The summary shown after the Manage window imports or exports its settings.

#include "platform/base/WinTypes.h"

#include <string>

class QWidget;

class CRPPImportExportSummaryDlg {
public:
    static constexpr int kTemplateId = 11024;
    static constexpr int kSummaryId = 10906;

    CRPPImportExportSummaryDlg(std::u16string summary, std::u16string caption, QWidget* owner)
        : m_summary(std::move(summary)), m_caption(std::move(caption)), m_owner(owner)
    {
    }
    /// IDOK or IDCANCEL; -1 without the template.
    INT_PTR DoModal();

private:
    std::u16string m_summary;
    std::u16string m_caption;
    QWidget* m_owner;
};
