#pragma once
// Asks which kinds of metadata to copy from the selected file. A kind the file lacks (IPTC, EXIF)
// starts unchecked and disabled; OK is enabled while at least one box is checked.

#include "platform/base/WinTypes.h"

#include <memory>

class QDialog;
class QWidget;

class CCopyMetadataDialog {
public:
    static constexpr int kTemplateId = 22798;
    static constexpr int kIptcBoxId = 22799;
    static constexpr int kCatalogBoxId = 22800;
    static constexpr int kExifBoxId = 22801;

    explicit CCopyMetadataDialog(QWidget* parent) : m_parent(parent) {}

    /// IDOK (the three values then hold the boxes), IDCANCEL, or -1 without the template.
    INT_PTR DoModal();
    /// The dialog DoModal runs, its boxes set from the three values; null without the template.
    /// A caller that runs it itself reads the boxes back with ReadBoxes after OK.
    std::unique_ptr<QDialog> MakeDialog();
    void ReadBoxes(const QDialog& dialog);

    // Before the dialog: whether the file has IPTC data and copyable EXIF data; after OK: the boxes.
    int m_copyIptc = 1;
    int m_copyCatalog = 1;
    int m_copyExif = 1;

private:
    void OnInitDialog(QDialog* dialog);
    static void OnCheckChanged(QDialog* dialog);

    QWidget* m_parent;
};
