#pragma once
// The media tabs of the properties pane: for one selected audio or video file the media
// properties its decoder delivered (length, channels, rates, bits, the ID3 texts of sound
// files), read-only.

#include "properties/CPropertyDialog.h"

#include <string>
#include <utility>
#include <vector>

class MetadataValue;
class QLabel;

class CPropsMediaDlg : public CPropertyDialog {
public:
    /// One text row: the control id and the media field it shows.
    struct Row {
        int controlId;
        int tag;
        UINT captionId;
    };

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;

    /// The text shown in a control of the tab; empty for a control it does not have.
    QString GetControlText(int id) const;

protected:
    /// rows in display order; readOrder the fields in the order they are read.
    CPropsMediaDlg(CPropertyBar2* bar, QWidget* parent, UINT captionId, std::vector<Row> rows,
                   std::vector<int> readOrder);
    /// Whether the entry is of the tab's media kind.
    virtual bool IsOfKind(const DirEntryRefCountPtr& entry) = 0;
    /// The entry's value of a media field; tests give values of their own.
    virtual bool ReadValue(const DirEntryRefCountPtr& entry, int tag, MetadataValue& value);

private:
    void ExchangeTexts();

    std::vector<Row> m_rows;
    std::vector<int> m_readOrder;
    std::vector<std::u16string> m_texts;
    std::vector<QLabel*> m_values;
};

class CPropsMediaAudioDlg : public CPropsMediaDlg {
public:
    explicit CPropsMediaAudioDlg(CPropertyBar2* bar, QWidget* parent = nullptr);

protected:
    bool IsOfKind(const DirEntryRefCountPtr& entry) override;
};

class CPropsMediaVideoDlg : public CPropsMediaDlg {
public:
    explicit CPropsMediaVideoDlg(CPropertyBar2* bar, QWidget* parent = nullptr);

protected:
    bool IsOfKind(const DirEntryRefCountPtr& entry) override;
};
