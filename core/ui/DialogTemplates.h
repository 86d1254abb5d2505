#pragma once
// Dialog templates of the language bundle (dialogs/<id>.ui, loaded with QUiLoader) and the
// controls in them, found by the numeric id each carries in its "controlId" property.

#include "platform/base/WinTypes.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QLayout;
class QWidget;

namespace orquil::ui {

inline constexpr const char* kControlIdProperty = "controlId";

/// The control with the id among the widget's descendants; null when there is none.
QWidget* FindDialogControl(const QWidget* dialog, int controlId);

/// Puts `replacement` in the layout cell of `placeholder` (searched in `layout` and the layouts inside it).
/// False when there is no layout or it does not hold the placeholder; the placeholder itself stays as it is.
bool ReplaceInLayout(QLayout* layout, QWidget* placeholder, QWidget* replacement);

/// Builds the template from the loaded bundle (instance null or the bundle's handle); null when
/// the bundle has no such template or it is not a well-formed dialog.
std::unique_ptr<QDialog> LoadDialogTemplate(HINSTANCE instance, int templateId, QWidget* owner = nullptr);

/// The font decision of the dialog runners: whether a template gets the system's dialog font,
/// and at what point size (0 keeps the stock font's size).
struct TemplateFontFix {
    bool useSystemFont = false;
    int pointSize = 0;
};
TemplateFontFix DecideTemplateFont(bool hasFont, const QString& face, int pointSize, bool doubleByteSystem);

/// The system's dialog font at the requested size (0: its own size).
QFont SystemDialogFont(int pointSize);

/// The template with its font fixed; null when it cannot be loaded.
std::unique_ptr<QDialog> LoadDialogTemplateWithShellFont(HINSTANCE instance, int templateId, QWidget* owner = nullptr);

/// Runs the template modally after `init` has seen it (with the init parameter); the dialog's
/// result, or -1 when the template cannot be loaded.
using DialogInit = std::function<void(QDialog*, LPARAM)>;
INT_PTR DialogBoxWithShellFont(HINSTANCE instance, int templateId, QWidget* owner, const DialogInit& init,
                               LPARAM initParam = 0);

} // namespace orquil::ui
