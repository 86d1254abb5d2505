#include "ui/dialogs/AboutBox.h"

#include "ui/dialogs/CreditsDialog.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/dialogs/HyperLinkWnd.h"
#include "ui/dialogs/VersionText.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include <memory>

using orquil::dialogs::ToQString;
using orquil::ui::FindDialogControl;

namespace {

constexpr UINT kVersionFormatString = 6500;
constexpr UINT kShortVersionExtraString = 6507;
constexpr int kCodeLength = 31;

int g_openAboutBoxes = 0;

struct AboutBoxState {
    AboutBoxParams params;
    QDialog* dialog = nullptr;
    bool codeBoxActive = false;
    bool closed = false;
};

// Puts a widget where a template item was, in its layout when it has one.
void ReplaceItem(QDialog* dialog, QWidget* item, QWidget* replacement)
{
    if (!orquil::ui::ReplaceInLayout(dialog->layout(), item, replacement)) {
        replacement->setParent(dialog);
        replacement->setGeometry(item->geometry());
    }
    item->hide();
}

// Double clicks on the dialog's static items wake the hidden code box.
class CAboutDoubleClickFilter : public QObject {
public:
    CAboutDoubleClickFilter(QObject* parent, std::function<void()> onDoubleClick)
        : QObject(parent), m_onDoubleClick(std::move(onDoubleClick))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_onDoubleClick();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDoubleClick;
};

void ActivateCodeBox(AboutBoxState& state)
{
    if (state.codeBoxActive)
        return;
    auto* box = qobject_cast<QLineEdit*>(FindDialogControl(state.dialog, kAboutCodeBoxId));
    if (!box)
        return;
    state.codeBoxActive = true;
    box->setGeometry(-40, -40, 10, 10);
    box->show();
    box->setFocus();
}

void OnCodeTyped(const std::shared_ptr<AboutBoxState>& state, QLineEdit* box)
{
    const QString typed = box->text().left(kCodeLength);
    const QString code = ToQString(state->params.creditsCode);
    if (code.isEmpty() || typed != code)
        return;
    RunCreditsDialog(state->dialog, state->params);
    box->clear();
}

void FillAboutBox(const std::shared_ptr<AboutBoxState>& state)
{
    QDialog* dialog = state->dialog;
    const AboutBoxParams& params = state->params;
    dialog->setWindowTitle(dialog->windowTitle() + QLatin1Char(' ') + ToQString(params.productName));
    orquil::dialogs::ConnectCommandButtons(dialog);

    if (auto* logo = qobject_cast<QLabel*>(FindDialogControl(dialog, kAboutLogoId)))
        logo->setPixmap(orquil::dialogs::LoadBundleBitmap(params.logoBitmapId));
    const QIcon icon = orquil::dialogs::LoadDialogIcon(params.iconId);
    if (auto* iconItem = qobject_cast<QLabel*>(FindDialogControl(dialog, kAboutIconId)); iconItem && !icon.isNull())
        iconItem->setPixmap(icon.pixmap(32, 32));
    if (params.modeless && !params.parentWindow && !icon.isNull())
        dialog->setWindowIcon(icon);
    orquil::dialogs::SetControlText(FindDialogControl(dialog, kAboutProductId), ToQString(params.productName));
    const std::u16string extra = orquil::lang::LoadString(kShortVersionExtraString);
    SetShortVersionText(params.applicationModule, dialog, kAboutShortVersionId, extra.c_str());
    if (QWidget* versionLine = FindDialogControl(dialog, kAboutVersionStringId)) {
        if (params.versionString.empty())
            versionLine->hide();
        else
            orquil::dialogs::SetControlText(
                versionLine, ToQString(orquil::dialogs::InsertVersionText(
                                 orquil::lang::LoadString(kVersionFormatString), params.versionString)));
    }

    if (QWidget* freeText = FindDialogControl(dialog, kAboutFreeTextId)) {
        if (params.childWindow) {
            params.childWindow->setParent(dialog);
            ReplaceItem(dialog, freeText, params.childWindow);
            params.childWindow->show();
        } else if (params.freeText.empty()) {
            freeText->hide();
        } else {
            orquil::dialogs::SetControlText(freeText, ToQString(params.freeText));
        }
    }

    if (auto* help = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kAboutHelpId))) {
        help->setVisible(!params.helpFile.empty());
        QObject::connect(help, &QAbstractButton::clicked, dialog,
                         [state] { orquil::dialogs::ShowHelpTopic(nullptr, state->params.helpFile); });
    }
    if (auto* web = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kAboutWebId))) {
        web->setVisible(!params.webAddress.empty());
        QObject::connect(web, &QAbstractButton::clicked, dialog,
                         [state] { orquil::dialogs::OpenWithShell(nullptr, state->params.webAddress); });
    }
    if (QWidget* placeholder = FindDialogControl(dialog, kAboutExtraLinkId)) {
        CHyperLinkWnd* link = ReplaceWithHyperLink(placeholder, HLS_NOTIFY, params.extraLinkText, [state](int) {
            orquil::dialogs::OpenWithShell(nullptr, state->params.extraLinkTarget);
        });
        if (link)
            link->setVisible(params.extraLinkShown != 0);
        else
            placeholder->hide();
    }

    auto* codeBox = qobject_cast<QLineEdit*>(FindDialogControl(dialog, kAboutCodeBoxId));
    if (!codeBox) {
        codeBox = new QLineEdit(dialog);
        codeBox->setProperty(orquil::ui::kControlIdProperty, kAboutCodeBoxId);
    }
    codeBox->hide();
    codeBox->setMaxLength(kCodeLength);
    QObject::connect(codeBox, &QLineEdit::textChanged, dialog, [state, codeBox] { OnCodeTyped(state, codeBox); });
    auto* filter = new CAboutDoubleClickFilter(dialog, [state] { ActivateCodeBox(*state); });
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->installEventFilter(filter);
    dialog->installEventFilter(filter);
}

void OnAboutBoxClosed(const std::shared_ptr<AboutBoxState>& state)
{
    if (state->closed)
        return;
    state->closed = true;
    if (--g_openAboutBoxes == 0)
        ReleaseHyperLinkFont();
    if (state->params.modeless) {
        state->dialog->deleteLater();
        if (state->params.closeCallback)
            state->params.closeCallback();
    }
}

} // namespace

int GetOpenAboutBoxCount()
{
    return g_openAboutBoxes;
}

QDialog* ShowAboutBox(const AboutBoxParams& params)
{
    auto state = std::make_shared<AboutBoxState>();
    state->params = params;
    std::unique_ptr<QDialog> dialog =
        orquil::ui::LoadDialogTemplateWithShellFont(params.resourceModule, kAboutTemplateId, params.parentWindow);
    if (!dialog)
        return nullptr;
    if (g_openAboutBoxes++ == 0)
        RegisterHyperLinkClass(params.resourceModule);
    state->dialog = dialog.get();
    FillAboutBox(state);
    QObject::connect(dialog.get(), &QDialog::finished, dialog.get(), [state] { OnAboutBoxClosed(state); });
    if (params.modeless) {
        QDialog* shown = dialog.release();
        shown->show();
        return shown;
    }
    dialog->exec();
    OnAboutBoxClosed(state);
    return nullptr;
}
