#pragma once
// The base of every options page: a child dialog that loads its values from the frame's option
// groups when first shown, and applies, resets and validates them for the options dialog.

#include "ui/CDialog.h"

#include <QString>

class COptions;

namespace orquil::options {

class COptionsDlgTemplate : public orquil::ui::CDialog {
public:
    COptionsDlgTemplate(int templateId, QWidget* parent, COptions* options, unsigned captionId);

    int GetPageID() const { return m_pageId; }
    const QString& GetCaption() const { return m_caption; }
    COptions* GetOptions() const { return m_options; }
    bool IsChanged() const { return m_changed != 0; }

    virtual void LoadPage() = 0;
    virtual void ApplyPage() = 0;
    virtual void ResetPage() = 0;
    virtual BOOL Validate() { return TRUE; }
    virtual void AddUpdateFlags(uint32_t* flags) = 0;

protected:
    BOOL OnInitDialog() override;

    int m_pageId;
    QString m_caption;
    COptions* m_options;
    int m_changed = 0;
};

} // namespace orquil::options
