#pragma once
// Language texts and string conversions the wizard's pages share.

#include "batch/wizard/BatchWizardStrings.h"
#include "platform/base/CString.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

class QWidget;

namespace batchwizard {

inline QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

/// The text with its first two "%d" replaced by a and b.
inline QString Formatted(unsigned id, int a, int b)
{
    QString text = Text(id);
    const int first = text.indexOf(QLatin1String("%d"));
    if (first >= 0)
        text.replace(first, 2, QString::number(a));
    const int second = text.indexOf(QLatin1String("%d"));
    if (second >= 0)
        text.replace(second, 2, QString::number(b));
    return text;
}

/// The text with "%s" replaced by name.
inline QString WithName(unsigned id, const QString& name)
{
    QString text = Text(id);
    text.replace(QLatin1String("%s"), name);
    return text;
}

inline CString ToCString(const QString& text) { return CString(text.toStdU16String()); }
inline QString ToQString(const CString& text) { return QString::fromStdU16String(text.Str()); }

/// A message box over owner with the wizard's caption; the button pressed.
inline int Ask(QWidget* owner, const QString& text, UINT type)
{
    const std::u16string message = text.toStdU16String();
    const std::u16string caption = Text(IDS_BW_CAPTION).toStdU16String();
    return MessageBoxW(reinterpret_cast<HWND>(owner), message.c_str(), caption.c_str(), type);
}

/// The page's own layout, made when the page has none yet.
inline QVBoxLayout* PageLayout(QWidget* page)
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout()))
        return layout;
    return new QVBoxLayout(page);
}

} // namespace batchwizard
