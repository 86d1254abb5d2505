/*
 * Shows one batch operation's input and result in a tab manager that fills the window. Pictures
 * enter through ShowImages and the step limits through EnableSteps, while the manager's previous
 * and next messages come back through WindowProc, which hands them to onStep.
 */
#include "batch/wizard/BatchViewWindow.h"

#include "edit/CBatchViewTabManager.h"
#include "edit/EditPanelStrings.h"
#include "edit/drawing/DIBSurface.h"

#include <QResizeEvent>

BatchViewWindow::BatchViewWindow(QWidget* owner) : CWnd(owner, Qt::Window)
{
    setObjectName(QStringLiteral("BatchViewWindow"));
    setWindowTitle(EditPanelText(kPreviewTabText));
    Create(u"BatchViewWindow", RECT{0, 0, 720, 560}, owner, 0);
    m_manager = new CBatchViewTabManager(this);
    m_manager->Initialize(true);
    m_manager->ShowThirdTab(false);
    m_manager->SelectViewTab(BatchViewTabIndices::second, true); // the result in front
    m_manager->setGeometry(rect());
    resize(720, 560);
}

BatchViewWindow::~BatchViewWindow() = default;

void BatchViewWindow::ShowImages(const QImage& input, const QImage& result, const QString& fileName)
{
    m_manager->SetFirstImage(drawing::LayerToDIB(input));
    m_manager->SetSecondImage(drawing::LayerToDIB(result));
    m_manager->SetFirstTabText(fileName, false);
    // A new picture size starts whole in view; the same size keeps the zoom the user chose.
    if (input.size() != m_shownSize) {
        // The remembered size starts as the invalid QSize (-1, -1), so the first picture is fitted
        // too. Only the input's size counts; a result of another size does not reset the zoom.
        m_shownSize = input.size();
        m_manager->ZoomToFit();
    }
}

void BatchViewWindow::EnableSteps(bool previous, bool next)
{
    m_manager->EnablePrevious(previous);
    m_manager->EnableNext(next);
}

LRESULT BatchViewWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // With no onStep set, both messages go on to the base class like any other.
    if ((message == CBatchViewTabManager::WM_BATCH_PREVIOUS || message == CBatchViewTabManager::WM_BATCH_NEXT) &&
        onStep) {
        onStep(message == CBatchViewTabManager::WM_BATCH_PREVIOUS ? -1 : 1);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void BatchViewWindow::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    // The manager is null until the constructor has made it, so an earlier resize event must skip
    // it.
    if (m_manager)
        m_manager->setGeometry(rect());
}
