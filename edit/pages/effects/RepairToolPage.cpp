/*
 * Drives a brush that heals or clones directly on the edited picture. The page holds the nib, the
 * feathering and the heal or clone choice, and pushes them to the host's drawing tool whenever a
 * control, the wheel or a preset changes them. Building the controls also starts the session: it
 * selects the tool, stills the selection outline and notes the undo position that RevertToolEdits
 * goes back to. A host without the brush interface leaves the page working on its own values
 * alone.
 */
#include "edit/pages/effects/RepairToolPage.h"

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "imaging/CEITCCXMLParser.h"
#include "ui/sliders/CFancySlider.h"

#include <QLabel>
#include <QRadioButton>

#include <algorithm>

using orquil::pages::PageString;

CRepairToolDlg::CRepairToolDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_nib.SetValue(20);
    m_feathering.SetValue(20);
}

// Null when there is no host or it offers no brush interface, so callers test the result each
// time.
IBrushHost* CRepairToolDlg::Host() const
{
    return dynamic_cast<IBrushHost*>(GetHost());
}

BOOL CRepairToolDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x6006;
    info.kind = 7;
    const std::u16string title = PageString(26947);
    orquil::pages::CopyTitle(info, title);
    return TRUE;
}

std::u16string CRepairToolDlg::GetPageTitle() const
{
    return PageString(8828);
}

std::u16string CRepairToolDlg::GetPageDescription() const
{
    return PageString(26947);
}

void CRepairToolDlg::SetStatusText(const std::u16string& text)
{
    // The text is kept even when the label does not exist yet.
    m_status = text;
    if (m_statusLabel)
        m_statusLabel->setText(QString::fromStdU16String(text));
}

void CRepairToolDlg::SelectBrushTool()
{
    if (IBrushHost* host = Host()) {
        // Registering as observer is what brings the tool's notifications to OnToolNotify.
        host->SetToolObserver(this);
        host->SelectDrawingTool(11, 1);
        if (DrawingToolSettings* settings = host->GetDrawingToolSettings())
            settings->BrushEffect = m_heal ? kHealMode : kCloneMode;
    }
    SetStatusText(PageString(28958));
}

void CRepairToolDlg::ApplyBrushSettings()
{
    IBrushHost* host = Host();
    if (!host)
        return;
    // Percentages become fractions, so a nib of 20 is passed as 0.2.
    host->SetBrushSize(GetNib() / 100.0, GetFeathering() / 100.0);
    if (DrawingToolSettings* settings = host->GetDrawingToolSettings()) {
        // Copied after SetBrushSize and before the settings are applied, so that cloning uses the
        // same feather as the brush.
        settings->CloneFeather = settings->Feather;
        settings->BrushEffect = m_heal ? kHealMode : kCloneMode;
    }
    host->ApplyDrawingToolSettings();
}

// Needs the radios and label in place, so BuildControls calls it last. Healing is the starting
// mode.
void CRepairToolDlg::Initialise()
{
    SetHeal(true);
    ApplyBrushSettings();
    SetStatusText(PageString(28958));
    if (IBrushHost* host = Host()) {
        // The brush paints on the edited picture, the selection outline held still meanwhile.
        host->ShowEditedPicture();
        m_savedOutlineAnimation = host->SwapOutlineAnimation(0);
    }
    RefreshPreview();
    // Taken after the preview refresh and before the brush is selected, so strokes made from here
    // on lie after this position.
    if (IBrushHost* host = Host())
        m_openPosition = host->GetUndoPosition();
    SelectBrushTool();
}

void CRepairToolDlg::OnPageDeactivate()
{
    // A value of -1 means nothing is saved. Resetting it after the swap keeps a second
    // deactivation from restoring the outline again.
    if (IBrushHost* host = Host(); host && m_savedOutlineAnimation >= 0) {
        host->SwapOutlineAnimation(m_savedOutlineAnimation);
        m_savedOutlineAnimation = -1;
    }
    CTabFilterPage::OnPageDeactivate();
}

void CRepairToolDlg::SetHeal(bool heal)
{
    m_heal = heal;
    if (m_healButton) {
        const QSignalBlocker quiet(m_healButton);
        m_healButton->setChecked(m_heal);
    }
    if (m_cloneButton) {
        const QSignalBlocker quiet(m_cloneButton);
        m_cloneButton->setChecked(!m_heal);
    }
}

void CRepairToolDlg::RevertToolEdits()
{
    TakeBackStrokes(GetHost(), Host(), m_openPosition, PageString(26197));
}

// Only the two sliders go back to their defaults; the heal or clone choice stays.
void CRepairToolDlg::ResetToDefaults()
{
    m_nib.SetValue(20);
    m_feathering.SetValue(20);
    ApplyBrushSettings();
}

void CRepairToolDlg::OnToolNotify(int code, void*)
{
    if (code == 31)
        if (IBrushHost* host = Host())
            host->ApplyDrawingToolSettings();
}

void CRepairToolDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        auto read = [&](std::u16string_view id) {
            // A missing entry reads as 0, which selects clone and gives, after clamping, a nib of
            // 1 and a feathering of 0.
            std::int32_t v = 0;
            parser.ReadInt(id, v);
            return v;
        };
        SetHeal(read(u"Healing") != 0);
        m_nib.SetValue(std::clamp(read(u"NibWidth"), 1, 100));
        m_feathering.SetValue(std::clamp(read(u"FeatheringRadius"), 0, 100));
    }
    SelectBrushTool();
    ApplyBrushSettings();
    RefreshPreview();
}

void CRepairToolDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"HealingBrush");
    parser.WriteInt(u"Healing", m_heal ? 1 : 0);
    parser.WriteInt(u"NibWidth", GetNib());
    parser.WriteInt(u"FeatheringRadius", GetFeathering());
    parser.Write(text);
}

bool CRepairToolDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        ApplyBrushSettings();
        RefreshPreview();
        return true;
    }
    if (message == CDetailBrushDlg::kWheel) {
        // The wheel changes the nib, or the feathering while Shift is down. The nib cannot go
        // below 1, but feathering may reach 0.
        const bool shift = Host() && Host()->IsShiftDown();
        CSafeFancySlider& target = shift ? m_feathering : m_nib;
        const int lo = shift ? 0 : 1;
        // 1.5 is truncated to 1, so each notch moves the value by one.
        const int step = std::max(1, static_cast<int>(100 * 0.015));
        // The low word is a signed distance with 120 to a notch: 0xFF10 is -240, two notches down,
        // taking a nib of 20 to 18. Less than a full notch counts as 0.
        const int notches = static_cast<int>(static_cast<short>(wParam)) / 120;
        target.SetValue(std::clamp(target.GetValue() + step * notches, lo, 100));
        // The brush follows at once, as on the detail brush page.
        ApplyBrushSettings();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

int CRepairToolDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    CFancySlider* nib = m_nib.Create(surface, 26914, 7, y, PageString(26956), 1, 100, 36);
    FitSlider(nib);
    y += nib->height() + 8;
    CFancySlider* feather = m_feathering.Create(surface, 26915, 7, y, PageString(26957), 0, 100, 36);
    FitSlider(feather);
    y += feather->height() + 8;
    auto* heal = new QRadioButton(QString::fromStdU16String(PageString(28956)), surface);
    heal->setProperty("controlId", kHealId);
    // SetHeal keeps the two radios opposite by itself, and Qt would refuse to uncheck the selected
    // one in an auto exclusive group.
    heal->setAutoExclusive(false);
    heal->move(12, y);
    heal->adjustSize();
    auto* clone = new QRadioButton(QString::fromStdU16String(PageString(28957)), surface);
    clone->setProperty("controlId", kCloneId);
    clone->setAutoExclusive(false);
    clone->move(12, y + 22);
    clone->adjustSize();
    m_healButton = heal;
    m_cloneButton = clone;
    m_statusLabel = new QLabel(surface);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setGeometry(7, y + 50, 230, 40);
    Initialise();
    return y + 96;
}

bool CRepairToolDlg::OnCommand(int id, int code)
{
    if (id == kHealId || id == kCloneId) {
        // The mode is set first because both calls below copy it into the tool settings.
        SetHeal(id == kHealId);
        SelectBrushTool();
        ApplyBrushSettings();
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}
