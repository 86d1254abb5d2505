/*
 * Builds the options dialog from a template, fills it from the options and takes the values back
 * on OK. ShowOptionsDialog runs it modally: MakeOptionsDialog sets the controls and connects them,
 * and ApplyOptionsDialog checks the gamma text before it stores anything. Controls are found by
 * number, and the helpers tolerate one that is absent. The screen depth travels from
 * FillDitherBoxes to TakeDitherBoxes as a property of the dialog, so both give the list positions
 * the same meaning. The custom colour goes another way: its button writes to the shared options at
 * once.
 */
#include "standalone/viewer/OptionsDialog.h"

#include "core/ui/BitmapFunctions.h"
#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/HelpPages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <string>

namespace orquil::standalone {
namespace {

using orquil::ui::FindDialogControl;
using orquil::ui::LoadDialogTemplate;

// Null when the template has no such control or it is not a button; the callers test for it.
QAbstractButton* Button(QDialog* dialog, int id)
{
    return qobject_cast<QAbstractButton*>(FindDialogControl(dialog, id));
}

void SetChecked(QDialog* dialog, int id, bool on)
{
    if (QAbstractButton* button = Button(dialog, id))
        button->setChecked(on);
}

bool IsChecked(QDialog* dialog, int id)
{
    // A box that is not there reads as unchecked, so ApplyOptionsDialog stores 0 for it.
    QAbstractButton* button = Button(dialog, id);
    return button && button->isChecked();
}

void SetEnabled(QDialog* dialog, int id, bool on)
{
    if (QWidget* control = FindDialogControl(dialog, id))
        control->setEnabled(on);
}

// Pads the fraction to two digits: 105 gives "1.05" with a point as separator, where an unpadded 5
// would read as "1.5".
QString GammaText(int hundredths, const std::u16string& separator)
{
    return QStringLiteral("%1%2%3")
        .arg(hundredths / 100)
        .arg(QString::fromStdU16String(separator))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// Checking one box of a pair unchecks the other; unchecking leaves it.
void MakeExclusive(QDialog* dialog, int first, int second)
{
    QAbstractButton* a = Button(dialog, first);
    QAbstractButton* b = Button(dialog, second);
    if (!a || !b)
        return;
    // Unchecking b emits its toggled(false), which its handler ignores, so the two connections
    // cannot chase each other. Both boxes may end up unchecked.
    QObject::connect(a, &QAbstractButton::toggled, b, [b](bool on) {
        if (on)
            b->setChecked(false);
    });
    QObject::connect(b, &QAbstractButton::toggled, a, [a](bool on) {
        if (on)
            a->setChecked(false);
    });
}

// The dithering choices, in the decoders' order of modes.
constexpr UINT kNoDitherString = 42180;
constexpr UINT kOrderedDitherString = 42181;
constexpr UINT kErrorDiffusionString = 42182;
constexpr UINT kOptimisedPaletteString = 42183;
constexpr int kPicturesDither = 4328;
constexpr int kLoadingDither = 4329;
// The screen depth the dialog was filled for: OK reads the boxes the same way.
constexpr char kDepthProperty[] = "screenDepth";

QComboBox* Combo(QDialog* dialog, int id)
{
    return qobject_cast<QComboBox*>(FindDialogControl(dialog, id));
}

void FillDitherBoxes(QDialog* dialog, const VelquoOptions& options, int depth)
{
    // Stored before the early return, so the property is there even when a box is absent.
    dialog->setProperty(kDepthProperty, depth);
    QComboBox* pictures = Combo(dialog, kPicturesDither);
    QComboBox* loading = Combo(dialog, kLoadingDither);
    if (!pictures || !loading)
        return;
    const auto add = [](QComboBox* box, UINT id) {
        box->addItem(QString::fromStdU16String(orquil::lang::LoadString(id)));
    };
    if (depth == 8) {
        // TakeDitherBoxes turns positions back into modes, so the order of the entries must match
        // its arithmetic.
        for (QComboBox* box : {pictures, loading}) {
            add(box, kOrderedDitherString);
            add(box, kErrorDiffusionString);
        }
        add(pictures, kOptimisedPaletteString);
        // The 8-bit modes count from 1 and the lists from 0. A stored 2 selects entry 1 and any
        // other value entry 0.
        loading->setCurrentIndex(options.dither8A == 2 ? 1 : 0);
        // Clamped first: 3 selects entry 2, while a stray 0 becomes 1 and selects entry 0.
        pictures->setCurrentIndex(std::clamp(options.dither8B, 1, 3) - 1);
    } else if (depth == 16) {
        for (QComboBox* box : {pictures, loading}) {
            add(box, kNoDitherString);
            add(box, kOrderedDitherString);
        }
        // The 16-bit modes count from 0, so the value is the position itself.
        pictures->setCurrentIndex(std::clamp(options.dither16A, 0, 1));
        loading->setCurrentIndex(std::clamp(options.dither16B, 0, 1));
    } else {
        // Deeper screens show true colour: nothing to dither.
        pictures->setEnabled(false);
        // Both lists stay empty here, and their index of -1 makes TakeDitherBoxes leave the stored
        // modes alone.
        loading->setEnabled(false);
        if (auto* group = qobject_cast<QGroupBox*>(pictures->parentWidget()))
            group->setEnabled(false);
    }
}

void TakeDitherBoxes(QDialog* dialog, VelquoOptions& options)
{
    const QComboBox* pictures = Combo(dialog, kPicturesDither);
    const QComboBox* loading = Combo(dialog, kLoadingDither);
    // An empty list has index -1; going on would store it as a mode.
    if (!pictures || !loading || pictures->currentIndex() < 0 || loading->currentIndex() < 0)
        return;
    const int depth = dialog->property(kDepthProperty).toInt();
    if (depth == 8) {
        // The letters cross between depths: the loading box holds A at 8 bits but B at 16, and the
        // pictures box the reverse.
        options.dither8A = loading->currentIndex() + 1;
        options.dither8B = pictures->currentIndex() + 1;
    } else if (depth == 16) {
        options.dither16A = pictures->currentIndex();
        options.dither16B = loading->currentIndex();
    }
}

// Set while the dialog runs. exec() keeps handling events, so the command can arrive again
// meanwhile.
bool g_open = false;

} // namespace

// Gives the help page of a control, or 0 when it has none of its own. Controls 4309 and 4311 share
// page 11883.
int OptionsHelpContext(int controlId)
{
    struct Row {
        int control;
        int context;
    };
    static constexpr Row kRows[] = {{4312, 11882}, {4309, 11883}, {4304, 11884}, {1002, 11885},
                                    {1003, 11886}, {4313, 11881}, {4305, 11891}, {4314, 11889},
                                    {1004, 11887}, {1005, 11892}, {1006, 11888}, {4311, 11883}};
    for (const Row& row : kRows)
        if (row.control == controlId)
            return row.context;
    return 0;
}

int FocusedOptionsControl(const QDialog* dialog)
{
    // The focus may sit in an inner widget without a number, such as the line edit inside a spin
    // box, so the search climbs through the parents and stops at the dialog.
    for (const QWidget* widget = dialog->focusWidget(); widget && widget != dialog; widget = widget->parentWidget()) {
        bool ok = false;
        const int id = widget->property(orquil::ui::kControlIdProperty).toInt(&ok);
        if (ok && id != 0)
            return id;
    }
    return 0;
}

// The caller owns the result, which is null when the template cannot be loaded. OK and Cancel are
// not connected here; ShowOptionsDialog does that.
std::unique_ptr<QDialog> MakeOptionsDialog(QWidget* owner, const VelquoOptions& options,
                                           const std::u16string& separator)
{
    std::unique_ptr<QDialog> dialog = LoadDialogTemplate(orquil::lang::GetResourceHandle(), kOptionsDialog, owner);
    if (!dialog)
        return nullptr;
    QDialog* d = dialog.get();
    // Help opens the dialog's page; F1 the page of the control that has the focus.
    const auto showTopic = [d](int context) {
        orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(d),
                                       QString::number(context).toStdU16String());
    };
    if (QAbstractButton* help = Button(d, kOptionsHelpButton))
        QObject::connect(help, &QAbstractButton::clicked, d, [showTopic] { showTopic(kOptionsHelpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), d);
    // With this context F1 works wherever the focus is in the dialog's window.
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, d, [d, showTopic] {
        const int context = OptionsHelpContext(FocusedOptionsControl(d));
        showTopic(context != 0 ? context : kOptionsHelpContext);
    });
    MakeExclusive(d, 1002, 1003);
    MakeExclusive(d, 1004, 1005);
    SetChecked(d, 1002, options.autoFitWindow != 0);
    SetChecked(d, 1003, options.autoFitWindow == 0);
    SetChecked(d, 1004, options.defaultBackground != 0);
    SetChecked(d, 1005, options.defaultBackground == 0);
    SetChecked(d, 4303, options.flag4303 != 0);
    SetChecked(d, 4304, options.disableAnim != 0);
    SetChecked(d, 4309, options.gammaEnable != 0);
    SetChecked(d, 4305, options.fullScreen != 0);
    SetChecked(d, 4306, options.flag4306 != 0);
    SetChecked(d, 4307, options.showToolbar != 0);
    SetChecked(d, 4308, options.showStatus != 0);
    SetChecked(d, 4312, options.useVelquo != 0);
    SetChecked(d, 4313, options.alwaysOnTop != 0);
    SetChecked(d, 4314, options.hideCursorInFullScreen != 0);
    const bool full = options.fullScreen != 0;
    // Set by hand for the first display, as the toggled handler below is connected after the box
    // got its value. Greyed boxes keep their check marks.
    for (int id : {4306, 4307, 4308})
        SetEnabled(d, id, !full);
    if (QAbstractButton* fullBox = Button(d, 4305)) {
        QObject::connect(fullBox, &QAbstractButton::toggled, d, [d](bool on) {
            for (int id : {4306, 4307, 4308})
                SetEnabled(d, id, !on);
        });
    }
    FillDitherBoxes(d, options, GetScreenColorDepth());
    auto* spin = qobject_cast<QSpinBox*>(FindDialogControl(d, 4310));
    auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(d, 4311));
    // Rounds instead of cutting off: a product of 114.9999 must give 115, not 114.
    const int hundredths = static_cast<int>(std::lround(options.gammaFactor * 100));
    if (spin) {
        // The range comes first: a spin box starts with 0 to 99 and would cut a value of 180 down
        // to 99.
        spin->setRange(10, 300);
        spin->setValue(hundredths);
    }
    if (edit)
        edit->setText(GammaText(std::clamp(hundredths, 10, 300), separator));
    if (spin && edit) {
        // The link runs one way. Typed text does not move the spin box, so ApplyOptionsDialog
        // reads the edit field for the factor.
        QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), edit, [edit, separator](int value) {
            edit->setText(GammaText(value, separator));
            edit->selectAll();
        });
    }
    const bool gamma = options.gammaEnable != 0;
    SetEnabled(d, 4310, gamma);
    SetEnabled(d, 4311, gamma);
    if (QAbstractButton* gammaBox = Button(d, 4309)) {
        QObject::connect(gammaBox, &QAbstractButton::toggled, d, [d](bool on) {
            SetEnabled(d, 4310, on);
            SetEnabled(d, 4311, on);
        });
    }
    if (QAbstractButton* colour = Button(d, 1006)) {
        QObject::connect(colour, &QAbstractButton::clicked, d, [d] {
            // The picker starts at black, whatever is stored, and returns an invalid colour when
            // cancelled. A chosen one is packed with red in the lowest byte: red 255, green 128,
            // blue 0 gives 0x0080FF.
            const QColor chosen = QColorDialog::getColor(Qt::black, d);
            if (!chosen.isValid())
                return;
            // The colour is kept at once, even when the dialog is cancelled afterwards.
            TheVelquoOptions().customColour =
                static_cast<std::uint32_t>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
            // Also unchecks 1004 through MakeExclusive.
            SetChecked(d, 1005, true);
        });
    }
    return dialog;
}

// False means the gamma text was refused: no option has been changed yet, and the dialog stays
// open.
bool ApplyOptionsDialog(QDialog* d, VelquoOptions& options, const std::u16string& separator)
{
    const bool gamma = IsChecked(d, 4309);
    double factor = options.gammaFactor;
    // With gamma off the text is not looked at, and the stored factor survives.
    if (gamma) {
        auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(d, 4311));
        auto* spin = qobject_cast<QSpinBox*>(FindDialogControl(d, 4310));
        const std::u16string text = edit ? edit->text().toStdU16String() : std::u16string();
        if (!ParseLocaleNumber(text, separator, factor))
            return false;
        // A number out of range is replaced by the nearest limit and refused once, so the user
        // sees the correction before pressing OK again: 5 becomes "3.00" and 0.05 becomes "0.10".
        if (factor < 0.1 || factor > 3.0) {
            const int corrected = factor < 0.1 ? 10 : 300;
            if (spin) {
                // Blocked so that the handler does not write and select the text too. The text is
                // set below in any case, as a spin box already at the limit would send no signal.
                const QSignalBlocker block(spin);
                spin->setValue(corrected);
            }
            if (edit)
                edit->setText(GammaText(corrected, separator));
            return false;
        }
    }
    options.flag4303 = IsChecked(d, 4303) ? 1 : 0;
    options.disableAnim = IsChecked(d, 4304) ? 1 : 0;
    options.gammaEnable = gamma ? 1 : 0;
    if (gamma)
        options.gammaFactor = factor;
    options.fullScreen = IsChecked(d, 4305) ? 1 : 0;
    options.flag4306 = IsChecked(d, 4306) ? 1 : 0;
    options.useVelquo = IsChecked(d, 4312) ? 1 : 0;
    options.autoFitWindow = IsChecked(d, 1002) ? 1 : 0;
    options.actualSize = IsChecked(d, 1003) ? 1 : 0;
    options.hideCursorInFullScreen = IsChecked(d, 4314) ? 1 : 0;
    options.alwaysOnTop = IsChecked(d, 4313) ? 1 : 0;
    options.defaultBackground = IsChecked(d, 1004) ? 1 : 0;
    TakeDitherBoxes(d, options);
    return true;
}

int ShowOptionsDialog(QWidget* owner)
{
    // A second call while the dialog is up returns 1 without opening another; 0 stands for a
    // cancelled dialog or a template that did not load.
    if (g_open)
        return 1;
    // Taken once, so the text is shown and parsed with the same separator.
    const std::u16string separator = QLocale().decimalPoint().toStdU16String();
    std::unique_ptr<QDialog> dialog = MakeOptionsDialog(owner, TheVelquoOptions(), separator);
    if (!dialog)
        return 0;
    // Set after the template has loaded, or a failed load would block later calls.
    g_open = true;
    QDialog* d = dialog.get();
    if (QAbstractButton* ok = Button(d, 1))
        QObject::connect(ok, &QAbstractButton::clicked, d, [d, separator] {
            // A refused text skips accept(), which keeps exec() running.
            if (ApplyOptionsDialog(d, TheVelquoOptions(), separator))
                d->accept();
        });
    if (QAbstractButton* cancel = Button(d, 2))
        QObject::connect(cancel, &QAbstractButton::clicked, d, &QDialog::reject);
    const int result = d->exec();
    g_open = false;
    return result == QDialog::Accepted ? 1 : 0;
}

} // namespace orquil::standalone
