/*
 * Turns the white balance recorded in an entry's metadata into a develop preset, and warns about
 * file names that cannot be handled. FillCameraWhiteBalance drives the first part: the first
 * metadata field with a text is classified, the class is mapped to a preset, and the generic
 * default temperature is added. The warning dialog is built with a general message, which
 * OnInitDialog replaces when there is a name to show, so it has to run before exec.
 */
#include "viewer/periphery/CameraWhiteBalance.h"

#include "edit/IHostAppCB.h"
#include "filemodel/CDirEntry.h"
#include "imaging/RawDefaults.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/HelpPages.h"
#include "viewer/Viewer.h"
#include "viewer/periphery/PeripheryRules.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <array>

namespace orquil::viewer {

namespace {

// The order is the priority: the search stops at the first field that has a text.
constexpr std::array<int, 6> kWhiteBalanceFields{336, 241, 225, 265, 210, 123};

} // namespace

bool ReadWhiteBalanceText(const DirEntryRefCountPtr& entry, int field, std::u16string& text)
{
    text.clear();
    if (entry.IsNull())
        return false;
    MetadataValue value;
    if (!entry->GetMetadata(field, value, 0, true) || !value.IsSet())
        return false;
    return value.GetDisplayText(text) && !text.empty();
}

// A null entry fails every read and gives 0. A text made only of blanks still ends the search, and
// is then classified as 0 too.
int ClassifyCameraWhiteBalance(const DirEntryRefCountPtr& entry)
{
    std::u16string text;
    for (const int field : kWhiteBalanceFields)
        if (ReadWhiteBalanceText(entry, field, text))
            return ClassifyWhiteBalanceText(text, [](UINT id) { return orquil::lang::LoadString(id); });
    return 0;
}

// Several classes share a preset. Class 14, for instance, gives preset 4, while 0 (nothing
// recorded), 12 (text not recognised) and 24 fall through to 9.
int WhiteBalancePresetOfClass(int whiteBalanceClass)
{
    switch (whiteBalanceClass) {
    case 1: return 7;
    case 3:
    case 21: return 1;
    case 4: return 3;
    case 5:
    case 7:
    case 8:
    case 9:
    case 17:
    case 18:
    case 19: return 5;
    case 6:
    case 14: return 4;
    case 10:
    case 16: return 6;
    case 11: return 2;
    default: return 9;
    }
}

// Independent of the entry: all groups are requested from the generic defaults, though only the
// temperature is used.
double GetGenericDevelopDefault()
{
    CDevelopParams params(0);
    DevelopGroupMask mask;
    mask.SetAll();
    LoadGenericRawDefaults(mask, params);
    return static_cast<double>(params.WhiteBalance.Temperature);
}

// A null entry is no failure: the record gets preset 9 and the generic temperature.
BOOL FillCameraWhiteBalance(const DirEntryRefCountPtr& entry, CameraWhiteBalanceRecord* record)
{
    if (!record)
        return FALSE;
    record->defaultValue = GetGenericDevelopDefault();
    record->preset = WhiteBalancePresetOfClass(ClassifyCameraWhiteBalance(entry));
    return TRUE;
}

} // namespace orquil::viewer

BOOL Viewer::GetCameraWhiteBalance(CameraWhiteBalanceRecord* record)
{
    return orquil::viewer::FillCameraWhiteBalance(GetCurrentEntry(), record);
}

CUnicodeErrDlg::CUnicodeErrDlg(QWidget* parent, std::u16string fileName)
    : QDialog(parent), m_fileName(std::move(fileName))
{
    setProperty("controlId", kTemplateId);
    setWindowTitle(QStringLiteral("Orquil Vantor"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_icon->setProperty("controlId", kIconId);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    m_text = new QLabel(this);
    m_text->setProperty("controlId", kTextId);
    m_text->setWordWrap(true);
    // Stays in place when the dialog has no file name.
    m_text->setText(QStringLiteral("A file could not be handled because its name holds characters that cannot be "
                                   "used here."));
    texts->addWidget(m_text);
    m_name = new QLabel(this);
    m_name->setProperty("controlId", kNameId);
    // This width is also the limit to which OnInitDialog shortens the name.
    m_name->setMinimumWidth(300);
    texts->addWidget(m_name);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setProperty("controlId", kHelpId);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CUnicodeErrDlg::OnHelp);
    layout->addWidget(buttons);
}

void CUnicodeErrDlg::OnInitDialog()
{
    if (!m_fileName.empty()) {
        // The bundle's sentence is preferred; the built-in one steps in when the string is empty.
        const std::u16string text = orquil::lang::LoadString(CUnicodeErrDlg::kNameErrorText);
        m_text->setText(text.empty() ? QStringLiteral("This file name holds characters that cannot be used here:")
                                     : QString::fromStdU16String(text));
        // A long path is shortened in its middle.
        const QString name = QString::fromStdU16String(m_fileName);
        // Measured against the minimum width, since the dialog is not yet shown and laid out. The
        // tooltip keeps the full name.
        m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, m_name->minimumWidth()));
        m_name->setToolTip(name);
    }
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    QApplication::beep();
}

void CUnicodeErrDlg::OnHelp()
{
    // The topic is passed as decimal text, "115000".
    orquil::dialogs::ShowHelpTopic(nullptr, QString::number(kHelpTopic).toStdU16String());
}

// An empty path is handed on as an empty name, so the general message remains and no name appears.
void ShowUnusableNameWarning(QWidget* parent, const std::u16string& path)
{
    CUnicodeErrDlg dialog(parent, path.empty() ? std::u16string() : orquil::text::NameForDisplay(path));
    dialog.OnInitDialog();
    dialog.exec();
}
