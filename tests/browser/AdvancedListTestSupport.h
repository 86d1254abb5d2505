/*
 * Drives a list control without a real file source: a test hands groups to the fake controller,
 * the list loads their shapes, and the painted result is read back pixel by pixel. Fill gives the
 * controller its groups before LoadRows, which takes the shapes from it. Grab pumps pending events
 * first, so the picture shows the rows as laid out by then, and At reads single pixels from it.
 */
#pragma once
// One list window over the test controller, shown offscreen with the language bundle loaded.

#include "BrowserTestSupport.h"
#include "FakeFileListController.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "imaging/CDIBFactory.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QApplication>
#include <QImage>

#include <memory>

namespace orquil::test {

inline FakeListItem Item(std::u16string name, std::int32_t id, COLORREF colour = RGB(128, 128, 128))
{
    FakeListItem item;
    item.name = std::move(name);
    item.entryId = id;
    item.colour = colour;
    item.columns = {u"12 KB", u"2026-12-17"};
    return item;
}

class AdvancedListTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        controller = std::make_unique<FakeFileListController>(frame);
        list = new CAdvancedFileListCtrl(controller.get());
        ASSERT_TRUE(list->Create(RECT{0, 0, 640, 480}, nullptr));
        list->show();
        Pump();
    }
    void TearDown() override
    {
        // The list was built on a raw pointer to the controller, so it is deleted before the
        // controller.
        delete list;
        controller.reset();
        orquil::lang::UnloadBundle();
    }
    void Fill(std::vector<FakeListGroup> groups, bool grouped)
    {
        controller->SetGroups(std::move(groups), grouped);
        list->LoadRows(controller->Shapes(), grouped);
        Pump();
    }
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    QImage Grab()
    {
        Pump();
        return list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static COLORREF At(const QImage& image, int x, int y)
    {
        // QRgb and COLORREF keep red and blue in opposite places, so the channels are repacked one
        // by one.
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }

    FakeBrowserFrame frame;
    std::unique_ptr<FakeFileListController> controller;
    CAdvancedFileListCtrl* list = nullptr;
};

} // namespace orquil::test
