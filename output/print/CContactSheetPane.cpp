/*
 * Edits the contact sheet settings held by the print dialog: gaps, frame, cell decorations,
 * colours, pictures and named presets. A user's edit ends in Changed, which copies the lengths and
 * check boxes into the settings, drops the preset selection and repaginates; LoadControls carries
 * the settings back to the controls. m_loading is set while the code itself writes to the
 * controls, so that Changed ignores the signals this sets off. Lengths are whole pixels on show
 * for format 3 and otherwise the stored value times the page pane's unit factor. Presets are
 * loaded into and saved from those same settings.
 */
#include "output/print/CContactSheetPane.h"

#include "output/print/CPageSettingsPane.h"
#include "output/print/CPrintDlg.h"
#include "output/print/PrintStrings.h"

#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QColorDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <string>

namespace orquil::print {

namespace {

constexpr UINT IDS_THICKNESS_ACROSS = 13215;
constexpr UINT IDS_THICKNESS_DOWN = 13216;
constexpr UINT IDS_PRESET_NAME_NEEDED = 13225;
constexpr UINT IDS_PRESET_NAME_CAPTION = 13226;
constexpr UINT IDS_PRESET_REPLACE = 13227; ///< the preset name as %1
constexpr UINT IDS_PRESET_REPLACE_CAPTION = 13228;
constexpr UINT IDS_PRESET_DELETE = 13229; ///< the preset name as %1
constexpr UINT IDS_PRESET_DELETE_CAPTION = 13230;
constexpr UINT IDS_PICTURE_UNUSABLE = 13397;
constexpr UINT IDS_PICTURE_UNUSABLE_CAPTION = 13373;

// Returns the button pressed, for callers to compare with IDYES. The name is filled in only where
// the text has a %1, because QString::arg warns when there is no place marker.
int Ask(UINT text, UINT caption, const char* fallback, const std::u16string& name, UINT type)
{
    const std::u16string title = PrintText(caption, "Presets").toStdU16String();
    QString format = PrintText(text, fallback);
    if (format.contains(QStringLiteral("%1")))
        format = format.arg(QString::fromStdU16String(name));
    const std::u16string message = format.toStdU16String();
    return MessageBoxW(nullptr, message.c_str(), title.c_str(), type);
}

// Read from the default locale at each call; only the first UTF-16 unit counts, and '.' stands in
// when the locale gives none.
char16_t DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? u'.' : point.at(0).unicode();
}

} // namespace

// Builds and connects the controls without giving them values; the edits stay empty and the boxes
// unticked until LoadControls runs.
CContactSheetPane::CContactSheetPane(CPrintDlg& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
{
    setObjectName(QStringLiteral("ContactSheetPane"));
    auto* form = new QFormLayout(this);
    m_presets = new QComboBox(this);
    m_saveAs = new QPushButton(PrintText(IDS_PRINT_SAVE_AS, "Save As..."), this);
    m_delete = new QPushButton(PrintText(IDS_PRINT_DELETE, "Delete"), this);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(m_presets, 1);
    presetRow->addWidget(m_saveAs);
    presetRow->addWidget(m_delete);
    form->addRow(presetRow);
    m_spacingX = new QLineEdit(this);
    m_spacingY = new QLineEdit(this);
    // The inner lambda captures the edit by value because it runs long after lengthRow has
    // returned.
    auto lengthRow = [this](QLineEdit* edit, const QString& name) {
        return EditWithStepArrows(edit, [this, edit](int step) { StepLength(edit, step); }, name);
    };
    form->addRow(PrintText(IDS_PRINT_GAP_ACROSS, "Gap across"), lengthRow(m_spacingX, QStringLiteral("GapAcross")));
    form->addRow(PrintText(IDS_PRINT_GAP_DOWN, "Gap down"), lengthRow(m_spacingY, QStringLiteral("GapDown")));
    m_frame = new QCheckBox(PrintText(IDS_PRINT_FRAME, "Frame"), this);
    m_bevel = new QCheckBox(PrintText(IDS_PRINT_BEVELLED_EDGES, "Bevelled edges"), this);
    m_edgeFade = new QCheckBox(PrintText(IDS_PRINT_FADED_EDGE, "Faded edge"), this);
    m_matte = new QCheckBox(PrintText(IDS_PRINT_MATTE, "Matte"), this);
    m_shadow = new QCheckBox(PrintText(IDS_PRINT_DROP_SHADOW, "Drop shadow"), this);
    m_framePicture = new QCheckBox(PrintText(IDS_PRINT_FRAME_PICTURE, "Frame picture"), this);
    m_backgroundPicture = new QCheckBox(PrintText(IDS_PRINT_BACKGROUND_PICTURE, "Background picture"), this);
    for (QCheckBox* box : {m_frame, m_bevel, m_edgeFade, m_matte, m_shadow}) {
        form->addRow(box);
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    }
    m_thicknessX = new QLineEdit(this);
    m_thicknessY = new QLineEdit(this);
    form->addRow(PrintText(IDS_THICKNESS_ACROSS, "Frame across"), lengthRow(m_thicknessX, QStringLiteral("FrameAcross")));
    form->addRow(PrintText(IDS_THICKNESS_DOWN, "Frame down"), lengthRow(m_thicknessY, QStringLiteral("FrameDown")));
    // textEdited is sent for the user's typing and not for setText. The zero written below
    // therefore does not call this handler again, and StepLength has to call Changed itself.
    for (QLineEdit* edit : {m_spacingX, m_spacingY, m_thicknessX, m_thicknessY})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            // A spacing or thickness that is no number, or a negative one, becomes 0 at once.
            const auto value = ParsePrintNumber(edit->text().toStdU16String(), DecimalSeparator());
            if (!value || *value < 0) {
                edit->setText(InPixels() ? QStringLiteral("0") : QString::fromStdU16String(FormatPrintNumber(0.0)));
                edit->setFocus();
                edit->selectAll();
            }
            Changed();
        });
    // The colours of the cell decorations and the page.
    struct ColourField {
        const char* label;
        COLORREF ContactSheetSettings::*field;
    };
    // The order matters: the position in this table becomes the index in m_colours, and
    // ShowColourButtons lists its states in the same order. A new colour has to be added at the
    // same place in both.
    const ColourField colours[] = {{"Frame colour...", &ContactSheetSettings::clrFrame},
                                   {"Matte colour...", &ContactSheetSettings::clrColorMatte},
                                   {"Edge colour...", &ContactSheetSettings::clrEdgeFade},
                                   {"Shadow colour...", &ContactSheetSettings::clrDropShadow},
                                   {"Page colour...", &ContactSheetSettings::clrBKGND}};
    auto* colourRow = new QGridLayout;
    int slot = 0;
    for (const ColourField& colour : colours) {
        auto* button = new QPushButton(tr(colour.label), this);
        button->setObjectName(QStringLiteral("Colour%1").arg(slot));
        m_colours[slot] = button;
        // The member pointer is copied for the lambda, since the table it comes from is gone by
        // the time the button is clicked.
        const auto field = colour.field;
        connect(button, &QPushButton::clicked, this, [this, field] {
            COLORREF& value = m_dialog.ContactSheet().*field;
            const QColor chosen = QColorDialog::getColor(QColor(GetRValue(value), GetGValue(value), GetBValue(value)),
                                                         this);
            // Cancelling the colour dialog returns an invalid colour, which leaves the setting as
            // it is.
            if (!chosen.isValid())
                return;
            const COLORREF picked = RGB(static_cast<BYTE>(chosen.red()), static_cast<BYTE>(chosen.green()),
                                        static_cast<BYTE>(chosen.blue()));
            // Choosing the same colour again is no change, so the preset stays selected and
            // nothing is repaginated.
            if (picked == value)
                return;
            value = picked;
            Changed();
        });
        // Two buttons to a row: slot 3 goes to row 1, column 1, and slot 4 stands alone in row 2.
        colourRow->addWidget(button, slot / 2, slot % 2);
        ++slot;
    }
    form->addRow(colourRow);
    // The two picture boxes are connected here and not with the other boxes, as each shares its
    // row with a Choose button.
    for (QCheckBox* box : {m_framePicture, m_backgroundPicture}) {
        auto* choose = new QPushButton(PrintText(IDS_PRINT_CHOOSE, "Choose..."), this);
        const bool background = box == m_backgroundPicture;
        (background ? m_chooseBackground : m_chooseFrame) = choose;
        connect(choose, &QPushButton::clicked, this, [this, background] { ChoosePicture(background); });
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
        form->addRow(box, choose);
    }
    // activated is sent when the user picks an entry and not by setCurrentIndex, so refilling the
    // list never loads a preset.
    connect(m_presets, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            SelectPreset(m_presets->itemText(index).toStdU16String());
    });
    connect(m_saveAs, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, PrintText(IDS_PRINT_SAVE_PRESET, "Save Preset"), PrintText(IDS_PRINT_NAME, "Name:"), QLineEdit::Normal, {}, &ok);
        // ok tells a cancelled prompt from an empty name; an empty one still goes on to the name
        // check in SavePresetCommand.
        if (ok)
            SavePresetCommand(name.trimmed().toStdU16String());
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeletePresetCommand(); });
}

// Rebuilds the list from the stored presets and selects the given name. An empty or unknown name
// leaves nothing selected and Delete disabled.
void CContactSheetPane::FillPresets(const std::u16string& selected)
{
    m_loading = true;
    m_presets->clear();
    // "Default" holds the current settings and is never offered as a preset of its own.
    for (const std::u16string& name : PresetNames())
        m_presets->addItem(QString::fromStdU16String(name));
    // findText compares letter case by default, so the name has to come in its stored spelling to
    // be found.
    const int index = selected.empty() ? -1 : m_presets->findText(QString::fromStdU16String(selected));
    m_presets->setCurrentIndex(index);
    m_presets->setEnabled(m_presets->count() > 0);
    m_delete->setEnabled(m_presets->currentIndex() >= 0);
    m_loading = false;
}

void CContactSheetPane::LoadControls()
{
    const ContactSheetSettings& s = m_dialog.ContactSheet();
    FillPresets(s.strPresetName);
    // FillPresets leaves m_loading false, so it is set again here. Without it the first box to
    // change would run Changed and write the half-loaded controls back over the settings.
    m_loading = true;
    // The factor turns stored lengths into shown ones: at 25.4, a stored 0.5 comes to 12.7. It is
    // 1 for format 3 and when there is no page pane.
    const double factor = m_dialog.GetFormat() == 3 || !m_dialog.PagePane() ? 1.0 : m_dialog.PagePane()->UnitFactor();
    // Sheet files measure in whole pixels, paper in the shown unit.
    const bool pixels = InPixels();
    auto length = [&](float value) {
        // The cast drops a fraction, so a stored 7.9 shows as 7 pixels.
        return pixels ? QString::number(static_cast<int>(value)) : QString::fromStdU16String(FormatPrintNumber(value * factor));
    };
    m_spacingX->setText(length(s.xThumbSpacing));
    m_spacingY->setText(length(s.yThumbSpacing));
    m_thicknessX->setText(length(s.xFrameThickness));
    m_thicknessY->setText(length(s.yFrameThickness));
    m_frame->setChecked(s.fUseFrame != 0);
    m_bevel->setChecked(s.fUseBevelEdges != 0);
    m_edgeFade->setChecked(s.fUseColorEdgeFrame != 0);
    m_matte->setChecked(s.fUseColorMatte != 0);
    m_shadow->setChecked(s.fUseDropShadow != 0);
    // The stored flags say "solid colour" and the boxes say "picture", so the sense is turned
    // round here and again in Changed.
    m_framePicture->setChecked(!s.fUseFrameSolidColor);
    m_backgroundPicture->setChecked(!s.fUseBkgndSolidColor);
    // Called directly because the toggles above do not get past the m_loading test in Changed.
    EnableFrameControls();
    m_loading = false;
}

// Follows the check boxes and not the settings, so it gives the right state both while loading and
// in the middle of Changed. A frame that is off also disables its thickness edits and its picture
// box.
void CContactSheetPane::EnableFrameControls()
{
    const bool on = m_frame->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_thicknessX), static_cast<QWidget*>(m_thicknessY),
                            static_cast<QWidget*>(m_framePicture)})
        widget->setEnabled(on);
    ShowColourButtons();
}

// Asked of the dialog at each use and not cached, so the pane follows a change of format.
bool CContactSheetPane::InPixels() const
{
    return m_dialog.GetFormat() == 3;
}

void CContactSheetPane::ShowColourButtons()
{
    const bool frame = m_frame->isChecked();
    const bool framePicture = m_framePicture->isChecked();
    const bool backgroundPicture = m_backgroundPicture->isChecked();
    const ContactSheetSettings& s = m_dialog.ContactSheet();
    // Same order as the colour table in the constructor. A colour is active only where it would be
    // used: the frame colour needs the frame on and no frame picture, and the page colour needs no
    // background picture.
    const std::pair<bool, COLORREF> shown[5] = {{frame && !framePicture, s.clrFrame},
                                                {m_matte->isChecked(), s.clrColorMatte},
                                                {m_edgeFade->isChecked(), s.clrEdgeFade},
                                                {m_shadow->isChecked(), s.clrDropShadow},
                                                {!backgroundPicture, s.clrBKGND}};
    for (int i = 0; i < 5; ++i) {
        QPushButton* button = m_colours[i];
        if (!button)
            continue;
        const auto [active, colour] = shown[i];
        button->setEnabled(active);
        // The swatch shows the colour in use; an option that is off shows the button face.
        QPixmap swatch(button->iconSize());
        swatch.fill(active ? QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour))
                           : button->palette().color(QPalette::Button));
        QPainter frameLine(&swatch);
        frameLine.setPen(button->palette().color(QPalette::Mid));
        // drawRect with a one pixel pen reaches one pixel beyond the width and height given, so
        // the rectangle is made smaller to keep the right and bottom lines inside the swatch.
        frameLine.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
        // Painting has to end before the pixmap is copied into the icon.
        frameLine.end();
        button->setIcon(QIcon(swatch));
    }
    // A picture can be chosen only while its option is ticked, and for the frame only while the
    // frame itself is on.
    if (m_chooseFrame)
        m_chooseFrame->setEnabled(frame && framePicture);
    if (m_chooseBackground)
        m_chooseBackground->setEnabled(backgroundPicture);
}

void CContactSheetPane::StepLength(QLineEdit* edit, int step)
{
    // The thickness edits are disabled while the frame is off, and a step is then dropped before
    // it can alter the settings.
    if (!edit->isEnabled())
        return;
    if (InPixels()) {
        const double value = ParsePrintNumber(edit->text().toStdU16String(), DecimalSeparator()).value_or(0.0);
        // Cut to a whole number first, then stepped and kept at 0 or above: 7.8 with a step of 1
        // gives 8, and 0 with a step of -1 stays 0. Text that is no number counts as 0, and the
        // cap at a million bounds very large input before the step is added.
        edit->setText(QString::number(std::max(0.0, std::trunc(std::min(value, 1e6)) + step), 'f', 0));
    } else {
        edit->setText(QString::fromStdU16String(StepMargin(edit->text().toStdU16String(), DecimalSeparator(), step)));
    }
    Changed();
}

// Copies the lengths and check boxes into the settings whichever control was touched, then
// repaginates. The colours and picture paths are written by their own handlers, which call this
// afterwards.
void CContactSheetPane::Changed()
{
    if (m_loading)
        return;
    ContactSheetSettings& s = m_dialog.ContactSheet();
    const double factor = m_dialog.GetFormat() == 3 || !m_dialog.PagePane() ? 1.0 : m_dialog.PagePane()->UnitFactor();
    // The reverse of LoadControls: a shown 12.7 at a factor of 25.4 is stored as 0.5. A gap that
    // cannot be read leaves the stored value alone, unlike the thickness below, which becomes 0.
    if (const auto x = ParsePrintNumber(m_spacingX->text().toStdU16String(), DecimalSeparator()))
        s.xThumbSpacing = static_cast<float>(*x / factor);
    if (const auto y = ParsePrintNumber(m_spacingY->text().toStdU16String(), DecimalSeparator()))
        s.yThumbSpacing = static_cast<float>(*y / factor);
    // Sheet files count the thickness in whole pixels; paper in the shown unit.
    const double thicknessFactor = m_dialog.GetFormat() == 3 ? 1.0 : factor;
    // Pairs each edit with the field it fills. For format 3 a thickness of 3.7 is stored as 3; on
    // paper it is divided by the factor and keeps its fraction. Anything not above 0 is stored as
    // 0.
    for (auto [edit, field] : {std::pair{m_thicknessX, &s.xFrameThickness}, std::pair{m_thicknessY, &s.yFrameThickness}}) {
        const auto value = ParsePrintNumber(edit->text().toStdU16String(), DecimalSeparator());
        *field = value && *value > 0 ? static_cast<float>(m_dialog.GetFormat() == 3 ? std::floor(*value)
                                                                                    : *value / thicknessFactor)
                                     : 0.0f;
    }
    EnableFrameControls();
    s.fUseFrame = m_frame->isChecked() ? 1 : 0;
    s.fUseBevelEdges = m_bevel->isChecked() ? 1 : 0;
    s.fUseColorEdgeFrame = m_edgeFade->isChecked() ? 1 : 0;
    s.fUseColorMatte = m_matte->isChecked() ? 1 : 0;
    s.fUseDropShadow = m_shadow->isChecked() ? 1 : 0;
    s.fUseFrameSolidColor = m_framePicture->isChecked() ? 0 : 1;
    s.fUseBkgndSolidColor = m_backgroundPicture->isChecked() ? 0 : 1;
    // The settings no longer match a stored preset.
    m_loading = true;
    m_presets->setCurrentIndex(-1);
    m_delete->setEnabled(false);
    m_loading = false;
    // Comes last so that the new layout is made from the complete settings.
    m_dialog.Repaginate();
}

void CContactSheetPane::ChoosePicture(bool background)
{
    const ContactSheetSettings& s = m_dialog.ContactSheet();
    const std::u16string& path = background ? s.strBkgndImageFN : s.strFrameImageFN;
    const QString chosen = QFileDialog::getOpenFileName(this, PrintText(IDS_PRINT_CHOOSE_A_PICTURE, "Choose a Picture"), QString::fromStdU16String(path));
    // A cancelled file dialog returns an empty string, which UsePicture takes as no picture and
    // answers by unticking the option.
    UsePicture(background, chosen.toStdU16String());
}

// Turns the picture option on if the file can be opened as an image and off if it cannot, and
// returns which it was. An empty path turns it off without a message.
bool CContactSheetPane::UsePicture(bool background, const std::u16string& chosen)
{
    ContactSheetSettings& s = m_dialog.ContactSheet();
    std::u16string& path = background ? s.strBkgndImageFN : s.strFrameImageFN;
    QCheckBox* box = background ? m_backgroundPicture : m_framePicture;
    bool usable = false;
    if (!chosen.empty()) {
        Image document(chosen.c_str(), 0);
        usable = document.CanOpen();
        if (!usable)
            Ask(IDS_PICTURE_UNUSABLE, IDS_PICTURE_UNUSABLE_CAPTION, "%1 cannot be read as a picture. The colour is used instead.", chosen,
                MB_OK | MB_ICONWARNING);
    }
    // Without a picture the option shows its colour again; the stored path stays as it was.
    if (usable)
        path = chosen;
    // The path is stored before this, because a change of the tick runs Changed at once and the
    // layout made there has to find the new picture.
    box->setChecked(usable);
    // Needed when the box was already ticked: a new path alone sends no toggled signal, so nothing
    // else would repaginate.
    Changed();
    return usable;
}

// Reads the store at each call, so a preset just saved or deleted is accounted for. Only presets
// of the family that belongs to the current mode are listed.
std::vector<std::u16string> CContactSheetPane::PresetNames() const
{
    return ListContactSheetPresets(m_dialog.SettingsKey(), PresetFamilyForMode(m_dialog.GetMode()));
}

// Saves without asking, even over an existing preset; the question is put by SavePresetCommand.
// False means that the name is not valid or that the save failed, and the list is then not
// refilled.
bool CContactSheetPane::SavePresetAs(const std::u16string& name)
{
    if (!IsValidPresetName(name))
        return false;
    ContactSheetSettings& s = m_dialog.ContactSheet();
    // Names that differ only in letter case share one key: the stored spelling wins.
    std::u16string stored = name;
    for (const std::u16string& existing : PresetNames())
        if (orquil::text::EqualsNoCase(existing, name))
            stored = existing;
    // Set before the save because the function gets no separate name and receives it within the
    // settings.
    s.strPresetName = stored;
    if (!SaveContactSheetPreset(m_dialog.SettingsKey(), m_dialog.GetMode(), s, false))
        return false;
    FillPresets(stored);
    return true;
}

// The way in from the Save As button: it adds the messages to SavePresetAs. The name is checked
// here first so that the user is told about a bad one, where SavePresetAs only returns false.
bool CContactSheetPane::SavePresetCommand(const std::u16string& name)
{
    if (!IsValidPresetName(name)) {
        Ask(IDS_PRESET_NAME_NEEDED, IDS_PRESET_NAME_CAPTION, "Type a name for the preset.", name, MB_OK | MB_ICONWARNING);
        return false;
    }
    for (const std::u16string& existing : PresetNames())
        if (orquil::text::EqualsNoCase(existing, name)) {
            // The question shows the stored spelling. Any answer but Yes ends the command with
            // nothing saved.
            if (Ask(IDS_PRESET_REPLACE, IDS_PRESET_REPLACE_CAPTION, "Replace the preset %1?", existing,
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            break;
        }
    return SavePresetAs(name);
}

bool CContactSheetPane::DeletePresetCommand()
{
    // Nothing is selected after an edit, because Changed clears the selection, so there is no
    // preset to delete.
    if (m_presets->currentIndex() < 0)
        return false;
    const std::u16string name = m_presets->currentText().toStdU16String();
    if (Ask(IDS_PRESET_DELETE, IDS_PRESET_DELETE_CAPTION, "Delete the preset %1?", name, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return false;
    return DeletePreset(name);
}

// Loads a preset into the settings and shows it. The steps have to keep this order: the name goes
// into the settings, the load reads it from there, and the controls are filled from the result.
void CContactSheetPane::SelectPreset(const std::u16string& name)
{
    ContactSheetSettings& s = m_dialog.ContactSheet();
    // "Default" in any letter case is turned into an empty name; other names are kept as given.
    s.strPresetName = orquil::text::EqualsNoCase(name, u"Default") ? std::u16string() : name;
    LoadContactSheetPreset(m_dialog.SettingsKey(), m_dialog.GetMode(), s);
    LoadControls();
    // Called here because Changed does nothing while LoadControls is writing to the controls.
    m_dialog.Repaginate();
}

bool CContactSheetPane::DeletePreset(const std::u16string& name)
{
    if (!DeleteContactSheetPreset(m_dialog.SettingsKey(), PresetFamilyForMode(m_dialog.GetMode()), name))
        return false;
    // Clears the name if it was that of the deleted preset, so the settings do not go on naming
    // one that is gone. The other values stay in use.
    if (orquil::text::EqualsNoCase(m_dialog.ContactSheet().strPresetName, name))
        m_dialog.ContactSheet().strPresetName.clear();
    FillPresets(m_dialog.ContactSheet().strPresetName);
    // The first preset left is shown chosen, without its values being applied.
    if (m_presets->currentIndex() < 0 && m_presets->count() > 0) {
        m_loading = true;
        m_presets->setCurrentIndex(0);
        // FillPresets disabled Delete because nothing was selected. With an entry shown again, the
        // button acts on that one.
        m_delete->setEnabled(true);
        m_loading = false;
    }
    return true;
}

} // namespace orquil::print
