#include "core/ui/DialogTemplates.h"

#include "platform/lang/LanguageBundle.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QLayout>
#include <QUiLoader>
#include <QVariant>

namespace orquil::ui {

QWidget* FindDialogControl(const QWidget* dialog, int controlId)
{
    if (!dialog)
        return nullptr;
    const auto children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant id = child->property(kControlIdProperty);
        if (id.isValid() && id.toInt() == controlId)
            return child;
    }
    return nullptr;
}

namespace {

/// The one loader of every template. Qt's loader opens every Designer plug-in of the system as it
/// is made (the browser engine's among them, with the engine and its libraries); the templates hold
/// only Qt's own widgets, so it is made while Qt has no plug-in folders to look in.
QUiLoader& TemplateLoader()
{
    static QUiLoader* const loader = [] {
        const QStringList paths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        auto* made = new QUiLoader;
        QCoreApplication::setLibraryPaths(paths);
        return made;
    }();
    return *loader;
}

} // namespace

bool ReplaceInLayout(QLayout* layout, QWidget* placeholder, QWidget* replacement)
{
    // The layout gives up the placeholder's item to the caller.
    const std::unique_ptr<QLayoutItem> old(layout ? layout->replaceWidget(placeholder, replacement) : nullptr);
    return old != nullptr;
}

std::unique_ptr<QDialog> LoadDialogTemplate(HINSTANCE instance, int templateId, QWidget* owner)
{
    if (instance && instance != orquil::lang::GetResourceHandle())
        return nullptr;
    if (!orquil::lang::IsBundleLoaded())
        return nullptr;
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("dialogs/%1.ui").arg(templateId)));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<QWidget> widget(TemplateLoader().load(&file, nullptr));
    auto* dialog = qobject_cast<QDialog*>(widget.get());
    if (!dialog)
        return nullptr;
    widget.release();
    if (owner)
        dialog->setParent(owner, dialog->windowFlags() | Qt::Dialog);
    return std::unique_ptr<QDialog>(dialog);
}

TemplateFontFix DecideTemplateFont(bool hasFont, const QString& face, int pointSize, bool doubleByteSystem)
{
    if (!hasFont)
        return {true, 0};
    if (doubleByteSystem && face == QStringLiteral("MS Shell Dlg"))
        return {true, pointSize == 8 ? 0 : pointSize};
    return {false, pointSize};
}

QFont SystemDialogFont(int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

std::unique_ptr<QDialog> LoadDialogTemplateWithShellFont(HINSTANCE instance, int templateId, QWidget* owner)
{
    std::unique_ptr<QDialog> dialog = LoadDialogTemplate(instance, templateId, owner);
    if (!dialog)
        return nullptr;
    // A template states a font by setting one on the dialog itself; the system here has no
    // double-byte mode, so only templates without a font change.
    const bool hasFont = dialog->testAttribute(Qt::WA_SetFont);
    const QFont font = dialog->font();
    const TemplateFontFix fix = DecideTemplateFont(hasFont, font.family(), font.pointSize(), false);
    if (fix.useSystemFont)
        dialog->setFont(SystemDialogFont(fix.pointSize));
    return dialog;
}

INT_PTR DialogBoxWithShellFont(HINSTANCE instance, int templateId, QWidget* owner, const DialogInit& init,
                               LPARAM initParam)
{
    std::unique_ptr<QDialog> dialog = LoadDialogTemplateWithShellFont(instance, templateId, owner);
    if (!dialog)
        return -1;
    if (init)
        init(dialog.get(), initParam);
    return dialog->exec();
}

} // namespace orquil::ui
