// A photographer's day with the program: started as main() starts it, on the command line's
// folder, driven only by clicks, keys, menus and dialogs, and checked only where a user or another
// program sees the outcome: the window's pixels, the files on disk, exiftool's reading of them
// and what a second start of the program shows.
#include "app/LanguageStartUp.h"
#include "app/ProgramStartUp.h"
#include "app/COrquilApp.h"
#include "core/DisplayDevices.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CCalendarView.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopPage.h"
#include "imageio/COriginalsController.h"
#include "output/album/AlbumStylesheetsModule.h"
#include "output/album/CStyle.h"
#include "output/burn/BurnBackend.h"
#include "output/burn/BurnWizardDialog.h"
#include "output/print/CPrintDlg.h"
#include "output/print/PrintRequest.h"
#include "platform/base/Text.h"
#include "tests/scenario/DayTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/frame/CTasksPane.h"
#include "ui/sliders/CFancySlider.h"
#include "tests/support/ChildrenOfType.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QImageReader>
#include <QTransform>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test::day;

namespace {

// Pictures of the day's folder with a thumbnail: 60 JPEGs and the one with a Latin-1 name (the
// damaged JPEG, the RAW files, the 12-bit JPEG and the others show icons; the hidden one is left
// out, as the file list's filters have it by default).
constexpr int kPictures = 61;
// The camera's RAW picture of the day's folder, last in name order (made by the fixture script
// where the program's DNG writer is built).
constexpr const char* kRawPicture = "wide dunes.dng";
constexpr const char* kRawSidecar = "wide dunes.xmp";
// The exposure slider of the develop page's Exposure group.
constexpr int kDevelopExposureSlider = 27288;
// The picture renamed in place: the second in name order ("beach_0012.jpg", after
// "beach_0006.jpg"); renamed to "0 sunrise.jpg" it is the first on the next start.
constexpr std::size_t kRenamed = 1;
constexpr std::size_t kRenamedAfterRestart = 0;
// The picture whose name is Latin-1, not UTF-8: after the ten "beach_*.jpg".
constexpr std::size_t kLatin1Named = 10;

QApplication& ScenarioApp()
{
    static int argc = 1;
    static char name[] = "test_scenario";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    // As in main(): the tray window, not the last frame, ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    return *app;
}

/// The program's frame showing the folder: a visible top-level window whose title names it.
QWidget* FrameShowing(const fs::path& folder)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle().toStdString() == FrameTitle(folder))
            return window;
    return nullptr;
}

/// The row of a tree that shows the folder's name, among the rows a user can see (those whose
/// branches are open); invalid when there is none.
QModelIndex ShownRowNamed(QTreeView* tree, const QString& name, const QModelIndex& parent = {})
{
    const QAbstractItemModel* model = tree->model();
    for (int row = 0; model && row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == name)
            return index;
        if (tree->isExpanded(index))
            if (const QModelIndex below = ShownRowNamed(tree, name, index); below.isValid())
                return below;
    }
    return {};
}

/// The folder pane's tree as the user sees it: a visible tree of the frame with a row for the
/// folder, and that row.
std::pair<QTreeView*, QModelIndex> FolderPaneRow(QWidget* frame, const fs::path& folder)
{
    const QString name = QString::fromStdString(folder.filename().string());
    for (QTreeView* tree : frame->findChildren<QTreeView*>())
        if (tree->isVisible())
            if (const QModelIndex row = ShownRowNamed(tree, name); row.isValid())
                return {tree, row};
    return {nullptr, {}};
}

/// A row of one of the frame's visible trees that a user sees with this text, and its tree.
std::pair<QTreeView*, QModelIndex> PaneRowShowing(QWidget* frame, const QString& text)
{
    for (QTreeView* tree : frame->findChildren<QTreeView*>())
        if (tree->isVisible())
            if (const QModelIndex row = ShownRowNamed(tree, text); row.isValid())
                return {tree, row};
    return {nullptr, {}};
}

/// Whether a visible tree of the frame holds a row with this text, shown or in a closed branch.
bool PaneRowAnywhere(QWidget* frame, const QString& text)
{
    for (QTreeView* tree : frame->findChildren<QTreeView*>())
        if (tree->isVisible() && tree->model() &&
            !tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                  Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
            return true;
    return false;
}

/// Where a user points at a tree's row: brought into view first.
QPoint RowCentre(QWidget* frame, QTreeView* tree, const QModelIndex& row)
{
    tree->scrollTo(row);
    QCoreApplication::processEvents();
    return tree->viewport()->mapTo(frame, tree->visualRect(row).center());
}

/// Clicks the tab of this visible text among the frame's tabbed panes; false when there is none.
bool ClickTab(QWidget* frame, const QString& text);

/// The frame's pane that shows this title, when it is on screen.
QWidget* ShownPane(QWidget* frame, const QString& title)
{
    for (QDockWidget* pane : frame->findChildren<QDockWidget*>())
        if (pane->isVisible() && pane->windowTitle() == title)
            return pane;
    return nullptr;
}

/// How many different colours a grab holds: a blank pane has a handful, a picture many.
int ColourCount(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

/// The mean of a picture's red, green and blue levels (0 for none).
double MeanLevel(const QImage& picture)
{
    if (picture.isNull())
        return 0.0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double sum = 0.0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width() * 3; ++x)
            sum += row[x];
    }
    return sum / (3.0 * rgb.width() * rgb.height());
}

/// The mean difference of the channel values of two pictures of one size over the rows from top
/// to bottom.
double MeanDifference(const QImage& one, const QImage& other, int top, int bottom)
{
    const QImage a = one.convertToFormat(QImage::Format_RGB888);
    const QImage b = other.convertToFormat(QImage::Format_RGB888);
    if (a.size() != b.size() || top >= bottom)
        return 0.0;
    double sum = 0.0;
    for (int y = top; y < bottom; ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(int(rowA[x]) - int(rowB[x]));
    }
    return sum / (3.0 * a.width() * (bottom - top));
}

/// Whether the frame's path box ends with the folder name.
bool PathBoxShows(QWidget* frame, const QString& name)
{
    for (QLineEdit* edit : frame->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->text().endsWith(QLatin1Char('/') + name))
            return true;
    return false;
}

/// What a user sees of the frame now.
QImage Look(QWidget* frame)
{
    return frame->grab().toImage();
}

/// A click activates the window under it: the window system does that for a user, the offscreen
/// platform leaves it to its client.
void Activate(QWidget* frame)
{
    if (QApplication::activeWindow() != frame && !QApplication::activeModalWidget())
        QApplication::setActiveWindow(frame);
}

/// The frame made active and kept so once the window system's queued activations have arrived: a
/// window closed just before may hand the activation on only later, to no window at all.
void ActivateSteadily(QWidget* frame)
{
    EXPECT_TRUE(PumpUntil(
        [&] {
            QCoreApplication::processEvents();
            if (QApplication::activeWindow() != frame)
                Activate(frame);
            QCoreApplication::processEvents();
            return QApplication::activeWindow() == frame;
        },
        std::chrono::seconds(20)))
        << "the window cannot be made active";
}

/// Left click where a user points on the frame: the event goes to the widget under the pointer.
void ClickAt(QWidget* frame, QPoint point)
{
    Activate(frame);
    QWidget* target = frame->childAt(point);
    if (!target)
        target = frame;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(frame, point));
}

bool ClickTab(QWidget* frame, const QString& text)
{
    for (QTabBar* bar : frame->findChildren<QTabBar*>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            QString title = bar->tabText(i);
            title.remove(QLatin1Char('&'));
            if (title == text) {
                ClickAt(frame, bar->mapTo(frame, bar->tabRect(i).center()));
                QCoreApplication::processEvents();
                return true;
            }
        }
    }
    return false;
}

void RightClickAt(QWidget* frame, QPoint point)
{
    Activate(frame);
    QWidget* target = frame->childAt(point);
    if (!target)
        target = frame;
    const QPoint local = target->mapFrom(frame, point);
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, local);
    // The window system follows a right button release with a context-menu request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &request);
}

/// Opens a menu of the frame's menu bar with a click on its title.
void ClickMenuBar(QWidget* frame, const QString& title)
{
    auto* main = qobject_cast<QMainWindow*>(frame);
    QMenuBar* bar = main ? main->menuBar() : nullptr;
    ASSERT_NE(bar, nullptr) << "the frame has no menu bar";
    QStringList titles;
    for (QAction* action : bar->actions()) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        titles << text;
        if (text == title && bar->actionGeometry(action).isValid()) {
            ClickAt(frame, frame->mapFromGlobal(bar->mapToGlobal(bar->actionGeometry(action).center())));
            return;
        }
    }
    ADD_FAILURE() << "no " << title.toStdString() << " menu among " << titles.join(QStringLiteral(", ")).toStdString();
}

/// The menu choices and dialog answers that found nothing since the first'th.
std::string MissedSince(const UserAnswers& answers, std::size_t first)
{
    std::string missed;
    for (std::size_t i = first; i < answers.MissedChoices().size(); ++i)
        missed += answers.MissedChoices()[i].toStdString() + "; ";
    return missed;
}

/// The queued answers all taken and the windows closed within the limit, with nothing missed
/// since the first'th; what the window failed to do says the failure.
void ExpectAnsweredAsQueued(const UserAnswers& answers, std::size_t missed, const char* failure,
                            std::chrono::seconds limit)
{
    EXPECT_TRUE(PumpUntil([&] { return !answers.HasPending() && !QApplication::activeModalWidget(); }, limit))
        << failure;
    EXPECT_EQ(answers.MissedChoices().size(), missed)
        << MissedSince(answers, missed)
        << (answers.DialogTexts().empty() ? std::string() : answers.DialogTexts().back().toStdString());
}


/// Keys go where the keyboard focus is, as they do for a user.
void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Under load a window that just closed may still be handing the keyboard back; with no widget
    // holding it, keys go to the active window itself, as the window system sends them.
    PumpUntil([] { return QApplication::focusWidget() || QApplication::activeWindow(); }, std::chrono::seconds(20));
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!focus) {
        std::string shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown += std::string(" ") + w->metaObject()->className() + "(" + w->windowTitle().toStdString() + ")";
        ADD_FAILURE() << "no window has the keyboard; shown:" << shown;
        return;
    }
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

/// The rename edit open over the list, if any: the text editor that has the keyboard (one line or,
/// under a thumbnail, several).
QWidget* OpenRenameEdit(QWidget* frame)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible() || !frame->isAncestorOf(focus))
        return nullptr;
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ? focus : nullptr;
}

QString EditText(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(edit))
        return lines->toPlainText();
    return {};
}

/// Edit mode (Ctrl+E) with the tool of that name chosen from its panel, where the tools are
/// listed by group; false when the panel shows no such tool.
bool OpenEditTool(QWidget* viewer, const QString& name)
{
    PressKey(Qt::Key_E, Qt::ControlModifier);
    CTasksPane* tools = nullptr;
    QRect task;
    const auto eachTool = [&](const std::function<void(CTasksPane*, int, int)>& visit) {
        for (CTasksPane* pane : orquil::test::ChildrenOfType<CTasksPane>(viewer))
            for (int g = 0; pane->isVisible() && g < pane->GetGroupCount(); ++g)
                for (int t = 0; t < pane->GetTaskCount(g); ++t)
                    visit(pane, g, t);
    };
    const bool shown = PumpUntil(
        [&] {
            eachTool([&](CTasksPane* pane, int g, int t) {
                if (pane->GetTaskText(g, t) == name && !pane->GetTaskRect(g, t).isEmpty()) {
                    tools = pane;
                    task = pane->GetTaskRect(g, t);
                }
            });
            return tools != nullptr;
        },
        std::chrono::seconds(60));
    std::string listed;
    eachTool([&](CTasksPane* pane, int g, int t) { listed += "\"" + pane->GetTaskText(g, t).toStdString() + "\" "; });
    EXPECT_TRUE(shown) << "Ctrl+E shows no edit panel with a " << name.toStdString() << " tool; its tools: " << listed;
    if (!shown)
        return false;
    ClickAt(viewer, tools->widget()->mapTo(viewer, task.center()));
    return true;
}

/// The first control of that kind on the open tool's page, once it shows; none within the limit.
template <class Control>
Control* ToolControl(QWidget* viewer)
{
    Control* found = nullptr;
    PumpUntil(
        [&] {
            for (QWidget* sheet : viewer->findChildren<QWidget*>(QStringLiteral("ToolSheet")))
                for (Control* control : sheet->findChildren<Control*>())
                    if (!found && sheet->isVisible() && control->isVisible())
                        found = control;
            return found != nullptr;
        },
        std::chrono::seconds(60));
    return found;
}

/// The button or check box of that visible text on the open tool's page, once it shows; none
/// within the limit.
QAbstractButton* ToolButton(QWidget* viewer, const QString& text)
{
    QAbstractButton* found = nullptr;
    PumpUntil(
        [&] {
            for (QWidget* sheet : viewer->findChildren<QWidget*>(QStringLiteral("ToolSheet")))
                for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
                    if (!found && sheet->isVisible() && button->isVisible() &&
                        button->text().remove(QLatin1Char('&')) == text)
                        found = button;
            return found != nullptr;
        },
        std::chrono::seconds(20));
    return found;
}

/// Where the picture is in a grab of an edit view: what is not the grey around it.
QRect PictureIn(const QImage& view)
{
    const QImage rgb = view.convertToFormat(QImage::Format_RGB32);
    // The grey the view shows around the picture (the viewer's background colour), as its corner
    // shows it; the dark default where the corner is no grey.
    QRgb background = qRgb(48, 48, 48);
    if (!rgb.isNull()) {
        const QRgb corner = rgb.pixel(0, 0);
        if (std::abs(qRed(corner) - qGreen(corner)) <= 4 && std::abs(qGreen(corner) - qBlue(corner)) <= 4)
            background = corner;
    }
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (std::abs(qRed(row[x]) - qRed(background)) > 24 || std::abs(qGreen(row[x]) - qGreen(background)) > 24 ||
                std::abs(qBlue(row[x]) - qBlue(background)) > 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

/// A double click as the window system sends it: press, release, the second press, release.
void DoubleClick(QWidget* target, QPoint at)
{
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
}

/// The name of the picture a View-mode window shows, from its title; empty for other windows.
QString PictureTitle(const QWidget* window)
{
    const QString title = window->windowTitle();
    const QString program = QStringLiteral(" - Orquil Vantor 7");
    return title.endsWith(program) ? title.chopped(program.size()) : QString();
}

/// A picture file as it shows: the edits may write it turned upright.
QImage Upright(const fs::path& path)
{
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(true);
    return reader.read();
}

/// Whether a file of that name is anywhere under the folder.
bool HasFileNamed(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == name)
            return true;
    return false;
}

/// The window's visible, enabled button with that tip, if any.
QPushButton* ButtonWithTip(QWidget* window, const QString& tip)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled() && button->toolTip() == tip)
            return button;
    return nullptr;
}

/// The develop page a View-mode window shows, if any.
CDevelopPage* ShownDevelopPage(QWidget* viewer)
{
    for (QWidget* child : viewer->findChildren<QWidget*>())
        if (auto* shown = dynamic_cast<CDevelopPage*>(child); shown && shown->isVisible())
            return shown;
    return nullptr;
}

/// The mean level of the picture's part of a View-mode window: the develop panel takes the right.
double ViewedPictureLevel(QWidget* viewer)
{
    const QImage shown = viewer->grab().toImage();
    return MeanLevel(shown.copy(shown.width() / 10, shown.height() / 10, shown.width() / 2, shown.height() / 2));
}

/// The level of the picture once it stands still.
double SettledPictureLevel(QWidget* viewer)
{
    double before = -1;
    int still = 0;
    PumpUntil([&] {
        const double now = ViewedPictureLevel(viewer);
        still = std::abs(now - before) < 0.01 ? still + 1 : 0;
        before = now;
        return still >= 5;
    }, std::chrono::seconds(20));
    return before;
}

/// The develop page a step opened (null when there is none, or no exposure slider on it), and
/// the view's picture as the page first showed it and once the slider moved.
struct DevelopLook {
    CDevelopPage* page = nullptr;
    QImage before;
    QImage after;
};

/// The picture's part of a grab of the view in Develop mode (grey surrounds it).
QImage PictureInView(QWidget* viewer)
{
    QWidget* view = viewer->childAt(viewer->width() / 3, viewer->height() / 2);
    if (!view)
        return {};
    const QImage grab = view->grab().toImage();
    const QRect picture = PictureIn(grab);
    return picture.isEmpty() ? QImage() : grab.copy(picture);
}

/// Ctrl+D on the picture a View-mode window shows: the develop page it opens, whose exposure
/// slider the user gives the focus and pages up three times; the picture must show brighter.
DevelopLook DevelopBrighter(QWidget* viewer, const char* screenshot)
{
    PressKey(Qt::Key_D, Qt::ControlModifier);
    CDevelopPage* page = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (page = ShownDevelopPage(viewer)) != nullptr; }, std::chrono::seconds(60)))
        << "Ctrl+D shows no develop page";
    CDevelopGroup* exposure = page ? page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure") : nullptr;
    CFancySlider* slider = exposure ? exposure->GetSlider(kDevelopExposureSlider) : nullptr;
    EXPECT_NE(slider, nullptr) << "the develop page has no exposure slider";
    DevelopLook look;
    if (!slider)
        return look;
    look.page = page;
    // The picture as the page first shows it, once it stands still.
    const double before = SettledPictureLevel(viewer);
    look.before = PictureInView(viewer);
    QWidget* track = slider->GetBitmapSlider();
    track->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(track, Qt::Key_PageUp);
    double previewed = before;
    EXPECT_TRUE(PumpUntil([&] { return (previewed = ViewedPictureLevel(viewer)) > before + 1; },
                          std::chrono::seconds(60)))
        << "the preview does not brighten (" << before << " -> " << previewed << ")";
    SettledPictureLevel(viewer);
    look.after = PictureInView(viewer);
    viewer->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/") + QString::fromUtf8(screenshot));
    return look;
}

/// Done on the develop page, and the page gone.
void TakeDevelopWithDone(QWidget* viewer)
{
    QPushButton* done = nullptr;
    for (QPushButton* button : viewer->findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled() && button->text().remove(QLatin1Char('&')) == QStringLiteral("Done"))
            done = button;
    EXPECT_NE(done, nullptr) << "the develop page has no Done";
    if (done)
        QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_TRUE(PumpUntil([&] { return ShownDevelopPage(viewer) == nullptr; }, std::chrono::seconds(60)))
        << "Done does not close the develop page";
}

/// Done on the open tool, then out of Edit mode and back to the list, keeping the change when
/// leaving the edited picture asks (Yes writes it); the window is saved once the tool has closed.
void ApplyToolAndKeep(UserAnswers& answers, QWidget* viewer, QWidget* frame, const char* screenshot)
{
    const auto button = [&](const QString& tip) { return ButtonWithTip(viewer, tip); };
    QPushButton* apply = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (apply = button(QStringLiteral("Apply and close the tool"))); },
                          std::chrono::seconds(60)))
        << "the tool offers no Done once its setting is made";
    // The user points at the button itself: a note the panel shows may float near it.
    if (apply)
        QTest::mouseClick(apply, Qt::LeftButton);
    QPushButton* leave = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (leave = button(QStringLiteral("Leave Edit mode"))) &&
                                       !button(QStringLiteral("Apply and close the tool")); },
                          std::chrono::seconds(60)))
        << "the tool does not close on Done";
    viewer->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/") + QString::fromUtf8(screenshot));
    if (leave)
        QTest::mouseClick(leave, Qt::LeftButton);
    answers.AnswerNextDialog(QStringLiteral("Yes"));
    Activate(viewer);
    QCoreApplication::processEvents();
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); }, std::chrono::seconds(30)))
        << "Escape does not leave the edited picture";
}

/// How many of the values are not empty (a file may carry an empty colour label).
std::size_t NonEmpty(const std::map<std::string, std::string>& values)
{
    return static_cast<std::size_t>(
        std::count_if(values.begin(), values.end(), [](const auto& value) { return !value.second.empty(); }));
}

/// How many of the ratings give stars (a file may carry 0, no stars).
std::size_t Rated(const std::map<std::string, std::string>& ratings)
{
    return static_cast<std::size_t>(
        std::count_if(ratings.begin(), ratings.end(), [](const auto& value) { return value.second != "0"; }));
}

/// exiftool's reading of one tag of every file in the folder: file name to value, files without it left out.
std::map<std::string, std::string> ReadTag(const fs::path& folder, const std::string& tag)
{
    const std::string out = orquil::test::RunProgram(
        {"/usr/bin/exiftool", "-q", "-q", "-m", "-T", "-FileName", "-" + tag, "-sep", ";", folder.string()});
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1) != "-")
            values.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return values;
}

class PhotographersDay : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScenarioApp();
        orquil::app::LoadLanguageLibrary(ORQUIL_PROGRAM);
    }

    void SetUp() override
    {
        if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
            GTEST_SKIP() << "exiftool is not installed";
        fs::copy(ORQUIL_DAY_FOLDER, m_day, fs::copy_options::recursive);
        fs::create_directories(m_home / "Documents");
        // The album styles and the pages' stylesheet processor ship beside the program, which this test is not.
        SetAlbumFolder(fs::path(ORQUIL_PROGRAM).parent_path() / "AlbumGenerator");
        album::SetAlbumStylesheetsModule((fs::path(ORQUIL_PROGRAM).parent_path() / album::kAlbumStylesheetsModuleName).u16string());
        // So do the disc-writing module and the help pages.
        SetLibBurnModule((fs::path(ORQUIL_PROGRAM).parent_path() / kLibBurnModuleName).u16string());
        orquil::dialogs::SetHelpFolder(fs::path(ORQUIL_PROGRAM).parent_path() / "help");
    }
    void TearDown() override
    {
        SetAlbumFolder({});
        album::SetAlbumStylesheetsModule({});
        SetLibBurnModule({});
        orquil::dialogs::SetHelpFolder({});
    }

    /// Starts the program as main() does, on the command line "OrquilVantor7 <folder>".
    bool StartProgram(CProgramStartUp& program)
    {
        std::string name = "OrquilVantor7";
        std::string folder = m_day.string();
        char* argv[] = {name.data(), folder.data(), nullptr};
        program.App().SetExecutablePath(ORQUIL_PROGRAM);
        return program.Start(CProgramStartUp::CommandLineOf(2, argv));
    }

    /// Waits for the frame on the day's folder, then gives it a window large enough for the folder.
    QWidget* WaitForFrame()
    {
        QWidget* frame = nullptr;
        PumpUntil([&] { return (frame = FrameShowing(m_day)) != nullptr; });
        if (!frame)
            return nullptr;
        // A new user's frame opens maximised, over the small offscreen screen: restored first.
        frame->showNormal();
        frame->resize(2000, 1500);
        return frame;
    }

    /// The start-up panels shown so far (the answers close a dialog nobody asked them to answer,
    /// as the user closes the panel).
    static std::size_t StartupPanelsSeen(const UserAnswers& answers)
    {
        const std::vector<QString>& dialogs = answers.DialogsSeen();
        return static_cast<std::size_t>(std::count_if(dialogs.begin(), dialogs.end(), [](const QString& title) {
            return title.contains(QStringLiteral("Welcome"));
        }));
    }

    /// The start-up panel greets the user over the frame while its "show at start" box is ticked;
    /// the user closes it before going on.
    static void WaitForStartupPanel(const UserAnswers& answers, std::size_t before)
    {
        EXPECT_TRUE(PumpUntil([&] { return StartupPanelsSeen(answers) > before; })) << "no start-up panel showed";
    }

    /// Waits until at least count thumbnails show (or the program hangs); the ones showing then.
    std::vector<QRect> WaitForThumbnails(QWidget* frame, int count)
    {
        std::vector<QRect> shown;
        PumpUntil([&] {
            shown = FindThumbnails(Look(frame));
            return static_cast<int>(shown.size()) >= count;
        });
        m_shown = shown;
        return shown;
    }

    /// Chooses the path of visible texts from a menu of the menu bar, and waits until it is taken.
    void ChooseFromMenuBar(UserAnswers& answers, QWidget* frame, const char* menu, const QString& path)
    {
        answers.ChooseFromNextMenu(path);
        ClickMenuBar(frame, QString::fromUtf8(menu));
        EXPECT_TRUE(PumpUntil([&] { return !answers.HasPending(); }, std::chrono::seconds(20)))
            << path.toStdString() << " was not taken";
    }

    /// Chooses a view filter from the View menu; the thumbnails shown once the list has count of
    /// them, or whatever shows when it never gets there within the limit.
    int ShownWithFilter(UserAnswers& answers, QWidget* frame, const char* filter, int count,
                        std::chrono::seconds limit = std::chrono::seconds(30))
    {
        ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Filter|") + QString::fromUtf8(filter));
        int shown = 0;
        PumpUntil(
            [&] {
                shown = static_cast<int>(FindThumbnails(Look(frame)).size());
                return shown == count;
            },
            limit);
        return shown;
    }

    /// Selects the pictures shown (a click on one, then Ctrl+A) and writes their pending catalogue
    /// information into the files from the Tools menu, answering the choices and the summary
    /// with OK.
    void WritePendingOfShown(UserAnswers& answers, QWidget* frame)
    {
        const std::vector<QRect> shown = FindThumbnails(Look(frame));
        ASSERT_FALSE(shown.empty());
        answers.ForgetPending();
        const std::size_t missed = answers.MissedChoices().size();
        const std::size_t seen = answers.DialogsSeen().size();
        // A user who finds the command greyed just after Ctrl+A selects again and looks again;
        // each such retry is printed, so a command that stays greyed still fails the step.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                std::printf("[ step ] Write Pending Information of Selection was greyed; selecting again\n");
                answers.ForgetMissedSince(missed);
                answers.ForgetPending();
                PumpUntil([] { return false; }, std::chrono::seconds(1));
            }
            Select(frame, shown.front());
            PressKey(Qt::Key_A, Qt::ControlModifier);
            QCoreApplication::processEvents();
            answers.AnswerNextDialog(QStringLiteral("OK"));
            answers.AnswerNextDialog(QStringLiteral("OK"));
            answers.ChooseFromNextMenu(QStringLiteral("Catalogue|Write Pending Information of Selection"));
            ClickMenuBar(frame, QStringLiteral("Tools"));
            EXPECT_TRUE(PumpUntil([&] { return answers.DialogsSeen().size() >= seen + 2 ||
                                               answers.MissedChoices().size() > missed; },
                                  std::chrono::seconds(60)))
                << "the write's choices and summary did not both show";
            if (answers.MissedChoices().size() == missed)
                break;
        }
        EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
        // A step whose dialogs never showed leaves its answers to no other.
        answers.ForgetPending();
    }

    /// Selects the thumbnail with a click on its picture, as a user picks one.
    void Select(QWidget* frame, const QRect& thumbnail) { ClickAt(frame, thumbnail.center()); }
    /// Enter on the index'th thumbnail shown, selected: the window of its own that shows the
    /// picture, named in its title, made active once it shows; none within the limit.
    QWidget* OpenInViewMode(QWidget* frame, std::size_t index)
    {
        const std::vector<QRect> shown = FindThumbnails(Look(frame));
        if (shown.size() <= index) {
            ADD_FAILURE() << shown.size() << " thumbnails shown, none to open at " << index;
            return nullptr;
        }
        Select(frame, shown[index]);
        PressKey(Qt::Key_Return);
        QWidget* viewer = nullptr;
        EXPECT_TRUE(PumpUntil(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window != frame && window->isVisible() && !PictureTitle(window).isEmpty())
                        viewer = window;
                return viewer && ColourCount(viewer->grab().toImage()) > 8;
            },
            std::chrono::seconds(20)))
            << "Enter on a thumbnail shows no picture in a window of its own; shown: " << [&] {
                   std::string titles;
                   for (QWidget* window : QApplication::topLevelWidgets())
                       if (window->isVisible())
                           titles += "\"" + window->windowTitle().toStdString() + "\" ";
                   return titles;
               }();
        if (viewer) {
            Activate(viewer);
            QCoreApplication::processEvents();
        }
        return viewer;
    }
    /// Picks the first count pictures shown: a click on the first, Ctrl+clicks on the others.
    /// False when fewer show.
    bool PickFirstPictures(QWidget* frame, std::size_t count)
    {
        // A step before may have written a file into the folder: the list then fills again, and
        // its thumbnails come back a moment later, as a user would see them.
        std::vector<QRect> shown;
        PumpUntil([&] { return (shown = FindThumbnails(Look(frame))).size() >= count; }, std::chrono::seconds(20));
        if (shown.size() < count || count == 0)
            return false;
        Select(frame, shown[0]);
        Activate(frame);
        for (std::size_t i = 1; i < count; ++i) {
            QWidget* target = frame->childAt(shown[i].center());
            QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier, target->mapFrom(frame, shown[i].center()));
        }
        return true;
    }

    /// Opens the rename edit on the selected thumbnail with a click on its name below the picture.
    QWidget* OpenRename(QWidget* frame, const QRect& thumbnail)
    {
        Select(frame, thumbnail);
        QWidget* edit = nullptr;
        ClickAt(frame, QPoint(thumbnail.center().x(), m_labelLine(thumbnail)));
        PumpUntil([&] { return (edit = OpenRenameEdit(frame)) != nullptr; });
        return edit;
    }

    /// Closes the frame as a user does (its close button), and runs the event loop until the
    /// program ends it; exec's code.
    int Quit(QWidget* frame)
    {
        QTimer hung;
        hung.setSingleShot(true);
        QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        hung.start(std::chrono::milliseconds(kHungLimit));
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
        return QApplication::exec();
    }

    orquil::test::ScopedTempDir m_dir;
    const fs::path m_day = m_dir.path() / "Summer day";
    orquil::test::ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.path() / "data").string()};
    // A home of the day's own: what the program writes into the documents folder lands there.
    const fs::path m_home = m_dir.path() / "home";
    orquil::test::ScopedEnv m_homeVariable{"HOME", m_home.string()};
    // The name sits in the band under the picture box, whose lower edge the row's tallest picture reaches.
    std::function<int(const QRect&)> m_labelLine = [this](const QRect& picture) {
        int bottom = picture.bottom();
        for (const QRect& other : m_shown)
            if (std::abs(other.center().y() - picture.center().y()) < picture.height() / 2)
                bottom = std::max(bottom, other.bottom());
        return bottom + 38;
    };
    std::vector<QRect> m_shown;
};

void Step(const char* name)
{
    std::printf("[ step ] %s\n", name);
}

TEST_F(PhotographersDay, FromTheFirstStartToTheSecond)
{
    UserAnswers answers;
    const std::vector<std::string> before = FileNames(m_day);
    std::string renamedFrom;
    std::string deletedName;
    const std::string newBase = "0 sunrise";

    {
        CProgramStartUp program;
        Step("open the folder given on the command line");
        ASSERT_TRUE(StartProgram(program));
        QWidget* frame = WaitForFrame();
        ASSERT_NE(frame, nullptr) << "no window shows the folder";
        Step("the start-up panel greets a new user, who closes it");
        WaitForStartupPanel(answers, 0);

        Step("every picture shows a thumbnail");
        std::vector<QRect> thumbnails = WaitForThumbnails(frame, kPictures);
        Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-first-start.png"));
        ASSERT_EQ(static_cast<int>(thumbnails.size()), kPictures)
            << "pictures still placeholders (or icons) after the listing; see day-first-start.png";

        Step("a name that is not UTF-8 reads as its letters");
        {
            QWidget* edit = OpenRename(frame, thumbnails[kLatin1Named]);
            ASSERT_NE(edit, nullptr) << "no rename edit opened on the picture's name";
            EXPECT_EQ(EditText(edit), QStringLiteral("caf\u00E9 terrace.jpg"));
            QTest::keyClick(edit, Qt::Key_Escape);
            PumpUntil([&] { return OpenRenameEdit(frame) == nullptr; });
            const std::vector<std::string> now = FileNames(m_day);
            EXPECT_EQ(std::count(now.begin(), now.end(), std::string("caf\xE9 terrace.jpg")), 1)
                << "the file keeps its name";
        }

        Step("switch through the six views");
        {
            // From the View menu of the menu bar, ending on the thumbnails the later steps point at.
            QImage previous = Look(frame);
            for (const char* view : {"Details", "List", "Icons", "Filmstrip", "Thumbnails Plus", "Thumbnails"}) {
                SCOPED_TRACE(view);
                answers.ChooseFromNextMenu(QString::fromUtf8(view));
                ClickMenuBar(frame, QStringLiteral("View"));
                PumpUntil([] { return QApplication::activePopupWidget() == nullptr; });
                QCoreApplication::processEvents();
                const QImage now = Look(frame);
                EXPECT_NE(now, previous) << "the window looks the same after choosing the view";
                previous = now;
            }
            EXPECT_TRUE(answers.MissedChoices().empty())
                << answers.MissedChoices().back().toStdString();
        }

        Step("sort by date");
        answers.ForgetPending();
        const std::size_t missedBefore = answers.MissedChoices().size();
        {
            // The capture date is no column of the list: the user picks it as the field to sort by.
            answers.AnswerNextDialog(QStringLiteral("OK"), QStringLiteral("Date Taken"));
            ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Sort By|Other Field..."));
            EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(Look(frame)) != thumbnails; }, std::chrono::seconds(20)))
                << "capture times run against the names: the order must change";
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-sorted-by-date.png"));
            // Sorted by name again, the pictures stand as they did first, once the user is back
            // at the top of the list.
            ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Sort By|Name"));
            const std::vector<QRect> visible = FindThumbnails(Look(frame));
            ASSERT_FALSE(visible.empty());
            Select(frame, visible.front());
            PressKey(Qt::Key_Home);
            EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(Look(frame)) == thumbnails; }, std::chrono::seconds(20)))
                << "sorted by name the pictures stand as they did first";
            EXPECT_EQ(answers.MissedChoices().size(), missedBefore) << MissedSince(answers, missedBefore);
        }

        Step("quick-search a name");
        {
            // The user clicks into the box (its prompt goes), types and presses Return.
            QWidget* search = frame->findChild<QWidget*>(QStringLiteral("QuickSearch"));
            ASSERT_NE(search, nullptr) << "no quick search box";
            ASSERT_TRUE(search->isVisible()) << "the quick search box does not show";
            ClickAt(frame, search->mapTo(frame, search->rect().center()));
            QWidget* typing = QApplication::focusWidget();
            ASSERT_NE(typing, nullptr) << "a click on the quick search box gives nothing the focus";
            ASSERT_TRUE(typing == search || search->isAncestorOf(typing)) << "the click left the focus elsewhere";
            QTest::keyClicks(typing, QStringLiteral("beach"));
            PressKey(Qt::Key_Return);
            EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(Look(frame)).size() == 10; },
                                  std::chrono::seconds(20)))
                << "ten pictures are named beach_*";
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-quick-search.png"));
        }

        Step("rate 10 pictures with the keyboard");
        {
            // The ten pictures the search found.
            const std::vector<QRect> found = FindThumbnails(Look(frame));
            ASSERT_EQ(found.size(), 10u);
            for (int i = 0; i < 10; ++i) {
                Select(frame, found[static_cast<std::size_t>(i)]);
                PressKey(Qt::Key_1 + i % 5, Qt::ControlModifier);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(ShownWithFilter(answers, frame, "Rated", 10), 10) << "the rated pictures are the ones shown";
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-rated.png"));
            EXPECT_EQ(ShownWithFilter(answers, frame, "1 Star", 2), 2) << "two of them have one star";
            EXPECT_EQ(ShownWithFilter(answers, frame, "All", 10), 10) << "the search's result stays";
            EXPECT_EQ(answers.MissedChoices().size(), missedBefore) << MissedSince(answers, missedBefore);
            // The catalogue holds the stars; the user writes them into the files.
            WritePendingOfShown(answers, frame);
            const std::map<std::string, std::string> ratings = ReadTag(m_day, "XMP:Rating");
            EXPECT_EQ(ratings.size(), 10u) << "the rated pictures carry their stars in their XMP";
            for (const auto& [name, stars] : ratings)
                EXPECT_EQ(name.rfind("beach_", 0), 0u) << name << " got stars " << stars;
        }

        Step("back to the whole folder");
        {
            // The search is a step of the history: Back lists the folder again in place of its
            // result (a refresh would only regroup what the search found).
            ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Go To|Back"));
            EXPECT_EQ(static_cast<int>(WaitForThumbnails(frame, kPictures).size()), kPictures);
        }

        Step("colour-label 5 pictures");
        {
            for (int i = 10; i < 15; ++i) {
                Select(frame, thumbnails[static_cast<std::size_t>(i)]);
                PressKey(Qt::Key_6 + i % 4);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(ShownWithFilter(answers, frame, "Labelled", 5), 5) << "the labelled pictures are the ones shown";
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-labelled.png"));
            EXPECT_EQ(ShownWithFilter(answers, frame, "All", kPictures), kPictures);
            EXPECT_EQ(answers.MissedChoices().size(), missedBefore) << MissedSince(answers, missedBefore);
            ASSERT_EQ(ShownWithFilter(answers, frame, "Labelled", 5), 5);
            WritePendingOfShown(answers, frame);
            EXPECT_EQ(NonEmpty(ReadTag(m_day, "XMP:Label")), 5u) << "the labelled pictures carry their labels in their XMP";
            EXPECT_EQ(ShownWithFilter(answers, frame, "All", kPictures), kPictures);
        }

        Step("assign two keywords and a category through the list's commands");
        {
            answers.ForgetPending();
            const std::size_t missed = answers.MissedChoices().size();
            // The user makes them first, from the menus of the category pane's heads.
            ASSERT_TRUE(ClickTab(frame, QStringLiteral("Categories"))) << "no Categories tab";
            const auto make = [&](const QString& head, const QString& command, const QString& name) {
                std::pair<QTreeView*, QModelIndex> row;
                EXPECT_TRUE(PumpUntil([&] { return (row = PaneRowShowing(frame, head)).first != nullptr; },
                                      std::chrono::seconds(20)))
                    << "the category pane shows no " << head.toStdString() << " head";
                if (!row.first)
                    return;
                answers.ChooseFromNextMenu(command);
                answers.AnswerNextDialog(QStringLiteral("OK"), {}, name);
                RightClickAt(frame, RowCentre(frame, row.first, row.second));
                EXPECT_TRUE(PumpUntil([&] { return PaneRowAnywhere(frame, name); }, std::chrono::seconds(20)))
                    << name.toStdString() << " does not join the category pane";
            };
            make(QStringLiteral("Keywords"), QStringLiteral("New Keyword..."), QStringLiteral("Beach"));
            make(QStringLiteral("Keywords"), QStringLiteral("New Keyword..."), QStringLiteral("Family"));
            make(QStringLiteral("Categories"), QStringLiteral("New Category..."), QStringLiteral("Holidays"));
            // Then assigns them to one picture from its menu in the list.
            Select(frame, thumbnails[15]);
            for (const char* choice : {"Assign Keyword|Beach", "Assign Keyword|Family", "Assign Category|Holidays"}) {
                answers.ChooseFromNextMenu(QString::fromUtf8(choice));
                RightClickAt(frame, thumbnails[15].center());
                PumpUntil([&] { return !answers.HasPending() && QApplication::activePopupWidget() == nullptr; },
                          std::chrono::seconds(20));
            }
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            // A click on a keyword or the category in the pane lists the picture that has it.
            for (const char* name : {"Beach", "Holidays"}) {
                SCOPED_TRACE(name);
                std::pair<QTreeView*, QModelIndex> row = PaneRowShowing(frame, QString::fromUtf8(name));
                ASSERT_NE(row.first, nullptr) << "the category pane does not show " << name;
                ClickAt(frame, RowCentre(frame, row.first, row.second));
                EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(Look(frame)).size() == 1u; },
                                      std::chrono::seconds(20)))
                    << "the list does not show the one picture with " << name;
            }
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-keywords.png"));
            // Back to the folder, from the folder pane.
            ASSERT_TRUE(ClickTab(frame, QStringLiteral("Folder tree"))) << "no Folder tree tab";
            std::pair<QTreeView*, QModelIndex> day;
            EXPECT_TRUE(PumpUntil([&] { return (day = FolderPaneRow(frame, m_day)).first != nullptr; },
                                  std::chrono::seconds(20)));
            ASSERT_NE(day.first, nullptr);
            ClickAt(frame, RowCentre(frame, day.first, day.second));
            EXPECT_EQ(static_cast<int>(WaitForThumbnails(frame, kPictures).size()), kPictures);
        }

        Step("a file vanishes while the folder is listed");
        fs::remove(m_day / "IMG_0059.jpg");
        // The user sees it go before going on: a rename typed while the list takes it out would
        // race the relist.
        EXPECT_TRUE(PumpUntil([&] { return static_cast<int>(FindThumbnails(Look(frame)).size()) == kPictures - 1; },
                              std::chrono::seconds(30)))
            << "the list still shows the vanished picture";

        Step("rename one in place");
        {
            frame->activateWindow();
            // Back at the top of the list, where a user scrolls to find the picture: the steps
            // above may have left it scrolled. A click on a picture gives the list the keyboard.
            const std::vector<QRect> visible = FindThumbnails(Look(frame));
            ASSERT_FALSE(visible.empty());
            Select(frame, visible.front());
            PressKey(Qt::Key_Home);
            const std::vector<QRect> shown = WaitForThumbnails(frame, static_cast<int>(kRenamed) + 1);
            ASSERT_GT(shown.size(), kRenamed);
            QWidget* edit = OpenRename(frame, shown[kRenamed]);
            ASSERT_NE(edit, nullptr) << "no rename edit opened on the picture's name";
            QTest::keyClicks(edit, QString::fromStdString(newBase));
            QTest::keyClick(edit, Qt::Key_Return);
            std::vector<std::string> now;
            PumpUntil([&] {
                now = FileNames(m_day);
                return std::find(now.begin(), now.end(), newBase + ".jpg") != now.end();
            });
            ASSERT_NE(std::find(now.begin(), now.end(), newBase + ".jpg"), now.end()) << "the file was not renamed";
            for (const std::string& name : before)
                if (name != "IMG_0059.jpg" && std::find(now.begin(), now.end(), name) == now.end())
                    renamedFrom = name;
            EXPECT_EQ(renamedFrom.substr(renamedFrom.size() - 4), ".jpg") << "the extension stays";
            EXPECT_EQ(now.size(), before.size() - 1) << "only the vanished file is gone";
        }

        Step("delete one to the trash");
        {
            // The list at the top shows every picture but the vanished one once the program has
            // heard of the vanished file and the rename's new listing has its thumbnails again:
            // only then does "one fewer" below count the delete alone.
            std::vector<QRect> shown;
            EXPECT_TRUE(PumpUntil([&] {
                shown = FindThumbnails(Look(frame));
                return static_cast<int>(shown.size()) == kPictures - 1;
            }, std::chrono::seconds(30)))
                << "the list does not show every picture but the vanished one: " << shown.size();
            ASSERT_GT(shown.size(), 1u);
            // The last picture: the renamed one keeps its place near the head until the list is
            // filled again, and the next start looks for it there.
            const QRect victim = shown.back();
            const std::vector<std::string> listed = FileNames(m_day);
            Select(frame, victim);
            answers.ForgetPending();
            const std::size_t missed = answers.MissedChoices().size();
            answers.ChooseFromNextMenu(QStringLiteral("Delete"));
            answers.AnswerNextDialog(QStringLiteral("Yes"));
            RightClickAt(frame, victim.center());
            const fs::path trash = m_dir.path() / "data" / "Trash" / "files";
            EXPECT_TRUE(PumpUntil([&] { return fs::exists(trash) && !fs::is_empty(trash); }, std::chrono::seconds(20)))
                << "nothing reached the trash";
            EXPECT_EQ(FileNames(m_day).size(), before.size() - 2);
            const std::vector<std::string> left = FileNames(m_day);
            for (const std::string& name : listed)
                if (std::find(left.begin(), left.end(), name) == left.end())
                    deletedName = name;
            EXPECT_EQ(deletedName, "IMG_0058.jpg") << "the last picture of the list went to the trash";
            EXPECT_EQ(answers.MissedChoices().size(), missed) << answers.MissedChoices().back().toStdString();
            // The picture leaves the window at once, not only when the folder is shown again.
            EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(Look(frame)).size() == shown.size() - 1; },
                                  std::chrono::seconds(20)))
                << "the deleted picture is still shown";
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-after-delete.png"));
        }

        Step("browse the evening pictures from the folder pane, and back");
        {
            // The pane's tree has opened its branches down to the day's folder, the one browsed;
            // the user clicks it, opens its branch with the right arrow, clicks its sub-folder,
            // then the day's folder again.
            std::pair<QTreeView*, QModelIndex> found;
            EXPECT_TRUE(PumpUntil([&] { return (found = FolderPaneRow(frame, m_day)).first != nullptr; },
                                  std::chrono::seconds(20)))
                << "no folder pane shows the day's folder";
            QTreeView* tree = found.first;
            ASSERT_NE(tree, nullptr);
            const auto clickRow = [&](const QModelIndex& row) {
                tree->scrollTo(row);
                QCoreApplication::processEvents();
                ClickAt(frame, tree->viewport()->mapTo(frame, tree->visualRect(row).center()));
            };
            const QModelIndex day = found.second;
            clickRow(day);
            PressKey(Qt::Key_Right);
            QModelIndex evening;
            EXPECT_TRUE(PumpUntil([&] { return (evening = ShownRowNamed(tree, QStringLiteral("Day two"), day)).isValid(); },
                                  std::chrono::seconds(20)))
                << "the day's folder does not open its branch on its sub-folder";
            ASSERT_TRUE(evening.isValid());
            clickRow(evening);
            // The path box names the folder the list shows.
            EXPECT_TRUE(PumpUntil([&] { return PathBoxShows(frame, QStringLiteral("Day two")); }, std::chrono::seconds(20)))
                << "the list does not show the sub-folder";
            EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(Look(frame)).size() == 3u; }, std::chrono::seconds(20)))
                << "the sub-folder's pictures keep their placeholders";
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-folder-pane.png"));
            clickRow(FolderPaneRow(frame, m_day).second);
            EXPECT_TRUE(PumpUntil([&] { return static_cast<int>(FindThumbnails(Look(frame)).size()) == kPictures - 2; },
                                  std::chrono::seconds(30)))
                << "back on the day's folder the list shows its pictures again";
        }

        Step("quit");
        EXPECT_EQ(Quit(frame), 0) << "the program did not end its event loop on the close request";
        program.Exit();
    }

    Step("start again on the same folder");
    {
        CProgramStartUp program;
        ASSERT_TRUE(StartProgram(program));
        QWidget* frame = WaitForFrame();
        ASSERT_NE(frame, nullptr);
        // Its box still ticked, the panel greets the user again.
        WaitForStartupPanel(answers, 1);
        // The vanished picture and the one deleted to the Trash are gone.
        const std::vector<QRect> thumbnails = WaitForThumbnails(frame, kPictures - 2);
        Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-second-start.png"));
        EXPECT_EQ(static_cast<int>(thumbnails.size()), kPictures - 2) << "every picture but the vanished and the deleted one";

        Step("the new name is there");
        {
            ASSERT_GT(thumbnails.size(), kRenamedAfterRestart);
            QWidget* edit = OpenRename(frame, thumbnails[kRenamedAfterRestart]);
            ASSERT_NE(edit, nullptr) << "no rename edit opened on the first picture's name";
            EXPECT_EQ(EditText(edit).toStdString(), newBase + ".jpg") << "the renamed picture heads the list";
            QTest::keyClick(edit, Qt::Key_Escape);
            PumpUntil([&] { return OpenRenameEdit(frame) == nullptr; });
        }

        Step("ratings, labels, keywords and category are there");
        {
            // The catalogue keeps them: the renamed picture keeps its stars.
            const std::size_t missed = answers.MissedChoices().size();
            // The labelled pictures include the one whose name is not UTF-8; the rated ones are
            // the beach pictures, one of them renamed.
            EXPECT_EQ(ShownWithFilter(answers, frame, "Rated", 10, std::chrono::seconds(10)), 10);
            EXPECT_EQ(ShownWithFilter(answers, frame, "Labelled", 5, std::chrono::seconds(10)), 5);
            EXPECT_EQ(ShownWithFilter(answers, frame, "All", kPictures - 2), kPictures - 2);
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
        }
        {
            // A labelled picture's file takes its rating too: none stars, 0.
            EXPECT_EQ(Rated(ReadTag(m_day, "XMP:Rating")), 10u) << "the rated pictures' files keep their stars";
            EXPECT_EQ(NonEmpty(ReadTag(m_day, "XMP:Label")), 5u) << "the labelled pictures' files keep their labels";
        }
        {
            // The category pane shows the keywords and the category the catalogue keeps.
            ASSERT_TRUE(ClickTab(frame, QStringLiteral("Categories"))) << "no Categories tab";
            for (const char* name : {"Beach", "Family", "Holidays"})
                EXPECT_TRUE(PumpUntil([&] { return PaneRowAnywhere(frame, QString::fromUtf8(name)); },
                                      std::chrono::seconds(20)))
                    << "the category pane has no " << name << " after the restart";
            ASSERT_TRUE(ClickTab(frame, QStringLiteral("Folder tree"))) << "no Folder tree tab";
        }

        Step("the preview pane shows the selected picture");
        {
            const std::size_t missed = answers.MissedChoices().size();
            if (!ShownPane(frame, QStringLiteral("Preview")))
                ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Preview"));
            QWidget* preview = nullptr;
            EXPECT_TRUE(PumpUntil([&] { return (preview = ShownPane(frame, QStringLiteral("Preview"))) != nullptr; },
                                  std::chrono::seconds(20)))
                << "View > Preview shows no pane titled Preview";
            const std::vector<QRect> shown = FindThumbnails(Look(frame));
            if (preview && !shown.empty()) {
                // Out of the box the pane shows the shooting information and the histogram; the
                // histogram fills once the selected picture has decoded.
                const int before = ColourCount(preview->grab().toImage());
                Select(frame, shown.front());
                EXPECT_TRUE(PumpUntil([&] { return ColourCount(preview->grab().toImage()) > before + 16; },
                                      std::chrono::seconds(20)))
                    << "the histogram strip stays empty for the selected picture";
                // The picture itself is one choice away, in the pane's picture part.
                ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Preview Pane|Show Picture"));
                auto* picture = preview->findChild<QWidget*>(QStringLiteral("PreviewCtrl"));
                ASSERT_NE(picture, nullptr) << "the preview pane has no picture part";
                EXPECT_TRUE(PumpUntil(
                    [&] {
                        return !picture->geometry().isEmpty() && ColourCount(picture->grab().toImage()) > 64;
                    },
                    std::chrono::seconds(20)))
                    << "View > Preview Pane > Show Picture shows no picture";
                preview->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-preview.png"));
                // Put away again: its picture would pass for one more thumbnail of the list.
                ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Preview"));
                EXPECT_TRUE(PumpUntil([&] { return ShownPane(frame, QStringLiteral("Preview")) == nullptr; },
                                      std::chrono::seconds(20)))
                    << "View > Preview does not put the preview pane away";
            }
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
        }

        Step("the image basket holds two pictures");
        {
            const std::size_t missed = answers.MissedChoices().size();
            if (!ShownPane(frame, QStringLiteral("Image Basket")))
                ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Image Basket"));
            QWidget* basket = nullptr;
            EXPECT_TRUE(PumpUntil([&] { return (basket = ShownPane(frame, QStringLiteral("Image Basket"))) != nullptr; },
                                  std::chrono::seconds(20)))
                << "View > Image Basket shows no pane titled Image Basket";
            // The pane takes its room from the list: find the thumbnails where they are now.
            std::vector<QRect> shown;
            EXPECT_TRUE(PumpUntil([&] { return (shown = FindThumbnails(Look(frame))).size() >= 3u; },
                                  std::chrono::seconds(20)))
                << "the list shows fewer than three thumbnails beside the basket";
            if (basket && shown.size() >= 3u) {
                for (std::size_t i = 1; i <= 2; ++i) {
                    Select(frame, shown[i]);
                    answers.ChooseFromNextMenu(QStringLiteral("Add to Image Basket"));
                    RightClickAt(frame, shown[i].center());
                    // The menu posts its command: it must run before the next picture is selected,
                    // or it would add that one.
                    EXPECT_TRUE(PumpUntil([&] { return FindThumbnails(basket->grab().toImage()).size() == i; },
                                          std::chrono::seconds(20)))
                        << "the basket pane does not show " << i << " picture(s) after adding " << i;
                }
                EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
                basket->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-image-basket.png"));
                // Put away again, which gives the list back its room.
                ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Image Basket"));
                EXPECT_TRUE(PumpUntil([&] { return ShownPane(frame, QStringLiteral("Image Basket")) == nullptr; },
                                      std::chrono::seconds(20)))
                    << "View > Image Basket does not put the basket away";
            }
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
        }

        // How many pictures the paste gave stars in the catalogue; the write to the files takes them.
        int pastedStars = 0;
        Step("copy metadata from one picture and paste it onto two others");
        {
            // From a picture with stars onto two without: the stars go along into the catalogue,
            // where they wait for the write to the files like any rating (the next step).
            const std::size_t missed = answers.MissedChoices().size();
            pastedStars = 0;
            // A failed check ends this step only: the next steps still run.
            [&] {
                ASSERT_EQ(ShownWithFilter(answers, frame, "Rated", 10), 10);
                const std::vector<QRect> rated = FindThumbnails(Look(frame));
                ASSERT_FALSE(rated.empty());
                Select(frame, rated.front());
                answers.AnswerNextDialog(QStringLiteral("OK"));
                ChooseFromMenuBar(answers, frame, "Edit", QStringLiteral("Copy Metadata..."));
                ASSERT_EQ(ShownWithFilter(answers, frame, "All", kPictures - 2), kPictures - 2);
                const std::vector<QRect> all = FindThumbnails(Look(frame));
                ASSERT_GT(all.size(), 30u);
                // Two pictures far down the name order: IMG_ files, not rated.
                Select(frame, all[20]);
                Activate(frame);
                QWidget* target = frame->childAt(all[21].center());
                QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier, target->mapFrom(frame, all[21].center()));
                ChooseFromMenuBar(answers, frame, "Edit", QStringLiteral("Paste Metadata"));
                const int ratedNow = ShownWithFilter(answers, frame, "Rated", 12);
                pastedStars = std::max(0, ratedNow - 10);
                EXPECT_EQ(ratedNow, 12) << "the two pictures pasted onto have stars";
                EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            ShownWithFilter(answers, frame, "All", kPictures - 2);
        }

        Step("write what the whole catalogue still holds into the files");
        {
            // One more picture gets stars; the command for the whole catalogue, not the selection,
            // writes them, with whatever else waits (the pasted ratings too).
            const std::size_t missed = answers.MissedChoices().size();
            const std::size_t seen = answers.DialogsSeen().size();
            const std::map<std::string, std::string> before = ReadTag(m_day, "XMP:Rating");
            const std::vector<QRect> all = FindThumbnails(Look(frame));
            ASSERT_GT(all.size(), 30u);
            Select(frame, all[30]);
            PressKey(Qt::Key_3, Qt::ControlModifier);
            QCoreApplication::processEvents();
            answers.AnswerNextDialog(QStringLiteral("OK"));
            answers.AnswerNextDialog(QStringLiteral("OK"));
            ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Catalogue|Write Catalogue Information to Files..."));
            EXPECT_TRUE(PumpUntil([&] { return answers.DialogsSeen().size() >= seen + 2; }, std::chrono::seconds(60)))
                << "the write's choices and summary did not both show";
            answers.ForgetPending();
            const std::map<std::string, std::string> after = ReadTag(m_day, "XMP:Rating");
            std::vector<std::string> gotStars;
            for (const auto& [name, stars] : after)
                if (stars == "3" && (!before.count(name) || before.at(name) != "3"))
                    gotStars.push_back(name);
            EXPECT_EQ(gotStars.size(), 1u) << "one more file carries three stars";
            // The catalogue's keywords and categories travel in the program's own XMP properties (a
            // file's IPTC keywords are its own field). Only the picture they were assigned to holds
            // them: an empty value that a sample file brings along counts for nothing.
            std::map<std::string, std::string> keywords = ReadTag(m_day, "XMP-orquil:Keywords");
            std::erase_if(keywords, [](const auto& value) { return value.second.empty(); });
            EXPECT_EQ(keywords.size(), 1u) << "one file carries the keywords";
            const std::map<std::string, std::string> categories = ReadTag(m_day, "XMP-orquil:Categories");
            if (!keywords.empty()) {
                const auto& [keywordFile, keywordText] = *keywords.begin();
                QStringList names = QString::fromStdString(keywordText).split(QLatin1Char(';'));
                names.sort();
                EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "Beach,Family") << keywordFile;
                EXPECT_TRUE(categories.count(keywordFile) &&
                            categories.at(keywordFile).find("Assigned=\"1\">Holidays<") != std::string::npos)
                    << keywordFile << " does not carry its category";
            }
            EXPECT_EQ(NonEmpty(categories), 1u) << "only the picture with the category carries one";
            // The pictures the metadata was pasted onto hold its rating in the catalogue until now.
            EXPECT_EQ(Rated(after), Rated(before) + 1 + pastedStars) << "the new three stars and the pasted ratings";
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
        }

        Step("write a caption for one picture in the properties pane");
        {
            // The pane beside the list shows the picture's fields; the user types into the caption's
            // box and presses the pane's Apply, and the file holds the caption.
            const std::size_t missed = answers.MissedChoices().size();
            const QString caption = QStringLiteral("Evening on the beach");
            [&] {
                const std::vector<QRect> all = FindThumbnails(Look(frame));
                ASSERT_GT(all.size(), 30u);
                Select(frame, all[25]);
                QWidget* pane = nullptr;
                QLabel* label = nullptr;
                ASSERT_TRUE(PumpUntil([&] {
                    pane = ShownPane(frame, QStringLiteral("Properties - Metadata"));
                    if (!pane)
                        return false;
                    for (QLabel* shown : pane->findChildren<QLabel*>())
                        if (shown->isVisible() && shown->text() == QStringLiteral("Caption or abstract"))
                            label = shown;
                    return label && TextBoxBeside(frame, label);
                }, std::chrono::seconds(30)))
                    << "the properties pane shows no caption box";
                QWidget* box = TextBoxBeside(frame, label);
                Activate(frame);
                // A box of several lines takes the click in its viewport.
                auto* area = qobject_cast<QAbstractScrollArea*>(box);
                QTest::mouseClick(area ? area->viewport() : box, Qt::LeftButton);
                QTest::keyClicks(box, caption);
                QPushButton* apply = nullptr;
                for (QPushButton* button : pane->findChildren<QPushButton*>())
                    if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QStringLiteral("Apply"))
                        apply = button;
                ASSERT_NE(apply, nullptr) << "the pane has no Apply button";
                ASSERT_TRUE(PumpUntil([&] { return apply->isEnabled(); }, std::chrono::seconds(10)))
                    << "Apply stays greyed after typing";
                QTest::mouseClick(apply, Qt::LeftButton);
                std::map<std::string, std::string> captions;
                // The write runs in the background; the files are read every two seconds.
                auto lastRead = std::chrono::steady_clock::now();
                EXPECT_TRUE(PumpUntil([&] {
                    if (QApplication::activeModalWidget() || std::chrono::steady_clock::now() - lastRead < std::chrono::seconds(2))
                        return false;
                    captions = ReadTag(m_day, "IPTC:Caption-Abstract");
                    lastRead = std::chrono::steady_clock::now();
                    return NonEmpty(captions) > 0;
                }, std::chrono::seconds(60)))
                    << "no file holds the caption";
                std::size_t holding = 0;
                for (const auto& [name, text] : captions)
                    holding += text == caption.toStdString();
                EXPECT_EQ(holding, 1u) << "one file holds the typed caption";
                EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            }();
            answers.ForgetPending();
        }

        Step("keys typed into the keyword line stay in it");
        {
            // In the properties pane's keyword line, Ctrl+A selects the line's text and the digit 6
            // (the list's colour-label key) is typed: no picture is selected or labelled by them.
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                // The filter shows the labelled pictures: as many before the typing as after it.
                const int everything = static_cast<int>(FindThumbnails(Look(frame)).size());
                const int labelled = ShownWithFilter(answers, frame, "Labelled", -1, std::chrono::seconds(3));
                ASSERT_EQ(ShownWithFilter(answers, frame, "All", everything), everything);
                const std::vector<QRect> all = FindThumbnails(Look(frame));
                ASSERT_GT(all.size(), 30u);
                Select(frame, all[26]);
                // The keywords are a text box of several values, to the right of their label.
                QTextEdit* line = nullptr;
                ASSERT_TRUE(PumpUntil([&] {
                    QWidget* pane = ShownPane(frame, QStringLiteral("Properties - Metadata"));
                    for (QLabel* shown : pane ? pane->findChildren<QLabel*>() : QList<QLabel*>()) {
                        if (!shown->isVisible() || shown->text() != QStringLiteral("Keywords"))
                            continue;
                        const QRect label(shown->mapTo(frame, QPoint()), shown->size());
                        for (QTextEdit* box : pane->findChildren<QTextEdit*>()) {
                            const QRect at(box->mapTo(frame, QPoint()), box->size());
                            if (box->isVisible() && !box->isReadOnly() && at.left() >= label.right() - 4 &&
                                at.top() <= label.center().y() && at.bottom() >= label.center().y())
                                line = box;
                        }
                    }
                    return line != nullptr;
                }, std::chrono::seconds(30)))
                    << "the properties pane shows no keyword line";
                const QString before = line->toPlainText();
                Activate(frame);
                QTest::mouseClick(line->viewport(), Qt::LeftButton);
                ASSERT_TRUE(PumpUntil([&] { return line->hasFocus(); }, std::chrono::seconds(10)));
                QTest::keyClicks(line, QStringLiteral("sea"));
                PressKey(Qt::Key_A, Qt::ControlModifier);
                EXPECT_EQ(line->textCursor().selectedText(), line->toPlainText()) << "Ctrl+A does not select the line's text";
                PressKey(Qt::Key_6);
                QTest::keyClicks(line, QStringLiteral("beach"));
                EXPECT_EQ(line->toPlainText(), QStringLiteral("6beach")) << "keys typed into the line left it";
                QCoreApplication::processEvents();
                // The line is left as it was, nothing applied.
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Backspace);
                if (!before.isEmpty())
                    QTest::keyClicks(line, before);
                EXPECT_EQ(ShownWithFilter(answers, frame, "Labelled", labelled, std::chrono::seconds(5)), labelled)
                    << "a key typed into the line labelled pictures";
                EXPECT_EQ(ShownWithFilter(answers, frame, "All", everything), everything);
                EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            }();
            answers.ForgetPending();
        }

        Step("the map pane opens");
        {
            const std::size_t missed = answers.MissedChoices().size();
            const std::size_t seen = answers.DialogsSeen().size();
            ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Map"));
            QWidget* map = nullptr;
            EXPECT_TRUE(PumpUntil([&] {
                for (QDockWidget* pane : frame->findChildren<QDockWidget*>())
                    if (pane->isVisible() && pane->windowTitle().contains(QStringLiteral("Map")))
                        map = pane;
                return map != nullptr;
            }, std::chrono::seconds(20)))
                << "View > Map shows no map pane";
            EXPECT_EQ(answers.DialogsSeen().size(), seen) << "the map pane opened with a message";
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-map.png"));
        }

        Step("look at a picture in View mode, step to the next one with no empty moment between the two, and come back");
        {
            // Enter opens the selected picture in its own window, named in the title; the arrow
            // key steps, Escape comes back to the list. The user points once the list has settled
            // in the room the map pane left it.
            std::vector<QRect> all;
            int unchanged = 0;
            PumpUntil(
                [&] {
                    const std::vector<QRect> now = FindThumbnails(Look(frame));
                    unchanged = now == all ? unchanged + 1 : 0;
                    all = now;
                    return unchanged >= 5 && all.size() > 30u;
                },
                std::chrono::seconds(20));
            ASSERT_GT(all.size(), 30u);
            QWidget* viewer = OpenInViewMode(frame, 20);
            if (viewer) {
                const QString first = PictureTitle(viewer);
                // The user steps on twice in a row, past the picture read ahead, and back one. While
                // it steps, the picture before stays on the screen until the next one is ready to
                // paint: the window's pixels as the window system holds them never show the empty
                // area between the two.
                QWidget* area = viewer->childAt(viewer->width() / 3, viewer->height() / 2);
                ASSERT_NE(area, nullptr);
                const auto areaOnScreen = [&] {
                    const QRect at(area->mapTo(viewer, QPoint(0, 0)), area->size());
                    return viewer->screen()->grabWindow(viewer->winId()).toImage().copy(at);
                };
                const auto empty = [](const QImage& shown) { return ColourCount(shown) < 3; };
                PumpUntil([&] { return !empty(areaOnScreen()); }, std::chrono::seconds(20));
                int looks = 0, emptyLooks = 0, unchanged = 0;
                bool stepped = false;
                QImage seen;
                PressKey(Qt::Key_Right);
                PressKey(Qt::Key_Right);
                PumpUntil(
                    [&] {
                        const QImage now = areaOnScreen();
                        ++looks;
                        if (empty(now))
                            ++emptyLooks;
                        stepped = stepped || (!PictureTitle(viewer).isEmpty() && PictureTitle(viewer) != first);
                        unchanged = stepped && now == seen ? unchanged + 1 : 0;
                        seen = now;
                        return unchanged >= 5;
                    },
                    std::chrono::seconds(20));
                EXPECT_TRUE(stepped) << "the Right key does not step from " << first.toStdString()
                                     << " to the next picture";
                EXPECT_EQ(emptyLooks, 0) << "the picture area showed empty in " << emptyLooks << " of " << looks
                                         << " looks at the screen while stepping from " << first.toStdString();
                EXPECT_FALSE(empty(seen)) << "the picture stepped to is not on the screen";
                const QString past = PictureTitle(viewer);
                PressKey(Qt::Key_Left);
                EXPECT_TRUE(PumpUntil([&] { return !PictureTitle(viewer).isEmpty() && PictureTitle(viewer) != past; },
                                      std::chrono::seconds(20)))
                    << "the Left key does not step back from " << past.toStdString();
                viewer->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-view-mode.png"));

                Step("the View menu's histogram follows the picture stepped to");
                {
                    // The pane shows the counts of the picture on screen: back on the first
                    // picture it is no longer the second's. The user closes it again with the
                    // same menu item.
                    const std::size_t missed = answers.MissedChoices().size();
                    ChooseFromMenuBar(answers, viewer, "View", QStringLiteral("Histogram"));
                    ExpectAnsweredAsQueued(answers, missed, "View > Histogram is not in the viewer's menu",
                                           std::chrono::seconds(20));
                    QWidget* pane = nullptr;
                    for (QDockWidget* dock : viewer->findChildren<QDockWidget*>())
                        if (dock->isVisible() && dock->windowTitle() == QStringLiteral("Histogram"))
                            pane = dock;
                    ASSERT_NE(pane, nullptr) << "View > Histogram shows no histogram pane";
                    const auto settled = [&] {
                        // The counts are drawn once the picture has decoded: the pane is looked at
                        // when it has stopped changing.
                        QImage shown;
                        int unchanged = 0;
                        PumpUntil(
                            [&] {
                                const QImage now = pane->grab().toImage();
                                unchanged = now == shown ? unchanged + 1 : 0;
                                shown = now;
                                return unchanged >= 5;
                            },
                            std::chrono::seconds(20));
                        return shown;
                    };
                    const QImage second = settled();
                    const QString secondTitle = PictureTitle(viewer);
                    PressKey(Qt::Key_Left);
                    EXPECT_TRUE(PumpUntil([&] { return PictureTitle(viewer) == first; }, std::chrono::seconds(20)))
                        << "the Left key does not step back to " << first.toStdString();
                    const QImage firstShown = settled();
                    pane->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-view-histogram.png"));
                    EXPECT_NE(firstShown, second) << "the histogram of " << first.toStdString()
                                                  << " still shows that of " << secondTitle.toStdString();
                    ChooseFromMenuBar(answers, viewer, "View", QStringLiteral("Histogram"));
                    ExpectAnsweredAsQueued(answers, missed, "View > Histogram does not close the pane again",
                                           std::chrono::seconds(20));
                    EXPECT_TRUE(PumpUntil([&] { return !pane->isVisible(); }, std::chrono::seconds(20)));
                    PressKey(Qt::Key_Right);
                    EXPECT_TRUE(PumpUntil([&] { return PictureTitle(viewer) == secondTitle; },
                                          std::chrono::seconds(20)));
                }

                Step("develop the picture one step brighter in Develop mode");
                {
                    // Ctrl+D opens the develop page over the picture; the user gives the exposure
                    // slider the focus and pages it up, sees the brighter preview and takes it with
                    // Done, which keeps it in the file and its untouched copy among the originals.
                    const std::size_t missed = answers.MissedChoices().size();
                    const fs::path developedFile = m_day / PictureTitle(viewer).toStdString();
                    const std::string untouched = [&] {
                        std::ifstream in(developedFile, std::ios::binary);
                        return std::string(std::istreambuf_iterator<char>(in), {});
                    }();
                    const double fileLevel = MeanLevel(QImage(QString::fromStdString(developedFile.string())));
                    const double viewed = ViewedPictureLevel(viewer);
                    // Its magenta is already at full level: only the rest brightens.
                    if (DevelopBrighter(viewer, "day-develop-mode.png").page) {
                        TakeDevelopWithDone(viewer);
                        double developedLevel = fileLevel;
                        EXPECT_TRUE(PumpUntil([&] {
                            developedLevel = MeanLevel(QImage(QString::fromStdString(developedFile.string())));
                            return developedLevel > fileLevel + 1;
                        }, std::chrono::seconds(30)))
                            << developedFile.filename() << " is not developed on disk (" << fileLevel << " -> "
                            << developedLevel << ")";
                        const fs::path kept(orquil::text::Utf16ToUtf8(GetOriginalsPath(orquil::text::Utf8ToUtf16(developedFile.string()))));
                        std::ifstream keptIn(kept, std::ios::binary);
                        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(keptIn), {}) == untouched)
                            << "the untouched picture is not kept as " << kept;
                        // Leaving Edit mode keeps the developed picture on screen.
                        if (QPushButton* leave = ButtonWithTip(viewer, QStringLiteral("Leave Edit mode")))
                            QTest::mouseClick(leave, Qt::LeftButton);
                        double left = viewed;
                        EXPECT_TRUE(PumpUntil([&] { return (left = ViewedPictureLevel(viewer)) > viewed + 1; },
                                              std::chrono::seconds(30)))
                            << "the developed picture is not shown once Develop mode is left (" << viewed << " -> " << left
                            << ")";
                    }
                    EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
                    answers.ForgetPending();
                    // The apply's progress window has come and gone: the user is back at the picture.
                    EXPECT_TRUE(PumpUntil([] { return !QApplication::activeModalWidget(); }, std::chrono::seconds(30)))
                        << "the develop apply's progress window stays";
                    ActivateSteadily(viewer);
                }

                Step("brighten the picture with the Exposure tool chosen from View mode's Tools menu, and keep the "
                     "change");
                {
                    const fs::path file = m_day / PictureTitle(viewer).toStdString();
                    const double before = MeanLevel(QImage(QString::fromStdString(file.string())));
                    // The menu goes into Edit mode with the tool open; its page has a brightness box.
                    ChooseFromMenuBar(answers, viewer, "Tools", QStringLiteral("Edit Tools|Adjust Exposure..."));
                    QLineEdit* amount = ToolControl<QLineEdit>(viewer);
                    EXPECT_NE(amount, nullptr) << "Tools > Edit Tools > Adjust Exposure... opens no Exposure page "
                                                  "with a brightness box";
                    if (amount) {
                        // The brightness box: the user types a value over the one shown.
                        ClickAt(viewer, amount->mapTo(viewer, amount->rect().center()));
                        amount->selectAll();
                        QTest::keyClicks(amount, QStringLiteral("40"));
                        QTest::keyClick(amount, Qt::Key_Tab);
                        ApplyToolAndKeep(answers, viewer, frame, "day-edit-mode.png");
                        const double after = MeanLevel(QImage(QString::fromStdString(file.string())));
                        EXPECT_GT(after, before + 4) << file.filename() << " is not brighter on disk";
                    }
                    answers.ForgetPending();
                }
                if (viewer->isVisible())
                    PressKey(Qt::Key_Escape);
                EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); },
                                      std::chrono::seconds(20)))
                    << "Escape does not bring the list back in place of the picture";
                Activate(frame);
            }
        }

        Step("develop the camera's RAW picture one step brighter in Develop mode");
        if (!fs::exists(m_day / kRawPicture)) {
            std::printf("[ step ] skipped: the day's folder has no RAW picture\n");
        } else if (QWidget* viewer = OpenInViewMode(frame, 0)) {
            // End goes to the folder's last picture, the camera's DNG; Ctrl+D opens the develop
            // page on its mosaic, the exposure slider pages up, and Done keeps the result: the DNG
            // as the camera wrote it, the settings in its sidecar and the developed picture in the
            // folder's developed copies.
            const std::size_t missed = answers.MissedChoices().size();
            const fs::path raw = m_day / kRawPicture;
            const auto contents = [](const fs::path& file) {
                std::ifstream in(file, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            const std::string untouched = contents(raw);
            PressKey(Qt::Key_End);
            EXPECT_TRUE(PumpUntil([&] { return PictureTitle(viewer) == QString::fromUtf8(kRawPicture) &&
                                               ColourCount(viewer->grab().toImage()) > 8; },
                                  std::chrono::seconds(60)))
                << "End does not show " << kRawPicture << "; shown: " << PictureTitle(viewer).toStdString();
            if (PictureTitle(viewer) == QString::fromUtf8(kRawPicture)) {
                const DevelopLook look = DevelopBrighter(viewer, "day-develop-raw.png");
                if (look.page) {
                    TakeDevelopWithDone(viewer);
                    EXPECT_TRUE(PumpUntil([] { return !QApplication::activeModalWidget(); }, std::chrono::seconds(60)))
                        << "the develop apply's progress window stays";
                    EXPECT_TRUE(contents(raw) == untouched) << "the camera's DNG is written over";
                    // The developed picture, read back: the brighter one the page showed.
                    const fs::path developed = m_day / "[Developed]" / (std::string(kRawPicture) + ".jpg");
                    QImage written;
                    EXPECT_TRUE(PumpUntil([&] {
                        written = QImage(QString::fromStdString(developed.string()));
                        return !written.isNull();
                    }, std::chrono::seconds(30)))
                        << "no developed picture is kept as " << developed;
                    const double shownBefore = MeanLevel(look.before);
                    const double shownAfter = MeanLevel(look.after);
                    if (!written.isNull()) {
                        EXPECT_EQ(written.size(), QSize(600, 400));
                        EXPECT_GT(MeanLevel(written), (shownBefore + shownAfter) / 2)
                            << "the kept picture is not the brighter one (shown " << shownBefore << " -> "
                            << shownAfter << ", kept " << MeanLevel(written) << ")";
                    }
                    // The settings beside the file, as another program reads them.
                    const std::string settings = ReadTag(m_day, "XMP-orquil:Dpp")[kRawSidecar];
                    std::smatch exposure;
                    EXPECT_TRUE(std::regex_search(settings, exposure, std::regex("\"Exposure\\.Exposure\">([-0-9.]+)<")) &&
                                std::stod(exposure[1].str()) > 0.1)
                        << "the sidecar holds no brighter exposure: " << settings.substr(0, 300);
                }
            }
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            answers.ForgetPending();
            ActivateSteadily(viewer);
            if (QPushButton* leave = ButtonWithTip(viewer, QStringLiteral("Leave Edit mode")))
                QTest::mouseClick(leave, Qt::LeftButton);
            PressKey(Qt::Key_Escape);
            EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); }, std::chrono::seconds(30)))
                << "Escape does not bring the list back in place of the picture";
            Activate(frame);
        }

        Step("write a line of text onto a picture in Edit mode and keep it");
        {
            // The user opens another picture, chooses Edit mode's Text and Balloons tool, clicks into its
            // text box and types the line, takes it with Done and keeps the change on leaving:
            // the file carries the text in the middle, its top as it was.
            QWidget* viewer = OpenInViewMode(frame, 24);
            ASSERT_NE(viewer, nullptr);
            const fs::path file = m_day / PictureTitle(viewer).toStdString();
            const QImage before = Upright(file);
            ASSERT_FALSE(before.isNull()) << file;
            const std::string untouched = [&] {
                std::ifstream in(file, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }();
            QPlainTextEdit* box = nullptr;
            if (OpenEditTool(viewer, QStringLiteral("Text and Balloons"))) {
                EXPECT_NE(box = ToolControl<QPlainTextEdit>(viewer), nullptr)
                    << "the Text and Balloons tool opens no page with a text box";
            }
            if (box) {
                // Over the text offered: a click into the box, Ctrl+A, the line.
                ClickAt(viewer, box->mapTo(viewer, box->rect().center()));
                box->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, QStringLiteral("SUMMER DAY"));
                EXPECT_EQ(box->toPlainText(), QStringLiteral("SUMMER DAY"));
                // Done takes the text, and the panel's Save menu saves it: the file as it was is
                // kept among the originals byte for byte, and leaving the picture asks nothing.
                QPushButton* apply = nullptr;
                EXPECT_TRUE(PumpUntil([&] { return (apply = ButtonWithTip(viewer, QStringLiteral("Apply and close the tool"))); },
                                      std::chrono::seconds(60)))
                    << "the tool offers no Done";
                if (apply)
                    QTest::mouseClick(apply, Qt::LeftButton);
                QPushButton* save = nullptr;
                EXPECT_TRUE(PumpUntil([&] { return (save = ButtonWithTip(viewer, QStringLiteral("Save the edited picture"))) &&
                                                   !ButtonWithTip(viewer, QStringLiteral("Apply and close the tool")); },
                                      std::chrono::seconds(60)))
                    << "Edit mode offers no Save once the tool is done";
                const std::size_t dialogs = answers.DialogsSeen().size();
                const auto contents = [](const fs::path& path) {
                    std::ifstream in(path, std::ios::binary);
                    return std::string(std::istreambuf_iterator<char>(in), {});
                };
                if (save) {
                    answers.ChooseFromNextMenu(QStringLiteral("Save"));
                    QTest::mouseClick(save, Qt::LeftButton);
                }
                EXPECT_TRUE(PumpUntil([&] { return contents(file) != untouched; }, std::chrono::seconds(30)))
                    << file.filename() << " is not saved";
                const fs::path kept(orquil::text::Utf16ToUtf8(GetOriginalsPath(orquil::text::Utf8ToUtf16(file.string()))));
                EXPECT_TRUE(contents(kept) == untouched) << "the file as it was is not kept as " << kept;
                viewer->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-edit-text.png"));
                if (QPushButton* leave = ButtonWithTip(viewer, QStringLiteral("Leave Edit mode")))
                    QTest::mouseClick(leave, Qt::LeftButton);
                Activate(viewer);
                QCoreApplication::processEvents();
                PressKey(Qt::Key_Escape);
                EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); }, std::chrono::seconds(30)))
                    << "Escape does not leave the saved picture";
                EXPECT_EQ(answers.DialogsSeen().size(), dialogs) << "leaving the saved picture asks: "
                                                                 << (answers.DialogsSeen().empty() ? std::string()
                                                                         : answers.DialogsSeen().back().toStdString());
                const QImage after = Upright(file);
                ASSERT_EQ(after.size(), before.size()) << file;
                const int h = before.height();
                EXPECT_LT(MeanDifference(after, before, 0, h / 8), 2.0) << "the top of " << file.filename() << " changed";
                EXPECT_GT(MeanDifference(after, before, h * 2 / 5, h * 3 / 5), 2.0)
                    << "no text in the middle of " << file.filename();
            }
            answers.ForgetPending();
            if (viewer->isVisible())
                PressKey(Qt::Key_Escape);
            EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); }, std::chrono::seconds(20)))
                << "Escape does not bring the list back in place of the picture";
            Activate(frame);
        }

        Step("draw a polygon in Edit mode, keep it as a recipe and replay it on the next picture");
        {
            // The user opens a picture, chooses Edit mode's Drawing Tools, picks the polygon and
            // ticks Fill, clicks two corners on the picture and double-clicks the third, takes it
            // with Done and keeps the steps with Save > Save as Recipe...; the edit panel's Next
            // picture keeps the drawn picture and shows the next one, where Save > Apply a
            // Recipe... draws the same polygon. Both files then hold it in the same place.
            const std::size_t missed = answers.MissedChoices().size();
            QWidget* viewer = OpenInViewMode(frame, 28);
            ASSERT_NE(viewer, nullptr);
            const fs::path first = m_day / PictureTitle(viewer).toStdString();
            const QImage firstBefore = Upright(first);
            ASSERT_FALSE(firstBefore.isNull()) << first;
            // The polygon's corners as fractions of the picture, and a patch well inside it.
            const QPointF corners[] = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}};
            const QRectF inside(0.6, 0.28, 0.12, 0.12);
            fs::path second;
            [&] {
                ASSERT_TRUE(OpenEditTool(viewer, QStringLiteral("Drawing Tools")));
                QAbstractButton* polygon = ToolButton(viewer, QStringLiteral("Polygon"));
                ASSERT_NE(polygon, nullptr) << "the Drawing Tools page has no Polygon";
                QTest::mouseClick(polygon, Qt::LeftButton);
                QAbstractButton* fill = ToolButton(viewer, QStringLiteral("Fill"));
                ASSERT_NE(fill, nullptr) << "the polygon offers no Fill";
                QTest::mouseClick(fill, Qt::LeftButton);
                EXPECT_TRUE(fill->isChecked());
                // The picture where it shows in the view, which grey surrounds, left of the panel.
                const auto shownView = [&] { return viewer->childAt(viewer->width() / 3, viewer->height() / 2); };
                QWidget* view = shownView();
                ASSERT_NE(view, nullptr);
                const QRect picture = PictureIn(view->grab().toImage());
                ASSERT_GT(picture.width(), 40) << "the view shows no picture to draw on";
                const auto at = [&](QPointF fraction) {
                    return QPoint(picture.left() + int(fraction.x() * picture.width()),
                                  picture.top() + int(fraction.y() * picture.height()));
                };
                const QImage undrawn = view->grab().toImage();
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(corners[0]));
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(corners[1]));
                DoubleClick(view, at(corners[2]));
                EXPECT_TRUE(PumpUntil([&] { return view->grab().toImage() != undrawn; }, std::chrono::seconds(20)))
                    << "the polygon does not show on the picture";
                const auto button = [&](const QString& tip) { return ButtonWithTip(viewer, tip); };
                QPushButton* done = nullptr;
                ASSERT_TRUE(PumpUntil([&] { return (done = button(QStringLiteral("Apply and close the tool"))); },
                                      std::chrono::seconds(60)))
                    << "the Drawing Tools page offers no Done";
                QTest::mouseClick(done, Qt::LeftButton);
                QPushButton* save = nullptr;
                ASSERT_TRUE(PumpUntil([&] { return (save = button(QStringLiteral("Save the edited picture"))) &&
                                                   !button(QStringLiteral("Apply and close the tool")); },
                                      std::chrono::seconds(60)))
                    << "the tool does not close on Done";
                viewer->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-edit-polygon.png"));
                answers.ChooseFromNextMenu(QStringLiteral("Save as Recipe..."));
                answers.AnswerNextDialog(QStringLiteral("OK"), {}, QStringLiteral("Polygon corner"));
                QTest::mouseClick(save, Qt::LeftButton);
                ExpectAnsweredAsQueued(answers, missed, "Save > Save as Recipe... does not take the recipe's name",
                                       std::chrono::seconds(30));
                EXPECT_TRUE(HasFileNamed(orquil::test::TestHome(), "Polygon corner.rcp")) << "the recipe is kept in no file";

                // The next picture; leaving this one keeps the polygon in its file.
                QPushButton* next = button(QStringLiteral("Next picture"));
                ASSERT_NE(next, nullptr) << "the edit panel has no Next picture";
                answers.AnswerNextDialog(QStringLiteral("Yes"));
                QTest::mouseClick(next, Qt::LeftButton);
                ASSERT_TRUE(PumpUntil([&] { return PictureTitle(viewer) != QString::fromStdString(first.filename().string()) &&
                                                   !PictureTitle(viewer).isEmpty(); },
                                      std::chrono::seconds(30)))
                    << "Next picture does not step from " << first.filename();
                ExpectAnsweredAsQueued(answers, missed, "leaving the drawn picture does not ask to keep it",
                                       std::chrono::seconds(30));
                second = m_day / PictureTitle(viewer).toStdString();
                const QImage secondBefore = Upright(second);
                ASSERT_FALSE(secondBefore.isNull()) << second;
                ASSERT_TRUE(PumpUntil([&] { return (save = button(QStringLiteral("Save the edited picture"))); },
                                      std::chrono::seconds(30)));
                // The user waits until the view shows the next picture itself, upright as its file
                // shows, before the recipe draws on it: more like that file than like the first
                // one, not merely changed, however long the machine takes to show it.
                const auto apart = [](const QImage& one, const QImage& other) {
                    return MeanDifference(one.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                          other.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 0, 32);
                };
                EXPECT_TRUE(PumpUntil([&] {
                    QWidget* now = shownView();
                    const QImage look = now ? now->grab().toImage() : QImage();
                    const QRect inside = look.isNull() ? QRect() : PictureIn(look);
                    if (inside.width() <= 40)
                        return false;
                    const QImage shown = look.copy(inside);
                    return apart(shown, secondBefore) < apart(shown, firstBefore);
                }, std::chrono::seconds(30)))
                    << "the view does not show " << second.filename();
                answers.ChooseFromNextMenu(QStringLiteral("Apply a Recipe..."));
                answers.AnswerNextDialog(QStringLiteral("OK"), QStringLiteral("Polygon corner"));
                QTest::mouseClick(save, Qt::LeftButton);
                ExpectAnsweredAsQueued(answers, missed, "Save > Apply a Recipe... does not take the recipe",
                                       std::chrono::seconds(60));
                viewer->grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-edit-recipe.png"));
                // Out of Edit mode and back to the list, keeping the replayed picture when leaving
                // it asks.
                QPushButton* leave = button(QStringLiteral("Leave Edit mode"));
                ASSERT_NE(leave, nullptr) << "the edit panel has no Done";
                QTest::mouseClick(leave, Qt::LeftButton);
                answers.AnswerNextDialog(QStringLiteral("Yes"));
                Activate(viewer);
                QCoreApplication::processEvents();
                PressKey(Qt::Key_Escape);
                EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); },
                                      std::chrono::seconds(30)))
                    << "Escape does not leave the replayed picture";
                ExpectAnsweredAsQueued(answers, missed, "leaving the replayed picture does not ask to keep it",
                                       std::chrono::seconds(30));

                // On disk: each picture has the filled polygon where it was drawn, the same in
                // both, and the rest of the picture as it was.
                const QImage firstAfter = Upright(first);
                const QImage secondAfter = Upright(second);
                ASSERT_EQ(firstAfter.size(), firstBefore.size()) << first;
                ASSERT_EQ(secondAfter.size(), secondBefore.size()) << second;
                const auto patch = [&](const QImage& image) {
                    return image.copy(QRectF(inside.x() * image.width(), inside.y() * image.height(),
                                             inside.width() * image.width(), inside.height() * image.height())
                                          .toRect())
                        .scaled(32, 32);
                };
                const auto top = [](const QImage& image) { return image.copy(0, 0, image.width(), image.height() / 8); };
                EXPECT_GT(MeanDifference(patch(firstAfter), patch(firstBefore), 0, 32), 20.0)
                    << "no polygon in " << first.filename();
                EXPECT_GT(MeanDifference(patch(secondAfter), patch(secondBefore), 0, 32), 20.0)
                    << "the recipe drew no polygon in " << second.filename();
                EXPECT_LT(MeanDifference(patch(secondAfter), patch(firstAfter), 0, 32), 6.0)
                    << "the replayed polygon is not the drawn one";
                EXPECT_LT(MeanDifference(top(firstAfter), top(firstBefore), 0, firstBefore.height() / 8), 2.0)
                    << "the top of " << first.filename() << " changed";
                EXPECT_LT(MeanDifference(top(secondAfter), top(secondBefore), 0, secondBefore.height() / 8), 2.0)
                    << "the top of " << second.filename() << " changed";
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            if (viewer->isVisible()) {
                Activate(viewer);
                PressKey(Qt::Key_Escape);
            }
            EXPECT_TRUE(PumpUntil([&] { return !viewer->isVisible() && frame->isVisible(); }, std::chrono::seconds(20)))
                << "Escape does not bring the list back in place of the picture";
            ActivateSteadily(frame);
        }

        Step("find the day's pictures in the calendar");
        {
            // The calendar counts the catalogue's pictures by the date they were taken; the user
            // turns the wheel over it to July 2026 and clicks the 14th, the day of the shoot.
            const std::size_t missed = answers.MissedChoices().size();
            ASSERT_TRUE(ClickTab(frame, QStringLiteral("Calendar"))) << "no Calendar tab";
            // The pane makes its month page anew as it learns the catalogue's dates: the user
            // works on the one on screen.
            const auto shownMonth = [&]() -> CCalendarMonthCtrl* {
                // The page classes have no meta-object of their own: a cast to the class tells them.
                for (QWidget* widget : frame->findChildren<QWidget*>())
                    if (auto* page = dynamic_cast<CCalendarMonthCtrl*>(widget); page && page->isVisible())
                        return page;
                return nullptr;
            };
            // The pane opens on its events list: the user picks the month pages in its selector.
            PumpUntil([&] {
                for (QWidget* widget : frame->findChildren<QWidget*>())
                    if (auto* view = dynamic_cast<CCalendarView*>(widget); view && view->isVisible())
                        return true;
                return false;
            }, std::chrono::seconds(20));
            if (!shownMonth())
                for (QWidget* widget : frame->findChildren<QWidget*>())
                    if (auto* view = dynamic_cast<CCalendarView*>(widget); view && view->isVisible() && view->GetSelector())
                        if (const int month = view->GetSelector()->findText(QStringLiteral("Month")); month >= 0) {
                            view->GetSelector()->setCurrentIndex(month);
                            Q_EMIT view->GetSelector()->activated(month);
                        }
            EXPECT_TRUE(PumpUntil([&] { return shownMonth() != nullptr; }, std::chrono::seconds(20)))
                << "the calendar pane shows no months";
            // Where the 14th is on screen now: the user looks, which paints the pages turned to.
            const auto dayCell = [&]() -> RECT {
                Look(frame);
                CCalendarMonthCtrl* month = shownMonth();
                return month ? month->DayCellRect(2026, 7, 14) : RECT{};
            };
            const auto turn = [&](int delta) {
                CCalendarMonthCtrl* month = shownMonth();
                if (!month)
                    return;
                const QPointF at(month->width() / 2.0, month->height() / 2.0);
                QWheelEvent wheel(at, month->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(month, &wheel);
                QCoreApplication::processEvents();
            };
            // The months of the catalogue appear once its dates are counted; July is before or after.
            PumpUntil([&] {
                if (dayCell().right != 0)
                    return true;
                CCalendarMonthCtrl* month = shownMonth();
                return month && month->GetRows() > 0;
            }, std::chrono::seconds(20));
            for (int turns = 0; turns < 40 && dayCell().right == 0; ++turns)
                turn(120);
            for (int turns = 0; turns < 80 && dayCell().right == 0; ++turns)
                turn(-120);
            const RECT cell = dayCell();
            CCalendarMonthCtrl* month = shownMonth();
            ASSERT_TRUE(month != nullptr && cell.right != 0) << "the wheel brings no July 2026 into the calendar";
            std::size_t taken = 0;
            for (const auto& [name, value] : ReadTag(m_day, "EXIF:DateTimeOriginal"))
                if (value.rfind("2026:07:14", 0) == 0 && name != "damaged.jpg")
                    ++taken;
            ClickAt(frame, month->mapTo(frame, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2)));
            EXPECT_TRUE(PumpUntil([&] {
                for (QLineEdit* edit : frame->findChildren<QLineEdit*>())
                    if (edit->isVisible() && edit->text().contains(QStringLiteral("2026/07/14")))
                        return true;
                return false;
            }, std::chrono::seconds(20)))
                << "the path box does not name the chosen day";
            std::size_t shown = 0;
            EXPECT_TRUE(PumpUntil([&] { return (shown = FindThumbnails(Look(frame)).size()) == taken; },
                                  std::chrono::seconds(30)))
                << shown << " pictures shown for the " << taken << " taken that day";
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-calendar.png"));
            // Back to the day's folder to work on: a list of days takes in the copies the runs
            // below make only when the catalogue's dates are counted again, while the folder
            // shows what is in it.
            ChooseFromMenuBar(answers, frame, "View", QStringLiteral("Go To|Back"));
            EXPECT_TRUE(PumpUntil([&] {
                for (QLineEdit* edit : frame->findChildren<QLineEdit*>())
                    if (edit->isVisible() && edit->text().contains(QStringLiteral("2026/07/14")))
                        return false;
                return FindThumbnails(Look(frame)).size() >= taken;
            }, std::chrono::seconds(30)))
                << "Back does not list the day's folder again";
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
        }

        Step("make a small copy of one picture with the batch resize");
        {
            // The user picks the first picture of the day, chooses Tools > Batch Tools > Resize...,
            // takes the wizard's settings (800 x 600 at most, written beside the picture with
            // "_resized" added) with the page's Resize button, waits for the run and closes the
            // wizard with Finish.
            const std::vector<QRect> shown = FindThumbnails(Look(frame));
            ASSERT_FALSE(shown.empty()) << "no picture to pick";
            const auto resized = [&] {
                std::vector<fs::path> made;
                for (const auto& item : fs::directory_iterator(m_day))
                    if (item.path().stem().string().ends_with("_resized"))
                        made.push_back(item.path());
                return made;
            };
            const std::size_t missed = answers.MissedChoices().size();
            // A command found greyed just after the click is chosen again, and each retry printed.
            for (int attempt = 0; attempt < 3 && resized().empty(); ++attempt) {
                if (attempt > 0) {
                    std::printf("[ step ] Resize... was greyed; selecting again\n");
                    answers.ForgetMissedSince(missed);
                    answers.ForgetPending();
                }
                Select(frame, shown.front());
                QCoreApplication::processEvents();
                answers.AnswerNextDialog(QStringLiteral("Resize"));
                answers.AnswerNextDialog(QStringLiteral("Finish"));
                answers.ChooseFromNextMenu(QStringLiteral("Batch Tools|Resize..."));
                ClickMenuBar(frame, QStringLiteral("Tools"));
                PumpUntil([&] { return !resized().empty() || answers.MissedChoices().size() > missed; },
                          std::chrono::seconds(30));
            }
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            const std::vector<fs::path> made = resized();
            ASSERT_EQ(made.size(), 1u) << "the resize wrote no copy beside the picture";
            QSize size;
            EXPECT_TRUE(PumpUntil([&] {
                size = QImageReader(QString::fromStdString(made.front().string())).size();
                return size.isValid();
            }, std::chrono::seconds(30)))
                << made.front() << " is no picture";
            EXPECT_TRUE(size.width() <= 800 && size.height() <= 600 && size.width() > 0)
                << made.front() << " is " << size.width() << " x " << size.height();
            // The last page shows the finished run, and Finish closes the wizard.
            EXPECT_TRUE(PumpUntil([&] { return !answers.HasPending() && !QApplication::activeModalWidget(); },
                                  std::chrono::seconds(30)))
                << "the wizard does not close with Finish";
            answers.ForgetPending();
            Activate(frame);
        }

        Step("sign a copy of one picture with a text overlay in a batch run");
        {
            // The user picks a picture, chooses Tools > Batch Processing..., clicks the text
            // overlay among the operations and types the signature over the text offered (which
            // switches the overlay on), has the results go into a sub-folder "signed" beside the
            // picture, lets the run go and closes the wizard with Finish, the output folder left
            // unshown.
            const fs::path signedFolder = m_day / "signed";
            const QString signature = QStringLiteral("Day one by Jo");
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 1)) << "no picture to pick";
                answers.AnswerNextDialogSetting(QStringLiteral("Next >"), {}, QStringLiteral("Text:"), signature,
                                                QStringLiteral("12. Text overlay"));
                answers.AnswerNextDialogSetting(QStringLiteral("Next >"), {{QStringLiteral("In a sub-folder named:"), true}},
                                                QStringLiteral("In a sub-folder named:"), QStringLiteral("signed"));
                answers.AnswerNextDialogSetting(QStringLiteral("Finish"),
                                                {{QStringLiteral("Show the output folder when I click Finish"), false}});
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Batch Processing..."));
                ExpectAnsweredAsQueued(answers, missed, "the batch wizard does not close with Finish",
                                       std::chrono::seconds(120));
                std::vector<fs::path> made;
                if (fs::is_directory(signedFolder))
                    for (const auto& item : fs::directory_iterator(signedFolder))
                        made.push_back(item.path());
                ASSERT_EQ(made.size(), 1u) << "the run wrote " << made.size() << " files into " << signedFolder;
                // The signature sits along the bottom; the rest of the picture is as it was.
                QImageReader sourceReader(QString::fromStdString((m_day / made.front().filename()).string()));
                QImageReader resultReader(QString::fromStdString(made.front().string()));
                sourceReader.setAutoTransform(true);
                resultReader.setAutoTransform(true);
                const QImage source = sourceReader.read();
                const QImage result = resultReader.read();
                ASSERT_FALSE(source.isNull() || result.isNull()) << made.front() << " or its original does not read";
                ASSERT_EQ(result.size(), source.size());
                const int h = source.height();
                const double topDifference = MeanDifference(result, source, 0, h / 2);
                const double bottomDifference = MeanDifference(result, source, h * 85 / 100, h);
                EXPECT_LT(topDifference, 2.0) << "the top half changed";
                EXPECT_GT(bottomDifference, 4.0) << "no signature along the bottom of " << made.front();
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("resize three pictures to half a megapixel into a folder for the web in a batch run");
        {
            // The user picks three pictures, chooses Tools > Batch Processing..., clicks the resize
            // among the operations and types 0.5 over the megapixels offered (which switches the
            // resize on), has the results go as PNG files into the folder kept for the web, lets the
            // run go and closes the wizard with Finish, the output folder left unshown.
            const fs::path web = m_home / "Pictures" / "For the web";
            fs::create_directories(web);
            constexpr double kMegapixels = 0.5;
            std::map<std::string, std::string> originals;
            for (const std::string& name : FileNames(m_day))
                originals.emplace(name, orquil::test::ReadFile(m_day / name));
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 3)) << "fewer than three pictures to pick";
                answers.AnswerNextDialogTypingInto(QStringLiteral("Next >"), QStringLiteral("Megapixels:"),
                                                   QStringLiteral("0.5"), QStringLiteral("3. Resize"));
                answers.AnswerNextDialogSetting(QStringLiteral("Next >"), {{QStringLiteral("Into this folder:"), true}},
                                                QStringLiteral("folderBox"), QString::fromStdString(web.string()),
                                                QStringLiteral("PNG - Portable Network Graphics"));
                answers.AnswerNextDialogSetting(QStringLiteral("Finish"),
                                                {{QStringLiteral("Show the output folder when I click Finish"), false}});
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Batch Processing..."));
                ExpectAnsweredAsQueued(answers, missed, "the batch wizard does not close with Finish",
                                       std::chrono::seconds(120));
                const std::vector<std::string> made = FileNames(web);
                ASSERT_EQ(made.size(), 3u) << "the run wrote " << made.size() << " files into " << web;
                for (const std::string& name : made) {
                    SCOPED_TRACE(name);
                    const fs::path result = web / name;
                    // Named with the format's extension in lower case, as every writer of the program names files.
                    EXPECT_EQ(result.extension(), ".png");
                    EXPECT_EQ(orquil::test::ReadFile(result).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8))
                        << "not a PNG file";
                    // The picture it came from: the one of the day's of the same name.
                    const auto source = std::find_if(originals.begin(), originals.end(), [&](const auto& original) {
                        return fs::path(original.first).stem() == result.stem();
                    });
                    ASSERT_NE(source, originals.end()) << "no picture of the day is named like it";
                    QImageReader sourceReader(QString::fromStdString((m_day / source->first).string()));
                    QImageReader resultReader(QString::fromStdString(result.string()));
                    sourceReader.setAutoTransform(true);
                    resultReader.setAutoTransform(true);
                    EXPECT_EQ(resultReader.format(), QByteArray("png"));
                    const QSize from = sourceReader.read().size();
                    const QSize to = resultReader.read().size();
                    ASSERT_FALSE(from.isEmpty() || to.isEmpty()) << "it or its original does not read";
                    // Half a megapixel in the original's proportions, each side to the nearest pixel.
                    const double pixels = kMegapixels * 1e6;
                    const int height = static_cast<int>(std::lround(std::sqrt(pixels * from.height() / from.width())));
                    const int width = static_cast<int>(std::lround(pixels / height));
                    EXPECT_LE(std::abs(to.width() - width), 1) << from.width() << " x " << from.height() << " became "
                                                               << to.width() << " x " << to.height();
                    EXPECT_LE(std::abs(to.height() - height), 1) << from.width() << " x " << from.height()
                                                                 << " became " << to.width() << " x " << to.height();
                }
                // The originals are as they were, and nothing was written beside them.
                std::map<std::string, std::string> after;
                for (const std::string& name : FileNames(m_day))
                    after.emplace(name, orquil::test::ReadFile(m_day / name));
                EXPECT_EQ(after.size(), originals.size()) << "files came or went beside the originals";
                for (const auto& [name, bytes] : originals) {
                    const auto now = after.find(name);
                    EXPECT_TRUE(now != after.end() && now->second == bytes) << name << " changed";
                }
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("make a web album of three pictures");
        {
            // The user picks three pictures, chooses Tools > Create > Web Album..., takes the first
            // style as it stands with "Generate Now", lets it make its output folder, the documents
            // folder's "AlbumGeneratorOutput", and closes the wizard with Finish.
            const fs::path album = m_home / "Documents" / "AlbumGeneratorOutput";
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 3)) << "fewer than three pictures to pick";
                answers.AnswerNextDialog(QStringLiteral("Generate Now"));
                // A first album makes its output folder, after asking.
                answers.AnswerNextDialog(QStringLiteral("Yes"));
                answers.AnswerNextDialog(QStringLiteral("Finish"));
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Create|Web Album..."));
                ExpectAnsweredAsQueued(answers, missed, "the album wizard does not close with Finish",
                                       std::chrono::seconds(60));
                ASSERT_TRUE(fs::is_regular_file(album / "index.html")) << "no album start page in " << album;
                // Every picture went in: a thumbnail each, and the start page links them.
                std::vector<fs::path> thumbnails;
                if (fs::is_directory(album / "images" / "thumbnail"))
                    for (const auto& item : fs::directory_iterator(album / "images" / "thumbnail"))
                        thumbnails.push_back(item.path());
                EXPECT_EQ(thumbnails.size(), 3u) << "the album holds " << thumbnails.size() << " thumbnails";
                std::ifstream page(album / "index.html");
                const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
                // Links are percent-encoded ("0 sunrise.jpg" is "0%20sunrise.jpg").
                for (const fs::path& thumbnail : thumbnails) {
                    const QByteArray name = QUrl::toPercentEncoding(
                        QString::fromStdString(thumbnail.filename().string()), QByteArrayLiteral("()-._"));
                    EXPECT_NE(html.find("images/thumbnail/" + name.toStdString()), std::string::npos)
                        << "the start page does not link " << thumbnail.filename();
                }
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("print a contact sheet of three pictures into a PDF file");
        {
            // The user picks three pictures, chooses File > Print > Print Contact Sheet..., picks
            // the PDF printer, types the file's path into its "PDF file" box and presses Print.
            const fs::path pdf = m_home / "Documents" / "contact sheet.pdf";
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 3)) << "fewer than three pictures to pick";
                answers.AnswerNextDialogTypingInto(QStringLiteral("Print"), QStringLiteral("PDF file"),
                                                   QString::fromStdString(pdf.string()),
                                                   QStringLiteral("Print to PDF file"));
                ChooseFromMenuBar(answers, frame, "File", QStringLiteral("Print|Print Contact Sheet..."));
                ExpectAnsweredAsQueued(answers, missed, "the print dialog does not close once it printed",
                                       std::chrono::seconds(60));
                // The dialog steps aside while its job prints, and ends once the job has ended
                // its document.
                std::string info;
                EXPECT_TRUE(PumpUntil([&] {
                    if (!fs::is_regular_file(pdf) || QApplication::topLevelWidgets().contains(QApplication::activeModalWidget()))
                        return false;
                    info = orquil::test::RunProgram({"/usr/bin/pdfinfo", pdf.string()});
                    return info.find("Pages:") != std::string::npos;
                }, std::chrono::seconds(60)))
                    << "no PDF file at " << pdf << " that reads as one: " << info;
                // The job's progress window goes with the job.
                EXPECT_TRUE(PumpUntil([&] {
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (window->isVisible() && qobject_cast<QProgressDialog*>(window))
                            return false;
                    return true;
                }, std::chrono::seconds(60)))
                    << "the printing window stays after its job has ended";
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("make a slide show PDF of three pictures");
        {
            // The user picks three pictures, chooses Tools > Create > PDF Document..., keeps the
            // slide show PDF and the pictures as they stand with Next, types where to save it and
            // closes the wizard with Finish once the PDF is made.
            const fs::path pdf = m_home / "Documents" / "summer slides.pdf";
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 3)) << "fewer than three pictures to pick";
                for (int page = 0; page < 3; ++page)
                    answers.AnswerNextDialog(QStringLiteral("Next >"));
                answers.AnswerNextDialogTypingInto(QStringLiteral("Next >"), QStringLiteral("Save as:"),
                                                   QString::fromStdString(pdf.string()));
                answers.AnswerNextDialog(QStringLiteral("Finish"));
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Create|PDF Document..."));
                ExpectAnsweredAsQueued(answers, missed, "the PDF wizard does not close with Finish",
                                       std::chrono::seconds(60));
                ASSERT_TRUE(fs::is_regular_file(pdf)) << "no PDF at " << pdf;
                // A page a picture.
                const std::string info = orquil::test::RunProgram({"/usr/bin/pdfinfo", pdf.string()});
                EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("make a stand-alone slide show of three pictures");
        {
            // The user picks three pictures, chooses Tools > Create > Slideshow Builder..., keeps
            // a new stand-alone show with its pictures, slides and settings as they stand, types
            // the file to make and closes the builder with Finish once the show is built.
            const fs::path show = m_home / "Documents" / "summer show.exe";
            const std::size_t missed = answers.MissedChoices().size();
            {
                // The installation names the show players beside the program, which this test
                // is not.
                const std::u16string player = orquil::text::Utf8ToUtf16(
                    (fs::path(ORQUIL_PROGRAM).parent_path() / "OrquilSlideshowPlayer").string());
                CRegistrySettings machine;
                machine.SetWriteKey(HKEY_LOCAL_MACHINE, kProgramRegistryKey);
                for (const char16_t* name : {u"OldBaseSlideshowPath", u"D3DBaseSlideshowPath"})
                    machine.WriteString(name, player.c_str());
            }
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 3)) << "fewer than three pictures to pick";
                // The builder first says that this machine shows slides with the simple engine.
                answers.AnswerNextDialog(QStringLiteral("OK"));
                for (int page = 0; page < 4; ++page)
                    answers.AnswerNextDialog(QStringLiteral("Next >"));
                answers.AnswerNextDialogTypingInto(QStringLiteral("Next >"), QStringLiteral("Output file:"),
                                                   QString::fromStdString(show.string()));
                answers.AnswerNextDialog(QStringLiteral("Finish"));
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Create|Slideshow Builder..."));
                ExpectAnsweredAsQueued(answers, missed, "the builder does not close with Finish",
                                       std::chrono::seconds(90));
                ASSERT_TRUE(fs::is_regular_file(show)) << "no show at " << show;
                EXPECT_GT(fs::file_size(show), 10000u) << "the show holds no pictures";
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("import the evening's card from a folder into a folder of its own");
        {
            // File > Acquire > From Folder...: the user picks the card's folder, types where the
            // pictures go and presses Import; the notice's Show Files lists them there.
            const std::size_t missed = answers.MissedChoices().size();
            const fs::path card = m_day / "Day two";
            const fs::path imported = m_home / "Pictures" / "Evening";
            [&] {
                answers.AnswerNextDialogTypingInto(QStringLiteral("Choose"), QStringLiteral("Directory:"),
                                                   QString::fromStdString(card.string()));
                answers.AnswerNextDialogTypingInto(QStringLiteral("Import"), QStringLiteral("Destination folder:"),
                                                   QString::fromStdString(imported.string()));
                ChooseFromMenuBar(answers, frame, "File", QStringLiteral("Acquire|From Folder..."));
                ExpectAnsweredAsQueued(answers, missed, "the import does not take the card's folder and Import",
                                       std::chrono::seconds(60));
                QPushButton* show = nullptr;
                ASSERT_TRUE(PumpUntil([&] {
                    for (QPushButton* button : frame->findChildren<QPushButton*>())
                        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QStringLiteral("Show Files"))
                            show = button;
                    return show != nullptr;
                }, std::chrono::seconds(60)))
                    << "no notice tells the import is complete";
                std::vector<std::string> copied;
                for (const std::string& name : FileNames(imported))
                    if (name.ends_with(".jpg"))
                        copied.push_back(name);
                EXPECT_EQ(copied.size(), 3u) << "the card's three pictures are in " << imported;
                EXPECT_EQ(FileNames(card).size(), 3u) << "the card keeps its pictures";
                QTest::mouseClick(show, Qt::LeftButton);
                EXPECT_TRUE(PumpUntil([&] { return PathBoxShows(frame, QStringLiteral("Evening")); }, std::chrono::seconds(30)))
                    << "Show Files does not browse the folder the pictures went to";
                EXPECT_EQ(WaitForThumbnails(frame, 3).size(), 3u) << "the imported pictures show as thumbnails";
                Look(frame).save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-imported.png"));
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("compare two pictures side by side");
        {
            // The user picks two pictures, chooses Tools > Compare Images..., sees both in the
            // comparison window and closes it, which brings the Manage window back.
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 2)) << "fewer than two pictures to pick";
                const auto comparison = [] {
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (window->isVisible() && window->windowTitle().startsWith(QStringLiteral("Compare Images")))
                            return window;
                    return static_cast<QWidget*>(nullptr);
                };
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Compare Images..."));
                QWidget* window = nullptr;
                // Its title names the picture of the active pane once that pane shows it.
                ASSERT_TRUE(PumpUntil([&] {
                    window = comparison();
                    return window && window->windowTitle().startsWith(QStringLiteral("Compare Images - "));
                }, std::chrono::seconds(60)))
                    << "no comparison window shows a picture";
                // Both panes show their picture: each half of the window holds more than one colour.
                const QImage look = window->grab().toImage();
                for (const QRect half : {QRect(0, 0, look.width() / 2, look.height()),
                                         QRect(look.width() / 2, 0, look.width() / 2, look.height())}) {
                    std::set<QRgb> colours;
                    for (int y = half.top() + half.height() / 4; y < half.bottom() - half.height() / 4; y += 7)
                        for (int x = half.left() + half.width() / 4; x < half.right() - half.width() / 4; x += 7)
                            colours.insert(look.pixel(x, y));
                    EXPECT_GT(colours.size(), 20u) << "a pane shows no picture";
                }
                window->close();
                EXPECT_TRUE(PumpUntil([&] { return frame->isVisible() && !comparison(); }, std::chrono::seconds(30)))
                    << "closing the comparison does not bring the Manage window back";
            }();
            answers.ForgetPending();
            ActivateSteadily(frame);
        }

        Step("turn two pictures each its own way with the batch rotate");
        {
            // The user picks two of the evening's pictures, chooses Tools > Batch Tools > Rotate and Flip...,
            // unticks "Turn all files the same way", turns the first right, has the results written
            // beside the pictures in Options..., turns the second by 180 degrees after Next File,
            // starts the run and closes the wizard with Finish.
            const fs::path evening = m_home / "Pictures" / "Evening";
            const auto rotated = [&] {
                std::vector<fs::path> made;
                for (const auto& item : fs::directory_iterator(evening))
                    if (item.path().stem().string().ends_with("_rotated"))
                        made.push_back(item.path());
                return made;
            };
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 2)) << "fewer than two pictures to pick";
                answers.AnswerNextDialogSetting(QStringLiteral("Options..."),
                                                {{QStringLiteral("Turn all files the same way"), false},
                                                 {QStringLiteral("Turn right"), true}});
                answers.AnswerNextDialogSetting(QStringLiteral("OK"),
                                                {{QStringLiteral("Write beside each file with \"_rotated\" added"), true}});
                answers.AnswerNextDialog(QStringLiteral("Next File"));
                answers.AnswerNextDialogSetting(QStringLiteral("Start"), {{QStringLiteral("Turn 180 degrees"), true}});
                answers.AnswerNextDialog(QStringLiteral("Finish"));
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Batch Tools|Rotate and Flip..."));
                ExpectAnsweredAsQueued(answers, missed, "the rotate wizard does not close with Finish",
                                       std::chrono::seconds(60));
                const std::vector<fs::path> made = rotated();
                ASSERT_EQ(made.size(), 2u) << "the run wrote " << made.size() << " turned copies into " << evening;
                // Each copy is its picture as seen, turned its own way: one right, one upside down.
                int right = 0, upsideDown = 0;
                for (const fs::path& copy : made) {
                    std::string stem = copy.stem().string();
                    stem.erase(stem.size() - std::string("_rotated").size());
                    QImageReader sourceReader(QString::fromStdString((evening / (stem + copy.extension().string())).string()));
                    QImageReader resultReader(QString::fromStdString(copy.string()));
                    sourceReader.setAutoTransform(true);
                    resultReader.setAutoTransform(true);
                    const QImage source = sourceReader.read();
                    const QImage result = resultReader.read();
                    ASSERT_FALSE(source.isNull() || result.isNull()) << copy << " or its original does not read";
                    const QImage turnedRight = source.transformed(QTransform().rotate(90));
                    const QImage turnedOver = source.transformed(QTransform().rotate(180));
                    if (result.size() == turnedRight.size() && result.size() != source.size() &&
                        MeanDifference(result, turnedRight, 0, result.height()) < 6.0)
                        ++right;
                    else if (result.size() == turnedOver.size() &&
                             MeanDifference(result, turnedOver, 0, result.height()) < 6.0)
                        ++upsideDown;
                    else
                        ADD_FAILURE() << copy << " is its picture turned neither right nor upside down";
                }
                EXPECT_EQ(right, 1) << "pictures turned right";
                EXPECT_EQ(upsideDown, 1) << "pictures turned upside down";
            }();
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("Help > Contents shows a page");
        {
            // The pages stand beside the program; the page opens in the user's browser, here a
            // viewer of the test's own that shows it.
            const fs::path pages = fs::path(ORQUIL_PROGRAM).parent_path() / "help";
            std::vector<std::u16string> opened;
            orquil::dialogs::SetShellOpenerForTest([&opened](HWND, std::u16string_view path) {
                opened.emplace_back(path);
                return TRUE;
            });
            const std::size_t missed = answers.MissedChoices().size();
            Activate(frame);
            ChooseFromMenuBar(answers, frame, "Help", QStringLiteral("Contents"));
            PumpUntil([&] { return !opened.empty() || QApplication::activeModalWidget(); }, std::chrono::seconds(20));
            EXPECT_EQ(answers.MissedChoices().size(), missed) << MissedSince(answers, missed);
            ASSERT_EQ(opened.size(), 1u) << "Help > Contents opened no page"
                                         << (answers.DialogTexts().empty() ? std::string()
                                                                           : ": " + answers.DialogTexts().back().toStdString());
            const fs::path page(orquil::text::Utf16ToUtf8(opened.front()));
            EXPECT_EQ(page.parent_path(), pages);
            ASSERT_TRUE(fs::is_regular_file(page)) << page;
            QTextBrowser shown;
            shown.setSearchPaths({QString::fromStdString(pages.string())});
            shown.setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
            shown.resize(800, 600);
            EXPECT_FALSE(shown.documentTitle().isEmpty()) << "the page has no title";
            EXPECT_TRUE(shown.toPlainText().contains(QStringLiteral("Manage"))) << "the page names no mode";
            shown.grab().save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/day-help-contents.png"));
            orquil::dialogs::SetShellOpenerForTest({});
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
        }

        Step("write two pictures into a disc image file from the burn basket");
        {
            // The user picks two pictures, chooses Edit > Add to Burn Basket and Tools > Create >
            // CD/DVD..., chooses the disc image file as the writer and presses Burn, names the file
            // (in place of the file dialog) and closes the wizard with Finish once it is written.
            const fs::path image = m_home / "Documents" / "summer disc.iso";
            CBurnWizardDialog::SetImageFileChooser(
                [&image](QWidget*, const std::u16string&, std::u16string& path) {
                    path = image.u16string();
                    return true;
                });
            const std::size_t missed = answers.MissedChoices().size();
            [&] {
                ASSERT_TRUE(PickFirstPictures(frame, 2)) << "fewer than two pictures to pick";
                ChooseFromMenuBar(answers, frame, "Edit", QStringLiteral("Add to Burn Basket"));
                answers.AnswerNextDialog(QStringLiteral("Burn"), QStringLiteral("Disc image file (ISO): [DVD]"));
                answers.AnswerNextDialog(QStringLiteral("Finish"));
                ChooseFromMenuBar(answers, frame, "Tools", QStringLiteral("Create|CD/DVD..."));
                ExpectAnsweredAsQueued(answers, missed, "the burn wizard does not close with Finish",
                                       std::chrono::seconds(120));
                ASSERT_TRUE(fs::is_regular_file(image)) << "no disc image at " << image;
                // Another program reads it as an ISO 9660 image holding the two pictures.
                int status = -1;
                const std::string listing = orquil::test::RunProgram(
                    {"/usr/bin/xorriso", "-indev", image.string(), "-find", "/", "-type", "f"}, &status);
                EXPECT_EQ(status, 0) << listing;
                const std::regex picture("'/[^'\\n]+\\.jpg'");
                EXPECT_EQ(std::distance(std::sregex_iterator(listing.begin(), listing.end(), picture),
                                        std::sregex_iterator()),
                          2)
                    << "the image does not list the two pictures: " << listing;
            }();
            CBurnWizardDialog::SetImageFileChooser({});
            answers.ForgetPending();
            answers.ForgetMissedSince(missed);
            Activate(frame);
            // The basket was never saved to a file: leaving, the user does not keep it.
            answers.AnswerNextDialog(QStringLiteral("No"));
        }

        Step("quit again");
        EXPECT_EQ(Quit(frame), 0);
        program.Exit();
    }
    // Beside the sort-field picker, the keyword and category dialogs, the delete's question, the
    // three writes' choices and summaries, the metadata copy's choice and the question to keep the
    // edited picture twice, the two pages of the batch resize's wizard, the three pages of the batch
    // run's wizard twice (the signature and the resize to half a megapixel), the web album's wizard with its
    // question to make the output folder, the print dialog, the five pages of the PDF wizard, and
    // the slideshow builder's note on its engine and its six pages, and the import's folder chooser
    // and its dialog, and the batch rotate's wizard answered four times with its options dialog
    // between, and the recipe's name,
    // its choice and the two questions to keep the drawn pictures, and the burn wizard answered twice
    // with the question not to keep the burn basket, which the day asked for.
    EXPECT_LE(answers.DialogsSeen().size(), 54u) << "only the start-up panels opened unasked";
}

// A print asked for on the command line runs while the program starts: its preview already goes
// through the colour manager of the monitor the dialog lies on.
TEST_F(PhotographersDay, APrintFromTheCommandLinePreviewsForTheMonitor)
{
    orquil::display::SetDisplayDeviceProvider(nullptr);
    UserAnswers answers;
    bool ran = false;
    bool managed = false;
    using orquil::print::PrintRequest;
    PrintRequest::SetDialogRunner([&](orquil::print::CPrintDlg& dialog) {
        ran = true;
        managed = !dialog.PreviewColorManager().IsNull();
        dialog.reject();
        return 0;
    });
    {
        CProgramStartUp program;
        std::string name = "OrquilVantor7";
        std::string print = "/p";
        std::string picture = (m_day / "IMG_0001.jpg").string();
        char* argv[] = {name.data(), print.data(), picture.data(), nullptr};
        program.App().SetExecutablePath(ORQUIL_PROGRAM);
        program.Start(CProgramStartUp::CommandLineOf(3, argv));
        program.Exit();
    }
    PrintRequest::SetDialogRunner({});
    ASSERT_TRUE(ran) << "no print dialog opened";
    EXPECT_TRUE(managed) << "the preview had no monitor to draw for";
}

} // namespace
