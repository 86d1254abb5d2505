#include "core/ui/CWaitCursor.h"

#include <QApplication>
#include <QCursor>

CWaitCursor::CWaitCursor()
{
    // Without a GUI application (tests, the data side) there is no cursor to change.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_shown = true;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_shown)
        QApplication::restoreOverrideCursor();
}
