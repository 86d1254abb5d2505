/*
 * Sizes the panel dialog for the DPI of its screen and looks up the Edit mode's colours in the
 * scheme on each request, keeping no copy that could go stale.
 */
#include "panes/CEditPanelDlg.h"

#include "ui/ColorSchemes.h"

#include <QScreen>

#include <atomic>

namespace {

std::atomic<int> g_created{0};

// Scheme entries of the Edit mode's panel.
constexpr int kEditModeBackground = 21;
constexpr int kEditModeText = 117;

QColor EditSchemeColour(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Adding 0.5 before the cast rounds to the nearest pixel: 228 at 100 DPI is 237.5 and becomes 238.
// Without a screen the value stays as at 96 DPI.
int Scaled(int value, const QWidget* widget)
{
    const QScreen* screen = widget && widget->screen() ? widget->screen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(value * dpi / 96.0 + 0.5);
}

} // namespace

EditModeThemeColors EditModeThemeColors::FromCurrentScheme()
{
    return {EditSchemeColour(kEditModeBackground), EditSchemeColour(kEditModeText)};
}

CEditPanelDlg::CEditPanelDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("controlId", IDD);
}

CEditPanelDlg::~CEditPanelDlg() = default;

bool CEditPanelDlg::Create(QWidget* parent)
{
    ++g_created;
    if (parent) {
        setParent(parent);
        // Changing the parent or the flags hides a widget, so the caller has to show the dialog
        // afterwards.
        setWindowFlags(Qt::Widget);
    }
    setModal(false);
    resize(Scaled(kTemplateWidth, this), Scaled(kTemplateHeight, this));
    return true;
}

int CEditPanelDlg::CreatedCount()
{
    return g_created.load();
}
