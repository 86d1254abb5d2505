/*
 * Builds an empty titled frame, creates its window handle as the last construction step and
 * destroys it in the destructor.
 */
#include "app/CMainWindow.h"

#include "platform/lang/LanguageBundle.h"

namespace orquil::app {

CMainWindow::CMainWindow()
{
    const std::u16string title = lang::LoadString(kTitleString);
    setWindowTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
    resize(1024, 700);
    CreateHandle({}, {}, this);
}

CMainWindow::~CMainWindow()
{
    DestroyHandle();
}

} // namespace orquil::app
