/*
 * Runs the window that compares up to four pictures of a chosen set, with a thumbnail list below
 * and a properties panel for a single picture. After construction LoadComparison fills the list
 * and the panes; from then on menus, buttons and the wheel go through RunCommand, which asks
 * GetCommandState first, while the list and the panes report back as messages to WindowProc. Three
 * numberings meet here: the pane, the entry's index in m_session and the item's index in the list,
 * the last two joined by the entry's id. A picture travels from ShowEntryInPane through
 * LoadImageForEntry to CImageBar, which owns the views and, in single-image mode, a small cache.
 * Settings are read when the window is built and written back once, on closing or in the
 * destructor.
 */
#include "tools/compare/CImageComparator.h"

#include "browser/DirEntriesDataObject.h"
#include "browser/IBrowser.h"
#include "core/FileTrash.h"
#include "core/LocaleFormat.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/SaverDocument.h"
#include "core/CMultiMonitorColorManager.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/CompareToneCurve.h"
#include "imaging/filters/adjust/YCbCrRows.h"
#include "options/COptions.h"
#include "options/CompareOptions.h"
#include "options/BrowserOptions.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/EntrySaveCopy.h"
#include "options/ModeOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "tools/compare/CImageViewFrame.h"
#include "tools/compare/CategoryMenu.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CategoryDialogs.h"
#include "filemodel/CCategoryManager.h"
#include "metadata/MetadataIDTextBuilder.h"
#include "tools/compare/CDlgComparePropsMain.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/HelpPages.h"
#include "tools/compare/ComparatorPlacement.h"
#include "core/ProgramKey.h"
#include "core/ui/WindowState.h"
#include "platform/registry/Registry.h"
#include "tools/compare/CompareMessages.h"
#include "tools/compare/PropertyCompare.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/sliders/HistogramDisplay.h"
#include "properties/editors/CPropertyList.h"
#include "properties/editors/CPropertyListItem.h"
#include "imageview/ImageView.h"
#include "imageview/MagnifyWindow.h"
#include "imageview/SurveyWindow.h"
#include "options/ViewerOptions.h"
#include "panes/CMagnifyBar.h"
#include "ui/ColorSchemes.h"
#include "viewer/CZoomToDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QDropEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLinearGradient>
#include <QStyle>
#include <QTextBlockFormat>
#include <QPainter>
#include <QPushButton>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

using namespace orquil::compare;

namespace {

/// The help topic of a part of the window, on the widget that holds that part.
constexpr char kHelpTopicProperty[] = "orquilHelpTopic";
// Arrives with WM_COMPARE_OTHER_COMMAND and opens the preview; other numbers in that message are
// taken as category commands.
constexpr WPARAM kPreviewCommand = 23066;
constexpr UINT kTextCannotOpen = 1511;
/// The workspace section of the window's docking state and the panel's splitter and tab.
constexpr char16_t kSectionName[] = u"\\Comparator";
// Given to both saveState and restoreState. Qt refuses a state saved under another number, so
// raising it makes stored layouts of the old arrangement fall back to the default.
constexpr int kDockingVersion = 1;

std::u16string SectionPath()
{
    return std::u16string(kProgramRegistryKey) + kSectionName;
}

// Asks for the size first and the bytes second. It returns nothing when the key or value is
// missing, when the value is not binary, or when it is 1 MiB (1 << 20 bytes) or larger, so a
// damaged entry can't cause a huge allocation.
std::optional<QByteArray> ReadBinary(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    DWORD type = 0;
    std::optional<QByteArray> value;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size < (1u << 20)) {
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS) {
            // The second query reports how many bytes it really wrote, and the array is cut to
            // that in case the value shrank between the two calls.
            bytes.resize(static_cast<qsizetype>(size));
            value = bytes;
        }
    }
    RegCloseKey(key);
    return value;
}

// Returns the fallback when the key or the value is missing, when the value does not fit a DWORD,
// or when it is stored under another type. The caller still has to limit the range.
DWORD ReadDword(const char16_t* name, DWORD fallback)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return fallback;
    DWORD value = fallback;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        value = fallback;
    RegCloseKey(key);
    return value;
}

// Stores the three layout values under the window's section and creates the section on first use.
// If the key can't be opened nothing is written, and the next window starts from the defaults.
void WriteValues(const QByteArray& docking, DWORD splitter, DWORD tab)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"DockingState", 0, REG_BINARY, reinterpret_cast<const BYTE*>(docking.constData()),
                   static_cast<DWORD>(docking.size()));
    RegSetValueExW(key, u"SplitterPos", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&splitter), sizeof splitter);
    RegSetValueExW(key, u"ActiveTab", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tab), sizeof tab);
    RegCloseKey(key);
}

RECT ToRect(const QRect& rect)
{
    // The right and bottom edges of a RECT lie just outside it, while QRect::right() is the last
    // column inside. For left 0 and width 800 this gives 800, where right() would give 799.
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// One runner for the whole process that takes the place of the dialog's exec; while it is empty
// the real dialog runs. The zoom and save-as runners below follow the same pattern.
std::function<bool(CDlgComparePropsMain&)>& PropsDialogRunner()
{
    static std::function<bool(CDlgComparePropsMain&)> runner;
    return runner;
}

std::function<bool(CZoomToDlg&)>& ZoomDialogRunner()
{
    static std::function<bool(CZoomToDlg&)> runner;
    return runner;
}

std::function<bool(SaveAsRequest&)>& SaveAsRunner()
{
    static std::function<bool(SaveAsRequest&)> runner;
    return runner;
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

/// A text of the language bundle.
QString T(UINT id);

/// The name of colour label 1-5, a numbered one when the preset has none.
QString LabelText(int label)
{
    // A label without a name gets the numbered text, in which %d becomes the label: label 3 gives
    // the text with a 3 in it.
    const QString name = Q(GetColorLabelMapper().GetLabelName(label));
    return name.isEmpty() ? T(23009).replace(QStringLiteral("%d"), QString::number(label)) : name;
}

QString T(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

std::u16string U(const std::string& text)
{
    return orquil::text::Utf8ToUtf16(text);
}

} // namespace

namespace orquil::compare {

/// The pane window: the view inside a four-pixel band that frames the active pane, over a
/// gradient of the colour scheme. It keeps the point of the picture at the view's centre, as
/// fractions of the picture, so that a new picture can show the same part of the scene.
class CComparatorViewWnd : public QWidget {
public:
    explicit CComparatorViewWnd(QWidget* parent) : QWidget(parent) {}
    void SetView(ImageView* view) { m_view = view; }
    void SetActive(bool active)
    {
        // Relayout calls this for every pane each time, so an unchanged state must not cause a
        // repaint.
        if (m_active == active)
            return;
        m_active = active;
        update();
    }
    void SetColours(const QColor& top, const QColor& bottom, const QColor& frame)
    {
        m_top = top;
        m_bottom = bottom;
        m_frame = frame;
        update();
    }

    /// The view takes the picture's size at its zoom, centred in the pane less its frame band;
    /// larger than that, it fills the inner area and scrolls.
    void FitView()
    {
        if (!m_view)
            return;
        Image* image = m_view->GetImage();
        // An empty pane hides its view, and what remains visible is the gradient painted by this
        // window.
        if (!image) {
            m_view->hide();
            return;
        }
        if (image->GetWidth(-1) < 1)
            return;
        const double zoom = m_view->GetZoom();
        // Adding 0.5 before the cast rounds to the nearest pixel: 1001 pixels at zoom 0.5 are
        // 500.5 and become 501.
        const int w = static_cast<int>(image->GetNativeWidth(-1) * zoom + 0.5);
        const int h = static_cast<int>(image->GetNativeHeight(-1) * zoom + 0.5);
        const int innerWidth = width() - 2 * kFrame;
        const int innerHeight = height() - 2 * kFrame;
        // The frame width is the least offset, so the view can't cover the band. In a pane 808
        // wide the inner width is 800: a picture of 1000 pixels gives max(4, -100) = 4 for x and
        // min(800, 1000) = 800 for the width, and the rest is reached by scrolling.
        m_view->setGeometry(std::max(kFrame, (innerWidth - w) / 2), std::max(kFrame, (innerHeight - h) / 2),
                            std::max(std::min(innerWidth, w), 0), std::max(std::min(innerHeight, h), 0));
        m_view->show();
    }

    // Stores which point of the picture lies at the middle of the view, as a fraction of its size.
    // Without a picture or a usable zoom the last recorded point stays, so it survives a pane that
    // is empty for a while.
    void RecordCentre()
    {
        Image* image = m_view ? m_view->GetImage() : nullptr;
        const double zoom = m_view ? m_view->GetZoom() : 0.0;
        if (!image || zoom <= 0 || image->GetWidth(-1) < 1 || image->GetHeight(-1) < 1)
            return;
        const POINT scroll = m_view->GetScrollPosition();
        // Half the view plus the scroll, divided by the zoom, is a picture coordinate. A view 400
        // wide, scrolled by 200 at zoom 0.5, gives (200 + 200) / 0.5 = 800, which is 0.5 of a
        // picture 1600 wide.
        const int px = static_cast<int>((m_view->width() / 2 + scroll.x) / zoom);
        const int py = static_cast<int>((m_view->height() / 2 + scroll.y) / zoom);
        m_centreX = static_cast<double>(px) / image->GetWidth(-1);
        m_centreY = static_cast<double>(py) / image->GetHeight(-1);
    }

    /// Scrolls the view so that the recorded point lies at its centre; the other panes stay.
    void RestoreCentre()
    {
        Image* image = m_view ? m_view->GetImage() : nullptr;
        if (!image)
            return;
        const double zoom = m_view->GetZoom();
        const POINT scroll = m_view->GetScrollPosition();
        const int ix = static_cast<int>(image->GetNativeWidth(-1) * m_centreX);
        const int iy = static_cast<int>(image->GetNativeHeight(-1) * m_centreY);
        // The recorded point in view coordinates. For the fraction 0.5, a width of 1600, zoom 0.5
        // and no scroll this is 0.5 * 800 = 400; less half of a 400 wide view, the scroll below
        // moves by 200.
        const int x = static_cast<int>(zoom * ix - scroll.x);
        const int y = static_cast<int>(zoom * iy - scroll.y);
        POINT applied{};
        // The qualified call goes past the override in CCImageView, which would hand the same
        // movement to the other panes.
        m_view->ImageView::ScrollBy(&applied, x - m_view->width() / 2, y - m_view->height() / 2);
        m_view->update();
    }
    double GetCentreX() const { return m_centreX; }
    double GetCentreY() const { return m_centreY; }

protected:
    // The position and size of the view depend on the pane's size, so they are worked out again
    // with each change.
    void resizeEvent(QResizeEvent*) override { FitView(); }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QRect inner = rect();
        // The band is what remains of this fill once the gradient covers the inner rectangle. An
        // inactive pane has its gradient up to the edge, so the view does not move when the active
        // pane changes.
        if (m_active) {
            painter.fillRect(rect(), m_frame);
            inner = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
        }
        QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        painter.fillRect(inner, gradient);
    }

private:
    // Shared by FitView, which keeps the view out of the band, and paintEvent, which draws the
    // band; the two must use the same width.
    static constexpr int kFrame = 4;
    ImageView* m_view = nullptr;
    bool m_active = false;
    QColor m_top = QColor(240, 240, 240);
    QColor m_bottom = QColor(240, 240, 240);
    QColor m_frame = QColor(0, 120, 215);
    // Until RecordCentre has run, the recorded point is the top left corner of the picture.
    double m_centreX = 0.0;
    double m_centreY = 0.0;
};

/// The view of one pane: its scrolling reaches the other panes while the pan lock is on; a
/// position set from the survey window moves only this one.
class CCImageView : public ImageView {
public:
    CCImageView(CComparatorViewWnd* owner, CImageBar& bar, int pane)
        : ImageView(nullptr, owner), m_owner(owner), m_bar(bar), m_pane(pane)
    {
    }
    void ScrollBy(POINT* applied, int dx, int dy) override
    {
        // The caller may pass null for the result, yet the movement is needed below to decide what
        // to do, so it goes into a local first.
        POINT moved{};
        ImageView::ScrollBy(&moved, dx, dy);
        if (applied)
            *applied = moved;
        // A view that moved passes the requested step on, and ScrollOtherPanes records the centres
        // of the shown panes. A view already at its edge passes nothing on, so the other panes do
        // not run ahead of it; its own centre is recorded here.
        if (moved.x != 0 || moved.y != 0)
            m_bar.ScrollOtherPanes(m_pane, dx, dy);
        else
            m_owner->RecordCentre();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // This one message sets an absolute position and is handled here so that it bypasses the
        // override of ScrollBy; the rest goes to the base class.
        if (message != WM_IMAGEVIEW_SCROLL_TO)
            return ImageView::WindowProc(message, wParam, lParam);
        if (const auto* to = reinterpret_cast<const POINT*>(lParam)) {
            const POINT limit = GetMaxScroll();
            const POINT now = GetScrollPosition();
            POINT applied{};
            // The target is limited to the scroll range and turned into a step. With a limit of
            // 500, a target of 700 and a current position of 100 the step is 500 - 100 = 400. The
            // inner max keeps the range valid when the limit is negative, since std::clamp needs
            // its low bound not above its high one.
            ImageView::ScrollBy(&applied, std::clamp<int>(to->x, 0, std::max<int>(limit.x, 0)) - now.x,
                                std::clamp<int>(to->y, 0, std::max<int>(limit.y, 0)) - now.y);
            m_owner->RecordCentre();
        }
        return 0;
    }

private:
    CComparatorViewWnd* m_owner;
    CImageBar& m_bar;
    int m_pane;
};

CCompareMenu::CCompareMenu(QWidget* parent) : QWidget(parent)
{
    m_document.setDocumentMargin(1);
}

// Replaces the caption. The old text is cleared before the new one is parsed, so text that can't
// be parsed leaves an empty caption and the result false, not the caption of the picture before.
bool CCompareMenu::SetRichText(const std::u16string& rtf)
{
    m_document.clear();
    const std::optional<std::vector<CaptionRun>> runs = ParseCaptionRtf(rtf);
    if (!runs) {
        update();
        return false;
    }
    QTextCursor cursor(&m_document);
    // Centred lines in the scheme's caption colour.
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    // Set before the first insertion, so the paragraphs that the runs open inherit the centring.
    cursor.setBlockFormat(block);
    const COLORREF text = GetSchemeColor(143);
    for (const CaptionRun& run : *runs) {
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setForeground(QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
        cursor.insertText(Q(run.text), format);
    }
    update();
    return true;
}

void CCompareMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const COLORREF background = GetSchemeColor(145);
    painter.fillRect(rect(), QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    // Lines can be centred only within a known width, so the width is set at each painting and
    // follows the pane.
    m_document.setTextWidth(width());
    m_document.drawContents(&painter, rect());
}

namespace {

/// A pane's button bar: a vertical gradient of the scheme's bar colours behind its buttons.
class CCompareButtonBar final : public QWidget {
public:
    explicit CCompareButtonBar(QWidget* parent) : QWidget(parent)
    {
        // The buttons' texts in the captions' colour, which the scheme sets off against the bar.
        const COLORREF c = GetSchemeColor(143);
        // Changing the palette of the bar is enough, as its buttons inherit it.
        QPalette palette = this->palette();
        palette.setColor(QPalette::ButtonText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        palette.setColor(QPalette::WindowText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto colour = [](int entry) {
            const COLORREF c = GetSchemeColor(entry);
            return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
        };
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, colour(145));
        gradient.setColorAt(1, colour(146));
        QPainter(this).fillRect(rect(), gradient);
    }
};

} // namespace

// The widgets and settings of one pane. The raw pointers are not owned here: the widgets have the
// bar, or a widget inside it, as their Qt parent, and the destructor of the bar releases the view
// explicitly.
struct CImageBar::Slot {
    std::shared_ptr<CMultiMonitorColorManager> colours;
    CComparatorViewWnd* window = nullptr;
    CCImageView* view = nullptr;
    CCompareMenu* caption = nullptr;
    HistogramDisplay* histogram = nullptr;
    QWidget* buttons = nullptr;
    QToolButton* previous = nullptr;
    QToolButton* next = nullptr;
    /// The pane's own zoom, keep, remove, delete and save-as buttons, with their commands.
    std::vector<std::pair<int, QToolButton*>> commands;
};

// Builds the widgets of the highest number of panes at once. Changing the layout later shows,
// hides and moves them, so a pane index stays valid for the life of the bar and the signal
// handlers can capture it.
CImageBar::CImageBar(CImageComparator& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("ComparePaneSet"));
    for (int i = 0; i < kMaxPanes; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->window = new CComparatorViewWnd(this);
        slot->view = new CCImageView(slot->window, *this, i);
        // The view needs its window as the parent, and the window needs the view to place it, so
        // the second link is made after both exist.
        slot->window->SetView(slot->view);
        slot->view->SetRowOrder(1);
        // Mouse, drag and menu events of both the view and the window around it come to
        // eventFilter, because the active pane has to change wherever in the pane the user clicks.
        slot->view->installEventFilter(this);
        // Without tracking, Qt sends mouse moves just while a button is down, and the magnifier
        // could not follow the cursor.
        slot->view->setMouseTracking(true);
        slot->window->installEventFilter(this);
        slot->window->setAcceptDrops(true);
        slot->caption = new CCompareMenu(this);
        slot->histogram = new HistogramDisplay(this);
        slot->histogram->Create({}, RECT{0, 0, 0, 0}, this, 0);
        slot->histogram->SetMargins(5, 5, 5, 5);
        slot->buttons = new CCompareButtonBar(this);
        slot->buttons->setObjectName(QStringLiteral("PaneButtonBar%1").arg(i));
        auto* layout = new QHBoxLayout(slot->buttons);
        layout->setContentsMargins(2, 0, 2, 0);
        slot->previous = new QToolButton(slot->buttons);
        slot->previous->setArrowType(Qt::LeftArrow);
        slot->previous->setToolTip(T(23054));
        slot->next = new QToolButton(slot->buttons);
        slot->next->setArrowType(Qt::RightArrow);
        slot->next->setToolTip(T(23055));
        layout->addWidget(slot->previous);
        layout->addStretch(1);
        struct PaneButton {
            int command;
            UINT tip;
            const char* text;
            QStyle::StandardPixmap icon;
        };
        const PaneButton paneButtons[] = {
            {kCmdZoomIn, 23023, "+", QStyle::SP_CustomBase},
            {kCmdZoomOut, 23024, "\u2212", QStyle::SP_CustomBase},
            {kCmdToggleKeep, 23047, "", QStyle::SP_DialogApplyButton},
            {kCmdRemove, 23046, "", QStyle::SP_DialogCloseButton},
            {kCmdDelete, 23015, "", QStyle::SP_TrashIcon},
            {kCmdSaveAs, 23014, "", QStyle::SP_DialogSaveButton},
        };
        for (const PaneButton& b : paneButtons) {
            auto* button = new QToolButton(slot->buttons);
            button->setObjectName(QStringLiteral("PaneCommand%1").arg(b.command));
            button->setToolTip(T(b.tip));
            // SP_CustomBase serves as the mark for a button without a standard icon; such a button
            // shows its text instead.
            if (b.icon != QStyle::SP_CustomBase)
                button->setIcon(style()->standardIcon(b.icon));
            else
                button->setText(QString::fromUtf8(b.text));
            button->setCheckable(b.command == kCmdToggleKeep);
            button->setAutoRaise(true);
            layout->addWidget(button);
            const int command = b.command;
            // The pane becomes the active one first: the command acts on the active pane.
            QObject::connect(button, &QToolButton::clicked, this, [this, i, command] {
                m_frame.SetActivePane(i);
                m_frame.RunCommand(command);
                // RunCommand may refuse and return early, without bringing the buttons up to date.
                // A checkable button has already flipped itself on the click, so its state is set
                // from the real one here.
                UpdatePaneButtons();
            });
            slot->commands.emplace_back(command, button);
        }
        layout->addStretch(1);
        layout->addWidget(slot->next);
        QObject::connect(slot->previous, &QToolButton::clicked, this, [this, i] { m_frame.ShowNextImage(i, false); });
        QObject::connect(slot->next, &QToolButton::clicked, this, [this, i] { m_frame.ShowNextImage(i, true); });
        m_slots[static_cast<std::size_t>(i)] = std::move(slot);
    }
    Relayout(0);
}

// Clears the cache before the views. A cached picture that a view still shows becomes the property
// of that view, and the SetImage with null below lets go of it. The filters come off first, so no
// event of a view on its way out reaches this object.
CImageBar::~CImageBar()
{
    // The views take over what they show; the rest of the cache goes.
    ClearImageCache();
    for (auto& slot : m_slots) {
        slot->view->removeEventFilter(this);
        slot->window->removeEventFilter(this);
        slot->view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        slot->view->Release();
    }
}

// Returns null for a pane outside 0 to kMaxPanes - 1. A pane that exists but is hidden in the
// current layout still gives its view, which lets callers empty panes beyond the shown ones.
ImageView* CImageBar::GetView(int pane) const
{
    return pane >= 0 && pane < kMaxPanes ? m_slots[static_cast<std::size_t>(pane)]->view : nullptr;
}

CCompareMenu* CImageBar::GetCaption(int pane) const
{
    return pane >= 0 && pane < kMaxPanes ? m_slots[static_cast<std::size_t>(pane)]->caption : nullptr;
}

HistogramDisplay* CImageBar::GetHistogram(int pane) const
{
    return pane >= 0 && pane < kMaxPanes ? m_slots[static_cast<std::size_t>(pane)]->histogram : nullptr;
}

QWidget* CImageBar::GetPaneWindow(int pane) const
{
    return pane >= 0 && pane < kMaxPanes ? m_slots[static_cast<std::size_t>(pane)]->window : nullptr;
}

QWidget* CImageBar::GetButtonBar(int pane) const
{
    return pane >= 0 && pane < kMaxPanes ? m_slots[static_cast<std::size_t>(pane)]->buttons : nullptr;
}

// Gives each part of each pane its place for the given number of panes and brings the buttons and
// the active band up to date. It works from the current size, captions and switches, so it has to
// run again after a change to one of these; SetHistogramOptions does so itself, while the caption
// and button switches leave it to their callers.
void CImageBar::Relayout(int count)
{
    m_paneCount = count;
    int captionHeight = 0;
    if (m_showCaptions && count > 0) {
        std::vector<int> widths;
        const QFontMetrics metrics(font());
        for (int i = 0; i < count; ++i) {
            const QString text = m_slots[static_cast<std::size_t>(i)]->caption->GetPlainText();
            // The width of a caption is estimated from its length, not measured. One pane counts
            // with the average character; several count with the widest, which errs towards more
            // lines and so towards a caption that is not cut off.
            widths.push_back(static_cast<int>(text.size()) *
                             (count == 1 ? metrics.averageCharWidth() : metrics.maxWidth()));
        }
        // A window not yet laid out can have width 0, so at least 1 is passed on. The next line
        // keeps room for one line of text and its margins even when the captions are empty.
        captionHeight = orquil::compare::CaptionHeight(count, widths, std::max(width(), 1), metrics.height());
        captionHeight = std::max(captionHeight, metrics.height() + 2);
    }
    const std::vector<PaneParts> parts =
        LayoutPanes(count, width(), height(), captionHeight, m_showButtons, m_showHistograms);
    for (int i = 0; i < kMaxPanes; ++i) {
        Slot& slot = *m_slots[static_cast<std::size_t>(i)];
        // LayoutPanes returns the parts of the shown panes; a slot beyond them has its four
        // widgets hidden below.
        const bool shown = i < static_cast<int>(parts.size());
        const auto place = [](QWidget* widget, const PaneRect& rect, bool visible) {
            widget->setGeometry(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
            // A part that got no room is hidden and not left as a sliver, even when its switch is
            // on.
            widget->setVisible(visible && rect.width > 0 && rect.height > 0);
        };
        if (shown) {
            const PaneParts& p = parts[static_cast<std::size_t>(i)];
            place(slot.window, p.view, true);
            place(slot.histogram, p.histogram, m_showHistograms);
            place(slot.caption, p.caption, m_showCaptions);
            place(slot.buttons, p.buttons, m_showButtons);
        } else {
            slot.window->hide();
            slot.histogram->hide();
            slot.caption->hide();
            slot.buttons->hide();
        }
        // With a single pane there is nothing to tell apart, so the band is left out.
        slot.window->SetActive(i == m_frame.GetSession().GetActivePane() && count > 1);
        // The arrows are enabled when there is a picture to go to that no other pane shows.
        // Testing shown first spares hidden panes the walk through the list.
        slot.previous->setEnabled(shown && m_frame.FindOtherImage(i, false) >= 0);
        slot.next->setEnabled(shown && m_frame.FindOtherImage(i, true) >= 0);
    }
    UpdatePaneButtons();
    update();
}

void CImageBar::UpdatePaneButtons()
{
    // The buttons ask for the state of their own pane, not of the active one, so Remove can be
    // available in one pane and greyed in the empty one beside it.
    for (int i = 0; i < kMaxPanes; ++i)
        for (const auto& [command, button] : m_slots[static_cast<std::size_t>(i)]->commands) {
            const CommandState state = m_frame.GetPaneCommandState(i, command);
            button->setEnabled(state.enabled);
            button->setChecked(state.checked);
        }
}

QToolButton* CImageBar::GetPaneButton(int pane, int command) const
{
    if (pane < 0 || pane >= kMaxPanes)
        return nullptr;
    for (const auto& [id, button] : m_slots[static_cast<std::size_t>(pane)]->commands)
        if (id == command)
            return button;
    return nullptr;
}

// Sets which curves the histograms show and whether they show at all. The switch is stored first,
// because UpdatePaneHistogram does nothing while it is off; the layout comes last, since the
// histograms take room from the pictures.
void CImageBar::SetHistogramOptions(bool show, bool grey, bool red, bool green, bool blue)
{
    m_showHistograms = show;
    // Stored with grey first, while SetShownCurves takes grey last. That is why
    // UpdatePaneHistogram passes the indices 1, 2, 3 and 0.
    m_channels = {grey, red, green, blue};
    for (int i = 0; i < kMaxPanes; ++i) {
        m_slots[static_cast<std::size_t>(i)]->histogram->SetShownCurves(red, green, blue, grey);
        UpdatePaneHistogram(i);
    }
    Relayout(m_paneCount);
}

// Takes over the picture in every case: it is deleted when there is no such pane, goes to the
// cache while caching is on, and otherwise to the view. The caller must not use it for ownership
// afterwards. A null picture empties the pane.
void CImageBar::SetPaneImage(int pane, Image* image, bool useEmbeddedPreview)
{
    ImageView* view = GetView(pane);
    if (!view) {
        delete image;
        return;
    }
    // A picture handed over undecoded is decoded here, so what follows can ask for its pixels;
    // useEmbeddedPreview picks the mode of that request.
    if (image && !image->IsPageDecoded(-1)) {
        ImageDecodeRequest request;
        request.bitsPerPixel = 24;
        request.mode = useEmbeddedPreview ? 4 : 1;
        image->Decode(request);
    }
    if (image && m_caching && pane == 0) {
        // Shown before it is cached. CacheImage may push out the picture that the pane showed
        // until now, and DropCached then finds that no view needs it any more.
        ShowInPane(pane, image, false);
        CacheImage(std::unique_ptr<Image>(image));
        return;
    }
    ShowInPane(pane, image, true);
}

// Puts a picture in the view and brings along what depends on it: the view's size, the colour
// profile and the histogram. With owned false the picture stays the property of the cache, and the
// view must not delete it.
void CImageBar::ShowInPane(int pane, Image* image, bool owned)
{
    ImageView* view = GetView(pane);
    // A cached picture keeps its decoded pages when the view moves on.
    const DWORD keep = m_caching ? kSetImageKeepOldPages : 0;
    if (image)
        view->SetImage(image, kSetImageNoRepaint | keep | (owned ? kSetImageTakeOwnership : 0), 0);
    else
        view->SetImage(static_cast<Image*>(nullptr), keep, -1);
    static_cast<CComparatorViewWnd*>(GetPaneWindow(pane))->FitView();
    // Each pane shows its picture through the picture's own colour profile.
    const char16_t* source = image && image->GetSource() ? image->GetSource()->GetName() : nullptr;
    // A picture without a source name gives an empty path, which ApplyProfile treats as having no
    // profile of its own.
    ApplyProfile(pane, source ? std::u16string(source) : std::u16string());
    UpdatePaneHistogram(pane);
}

// Turning caching off empties the cache first; a picture still on the screen passes to its view
// and stays visible. Pictures shown from then on belong to their views from the start.
void CImageBar::SetCaching(bool on)
{
    if (!on)
        ClearImageCache();
    m_caching = on;
}

// Compares the full source path of the cached pictures and returns a pointer that the cache still
// owns. It can become invalid with the next CacheImage or ClearImageCache.
Image* CImageBar::FindCachedImage(const std::u16string& path) const
{
    Image* found = nullptr;
    for (const std::unique_ptr<Image>& image : m_cache) {
        const char16_t* source = image && image->GetSource() ? image->GetSource()->GetName() : nullptr;
        if (source && path == source)
            found = image.get();
    }
    return found;
}

bool CImageBar::ShowCachedImage(int pane, const std::u16string& path)
{
    Image* image = FindCachedImage(path);
    if (!image || !GetView(pane))
        return false;
    // A cached picture can have lost its decoded pages, so they are made again before it shows.
    if (!image->IsPageDecoded(-1)) {
        ImageDecodeRequest request;
        request.bitsPerPixel = 24;
        request.mode = 1;
        image->Decode(request);
    }
    ShowInPane(pane, image, false);
    return true;
}

// Puts the picture at the front of four places and pushes the others back by one; the one in the
// last place leaves. Showing a cached picture again does not move it, so the order is that of
// loading: with a, b, c and d loaded, loading e drops a even if a was shown last.
void CImageBar::CacheImage(std::unique_ptr<Image> image)
{
    std::unique_ptr<Image> oldest = std::move(m_cache[3]);
    for (std::size_t i = 3; i > 0; --i)
        m_cache[i] = std::move(m_cache[i - 1]);
    m_cache[0] = std::move(image);
    // Dropped at the end, when the array is whole again.
    DropCached(std::move(oldest));
}

// Ends the cache's ownership of a picture. If a view still shows it, the same picture is set again
// with ownership, so the view keeps it alive and deletes it later; otherwise its pages are
// released and it is destroyed at the end of this method.
void CImageBar::DropCached(std::unique_ptr<Image> image)
{
    if (!image)
        return;
    for (int pane = 0; pane < kMaxPanes; ++pane) {
        ImageView* view = GetView(pane);
        if (view && view->GetImage() == image.get()) {
            view->SetImage(image.release(), kSetImageNoRepaint | kSetImageTakeOwnership, -1);
            return;
        }
    }
    image->ReleasePages(false);
}

void CImageBar::ClearImageCache()
{
    // Moving out of the array leaves null in each place, so the cache counts as empty afterwards.
    for (std::unique_ptr<Image>& image : m_cache)
        DropCached(std::move(image));
}

int CImageBar::GetCachedCount() const
{
    return static_cast<int>(std::count_if(m_cache.begin(), m_cache.end(), [](const auto& image) { return image != nullptr; }));
}

// Gives each pane a colour manager of its own, since the panes can show pictures with different
// profiles at the same time. Until this has run ApplyProfile does nothing, so it belongs before
// the first picture.
void CImageBar::SetColorManagement(COptions* options)
{
    if (!options)
        return;
    const ColorOptionsRef colorOptions(options->GetColorMgtOptions());
    m_profiles = std::make_unique<CImageProfileResolver>(colorOptions);
    for (int i = 0; i < kMaxPanes; ++i) {
        Slot& slot = *m_slots[static_cast<std::size_t>(i)];
        slot.colours =
            std::make_shared<CMultiMonitorColorManager>(colorOptions, CMultiMonitorColorManager::Display, nullptr);
        slot.view->SetColourManager(slot.colours);
    }
}

void CImageBar::SetQualityRender(bool on)
{
    for (int i = 0; i < kMaxPanes; ++i)
        m_slots[static_cast<std::size_t>(i)]->view->SetDisplayFilter(on);
}

// Looks up the colour profile of the file and hands it to the manager of this pane. An empty path,
// or a file that can't be opened as a document, leaves the profile name empty, so the profile of
// the picture before does not stay in force.
void CImageBar::ApplyProfile(int pane, const std::u16string& path)
{
    if (pane < 0 || pane >= kMaxPanes)
        return;
    Slot& slot = *m_slots[static_cast<std::size_t>(pane)];
    if (!slot.colours || !m_profiles)
        return;
    std::u16string profile;
    if (!path.empty())
        if (std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path))
            profile = m_profiles->GetProfilePath(document.get());
    slot.colours->ApplyToAll(CString(profile), kColorFormatBGR8);
    // Set again although it is the same manager, so that the view takes note of the profile just
    // applied.
    slot.view->SetColourManager(slot.colours);
}

// Does no work while the histograms are hidden; SetHistogramOptions calls it for each pane when
// they are turned on. A pane without a decoded picture hands over an empty one, which clears the
// old curve.
void CImageBar::UpdatePaneHistogram(int pane)
{
    HistogramDisplay* histogram = GetHistogram(pane);
    ImageView* view = GetView(pane);
    if (!histogram || !view || !m_showHistograms)
        return;
    Image* image = view->GetImage();
    const CDIBPtr picture = image && image->IsPageDecoded(-1) ? image->GetPageDIB(-1) : CDIBPtr();
    histogram->SetImage(picture);
    histogram->SetShownCurves(m_channels[1], m_channels[2], m_channels[3], m_channels[0]);
    histogram->update();
}

// Zooms one pane, with percent as 100 for actual size. A value of 0 or less is ignored, and the
// fit methods rely on that: they return 0 for an empty pane.
void CImageBar::SetZoom(double percent, int pane)
{
    ImageView* view = GetView(pane);
    if (!view || !view->GetImage() || percent <= 0)
        return;
    // The point of the picture at the view's centre stays there.
    const double before = view->GetZoom();
    const POINT scroll = view->GetScrollPosition();
    // The middle of the view in picture coordinates. With a scroll of 100, a view 400 wide and
    // zoom 1 this is 300; at zoom 2 the same point lies at 600, so the scroll wanted below is 600
    // - 200 = 400.
    const double centreX = before > 0 ? (scroll.x + view->width() / 2.0) / before : 0.0;
    const double centreY = before > 0 ? (scroll.y + view->height() / 2.0) / before : 0.0;
    view->SetZoom(percent / 100.0, false);
    // Has to come between the zoom and the scrolling: it changes the size of the view, and with it
    // where the middle lies.
    static_cast<CComparatorViewWnd*>(GetPaneWindow(pane))->FitView();
    if (before > 0) {
        const double after = view->GetZoom();
        const POINT now = view->GetScrollPosition();
        const int x = std::max(0, static_cast<int>(centreX * after - view->width() / 2.0));
        const int y = std::max(0, static_cast<int>(centreY * after - view->height() / 2.0));
        POINT applied{};
        // The qualified call keeps this movement to the one pane, also while the pan lock is on.
        view->ImageView::ScrollBy(&applied, x - now.x, y - now.y);
    }
    view->update();
}

double CImageBar::GetZoom(int pane) const
{
    ImageView* view = GetView(pane);
    return view && view->GetImage() ? view->GetZoom() : 0.0;
}

// Zooms the active pane, or each shown pane when allPanes is set or no shown pane is active. The
// zoom step starts from each pane's own zoom, so panes with different zooms keep differing. The
// centre is recorded afterwards because rounding and the edges of the picture can shift it.
void CImageBar::ZoomIn(bool allPanes)
{
    const int active = m_frame.GetSession().GetActivePane();
    for (int i = 0; i < m_paneCount; ++i)
        if (allPanes || active < 0 || active >= m_paneCount || i == active)
            if (GetView(i)->GetImage()) {
                SetZoom(ZoomInPercent(GetView(i)->GetZoom()), i);
                RecordCentre(i);
            }
}

void CImageBar::ZoomOut(bool allPanes)
{
    const int active = m_frame.GetSession().GetActivePane();
    for (int i = 0; i < m_paneCount; ++i)
        if (allPanes || active < 0 || active >= m_paneCount || i == active)
            if (GetView(i)->GetImage()) {
                SetZoom(ZoomOutPercent(GetView(i)->GetZoom()), i);
                RecordCentre(i);
            }
}

double CImageBar::GetFitWidthZoom(int pane) const
{
    ImageView* view = GetView(pane);
    Image* image = view ? view->GetImage() : nullptr;
    // Uses the width of the pane's window, not that of the view: the view is as large as the
    // zoomed picture, so its width would depend on the zoom being sought. An empty pane gives 0,
    // which SetZoom ignores.
    return image ? FitWidthZoom(GetPaneWindow(pane)->width(), image->GetNativeWidth(-1)) : 0.0;
}

double CImageBar::GetFitHeightZoom(int pane) const
{
    ImageView* view = GetView(pane);
    Image* image = view ? view->GetImage() : nullptr;
    return image ? FitHeightZoom(GetPaneWindow(pane)->height(), image->GetNativeHeight(-1)) : 0.0;
}

double CImageBar::GetFitZoom(int pane) const
{
    ImageView* view = GetView(pane);
    Image* image = view ? view->GetImage() : nullptr;
    return image ? FitZoom(GetPaneWindow(pane)->width(), GetPaneWindow(pane)->height(), image->GetNativeWidth(-1),
                           image->GetNativeHeight(-1))
                 : 0.0;
}

// Passes a movement of the active pane on to the others while the pan lock is on. A pane that is
// not active leads nobody.
void CImageBar::ScrollOtherPanes(int from, int dx, int dy)
{
    if (m_frame.GetPanLock() && from == m_frame.GetSession().GetActivePane())
        for (int i = 0; i < m_paneCount; ++i)
            if (i != from && GetView(i)->GetImage()) {
                POINT applied{};
                // Calling the base method directly is what ends the chain; the override would call
                // this method again for every pane it reached.
                GetView(i)->ImageView::ScrollBy(&applied, dx, dy);
            }
    // Each centre is taken from where its pane really stands, also where one could not follow.
    for (int i = 0; i < m_paneCount; ++i)
        RecordCentre(i);
}

void CImageBar::RecordCentre(int pane)
{
    if (pane >= 0 && pane < kMaxPanes)
        m_slots[static_cast<std::size_t>(pane)]->window->RecordCentre();
}

void CImageBar::RestoreCentre(int pane)
{
    if (pane >= 0 && pane < kMaxPanes)
        m_slots[static_cast<std::size_t>(pane)]->window->RestoreCentre();
}

// The point as fractions of width and height, so 0.5 and 0.5 mean the middle of the picture. A
// pane outside the range gives the top left corner.
std::pair<double, double> CImageBar::GetRecordedCentre(int pane) const
{
    if (pane < 0 || pane >= kMaxPanes)
        return {0.0, 0.0};
    const CComparatorViewWnd& window = *m_slots[static_cast<std::size_t>(pane)]->window;
    return {window.GetCentreX(), window.GetCentreY()};
}

// Takes the colours from the scheme, except the area behind the picture when the viewer's options
// hold a colour of their own, marked by style 1. It has to run again after a change of scheme,
// since the colours are copied into the panes.
void CImageBar::ApplyColors(COptions* options)
{
    const auto scheme = [](int entry) {
        const COLORREF c = GetSchemeColor(entry);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    COLORREF background = GetSchemeColor(172);
    if (options) {
        auto group = options->GetViewerOptions();
        auto guard = group.GetGuard();
        if (const CViewerOptions* viewer = guard.Lock())
            if (viewer->ViewerBackgroundStyle == 1)
                background = viewer->ViewerBackgroundColour;
    }
    m_background = scheme(145);
    m_separator = scheme(152);
    for (int i = 0; i < kMaxPanes; ++i) {
        Slot& slot = *m_slots[static_cast<std::size_t>(i)];
        slot.view->SetBackgroundColour(background);
        slot.window->SetColours(scheme(146), scheme(145), scheme(10));
    }
    update();
}

void CImageBar::SetExposureWarnings(bool under, bool over, int underThreshold, int overThreshold)
{
    for (int i = 0; i < kMaxPanes; ++i) {
        // The thresholds go in with the lower one first, the switches with the upper one first.
        // The loop covers hidden panes too, so a pane that appears later already has the settings.
        GetView(i)->SetExposureThresholds(underThreshold, overThreshold);
        GetView(i)->SetExposureWarnings(over ? 1 : 0, under ? 1 : 0);
    }
}

void CImageBar::SetResampleMode(int mode)
{
    for (int i = 0; i < kMaxPanes; ++i) {
        GetView(i)->SetResampleLevel(mode);
        GetView(i)->update();
    }
}

// Takes a point in the coordinates of this bar and returns the shown pane whose window holds it,
// or -1 over a caption, a button bar or a separator.
int CImageBar::PaneAt(QPoint point) const
{
    for (int i = 0; i < m_paneCount; ++i)
        if (GetPaneWindow(i)->geometry().contains(point))
            return i;
    return -1;
}

void CImageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Until ApplyColors has run the two colours are invalid, and the palette of the widget stands
    // in for them.
    painter.fillRect(rect(), m_background.isValid() ? m_background : palette().window().color());
    painter.setPen(m_separator.isValid() ? m_separator : palette().color(QPalette::Mid));
    const Separators lines = PaneSeparators(m_paneCount, width(), height());
    for (const int x : lines.vertical)
        painter.drawLine(x, 0, x, height());
    for (const int y : lines.horizontal)
        painter.drawLine(0, y, width(), y);
}

void CImageBar::DropOnPane(int pane, const CDirRefTable& entries)
{
    // Only a single file dropped counts; a picture of the comparison shows there.
    if (entries.GetCount() != 1 || pane < 0 || pane >= m_paneCount)
        return;
    // ShowImageInPane ignores a path that is not part of the comparison and one the pane already
    // shows. The pane becomes the active one in either case.
    m_frame.ShowImageInPane(entries.GetAt(0)->GetPath(true), pane);
    m_frame.SetActivePane(pane);
    Relayout(m_paneCount);
    static_cast<CComparatorViewWnd*>(GetPaneWindow(pane))->FitView();
    GetPaneWindow(pane)->update();
}

// Handles what the panes have in common: drops, the magnifier, activation and the context menu.
// Drag and menu events on a pane end here with true, while mouse moves and presses go on to the
// view, which still needs them for its own scrolling.
bool CImageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        for (int i = 0; i < m_paneCount; ++i) {
            if (watched != GetPaneWindow(i))
                continue;
            // The cast holds for all three event types, because Qt derives the enter and move
            // events of a drag from QDropEvent.
            auto* drop = static_cast<QDropEvent*>(event);
            const auto* data = dynamic_cast<const DirEntriesDataObject*>(drop->mimeData());
            // A drag that does not carry entries of the browser is refused as early as the enter
            // event, so the cursor shows that nothing can be dropped.
            if (!data || data->GetDirEntries().GetCount() == 0) {
                drop->ignore();
                return true;
            }
            // A drop just shows a picture in the pane, so the action is copy; with move the source
            // could take its files for moved away.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (event->type() == QEvent::Drop)
                DropOnPane(i, data->GetDirEntries());
            return true;
        }
    }
    if (event->type() == QEvent::MouseMove)
        for (int i = 0; i < m_paneCount; ++i)
            if (watched == GetView(i))
                m_frame.FollowMagnifier(i, static_cast<QMouseEvent*>(event)->position().toPoint());
    // Pressing in a pane makes it active before the view sees the press, so a drag that starts
    // with it already leads the other panes under the pan lock.
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < m_paneCount; ++i)
            if ((watched == GetView(i) || watched == GetPaneWindow(i)) && i != m_frame.GetSession().GetActivePane())
                m_frame.SetActivePane(i);
    if (event->type() == QEvent::ContextMenu)
        for (int i = 0; i < m_paneCount; ++i)
            if (watched == GetView(i) || watched == GetPaneWindow(i)) {
                // The menu's commands act on the active pane, so the pane under the cursor has to
                // become active before the menu is built.
                if (i != m_frame.GetSession().GetActivePane())
                    m_frame.SetActivePane(i);
                m_frame.ShowPaneMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

void CImageBar::resizeEvent(QResizeEvent*)
{
    Relayout(m_paneCount);
    // Posted, not sent, so the fit zoom is worked out after the whole resize is done and the panes
    // have their final sizes.
    if (HWND frame = m_frame.GetSafeHwnd())
        PostMessage(frame, WM_COMPARE_PANE_RESIZED, 0, 0);
}

} // namespace orquil::compare

// The comparison window.

CImageComparator::CImageComparator(const CDirRefTable& entries, CDataManager* dataManager, IBrowser* browser,
                                   COptions* options, QWidget* categoryTree)
    : m_session(entries), m_dataManager(dataManager), m_browser(browser), m_options(options),
      m_categoryTree(categoryTree)
{
    // Closing hides the window without deleting it. RunCommand still refreshes the command states
    // after close() has returned.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("ImageComparator"));
    // The handle has to exist before BuildWindow, which gives it to the thumbnail list as the
    // window to report to.
    CreateHandle({}, {}, this);
    // The captions leave out the field names unless the options below say otherwise.
    m_imageText.fieldNames = false;
    if (m_options) {
        auto group = m_options->GetCompareOptions();
        auto guard = group.GetGuard();
        if (const CCompareOptions* values = guard.Lock()) {
            // A stored value above 3 is read as 3, the fit-image mode, so m_zoomMode stays within
            // the modes that ApplyZoomMode knows.
            m_zoomMode = static_cast<int>(std::min<DWORD>(values->CompareZoomMode, 3));
            m_zoomLock = values->CompareZoomLock != 0;
            m_panLock = values->ComparePanLock != 0;
            m_underWarning = values->CompareUEWarning != 0;
            m_overWarning = values->CompareOEWarning != 0;
            m_underThreshold = static_cast<int>(values->CompareUEThreshold);
            m_overThreshold = static_cast<int>(values->CompareOEThreshold);
            m_propertiesPanel = values->PropertiesPanel != 0;
            // The options keep the switches as DWORDs. The order in the braces is that of the
            // LabelSwitches members: name, size, dimensions, type, date, field names, metadata.
            const auto copy = [](const CCompareOptions::PlaceValues& place, LabelSwitches& show) {
                show = {place.ShowFileName != 0, place.ShowFileSize != 0, place.ShowDims != 0, place.ShowType != 0,
                        place.ShowDate != 0,     place.FieldNames != 0,   place.ShowMetaData != 0};
            };
            copy(values->Image, m_imageText);
            copy(values->PropPanel, m_panelText);
            m_imageTemplate = values->Image.MetaDataFields;
            m_panelTemplate = values->PropPanel.MetaDataFields;
            const CCompareOptions::PlaceValues& thumb = values->Thumb;
            m_thumbSettings = ThumbnailLabelSettings{thumb.MetaDataFields, thumb.ShowFileName != 0 ? 1 : 0,
                                                     thumb.ShowFileSize != 0 ? 1 : 0, thumb.ShowDims != 0 ? 1 : 0,
                                                     thumb.ShowType != 0 ? 1 : 0, thumb.ShowDate != 0 ? 1 : 0,
                                                     thumb.FieldNames != 0 ? 1 : 0, thumb.ShowMetaData != 0 ? 1 : 0};
        }
    }
    // The guard on the compare options has ended with its block above; BuildWindow and
    // RestorePlacement take that guard themselves.
    BuildWindow();
    BuildCommands();
    RestorePlacement();
    // Done before LoadComparison shows the first picture, as a pane without a colour manager skips
    // the picture's profile.
    m_imageBar->SetColorManagement(m_options);
    m_imageBar->ApplyColors(m_options);
    {
        // The viewer's option decides; without options the view's own default stands.
        bool sharpen = false;
        if (m_options) {
            auto group = m_options->GetViewerOptions();
            auto guard = group.GetGuard();
            if (const CViewerOptions* viewer = guard.Lock())
                sharpen = viewer->ViewerSharpen != 0;
        }
        m_imageBar->SetQualityRender(sharpen);
    }
    if (m_options) {
        auto group = m_options->GetDisplayOptions();
        auto guard = group.GetGuard();
        if (const CDisplayOptions* display = guard.Lock(); display && display->UseGamma && display->GammaVal > 0)
            SetGamma(display->GammaVal);
    }
}

CImageComparator::~CImageComparator()
{
    // A window that was closed has stored its settings already. One destroyed without closing
    // stores them here, while its widgets still exist.
    if (!m_closed)
        StoreSettings();
    // The preview was made with this window as its argument, so it goes before the parts of the
    // window do.
    m_preview.reset();
    if (m_survey)
        m_survey->WaitForReduction();
    // The list's window goes before the decoder, so late results find no window.
    delete m_fileList;
    m_fileList = nullptr;
    m_decoder.reset();
    DestroyHandle();
}

void CImageComparator::SetZoomDialogRunner(std::function<bool(CZoomToDlg&)> runner)
{
    ZoomDialogRunner() = std::move(runner);
}

// Builds the category menu for the context item, with the categories it already has marked. The
// menu belongs to m_categoryMenu, so the returned pointer is valid until the next call. Without a
// catalogue the result is null. Callers set the context item first.
QMenu* CImageComparator::BuildCategoryPopup()
{
    CCategoryManager* categories = m_dataManager ? m_dataManager->GetCategoryManager() : nullptr;
    if (!categories)
        return nullptr;
    std::vector<CategoryTreeHolder> holders;
    categories->GetCategoryTrees(holders);
    std::vector<std::vector<CategoryRecord>> trees;
    // The trees are moved, not copied, so the holders are empty shells after this loop.
    for (CategoryTreeHolder& holder : holders)
        trees.push_back(std::move(holder.tree));
    std::set<std::int64_t> assigned;
    if (const DirEntryRefCountPtr entry = m_session.GetEntry(m_session.GetContextItem()); !entry.IsNull()) {
        std::vector<MetadataIDEntry> status;
        if (categories->GetCategoryStatusList(EntryList{entry}, status))
            for (const MetadataIDEntry& item : status)
                assigned.insert(item.id);
    }
    m_categoryMenu = std::make_unique<QMenu>();
    // Also fills m_categoryCommands, which maps a menu command to its category.
    // ApplyCategoryCommand looks commands up there, so it understands the menu built last.
    orquil::compare::BuildCategoryMenu(*m_categoryMenu, trees, assigned, m_categoryCommands);
    return m_categoryMenu.get();
}

// Asks for a new category and returns true when one was made. Cancelling, having no catalogue or
// having no tree gives false and changes nothing.
bool CImageComparator::CreateCategory()
{
    CCategoryManager* categories = m_dataManager ? m_dataManager->GetCategoryManager() : nullptr;
    if (!categories)
        return false;
    // A tree of our own, so the dialog lists every category and files the new one.
    std::unique_ptr<CCategoryTree> tree(GetCategoryTreeHolder().GetTree(categories, true));
    if (!tree)
        return false;
    CCategoryCreateDlg dialog(this, tree.get(), nullptr, -1);
    dialog.SetListMode(true);
    if (RunCategoryDialog(dialog) != QDialog::Accepted || !dialog.GetResultNode())
        return false;
    // The Manage frame's trees show the new category.
    if (m_browser)
        m_browser->NotifyCategoriesRefresh(0);
    if (auto* pane = dynamic_cast<CCategoryTreeCtrl*>(m_categoryTree.data()))
        pane->RefreshFromCatalogue();
    RefreshCategoryTree();
    return true;
}

namespace {

CImageComparator::PaneMenuRunner& ThePaneMenuRunner()
{
    static CImageComparator::PaneMenuRunner runner;
    return runner;
}

} // namespace

void CImageComparator::SetPaneMenuRunner(PaneMenuRunner runner)
{
    ThePaneMenuRunner() = std::move(runner);
}

// Collects the window's existing actions into a menu for the active pane. The menu shares these
// actions with the menu bar, so it adds no handlers of its own and needs their states brought up
// to date first.
std::unique_ptr<QMenu> CImageComparator::BuildPaneMenu()
{
    RefreshCommandStates();
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [&](std::initializer_list<int> commands) {
        for (const int command : commands)
            if (const auto found = m_actions.find(command); found != m_actions.end())
                menu->addAction(found->second);
        menu->addSeparator();
    };
    add({kCmdActualSize, kCmdFitImage, kCmdZoomIn, kCmdZoomOut});
    add({kCmdPreviousImage, kCmdNextImage});
    const bool picture = ActiveEntry() >= 0;
    if (m_ratingMenu)
        menu->addMenu(m_ratingMenu)->setEnabled(picture);
    if (m_labelMenu)
        menu->addMenu(m_labelMenu)->setEnabled(picture);
    // The categories of the pane's picture: it becomes the context item, as in the list.
    if (picture) {
        // The check marks in the category menu and the later command both go by the context item,
        // so it has to be the active picture before the menu is built.
        m_session.SetContextItem(ActiveEntry());
        if (QMenu* categories = BuildCategoryPopup()) {
            categories->setTitle(T(23088));
            // The outer menu does not own this one: QMenu::addMenu takes a menu without taking it
            // over, and m_categoryMenu keeps it alive after the outer menu is gone.
            menu->addMenu(categories);
        }
    }
    menu->addSeparator();
    add({kCmdToggleKeep, kCmdRemove, kCmdSaveAs, kCmdDelete});
    return menu;
}

void CImageComparator::ShowPaneMenu(QPoint global)
{
    const std::unique_ptr<QMenu> menu = BuildPaneMenu();
    // The menu stays alive until the end of this method, so the chosen action can still be read
    // after the menu has closed.
    QAction* chosen = ThePaneMenuRunner() ? ThePaneMenuRunner()(*menu, global) : menu->exec(global);
    if (!chosen)
        return;
    // The window's own commands run through their actions; the categories carry their command.
    const bool own = std::any_of(m_actions.begin(), m_actions.end(), [&](const auto& item) { return item.second == chosen; });
    if (own) {
        // exec triggers the chosen action by itself, while a runner just returns it. Triggering in
        // both cases would run the command twice, and a toggle would cancel itself.
        if (ThePaneMenuRunner())
            chosen->trigger();
        return;
    }
    const int command = chosen->data().toInt();
    if ((command >= orquil::compare::kCategoryCommandFirst && command <= orquil::compare::kCategoryCommandLast) ||
        command == orquil::compare::kUncategorizeCommand || command == orquil::compare::kNewCategoryCommand)
        ApplyCategoryCommand(command);
}

// Applies a command of the category menu to the context item and returns whether the catalogue was
// changed. Making a new category needs no picture, so that is dealt with before the checks on the
// entry.
bool CImageComparator::ApplyCategoryCommand(int command)
{
    if (command == orquil::compare::kNewCategoryCommand)
        return CreateCategory();
    CCategoryManager* categories = m_dataManager ? m_dataManager->GetCategoryManager() : nullptr;
    const DirEntryRefCountPtr entry = m_session.GetEntry(m_session.GetContextItem());
    // A picture outside the catalogue can't be given categories, so the command is refused.
    if (!categories || entry.IsNull() || entry->IsOutsideCatalog(0, true))
        return false;
    const EntryList entries{entry};
    bool done = false;
    if (command == orquil::compare::kUncategorizeCommand) {
        done = categories->UncategorizeEntries(entries, false);
    } else if (const auto found = m_categoryCommands.find(command); found != m_categoryCommands.end()) {
        // The command toggles the category on the context item.
        std::vector<MetadataIDEntry> status;
        categories->GetCategoryStatusList(entries, status);
        // The present state is read from the catalogue now, not from the check mark in the menu,
        // so the toggle is right even if the assignment changed while the menu was open.
        const bool has = std::any_of(status.begin(), status.end(),
                                     [&](const MetadataIDEntry& item) { return item.id == found->second; });
        done = has ? categories->RemoveEntriesFromCategory(found->second, entries)
                   : categories->AddEntriesToCategory(found->second, entries, nullptr);
    }
    m_fileList->update();
    // The panel shows the active picture, so it is rebuilt just when that is the one that changed;
    // a command from the list can concern another.
    if (ActiveEntry() == m_session.GetContextItem())
        RefreshPropertiesPanel(ActiveEntry());
    RefreshCategoryTree();
    return done;
}

void CImageComparator::RefreshCategoryTree()
{
    // The tree asks the Manage frame for its targets, which while comparing is the context item.
    if (auto* tree = dynamic_cast<CCategoryTreeCtrl*>(m_categoryTree.data()))
        if (const HWND window = tree->GetSafeHwnd())
            PostMessageW(window, CCategoryTreeCtrl::kMsgRefreshAssignments, 0, 1);
}

void CImageComparator::SetZoomFromSlider(int value)
{
    // The slider counts in tens of percent: 25 sets 250 %. With the zoom lock on, or with no valid
    // active pane, the zoom goes to every shown pane.
    for (int pane = 0; pane < m_session.GetPaneCount(); ++pane)
        if (m_zoomLock || !m_session.IsActivePaneValid() || pane == m_session.GetActivePane())
            m_imageBar->SetZoom(value * 10.0, pane);
    // Marks the zoom as set by hand, so a resize of the window does not replace it with the fit
    // zoom.
    m_manualZoom = true;
    UpdateTitle();
    UpdateSurvey();
}

// Brings the survey window in line with pane 0: the picture, the view to steer, the position and
// the zoom. The messages are sent, not posted, because they carry pointers to locals that end with
// this method.
void CImageComparator::UpdateSurvey()
{
    ImageView* view = m_imageBar->GetView(0);
    if (!m_survey || !view)
        return;
    Image* image = view->GetImage();
    CDIBPtr page = image && image->IsPageDecoded(-1) ? image->GetPageDIB(-1) : CDIBPtr();
    const HWND survey = m_survey->GetSafeHwnd();
    // Without a decoded picture the size is left alone, and the null source below tells the survey
    // that there is nothing to show.
    if (page.IsValid()) {
        const SIZE size{page->GetWidth(), page->GetHeight()};
        SendMessage(survey, WM_SURVEY_IMAGE_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    }
    SendMessage(survey, WM_SURVEY_SOURCE, 0, page.IsValid() ? reinterpret_cast<LPARAM>(&page) : 0);
    SendMessage(survey, WM_SURVEY_VIEW, 0, reinterpret_cast<LPARAM>(view->GetSafeHwnd()));
    const double zoom = view->GetZoom();
    const POINT scroll = view->GetScrollPosition();
    const POINT max = view->GetMaxScroll();
    SendMessage(survey, WM_SURVEY_SCROLL, 0, reinterpret_cast<LPARAM>(&scroll));
    SendMessage(survey, WM_SURVEY_MAX_SCROLL, 0, reinterpret_cast<LPARAM>(&max));
    SendMessage(survey, WM_SURVEY_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    // Keeps the slider from answering its own update. A zoom of 37 % sets it to 3, and without the
    // flag its handler would then zoom to 30 % and mark the zoom as set by hand.
    m_updatingSlider = true;
    m_zoomSlider->setValue(std::clamp(static_cast<int>(view->GetZoomPercent() / 10.0), 1, 200));
    m_updatingSlider = false;
    m_survey->update();
}

// Shows the part of the picture under the cursor in the magnifier. A move over another pane is
// ignored, since the magnifier's source is the picture of the active pane.
void CImageComparator::FollowMagnifier(int pane, QPoint point)
{
    ImageView* view = m_imageBar->GetView(pane);
    if (!m_magnifier || !view || pane != m_session.GetActivePane() || !view->GetImage())
        return;
    const double zoom = view->GetZoom();
    if (zoom <= 0)
        return;
    const POINT scroll = view->GetScrollPosition();
    // From view to picture coordinates: a cursor at 100 with a scroll of 50 at zoom 0.5 points at
    // pixel (100 + 50) / 0.5 = 300.
    const POINT centre{static_cast<LONG>((point.x() + scroll.x) / zoom), static_cast<LONG>((point.y() + scroll.y) / zoom)};
    const HWND magnifier = m_magnifier->GetSafeHwnd();
    SendMessage(magnifier, WM_MAGNIFY_IMAGE, 0, reinterpret_cast<LPARAM>(view->GetImage()));
    SendMessage(magnifier, WM_MAGNIFY_VIEW_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    SendMessage(magnifier, WM_MAGNIFY_CENTRE, 0, reinterpret_cast<LPARAM>(&centre));
    // The magnifier sits in a tab and is mostly not in front, so its state is kept current but the
    // repaint is spared while it is hidden.
    if (m_magnifier->isVisible())
        m_magnifier->update();
}

void CImageComparator::SetPropsDialogRunner(std::function<bool(CDlgComparePropsMain&)> runner)
{
    PropsDialogRunner() = std::move(runner);
}

// Loads the three places into the dialog and takes them back if it was accepted. Thumbnail
// settings hold numbers where the dialog has booleans, so they are converted both ways, and the
// field order in the two conversions has to match the structures.
void CImageComparator::RunPropertiesDialog()
{
    CDlgComparePropsMain dialog(m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr, this);
    const auto thumbPlace = [this] {
        const ThumbnailLabelSettings& t = m_thumbSettings;
        return ComparePlaceSettings{t.templateText,
                                    {t.showName != 0, t.showSize != 0, t.showDimensions != 0, t.showType != 0,
                                     t.showDate != 0, t.templateOption != 0, t.captions != 0}};
    };
    dialog.SetPlace(0, ComparePlaceSettings{m_imageTemplate, m_imageText});
    dialog.SetPlace(1, thumbPlace());
    dialog.SetPlace(2, ComparePlaceSettings{m_panelTemplate, m_panelText});
    const bool accepted = PropsDialogRunner() ? PropsDialogRunner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    m_imageTemplate = dialog.GetPlace(0).templateText;
    m_imageText = dialog.GetPlace(0).show;
    const ComparePlaceSettings thumb = dialog.GetPlace(1);
    m_thumbSettings = ThumbnailLabelSettings{thumb.templateText,      thumb.show.fileName ? 1 : 0,
                                             thumb.show.fileSize ? 1 : 0, thumb.show.dimensions ? 1 : 0,
                                             thumb.show.type ? 1 : 0,      thumb.show.date ? 1 : 0,
                                             thumb.show.fieldNames ? 1 : 0, thumb.show.metadata ? 1 : 0};
    m_panelTemplate = dialog.GetPlace(2).templateText;
    m_panelText = dialog.GetPlace(2).show;
    // The captions are renewed before the layout, because Relayout works out their height from the
    // new text.
    RefreshCaptions();
    m_fileList->SetLabelSettings(m_thumbSettings);
    m_imageBar->Relayout(m_session.GetPaneCount());
    RefreshPropertiesPanel(m_session.GetPaneEntry(0));
}

// Offers the zoom of the active pane for editing and accepts either a percentage or one of the
// zoom modes 0 to 3. The lock switch is taken over with any accepted dialog, before the zoom,
// because it decides how many panes the zoom reaches.
void CImageComparator::RunZoomDialog()
{
    CZoomToDlg dialog(this);
    const double zoom = m_session.IsActivePaneValid() ? m_imageBar->GetZoom(m_session.GetActivePane()) : 0.0;
    dialog.m_strZoom = QString::number(zoom * 100.0, 'f', 0);
    dialog.m_bKeepZoom = m_zoomLock ? TRUE : FALSE;
    dialog.m_nZoomMode = CZoomToDlg::kPercentMode;
    dialog.OnInitDialog();
    const bool accepted = ZoomDialogRunner() ? ZoomDialogRunner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    m_zoomLock = dialog.m_bKeepZoom != 0;
    if (dialog.m_nZoomMode >= 0 && dialog.m_nZoomMode <= 3) {
        ApplyZoomMode(dialog.m_nZoomMode);
        return;
    }
    if (dialog.m_nZoomMode != CZoomToDlg::kPercentMode)
        return;
    const double percent = CZoomToDlg::ParseZoom(dialog.m_strZoom);
    // A typed 0 zooms nothing.
    if (percent <= 0)
        return;
    m_zoomMode = 3;
    for (int pane = 0; pane < m_session.GetPaneCount(); ++pane)
        if (m_zoomLock || !m_session.IsActivePaneValid() || pane == m_session.GetActivePane())
            m_imageBar->SetZoom(percent, pane);
    UpdateTitle();
}

void CImageComparator::SetSaveAsRunner(std::function<bool(SaveAsRequest&)> runner)
{
    SaveAsRunner() = std::move(runner);
}

// Creates the widgets and connects them, but shows no picture yet. The image bar comes first,
// since it is the central widget and the magnifier's source and the slider handler reach for it.
void CImageComparator::BuildWindow()
{
    setWindowTitle(T(1484));
    resize(700, 525);
    m_imageBar = new CImageBar(*this, this);
    setCentralWidget(m_imageBar);

    // The file pane: the thumbnails and the tick and finish commands under them.
    m_filePaneDock = new QDockWidget(T(818), this);
    // saveState and restoreState recognise docks and toolbars by their object names. A renamed
    // dock would lose its stored place.
    m_filePaneDock->setObjectName(QStringLiteral("CompareFilePane"));
    m_filePaneDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* pane = new QWidget(m_filePaneDock);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    m_decoder = std::make_unique<CMyImageDecoder>();
    m_fileList = new CAddFileView(pane);
    // The handle receives the decoded thumbnails.
    m_fileList->Create({}, RECT{0, 0, 300, 150}, pane, 59650);
    // The list sends its reports, such as a removed item or a category menu, to this window; they
    // arrive in WindowProc.
    m_fileList->SetOwnerWindow(GetSafeHwnd());
    // The list uses the decoder but does not own it, which is why the destructor deletes the list
    // first.
    m_fileList->SetDecoder(m_decoder.get());
    m_fileList->SetFileOperations(m_dataManager, m_options);
    m_fileList->SetThumbnailBox(100, 80, 9);
    m_fileList->setMinimumHeight(150);
    column->addWidget(m_fileList, 1);
    auto* status = new QWidget(pane);
    status->setObjectName(QStringLiteral("CompareStatusBar"));
    auto* buttons = new QHBoxLayout(status);
    buttons->setContentsMargins(4, 2, 4, 2);
    int commandId = 23079;
    // Names the buttons by counting up: control23079 to control23082 in the order of the four
    // calls below. A button put in between would rename those after it.
    const auto button = [&](const QString& text, std::function<void()> action) {
        auto* b = new QPushButton(text, status);
        b->setObjectName(QStringLiteral("control%1").arg(commandId++));
        QObject::connect(b, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(b);
    };
    button(T(23003), [this] { m_fileList->TickAll(); });
    button(T(23004), [this] { m_fileList->UntickAll(); });
    buttons->addStretch(1);
    // Finish is posted: the window ends after the button's click has returned.
    button(T(23005), [this] { PostMessage(GetSafeHwnd(), WM_COMPARE_FINISH, 0, 0); });
    button(T(23006), [this] { RunCommand(kCmdClose); });
    column->addWidget(status);
    m_filePaneDock->setWidget(pane);
    addDockWidget(Qt::BottomDockWidgetArea, m_filePaneDock);

    // The properties panel of single-image mode.
    m_propertiesDock = new QDockWidget(T(988), this);
    m_propertiesDock->setObjectName(QStringLiteral("ComparePropertiesPanel"));
    m_panelSplitter = new QSplitter(Qt::Vertical, m_propertiesDock);
    m_propertyList = new orquil::CPropertyList(false, nullptr, false, 0, nullptr, false, m_panelSplitter);
    m_propertyList->Create(RECT{0, 0, 300, 205}, m_panelSplitter, 59649);
    m_panelSplitter->addWidget(m_propertyList);
    m_panelTabs = new QTabWidget(m_panelSplitter);
    m_panelHistogram = new HistogramDisplay(m_panelTabs);
    m_panelHistogram->Create({}, RECT{0, 0, 0, 0}, m_panelTabs, 59650);
    m_panelHistogram->SetMargins(4, 2, 4, 0);
    m_panelHistogram->SetBackgroundColors(GetSchemeColor(195), GetSchemeColor(196));
    {
        // The tab opens with the channels the comparison options hold.
        bool grey = true, red = false, green = false, blue = false;
        if (m_options) {
            auto group = m_options->GetCompareOptions();
            auto guard = group.GetGuard();
            if (const CCompareOptions* v = guard.Lock()) {
                grey = v->CompareHistGrey != 0;
                red = v->CompareHistRed != 0;
                green = v->CompareHistGreen != 0;
                blue = v->CompareHistBlue != 0;
            }
        }
        m_panelHistogram->SetShownCurves(red, green, blue, grey);
    }
    m_panelTabs->addTab(m_panelHistogram, T(1000));
    // The magnifier tab shows the part of the active pane's picture under the cursor, above the
    // strip with its power (1x to 20x in tenths) and smoothing, kept in the comparison options.
    auto* magnifierPage = new QWidget(m_panelTabs);
    auto* magnifierColumn = new QVBoxLayout(magnifierPage);
    magnifierColumn->setContentsMargins(0, 0, 0, 0);
    magnifierColumn->setSpacing(0);
    m_magnifier = CreateMagnifyWindow(nullptr, magnifierPage);
    // The picture is looked up at each request, so the magnifier follows a change of pane or
    // picture. It gets null when no valid pane is active, as GetView returns null for such a
    // number.
    m_magnifier->SetImageSource([this] {
        ImageView* view = m_imageBar->GetView(m_session.GetActivePane());
        return view ? view->GetImage() : nullptr;
    });
    SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_DOCKED, 0, 1);
    SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_ROUND, 0, 0);
    magnifierColumn->addWidget(m_magnifier, 1);
    m_magnifierSettings = new CMagnifySettingsWnd(magnifierPage);
    m_magnifierSettings->setFixedHeight(kMagnifySettingsHeight);
    magnifierColumn->addWidget(m_magnifierSettings);
    MagnifyStoredSettings stored;
    if (m_options) {
        auto group = m_options->GetCompareOptions();
        auto guard = group.GetGuard();
        if (CCompareOptions* values = guard.Lock()) {
            stored.power = &values->MagnifyingGlassPower;
            stored.smoothing = &values->MagnifyingGlassSmoothing;
        }
    }
    m_magnifierSettings->Initialize(m_magnifier, stored);
    // The survey tab: the whole picture with the shown part framed, and the zoom slider (10 % to
    // 2000 % in tens) with its percentage under it.
    auto* surveyPage = new QWidget(m_panelTabs);
    auto* surveyColumn = new QVBoxLayout(surveyPage);
    surveyColumn->setContentsMargins(0, 0, 0, 0);
    m_survey = CreateSurveyWindow(nullptr, surveyPage, true);
    surveyColumn->addWidget(m_survey, 1);
    auto* zoomRow = new QHBoxLayout;
    m_zoomSlider = new QSlider(Qt::Horizontal, surveyPage);
    // Steps of ten percent, so 1 to 200 stands for 10 % to 2000 %. SetZoomFromSlider and
    // UpdateSurvey use the same factor.
    m_zoomSlider->setRange(1, 200);
    m_zoomLabel = new QLabel(surveyPage);
    m_zoomLabel->setFixedWidth(40);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    zoomRow->addWidget(m_zoomSlider, 1);
    zoomRow->addWidget(m_zoomLabel);
    surveyColumn->addLayout(zoomRow);
    QObject::connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        m_zoomLabel->setText(QStringLiteral("%1%").arg(value * 10));
        // The label follows every change, but just a movement by the user may zoom. UpdateSurvey
        // sets the flag while it moves the slider to match the view.
        if (!m_updatingSlider)
            SetZoomFromSlider(value);
    });
    // setRange moved the value from 0 to 1 before the handler was connected, so the label needs
    // its first text, 10%, set by hand.
    m_zoomLabel->setText(QStringLiteral("%1%").arg(m_zoomSlider->value() * 10));
    // The stored active tab counts in this order: histogram, survey, magnifier.
    m_panelTabs->addTab(surveyPage, T(1001));
    m_panelTabs->addTab(magnifierPage, T(999));
    // F1 in a tab opens the tab's own help topic.
    m_panelHistogram->setProperty(kHelpTopicProperty, QStringLiteral("11510"));
    magnifierPage->setProperty(kHelpTopicProperty, QStringLiteral("11520"));
    surveyPage->setProperty(kHelpTopicProperty, QStringLiteral("11530"));
    m_panelSplitter->addWidget(m_panelTabs);
    m_propertiesDock->setWidget(m_panelSplitter);
    m_propertiesDock->setAllowedAreas(Qt::RightDockWidgetArea);
    m_propertiesDock->setMinimumWidth(260);
    addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
    // Hidden at first; LoadComparison or SetSingleImage shows it when one picture is open and the
    // panel is switched on.
    m_propertiesDock->hide();
}

// Turns one table into the menu bar, the toolbar and m_actions, so a new command needs a row here,
// a state in GetCommandState and a case in RunCommand. Without the state the action stays
// disabled, since an unknown command is reported as not enabled.
void CImageComparator::BuildCommands()
{
    struct Definition {
        int command;
        UINT text;
        UINT menu;
        QKeySequence key;
        bool checkable;
        bool toolBar;
    };
    const Definition definitions[] = {
        {kCmdSaveAs, 23014, 23010, QKeySequence::SaveAs, false, true},
        {kCmdDelete, 23015, 23010, QKeySequence(), false, false},
        {kCmdToneCurve, 23016, 23010, QKeySequence(), false, false},
        {kCmdFinish, 23017, 23010, QKeySequence(Qt::CTRL | Qt::Key_Return), false, true},
        {kCmdClose, 23018, 23010, QKeySequence(Qt::Key_Escape), false, false},
        {kCmdActualSize, 23019, 23011, QKeySequence(Qt::CTRL | Qt::Key_0), true, true},
        {kCmdFitWidth, 23020, 23011, QKeySequence(), true, false},
        {kCmdFitHeight, 23021, 23011, QKeySequence(), true, false},
        {kCmdFitImage, 23022, 23011, QKeySequence(Qt::CTRL | Qt::Key_9), true, true},
        {kCmdZoomTo, 23064, 23011, QKeySequence(Qt::CTRL | Qt::Key_Z), false, false},
        {kCmdZoomIn, 23023, 23011, QKeySequence(Qt::Key_Plus), false, true},
        {kCmdZoomOut, 23024, 23011, QKeySequence(Qt::Key_Minus), false, true},
        {kCmdZoomLock, 23025, 23011, QKeySequence(), true, true},
        {kCmdPanLock, 23026, 23011, QKeySequence(), true, true},
        {kCmdNearestNeighbour, 23027, 23011, QKeySequence(), false, false},
        {kCmdOneImage, 23028, 23012, QKeySequence(Qt::Key_1), true, true},
        {kCmdTwoImages, 23029, 23012, QKeySequence(Qt::Key_2), true, true},
        {kCmdThreeImages, 23030, 23012, QKeySequence(Qt::Key_3), true, true},
        {kCmdFourImages, 23031, 23012, QKeySequence(Qt::Key_4), true, true},
        {kCmdPreviousImage, 23032, 23012, QKeySequence(Qt::Key_PageUp), false, true},
        {kCmdNextImage, 23033, 23012, QKeySequence(Qt::Key_PageDown), false, true},
        {kCmdHistograms, 23034, 23012, QKeySequence(Qt::Key_H), true, true},
        {kCmdHistGrey, 23035, 23012, QKeySequence(), true, false},
        {kCmdHistRed, 23038, 23012, QKeySequence(), true, false},
        {kCmdHistGreen, 23039, 23012, QKeySequence(), true, false},
        {kCmdHistBlue, 23041, 23012, QKeySequence(), true, false},
        {kCmdExposureWarnings, 23042, 23012, QKeySequence(Qt::Key_E), true, true},
        {kCmdCaptions, 23043, 23012, QKeySequence(Qt::Key_C), true, true},
        {kCmdPrevNextButtons, 23044, 23012, QKeySequence(), true, false},
        {kCmdPropertiesPanel, 23045, 23012, QKeySequence(Qt::Key_P), true, true},
        {kCmdPropertiesToShow, 23075, 23012, QKeySequence(), false, false},
        {kCmdHelp, 23076, 23012, QKeySequence(Qt::Key_F1), false, false},
        {kCmdRemove, 23046, 23013, QKeySequence(Qt::Key_Delete), false, false},
        {kCmdToggleKeep, 23047, 23013, QKeySequence(Qt::Key_Space), true, false},
        {kCmdToggleTag, 23050, 23013, QKeySequence(), false, false},
    };
    QToolBar* toolBar = addToolBar(T(23053));
    toolBar->setObjectName(QStringLiteral("CompareToolBar"));
    toolBar->setMovable(false);
    std::map<UINT, QMenu*> menus;
    for (const Definition& d : definitions) {
        // A reference into the map: the first row of a menu finds null and creates it. The order
        // of the rows therefore decides the order of the menus.
        QMenu*& menu = menus[d.menu];
        if (!menu)
            menu = menuBar()->addMenu(T(d.menu));
        QAction* action = menu->addAction(T(d.text));
        action->setData(d.command);
        action->setCheckable(d.checkable);
        if (!d.key.isEmpty())
            action->setShortcut(d.key);
        // Copied into the loop so that the handler captures the number, not the table, which ends
        // with this method.
        const int command = d.command;
        QObject::connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        if (d.toolBar)
            toolBar->addAction(action);
        m_actions[command] = action;
    }
    // Delete removes the active pane's picture from the comparison while a pane has the
    // keyboard; in the file list the key deletes the selected picture's file (the list asks).
    if (QAction* remove = m_actions[kCmdRemove]) {
        remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_imageBar->addAction(remove);
    }
    QMenu* image = menus[23013];
    QMenu* rating = image->addMenu(T(23051));
    m_ratingMenu = rating;
    for (int r = 0; r <= 5; ++r) {
        // The text is the star repeated r times, so 3 gives three stars; 0 has no star and takes a
        // text of its own.
        QAction* action = rating->addAction(r == 0 ? T(23007) : QString(r, QChar(0x2605)));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + r)));
        // The rating is the distance from kRatingFirst, and GetCommandState subtracts it again.
        // The labels work the same way from kLabelFirst.
        const int command = kRatingFirst + r;
        action->setData(command);
        QObject::connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        m_actions[command] = action;
    }
    QMenu* label = image->addMenu(T(23052));
    m_labelMenu = label;
    for (int l = 0; l <= 5; ++l) {
        QAction* action = label->addAction(l == 0 ? T(23008) : LabelText(l));
        action->setCheckable(true);
        const int command = kLabelFirst + l;
        action->setData(command);
        QObject::connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        m_actions[command] = action;
    }
    // The categories of the active pane's picture, read from the catalogue each time it opens.
    QMenu* categories = image->addMenu(T(23088));
    categories->setObjectName(QStringLiteral("CompareCategoriesMenu"));
    QObject::connect(categories, &QMenu::aboutToShow, this, [this, categories] {
        // The actions belong to the popup of the last opening, which BuildCategoryPopup replaces,
        // so the menu starts empty each time. Without a picture in the active pane it stays empty.
        categories->clear();
        const int entry = ActiveEntry();
        if (entry < 0)
            return;
        m_session.SetContextItem(entry);
        if (QMenu* popup = BuildCategoryPopup())
            categories->addActions(popup->actions());
    });
    QObject::connect(categories, &QMenu::triggered, this, [this](QAction* action) {
        // The action carries its command as data. An action without one gives 0, and the test
        // below lets category commands through and nothing else.
        const int command = action->data().toInt();
        if ((command >= orquil::compare::kCategoryCommandFirst && command <= orquil::compare::kCategoryCommandLast) ||
            command == orquil::compare::kUncategorizeCommand || command == orquil::compare::kNewCategoryCommand)
            ApplyCategoryCommand(command);
    });
    for (QMenu* menu : {menus[23010], menus[23011], menus[23012], image})
        QObject::connect(menu, &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });
}

// Sets the enabled and checked state of every action from GetCommandState. Qt flips a checkable
// action by itself on a click, so this is also what puts the mark right when a command did not
// change the state.
void CImageComparator::RefreshCommandStates()
{
    m_imageBar->UpdatePaneButtons();
    for (const auto& [command, action] : m_actions) {
        const CommandState state = GetCommandState(command);
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
}

// Entry shown in the active pane, or -1 when no valid pane is active or that pane is empty. Most
// commands on a picture test for this.
int CImageComparator::ActiveEntry() const
{
    return m_session.IsActivePaneValid() ? m_session.GetPaneEntry(m_session.GetActivePane()) : -1;
}

int CImageComparator::ListIndexOfEntry(int entry) const
{
    // The list can be sorted differently from the session, so the index goes through the entry's
    // id. A negative entry gives -1 without asking the session.
    return entry < 0 ? -1 : m_fileList->ItemOfId(m_session.IdAt(entry));
}

int CImageComparator::EntryOfListIndex(int index) const
{
    const CAddFileView::Item* item = m_fileList->GetItem(index);
    // The way back from a list item to the session; an index without an item gives -1, which the
    // callers treat as no picture.
    return item ? m_session.IndexOfId(item->entryId) : -1;
}

// Collects name, size, dimensions, type and date as text. A value that can't be read stays empty,
// so the caption lacks that part and the others still show.
BasicValues CImageComparator::DefaultBasicValues(const DirEntryRefCountPtr& entry) const
{
    BasicValues values;
    if (entry.IsNull())
        return values;
    const std::u16string path = entry->GetPath();
    values.name = entry->GetName();
    std::uint64_t size = 0;
    if (entry->GetFileSize(size, 3))
        values.size = U(std::to_string((size + 1023) / 1024) + " ") + orquil::lang::LoadString(23096);
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (entry->GetWidth(width, 3) && entry->GetHeight(height, 3) && width > 0 && height > 0)
        values.dimensions = U(std::to_string(width) + " x " + std::to_string(height));
    values.type = BareTypeText(entry->GetTypeName(), u"Orquil ", orquil::lang::LoadString(12084));
    FILETIME modified{};
    // In the user's date and time formats, as the browser shows the date.
    if (entry->GetModifiedTime(modified, 3) && (modified.dwHighDateTime != 0 || modified.dwLowDateTime != 0))
        values.date = FormatFileTimeLocal(modified, true, true);
    return values;
}

// Fills a template with the metadata of the entry. The result is empty when the entry, the
// template, the catalogue or its metadata handler is missing, so callers can join it to their text
// without a check.
std::u16string CImageComparator::ExpandTemplate(const DirEntryRefCountPtr& entry, const std::u16string& templateText,
                                                bool fieldNames, const std::u16string& separator) const
{
    if (entry.IsNull() || templateText.empty() || !m_dataManager)
        return {};
    CMetadataHandler* handler = m_dataManager->GetMetadataHandler();
    if (!handler)
        return {};
    MetadataTemplateOptions options;
    options.separator = separator;
    options.showFieldNames = fieldNames;
    if (m_options) {
        auto group = m_options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* browser = guard.Lock()) {
            // The user's own output formats for date and time are read from the browser's options,
            // so the captions follow the same setting.
            options.customFormats = browser->OutputCustomFormatSelected != 0;
            options.datePicture = browser->OutputCustomDateFormat;
            options.timePicture = browser->OutputCustomTimeFormat;
        }
    }
    std::u16string out;
    FormatMetadataTemplate(*handler, templateText, out, entry, options);
    return out;
}

// Builds the text of one picture. With plain set it is returned as it is; otherwise the text is
// compared with those of the other shown pictures and the differences are marked. The text of a
// picture thus depends on its neighbours, and a change in one pane means new captions in the
// others.
std::u16string CImageComparator::BuildInfoText(int entry, bool plain)
{
    const DirEntryRefCountPtr item = m_session.GetEntry(entry);
    const BasicValues values = m_basicValues ? m_basicValues(item) : DefaultBasicValues(item);
    // Metadata stays as the file has it: the caption escapes it for its rich text.
    const auto metadata = [this](const DirEntryRefCountPtr& of) {
        return m_imageText.metadata ? ExpandTemplate(of, m_imageTemplate, m_imageText.fieldNames, u"\t")
                                    : std::u16string();
    };
    const std::u16string own = BuildPlainInfo(values, m_imageText, metadata(item));
    if (plain)
        return own;
    std::vector<std::u16string> others;
    for (int pane = 0; pane < m_session.GetPaneCount(); ++pane) {
        const int shown = m_session.GetPaneEntry(pane);
        // Empty panes and the picture itself are left out, so a picture is not compared with
        // itself.
        if (shown >= 0 && shown != entry) {
            const DirEntryRefCountPtr other = m_session.GetEntry(shown);
            others.push_back(BuildPlainInfo(m_basicValues ? m_basicValues(other) : DefaultBasicValues(other),
                                            m_imageText, metadata(other)));
        }
    }
    return HighlightDifferences(own, others);
}

// Rebuilds the captions of every pane, since a picture changed in one pane alters the marks in the
// others. Call it before Relayout, which takes the height of the captions from their text.
void CImageComparator::RefreshCaptions()
{
    std::u16string colourLine;
    if (const std::optional<std::array<float, 3>> difference = GetColourDifference()) {
        // The sign is always written, so +3.0 % and -3.0 % show at a glance which way the second
        // picture differs from the first.
        const auto percent = [](float value) { return QString::asprintf("%+.1f %%", static_cast<double>(value)); };
        const DirEntryRefCountPtr first = m_session.GetEntry(m_session.GetPaneEntry(0));
        // One pass over the text, so a name holding "%2" stays as it is.
        colourLine = T(23097)
                         .arg(first.IsNull() ? QString() : Q(first->GetName()), percent((*difference)[0]),
                              percent((*difference)[1]), percent((*difference)[2]))
                         .toStdU16String();
    }
    for (int pane = 0; pane < kMaxPanes; ++pane) {
        const int entry = pane < m_session.GetPaneCount() ? m_session.GetPaneEntry(pane) : -1;
        // Panes beyond the shown ones and empty panes get an empty rich text, so no caption of an
        // earlier picture remains.
        std::u16string caption = entry >= 0 ? BuildInfoText(entry, false) : u"{\\rtf1 }";
        // The second pane alone carries the colour line, because its picture is measured against
        // the first.
        if (pane == 1 && entry >= 0)
            caption = AppendCaptionLine(caption, colourLine);
        m_imageBar->GetCaption(pane)->SetRichText(caption);
    }
}

// Returns the mean differences in hue, saturation and lightness between two shown pictures, in
// that order. It has a result just with exactly two panes that both hold a decoded picture; in
// other cases the stored pictures are let go as well.
std::optional<std::array<float, 3>> CImageComparator::GetColourDifference()
{
    const auto pictureOf = [this](int pane) {
        Image* image = m_imageBar->GetView(pane)->GetImage();
        return image && image->IsPageDecoded(-1) ? image->GetPageDIB(-1) : CDIBPtr();
    };
    const bool two = m_session.GetPaneCount() == 2 && !m_singleImage;
    const CDIBPtr first = two ? pictureOf(0) : CDIBPtr();
    const CDIBPtr second = two ? pictureOf(1) : CDIBPtr();
    if (!first.IsValid() || !second.IsValid()) {
        m_colourFirst = m_colourSecond = CDIBPtr();
        m_colourDifference.reset();
        return std::nullopt;
    }
    // Going through all pixels is costly and the captions are refreshed often, so the result is
    // kept while both pictures stay the same. If the comparison fails there is no result, and it
    // is not tried again until one of the pictures changes.
    if (first != m_colourFirst || second != m_colourSecond) {
        m_colourFirst = first;
        m_colourSecond = second;
        float saturation = 0, lightness = 0, hue = 0;
        m_colourDifference.reset();
        if (CompareMeanHSL(second->GetHeader(), second->GetBits(), first->GetHeader(), first->GetBits(), &saturation,
                           &lightness, &hue))
            m_colourDifference = std::array<float, 3>{hue, saturation, lightness};
    }
    return m_colourDifference;
}

// Fills the panel for one entry: the file facts, the metadata fields, the survey and the
// histogram. It returns at once when several pictures are shown, so callers need not check the
// mode. A negative entry leaves the header alone in the list.
void CImageComparator::RefreshPropertiesPanel(int entry)
{
    if (!m_singleImage || !m_propertyList)
        return;
    // The rows are rebuilt from nothing, as the number of fields depends on the template and on
    // what the file holds.
    m_propertyList->RemoveAllRows();
    auto* header = new CPropertyListItemHeader(orquil::lang::LoadString(12076), -1);
    m_propertyList->AddRow(header);
    if (entry >= 0) {
        const DirEntryRefCountPtr item = m_session.GetEntry(entry);
        const BasicValues values = m_basicValues ? m_basicValues(item) : DefaultBasicValues(item);
        // The labels are in the order of the five switches, the same order in which the dialog
        // shows them.
        const std::u16string labels[5] = {orquil::lang::LoadString(12079), orquil::lang::LoadString(12080),
                                          orquil::lang::LoadString(12081), orquil::lang::LoadString(12082),
                                          orquil::lang::LoadString(12083)};
        // A text that ends with a label leaves that empty row current.
        bool endsWithLabel = false;
        for (const PanelRow& row : ParsePanelText(BuildPanelBasicText(values, m_panelText, labels), &endsWithLabel))
            m_propertyList->AddRow(new CPropertyListItem(header, -1, row.label, row.value, false, false, -1, 0));
        if (endsWithLabel)
            m_propertyList->SelectRow(m_propertyList->GetRowCount() - 1);
        if (m_panelText.metadata) {
            auto* fields = new CPropertyListItemHeader(orquil::lang::LoadString(12078), -1);
            m_propertyList->AddRow(fields);
            // The panel always names the fields; their values show as the file has them.
            for (const PanelRow& row :
                 ParsePanelText(ExpandTemplate(item, m_panelTemplate, true, u"\t"), &endsWithLabel))
                m_propertyList->AddRow(new CPropertyListItem(fields, -1, row.label, row.value, false, false, -1, 0));
            if (endsWithLabel)
                m_propertyList->SelectRow(m_propertyList->GetRowCount() - 1);
        }
    }
    m_propertyList->Refresh();
    m_propertyList->update();
    UpdateSurvey();
    // The panel's histogram shows the single pane's picture.
    Image* image = m_imageBar->GetView(0)->GetImage();
    m_panelHistogram->SetImage(image && image->IsPageDecoded(-1) ? image->GetPageDIB(-1) : CDIBPtr());
    m_panelHistogram->update();
}

// Walks from the focused widget up to this window and takes the first help topic found on the way,
// so a widget deep inside a tab gets the topic of the tab.
std::u16string CImageComparator::GetHelpTopic() const
{
    // The part holding the keyboard focus decides; the window's own page otherwise.
    for (const QWidget* at = QApplication::focusWidget(); at && at != this; at = at->parentWidget())
        if (const QVariant topic = at->property(kHelpTopicProperty); topic.isValid())
            return topic.toString().toStdU16String();
    return u"9000";
}

// Shows the name and zoom of the active picture, or just the window's title when the active pane
// is empty. It has to be called after a change of zoom as well as of picture.
void CImageComparator::UpdateTitle()
{
    QString title = T(1484);
    const int entry = ActiveEntry();
    if (const DirEntryRefCountPtr item = m_session.GetEntry(entry); !item.IsNull()) {
        // A star marks a picture that has a developed result.
        const AssetPtr asset = item->GetAsset();
        const QString name = Q(item->GetName()) + (asset && asset->IsDeveloped(0) ? QStringLiteral("*") : QString());
        title += QStringLiteral(" - %1 (%2%)")
                     .arg(name)
                     .arg(m_imageBar->GetZoom(m_session.GetActivePane()) * 100.0, 0, 'f', 1);
    }
    setWindowTitle(title);
}

// Opens the picture of an entry, through its asset if it has one and that works, otherwise from
// the path. The caller owns the result; null means that the picture could not be opened and the
// user has been told where that applies.
std::unique_ptr<Image> CImageComparator::LoadImageForEntry(int entry)
{
    const DirEntryRefCountPtr item = m_session.GetEntry(entry);
    if (item.IsNull())
        return nullptr;
    std::unique_ptr<Image> image;
    if (const AssetPtr asset = item->GetAsset())
        image = asset->OpenImage(2, true);
    if (!image)
        image = std::make_unique<Image>(item->GetPath().c_str(), 0);
    // A file deleted or damaged since it was listed opens no document.
    if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0 || image->GetNativeHeight(-1) <= 0) {
        // The warning is left out while the comparison is being loaded, where several bad files
        // would bring up one box after the other. The choice not to show it again holds for this
        // window alone, since it is kept in a member.
        if (m_showLoadFailure && !m_loadingComparison) {
            constexpr int kWarningIcon = 32515;
            CNoShowMessageBox box(this, kTextCannotOpen, 647, kWarningIcon);
            box.DoModal();
            if (box.IsDontShowChecked())
                m_showLoadFailure = false;
        }
        return nullptr;
    }
    return image;
}

// Decides whether a pane may show the preview stored inside a RAW file. A file with an XMP sidecar
// is decoded in the normal mode instead. Without options, or when they can't be read, the preview
// is used.
bool CImageComparator::UseEmbeddedPreview(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !entry->IsRAW())
        return false;
    if (CAsset* asset = entry->GetAssetOrNull(); asset && asset->HasXmpSidecar(false))
        return false;
    if (!m_options)
        return true;
    auto group = m_options->GetDisplayOptions();
    auto guard = group.GetGuard();
    const CDisplayOptions* display = guard.Lock();
    return !display || display->UseRAWEmbeddedPreview != 0;
}

// Brings an entry's picture into a pane and returns whether that worked. On failure clearOnFailure
// decides between an empty pane and the picture that was there. The session is not changed here;
// the callers record the entry themselves.
bool CImageComparator::ShowEntryInPane(int pane, int entry, bool clearOnFailure)
{
    const DirEntryRefCountPtr item = m_session.GetEntry(entry);
    // In single-image mode the cache is asked first, so going back to a recent picture does not
    // open and decode it again.
    if (m_singleImage && !item.IsNull() && m_imageBar->ShowCachedImage(pane, item->GetPath()))
        return true;
    std::unique_ptr<Image> image = LoadImageForEntry(entry);
    if (!image) {
        if (clearOnFailure)
            m_imageBar->SetPaneImage(pane, nullptr);
        return false;
    }
    // release hands the picture to SetPaneImage, which takes ownership in every case.
    m_imageBar->SetPaneImage(pane, image.release(), UseEmbeddedPreview(item));
    return true;
}

// Fills the window once after construction. The list comes before the panes, since selecting an
// item and finding the next picture both go through it, and the zoom comes last, when the layout
// has given the panes their sizes.
void CImageComparator::LoadComparison()
{
    // Posted, so the window is maximised once the event loop runs, after the panes have been
    // filled.
    PostMessage(GetSafeHwnd(), WM_COMPARE_MAXIMIZE, 0, 0);
    const int shown = std::min(kMaxPanes, m_session.GetCount());
    m_singleImage = shown == 1;
    m_session.SetPaneCount(shown);
    m_imageBar->SetPaneCount(shown);
    if (m_session.GetCount() > 0) {
        const std::u16string first = m_session.GetEntry(0)->GetPath();
        const std::size_t slash = first.find_last_of(u"/\\");
        // The folder of the first picture is where save-as starts. "/a/b.jpg" gives "/a"; a path
        // directly under the root, or one without a slash, gives "/".
        m_lastFolder = slash == std::u16string::npos || slash == 0 ? u"/" : first.substr(0, slash);
    }
    m_fileList->SetEntries(m_session.GetEntries());
    // The provider is asked by id, because the position of a thumbnail changes with sorting and
    // removal.
    m_fileList->SetCaptionProvider([this](std::int32_t id) {
        std::u16string caption = ExpandTemplate(m_session.GetEntry(m_session.IndexOfId(id)), m_thumbSettings.templateText,
                                                m_thumbSettings.templateOption != 0, u" ");
        while (!caption.empty() && caption.back() == u' ')
            caption.pop_back();
        const std::size_t first = caption.find_first_not_of(u' ');
        // The spaces at both ends go, as empty fields leave their separators behind, and the
        // caption is cut to 254 characters. Text of nothing but spaces becomes empty.
        caption = first == std::u16string::npos ? std::u16string() : caption.substr(first, 254);
        return caption;
    });
    m_fileList->SetLabelSettings(m_thumbSettings);
    m_fileList->AddEntries(m_session.GetEntries());
    for (int i = 0; i < m_session.GetCount(); ++i)
        if (const AssetPtr asset = m_session.GetEntry(i)->GetAsset(); asset && asset->IsTagged(0))
            m_fileList->SetItemTicked(ListIndexOfEntry(i), true, true);
    // Has to be set before the first picture is shown, so that this one goes into the cache too.
    m_imageBar->SetCaching(m_singleImage);
    // A picture that does not open at the start only leaves its pane empty.
    m_loadingComparison = true;
    for (int pane = 0; pane < shown; ++pane) {
        // The entry is recorded after its picture has opened, so a pane that failed stays without
        // an entry and FillPane can give it another.
        if (ShowEntryInPane(pane, pane, false))
            m_session.SetPaneEntry(pane, pane);
    }
    m_loadingComparison = false;
    m_imageBar->SetExposureWarnings(m_underWarning, m_overWarning, m_underThreshold, m_overThreshold);
    if (m_options) {
        auto group = m_options->GetCompareOptions();
        auto guard = group.GetGuard();
        if (const CCompareOptions* values = guard.Lock()) {
            m_imageBar->SetShowCaptions(values->CompareText != 0);
            m_prevNextButtons = values->PrevNextButtons != 0;
            // A single picture has no buttons in its pane. The wish itself is kept in
            // m_prevNextButtons, and SetLayout applies it when there are several panes again.
            m_imageBar->SetShowButtons(m_prevNextButtons && !m_singleImage);
            if (values->CompareHistogram)
                m_imageBar->SetHistogramOptions(true, values->CompareHistGrey != 0, values->CompareHistRed != 0,
                                                values->CompareHistGreen != 0, values->CompareHistBlue != 0);
        }
    }
    RefreshCaptions();
    m_imageBar->Relayout(shown);
    if (shown > 0)
        SetActivePane(0);
    // Run after Relayout: the fit modes divide the size of the pane by the size of the picture, so
    // the panes need their final size first.
    ApplyZoomMode(m_zoomMode);
    if (m_propertiesPanel && m_singleImage) {
        m_propertiesDock->show();
        RefreshPropertiesPanel(m_session.GetPaneEntry(0));
    }
}

// Makes a pane the active one and brings along what follows it: the selected thumbnail, the
// context item, the band around the pane, the arrows and the title. Commands that work on the
// list's selection call this first to be sure that the selection is the active picture.
void CImageComparator::SetActivePane(int pane)
{
    m_session.SetActivePane(pane);
    const int entry = m_session.GetPaneEntry(pane);
    if (const int index = ListIndexOfEntry(entry); index >= 0)
        m_fileList->SelectItem(index);
    m_session.SetContextItem(entry);
    RefreshCategoryTree();
    m_imageBar->Relayout(m_imageBar->GetPaneCount());
    UpdateTitle();
}

// Applies mode 0 for actual size, 1 for the width, 2 for the height or 3 for the whole picture.
// With the zoom lock off it changes the active pane alone. It also ends the state of a zoom set by
// hand, so later resizes fit the pictures again.
void CImageComparator::ApplyZoomMode(int mode)
{
    m_zoomMode = mode;
    m_manualZoom = false;
    for (int pane = 0; pane < m_session.GetPaneCount(); ++pane) {
        if (!m_zoomLock && m_session.IsActivePaneValid() && pane != m_session.GetActivePane())
            continue;
        // An empty pane comes out as 0, and SetZoom leaves it alone.
        const double zoom = mode == 0   ? (m_imageBar->GetView(pane)->GetImage() ? 1.0 : 0.0)
                            : mode == 1 ? m_imageBar->GetFitWidthZoom(pane)
                            : mode == 2 ? m_imageBar->GetFitHeightZoom(pane)
                                        : m_imageBar->GetFitZoom(pane);
        m_imageBar->SetZoom(zoom * 100.0, pane);
    }
    UpdateTitle();
}

// Finds the next or previous picture for a pane in the order in which the list shows them,
// skipping those in other panes. It works with list indices, also in its result, and returns -1
// when there is none or the pane is not shown.
int CImageComparator::FindOtherImage(int pane, bool forward) const
{
    if (pane < 0 || pane >= m_session.GetPaneCount())
        return -1;
    const int current = ListIndexOfEntry(m_session.GetPaneEntry(pane));
    std::vector<int> elsewhere;
    for (const int entry : m_session.ShownElsewhere(pane))
        elsewhere.push_back(ListIndexOfEntry(entry));
    const CAddFileView& list = *m_fileList;
    return orquil::compare::FindOtherImage(current, elsewhere, [&list, forward](int index) {
        return forward ? list.GetNextInLayout(index) : list.GetPreviousInLayout(index);
    });
}

// Moves a pane to its neighbour in the list. If the new picture does not open, the pane keeps both
// its old picture and its old entry.
void CImageComparator::ShowNextImage(int pane, bool forward)
{
    const int candidate = FindOtherImage(pane, forward);
    if (candidate < 0)
        return;
    const int entry = EntryOfListIndex(candidate);
    // Read before the picture changes, as the view's zoom may then be another. GetZoom returns a
    // factor, so 0.5 goes back in as 50 percent below.
    const double kept = m_imageBar->GetZoom(pane);
    if (ShowEntryInPane(pane, entry, false))
        m_session.SetPaneEntry(pane, entry);
    if (m_manualZoom && kept > 0)
        m_imageBar->SetZoom(kept * 100.0, pane);
    else
        ApplyZoomMode(m_zoomMode);
    // With the pan lock on, the new picture shows the same part of the scene.
    if (m_panLock)
        m_imageBar->RestoreCentre(pane);
    RefreshCaptions();
    SetActivePane(pane);
    RefreshPropertiesPanel(entry);
}

// Shows a picture of the comparison, given by its path, in a pane. A path outside the comparison,
// a pane that is not shown and a picture already there change nothing. Unlike ShowNextImage it
// records the entry even if the picture does not open, and the pane is then empty.
void CImageComparator::ShowImageInPane(const std::u16string& path, int pane)
{
    const int entry = m_session.FindEntryByPath(path);
    if (entry < 0 || pane < 0 || pane >= m_session.GetPaneCount() || entry == m_session.GetPaneEntry(pane))
        return;
    const double kept = m_imageBar->GetZoom(pane);
    ShowEntryInPane(pane, entry, true);
    m_session.SetPaneEntry(pane, entry);
    if (m_manualZoom && kept > 0)
        m_imageBar->SetZoom(kept * 100.0, pane);
    else
        ApplyZoomMode(m_zoomMode);
    if (m_panLock)
        m_imageBar->RestoreCentre(pane);
    RefreshCaptions();
    UpdateTitle();
    RefreshPropertiesPanel(entry);
}

// Gives an empty pane a picture; a pane that has one keeps it, so changing the layout does not
// disturb what is already shown. An entry that the pane still holds is tried before a new one is
// looked for.
void CImageComparator::FillPane(int pane)
{
    if (m_imageBar->GetView(pane)->GetImage())
        return;
    int entry = m_session.GetPaneEntry(pane);
    if (entry < 0) {
        // Starts from the pane before, so that the new pane continues its order: first forwards,
        // then backwards. With b in pane 0 of the list a, b, c, pane 1 gets c.
        int index = FindOtherImage(std::max(pane - 1, 0), true);
        if (index < 0)
            index = FindOtherImage(std::max(pane - 1, 0), false);
        // A pane beyond the shown ones walks from the first item.
        if (index < 0 && pane >= 1) {
            for (int i = 0; i < m_fileList->GetCount(); ++i) {
                const int candidate = EntryOfListIndex(i);
                bool taken = false;
                // An item counts as taken when another shown pane has it as its entry, whether or
                // not its picture could be opened.
                for (int other = 0; other < m_session.GetPaneCount(); ++other)
                    taken = taken || (other != pane && m_session.GetPaneEntry(other) == candidate);
                if (!taken) {
                    index = i;
                    break;
                }
            }
        }
        entry = EntryOfListIndex(index);
    }
    if (entry < 0)
        return;
    m_session.SetPaneEntry(pane, entry);
    ShowEntryInPane(pane, entry, true);
}

// Changes to several panes. A number above that of the pictures is ignored, so each pane can have
// a picture of its own.
void CImageComparator::SetLayout(int panes)
{
    if (panes > m_session.GetCount())
        return;
    m_singleImage = false;
    // The picture on the screen passes from the cache to its view here, so pane 0 keeps it through
    // the change.
    m_imageBar->SetCaching(false);
    m_imageBar->SetShowButtons(m_prevNextButtons);
    for (int pane = panes; pane < kMaxPanes; ++pane)
        m_imageBar->SetPaneImage(pane, nullptr);
    // The count is set before the panes are filled, because FindOtherImage refuses a pane beyond
    // it.
    m_session.SetPaneCount(panes);
    m_imageBar->SetPaneCount(panes);
    for (int pane = 0; pane < panes; ++pane)
        FillPane(pane);
    // The panel belongs to a single picture. m_propertiesPanel is left as it is, so the panel
    // comes back with single-image mode.
    m_propertiesDock->hide();
    if (!m_session.IsActivePaneValid())
        m_session.SetActivePane(0);
    RefreshCaptions();
    m_imageBar->Relayout(panes);
    ApplyZoomMode(m_zoomMode);
}

// Changes to one pane and goes on with the active picture, wherever it was. The entry is read
// first, as reducing the number of panes would lose it.
void CImageComparator::SetSingleImage()
{
    if (m_session.GetCount() == 0)
        return;
    m_imageBar->SetShowButtons(false);
    const int active = ActiveEntry();
    for (int pane = 1; pane < kMaxPanes; ++pane)
        m_imageBar->SetPaneImage(pane, nullptr);
    if (m_session.GetActivePane() != 0 && active >= 0) {
        // FillPane leaves a pane alone that has a picture, so pane 0 is emptied to make it load
        // the picture that was active elsewhere.
        m_imageBar->SetPaneImage(0, nullptr);
        m_session.SetPaneEntry(0, active);
    }
    m_session.SetPaneCount(1);
    m_imageBar->SetPaneCount(1);
    m_session.SetActivePane(0);
    m_singleImage = true;
    // Switched on after the other panes are empty and before FillPane, so a picture loaded now
    // goes into the cache.
    m_imageBar->SetCaching(true);
    // With no entry in pane 0 the first item of the list is taken.
    if (m_session.GetPaneEntry(0) < 0)
        m_session.SetPaneEntry(0, EntryOfListIndex(0));
    FillPane(0);
    if (m_propertiesPanel)
        m_propertiesDock->show();
    RefreshPropertiesPanel(m_session.GetPaneEntry(0));
    RefreshCaptions();
    m_imageBar->Relayout(1);
    ApplyZoomMode(m_zoomMode);
}

void CImageComparator::ToggleProperties()
{
    m_propertiesPanel = !m_propertiesPanel;
    m_propertiesDock->setVisible(m_propertiesPanel);
    if (m_propertiesPanel)
        RefreshPropertiesPanel(m_session.GetPaneEntry(0));
}

// Takes an entry out of the comparison after the list has dropped it. The session tells which
// panes showed it, and those are emptied; an unknown id ends the method without a change.
void CImageComparator::RemoveEntryById(std::int32_t id)
{
    const CComparisonSession::Removal removal = m_session.RemoveEntryById(id);
    if (removal.index < 0)
        return;
    // The removed file's picture must not come back from the cache.
    if (m_singleImage)
        m_imageBar->ClearImageCache();
    for (const int pane : removal.clearedPanes) {
        m_imageBar->SetPaneImage(pane, nullptr);
        m_imageBar->GetCaption(pane)->SetRichText(u"{\\rtf1 }");
    }
    // The remaining captions lose the marks that came from the removed picture, and the layout
    // updates the arrows, which may have no picture left to go to.
    RefreshCaptions();
    m_imageBar->Relayout(m_imageBar->GetPaneCount());
    UpdateTitle();
}

// Hands the ticked pictures to the browser as its selection and then closes the window. The close
// is posted, so the code that led here can return while the window still stands.
void CImageComparator::Finish()
{
    const CDirRefTable kept = m_session.Finish([this](std::int32_t id) { return m_fileList->IsIdTicked(id); });
    if (m_browser)
        m_browser->SelectEntries(kept);
    PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

// Saves a copy of the active picture's file. It needs a picture that is really open in the pane,
// not just an entry. The folder of the written file becomes the start for the next save.
void CImageComparator::SaveAs()
{
    const DirEntryRefCountPtr entry = m_session.GetEntry(ActiveEntry());
    if (entry.IsNull())
        return;
    if (!m_imageBar->GetView(m_session.GetActivePane())->GetImage())
        return;
    const std::u16string source = entry->GetPath();
    const std::size_t slash = source.find_last_of(u"/\\");
    const std::u16string suggested = slash == std::u16string::npos ? source : source.substr(slash + 1);
    // The browser does not watch folders while the file is being written. The matching resume
    // stands ahead of the check for failure, so it runs after a cancelled save as well.
    if (m_browser)
        m_browser->SuspendFolderWatching();
    // The file as it stands is saved, with its metadata, profile and catalogue information.
    EntrySaveCopyCalls calls;
    calls.prepare = [&](SaveAsRequest& request) {
        request.ownerWindow = GetSafeHwnd();
        request.targetPath = suggested;
        request.initialFolder = m_lastFolder;
        request.useTargetPath = 0;
    };
    calls.run = SaveAsRunner();
    std::u16string target;
    const bool written = SaveEntryCopy(entry, m_dataManager, m_options, calls, target);
    if (m_browser)
        m_browser->ResumeFolderWatching();
    if (!written)
        return;
    const std::size_t end = target.find_last_of(u"/\\");
    if (end != std::u16string::npos)
        m_lastFolder = target.substr(0, end);
    // A new modification time tells every watcher and cache the file is new.
    std::error_code error;
    // The overload with an error code does not throw: a file whose time can't be set is still
    // saved.
    std::filesystem::last_write_time(std::filesystem::path(target), std::filesystem::file_time_type::clock::now(), error);
    if (ImageView* view = m_imageBar->GetView(m_session.GetActivePane()))
        view->update();
}

// Deletes the file of the active picture through the list, which works on its selection. The item
// is therefore selected first, and nothing happens for a picture that the list does not hold.
void CImageComparator::DeleteActive(orquil::compare::DeleteKeys keys)
{
    const int entry = ActiveEntry();
    if (entry < 0)
        return;
    SetActivePane(m_session.GetActivePane());
    if (const int index = ListIndexOfEntry(entry); index >= 0) {
        m_fileList->SelectItem(index);
        m_fileList->DeleteSelectedFile(keys);
    }
}

// The state of a command for one pane, whether active or not. Commands that do not depend on the
// pane are passed to GetCommandState. A pane that is not shown has no entry and zoom 0, so its
// buttons are disabled.
CommandState CImageComparator::GetPaneCommandState(int pane, int command)
{
    const bool valid = pane >= 0 && pane < m_session.GetPaneCount();
    const int entry = valid ? m_session.GetPaneEntry(pane) : -1;
    const bool hasImage = entry >= 0;
    const double zoom = valid ? m_imageBar->GetZoom(pane) : 0.0;
    switch (command) {
    case kCmdZoomIn: return {valid && zoom > 0 && CanZoomIn(zoom), false};
    case kCmdZoomOut: return {valid && zoom > 0 && CanZoomOut(zoom), false};
    // The entry is tested first, so an empty pane does not ask the list for an id that does not
    // exist.
    case kCmdToggleKeep: return {hasImage, hasImage && m_fileList->IsIdTicked(m_session.IdAt(entry))};
    case kCmdRemove:
    case kCmdDelete:
    case kCmdSaveAs: return {hasImage, false};
    default: return GetCommandState(command);
    }
}

// The one place that decides whether a command can run and whether it is checked. The menus and
// buttons show this state and RunCommand refuses by it, so a shortcut can't get round a disabled
// entry. An unknown command is disabled.
CommandState CImageComparator::GetCommandState(int command)
{
    const int panes = m_session.GetPaneCount();
    const int entries = m_session.GetCount();
    const int active = ActiveEntry();
    const double zoom = m_session.IsActivePaneValid() ? m_imageBar->GetZoom(m_session.GetActivePane()) : 0.0;
    const DirEntryRefCountPtr activeItem = m_session.GetEntry(active);
    switch (command) {
    case kCmdActualSize: return {true, m_zoomMode == 0};
    case kCmdFitWidth: return {true, m_zoomMode == 1};
    case kCmdFitHeight: return {true, m_zoomMode == 2};
    case kCmdFitImage: return {true, m_zoomMode == 3};
    case kCmdZoomTo:
    case kCmdPropertiesToShow:
    case kCmdHelp: return {true, false};
    case kCmdZoomIn: return {m_session.IsActivePaneValid() && zoom > 0 && CanZoomIn(zoom), false};
    case kCmdZoomOut: return {m_session.IsActivePaneValid() && zoom > 0 && CanZoomOut(zoom), false};
    case kCmdZoomLock: return {true, m_zoomLock};
    case kCmdPanLock: return {true, m_panLock};
    case kCmdOneImage: return {entries > 0, m_singleImage};
    // With one picture shown the pane count is 1, and the larger layouts are enabled when there
    // are enough pictures: 3 entries allow two and three panes but not four.
    case kCmdTwoImages: return {entries >= 2, !m_singleImage && panes == 2};
    case kCmdThreeImages: return {entries >= 3, panes == 3};
    case kCmdFourImages: return {entries >= 4, panes == 4};
    case kCmdNextImage: return {FindOtherImage(m_session.GetActivePane(), true) >= 0, false};
    case kCmdPreviousImage: return {FindOtherImage(m_session.GetActivePane(), false) >= 0, false};
    case kCmdHistograms: return {true, m_imageBar->GetShowHistograms()};
    case kCmdHistGrey:
    case kCmdHistRed:
    case kCmdHistGreen:
    case kCmdHistBlue: {
        // Without options the grey curve counts as on and the colours as off, matching the
        // defaults in RunCommand.
        bool on = command == kCmdHistGrey;
        if (m_options) {
            auto group = m_options->GetCompareOptions();
            auto guard = group.GetGuard();
            if (const CCompareOptions* v = guard.Lock())
                on = (command == kCmdHistGrey   ? v->CompareHistGrey
                      : command == kCmdHistRed  ? v->CompareHistRed
                      : command == kCmdHistGreen ? v->CompareHistGreen
                                                 : v->CompareHistBlue) != 0;
        }
        return {true, on};
    }
    case kCmdExposureWarnings: return {panes > 0, m_underWarning || m_overWarning};
    case kCmdNearestNeighbour: return {true, m_resample == 1};
    case kCmdCaptions: return {true, m_imageBar->GetShowCaptions()};
    case kCmdPrevNextButtons: return {true, m_imageBar->GetShowButtons()};
    // Available just for a single picture, and checked by what is really visible and not by the
    // stored wish.
    case kCmdPropertiesPanel: return {m_singleImage, m_propertiesDock->isVisible()};
    case kCmdToneCurve: return {panes == 2, false};
    case kCmdSaveAs: return {active >= 0, false};
    case kCmdDelete: return {active >= 0, false};
    case kCmdRemove: return {active >= 0, false};
    case kCmdToggleKeep: return {active >= 0, m_fileList->IsIdTicked(m_session.IdAt(active))};
    case kCmdToggleTag: return {m_fileList->GetFirstSelected() >= 0, false};
    case kCmdClose:
    case kCmdFinish: return {true, false};
    default: break;
    }
    if (command >= kRatingFirst && command <= kRatingLast) {
        if (activeItem.IsNull())
            return {false, false};
        // A rating can be set on pictures of the catalogue. The entry for no rating is not checked
        // even when the picture has none; the others are checked when the distance from
        // kRatingFirst equals the rating.
        return {!activeItem->IsOutsideCatalog(0, true),
                command != kRatingFirst && CComparisonSession::GetRating(activeItem) == command - kRatingFirst};
    }
    if (command >= kLabelFirst && command <= kLabelLast) {
        if (activeItem.IsNull())
            return {false, false};
        return {!activeItem->IsOutsideCatalog(0, true),
                command != kLabelFirst && CComparisonSession::GetLabelIndex(activeItem) == command - kLabelFirst};
    }
    return {false, false};
}

// Carries out a command and returns false if its state does not allow it. Menus, shortcuts, pane
// buttons and the wheel come through here. The states are refreshed at the end, because one
// command can change those of others.
bool CImageComparator::RunCommand(int command)
{
    if (!GetCommandState(command).enabled)
        return false;
    const int active = ActiveEntry();
    switch (command) {
    case kCmdActualSize: ApplyZoomMode(0); break;
    case kCmdFitWidth: ApplyZoomMode(1); break;
    case kCmdFitHeight: ApplyZoomMode(2); break;
    case kCmdFitImage: ApplyZoomMode(3); break;
    case kCmdZoomTo: RunZoomDialog(); break;
    case kCmdPropertiesToShow: RunPropertiesDialog(); break;
    case kCmdHelp: orquil::dialogs::ShowHelpTopic(GetSafeHwnd(), GetHelpTopic()); break;
    case kCmdZoomIn:
        m_imageBar->ZoomIn(m_zoomLock);
        // Set after zooming by step, so that resizing the window leaves the chosen zoom alone.
        m_manualZoom = true;
        UpdateTitle();
        break;
    case kCmdZoomOut:
        m_imageBar->ZoomOut(m_zoomLock);
        m_manualZoom = true;
        UpdateTitle();
        break;
    case kCmdZoomLock: m_zoomLock = !m_zoomLock; break;
    case kCmdPanLock:
        m_panLock = !m_panLock;
        // Turned on, each pane keeps where it stands now.
        if (m_panLock)
            for (int pane = 0; pane < m_session.GetPaneCount(); ++pane)
                m_imageBar->RecordCentre(pane);
        break;
    case kCmdOneImage: SetSingleImage(); break;
    case kCmdTwoImages: SetLayout(2); break;
    case kCmdThreeImages: SetLayout(3); break;
    case kCmdFourImages: SetLayout(4); break;
    case kCmdNextImage: ShowNextImage(m_session.GetActivePane(), true); break;
    case kCmdPreviousImage: ShowNextImage(m_session.GetActivePane(), false); break;
    case kCmdHistograms:
    case kCmdHistGrey:
    case kCmdHistRed:
    case kCmdHistGreen:
    case kCmdHistBlue: {
        // The switches live in the compare options: the command flips one of them, saves, and
        // reads the whole set back for display. Without options the main switch alone can change,
        // and the grey curve is the one shown.
        bool show = m_imageBar->GetShowHistograms();
        bool grey = true, red = false, green = false, blue = false;
        if (m_options) {
            auto group = m_options->GetCompareOptions();
            auto guard = group.GetGuard();
            if (CCompareOptions* v = guard.Lock()) {
                DWORD* flag = command == kCmdHistograms ? &v->CompareHistogram
                              : command == kCmdHistGrey ? &v->CompareHistGrey
                              : command == kCmdHistRed  ? &v->CompareHistRed
                              : command == kCmdHistGreen ? &v->CompareHistGreen
                                                         : &v->CompareHistBlue;
                *flag = *flag ? 0 : 1;
                // A switch is kept at once: another window opened meanwhile starts with it.
                v->Save();
                show = v->CompareHistogram != 0;
                grey = v->CompareHistGrey != 0;
                red = v->CompareHistRed != 0;
                green = v->CompareHistGreen != 0;
                blue = v->CompareHistBlue != 0;
            }
        } else if (command == kCmdHistograms) {
            show = !show;
        }
        m_imageBar->SetHistogramOptions(show, grey, red, green, blue);
        // The histogram in the panel shows the same channels as those in the panes, also when the
        // latter are hidden.
        if (m_propertiesDock->isVisible()) {
            m_panelHistogram->SetShownCurves(red, green, blue, grey);
            m_panelHistogram->update();
        }
        break;
    }
    case kCmdExposureWarnings:
        m_overWarning = !m_overWarning;
        m_underWarning = !m_underWarning;
        m_imageBar->SetExposureWarnings(m_underWarning, m_overWarning, m_underThreshold, m_overThreshold);
        break;
    case kCmdNearestNeighbour:
        // The warnings paint every pixel themselves.
        if (m_overWarning || m_underWarning)
            break;
        m_resample = m_resample == 0 ? 1 : 0;
        m_imageBar->SetResampleMode(m_resample);
        break;
    case kCmdCaptions:
        m_imageBar->SetShowCaptions(!m_imageBar->GetShowCaptions());
        m_imageBar->Relayout(m_session.GetPaneCount());
        break;
    case kCmdPrevNextButtons:
        // The wish is kept apart from the bar's present state, as single-image mode hides the
        // buttons without changing what the user wants.
        m_prevNextButtons = !m_imageBar->GetShowButtons();
        m_imageBar->SetShowButtons(m_prevNextButtons);
        m_imageBar->Relayout(m_session.GetPaneCount());
        break;
    case kCmdPropertiesPanel: ToggleProperties(); break;
    case kCmdToneCurve: {
        Image* a = m_imageBar->GetView(0)->GetImage();
        Image* b = m_imageBar->GetView(1)->GetImage();
        // The tone curve compares the two pictures pixel by pixel, so both must be there and have
        // the same width and height; otherwise the command does nothing.
        if (a && b && a->GetWidth(-1) == b->GetWidth(-1) && a->GetHeight(-1) == b->GetHeight(-1))
            CompareToneCurve(a->GetPageDIB(-1), b->GetPageDIB(-1), nullptr, nullptr);
        break;
    }
    case kCmdSaveAs: SaveAs(); break;
    case kCmdDelete: DeleteActive(); break;
    case kCmdRemove:
        // RemoveSelected works on the list's selection, so the active picture is selected first.
        // This takes it out of the comparison, while kCmdDelete goes to the list's file deletion.
        SetActivePane(m_session.GetActivePane());
        m_fileList->RemoveSelected(0);
        break;
    case kCmdToggleKeep: {
        const int index = ListIndexOfEntry(active);
        // Ticking decides what Finish hands to the browser; the picture's tag in the catalogue is
        // not written here, unlike in the case below.
        m_fileList->SetItemTicked(index, !m_fileList->IsItemTicked(index), true);
        m_fileList->SelectItem(index);
        m_session.SetContextItem(active);
        RefreshCategoryTree();
        break;
    }
    case kCmdToggleTag: {
        // Works on the thumbnail selected in the list, which need not be the active picture. Tick
        // and tag are both set to the opposite of the tag, so they agree afterwards even if they
        // differed before.
        const int index = m_fileList->GetFirstSelected();
        const DirEntryRefCountPtr entry = m_session.GetEntry(EntryOfListIndex(index));
        if (const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset()) {
            const bool tagged = asset->IsTagged(0);
            m_fileList->SetItemTicked(index, !tagged, true);
            asset->SetTagged(!tagged, 0, true, false);
        }
        break;
    }
    case kCmdFinish: Finish(); break;
    case kCmdClose: close(); break;
    default:
        if (command >= kRatingFirst && command <= kRatingLast) {
            // The session applies ratings and labels to its context item, so the active picture
            // has to be set as that first.
            m_session.SetContextItem(active);
            m_session.ApplyRatingCommand(command);
            m_fileList->update();
            RefreshPropertiesPanel(active);
        } else if (command >= kLabelFirst && command <= kLabelLast) {
            m_session.SetContextItem(active);
            m_session.ApplyLabelCommand(command);
            m_fileList->update();
            RefreshPropertiesPanel(active);
        }
        break;
    }
    RefreshCommandStates();
    return true;
}

// Answers the list, the panes and posted requests of the window itself. Messages that carry a
// pointer in wParam must be sent, or the pointed-to object kept alive until they are handled; it
// is read here and not stored.
LRESULT CImageComparator::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMPARE_FINISH: Finish(); return 0;
    case WM_COMPARE_ITEM_REMOVED:
        if (const auto* removed = reinterpret_cast<const RemovedCompareItem*>(wParam))
            RemoveEntryById(removed->entryId);
        return 0;
    case WM_COMPARE_SHOW_IMAGE: {
        // A pane of -1 stands for the active one. The number is checked against the shown panes,
        // because the active pane can be invalid too.
        const int pane = static_cast<int>(lParam) == -1 ? m_session.GetActivePane() : static_cast<int>(lParam);
        if (const auto* path = reinterpret_cast<const std::u16string*>(wParam); path && pane >= 0 &&
                                                                                 pane < m_session.GetPaneCount())
            ShowImageInPane(*path, pane);
        return 0;
    }
    case WM_COMPARE_CATEGORY_MENU:
        // The menu was opened on the selected thumbnail, so that becomes the context item before
        // the menu is built. The result is a menu that this window owns; the receiver must not
        // delete it.
        m_session.SetContextItem(EntryOfListIndex(m_fileList->GetFirstSelected()));
        RefreshCategoryTree();
        return reinterpret_cast<LRESULT>(BuildCategoryPopup());
    case WM_COMPARE_OTHER_COMMAND:
        if (wParam == kPreviewCommand)
            OpenPreview();
        else
            ApplyCategoryCommand(static_cast<int>(wParam));
        return 0;
    case WM_COMPARE_SET_RATING:
        // From the list the command concerns the context item. The panel is rebuilt when that is
        // also the active picture.
        if (m_session.ApplyRatingCommand(static_cast<int>(wParam))) {
            m_fileList->update();
            if (ActiveEntry() == m_session.GetContextItem())
                RefreshPropertiesPanel(ActiveEntry());
        }
        return 0;
    case WM_COMPARE_SET_LABEL:
        if (m_session.ApplyLabelCommand(static_cast<int>(wParam))) {
            m_fileList->update();
            if (ActiveEntry() == m_session.GetContextItem())
                RefreshPropertiesPanel(ActiveEntry());
        }
        return 0;
    case WM_COMPARE_GET_RATING:
    case WM_COMPARE_GET_LABEL: {
        int index = static_cast<int>(wParam);
        // With -1 the selected item is meant, and it becomes the context item as well, so a rating
        // command that follows reaches the same picture. With any other index the question has no
        // side effect.
        if (index == -1) {
            index = m_fileList->GetFirstSelected();
            if (index < 0)
                return 0;
            m_session.SetContextItem(EntryOfListIndex(index));
        }
        const DirEntryRefCountPtr entry = m_session.GetEntry(EntryOfListIndex(index));
        return message == WM_COMPARE_GET_RATING ? CComparisonSession::GetRating(entry)
                                                : CComparisonSession::GetLabelIndex(entry);
    }
    case WM_COMPARE_GET_INDICATOR: return 0;
    case WM_COMPARE_PANE_RESIZED:
        // Fit modes depend on the size of the pane and are applied again; actual size does not,
        // and a zoom set by hand stays as it is.
        if (m_zoomMode >= 1 && m_zoomMode <= 3 && !m_manualZoom)
            ApplyZoomMode(m_zoomMode);
        return 0;
    case WM_COMPARE_MAXIMIZE:
        if (m_openMaximized)
            showMaximized();
        return 0;
    case WM_CLOSE: close(); return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

// Opens the preview of the listed pictures or returns the one still open. An empty list, or a
// preview that could not be created, gives null. The window owns the result.
CImageViewFrame* CImageComparator::OpenPreview()
{
    // A preview closed before is made anew.
    if (m_preview && !m_preview->isVisible())
        m_preview.reset();
    if (m_preview || m_fileList->GetCount() == 0)
        return m_preview.get();
    m_preview = std::make_unique<CImageViewFrame>(this);
    m_preview->SetGamma(m_gamma);
    // The item under the selection first, then the others in list order.
    const int first = m_fileList->GetFirstSelected();
    // Without a selection the index has no item, so nothing goes first and the loop below adds
    // every picture in list order.
    if (const CAddFileView::Item* item = m_fileList->GetItem(first))
        m_preview->AddPath(item->path);
    for (int i = 0; i < m_fileList->GetCount(); ++i)
        if (i != first)
            m_preview->AddPath(m_fileList->GetItem(i)->path);
    if (!m_preview->Create())
        m_preview.reset();
    return m_preview.get();
}

// Places the window from the stored rectangle, checked against the whole desktop and the monitor
// that the browser is on. Maximising is just noted here and done by the message that
// LoadComparison posts.
void CImageComparator::RestorePlacement()
{
    RECT stored{};
    bool maximized = true;
    if (m_options) {
        auto group = m_options->GetCompareOptions();
        auto guard = group.GetGuard();
        if (const CCompareOptions* values = guard.Lock()) {
            values->GetWindowRect(stored);
            maximized = values->CompareMaximized != 0;
        }
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a desktop of 1024 by 768 is assumed, so there is a rectangle to work with.
    const RECT screens = screen ? ToRect(screen->virtualGeometry()) : RECT{0, 0, 1024, 768};
    QWidget* browser = m_browser ? orquil::widgets::WidgetFromHandle(m_browser->GetFrameWindow()) : nullptr;
    const QScreen* browserScreen = browser && browser->screen() ? browser->screen() : screen;
    const RECT monitor = browserScreen ? ToRect(browserScreen->availableGeometry()) : screens;
    const Placement placement = ChoosePlacement(stored, maximized, screens, monitor);
    setGeometry(placement.rect.left, placement.rect.top, placement.rect.right - placement.rect.left,
                placement.rect.bottom - placement.rect.top);
    m_openMaximized = placement.maximized;
    // A damaged or foreign docking state is refused whole and the default layout stays.
    if (const std::optional<QByteArray> state = ReadBinary(u"DockingState"))
        restoreState(*state, kDockingVersion);
    // The limits are applied while the value is still unsigned. A damaged value such as 0xFFFFFFFF
    // becomes 4000, where a direct cast to int would give -1.
    m_panelSplitter->setSizes({static_cast<int>(std::min<DWORD>(ReadDword(u"SplitterPos", 100), 4000)), 200});
    // A number without a tab is ignored by QTabWidget, so the first tab stays in front.
    m_panelTabs->setCurrentIndex(static_cast<int>(std::min<DWORD>(ReadDword(u"ActiveTab", 0), 64)));
    // A restored state can also carry whether a dock was hidden, so both docks are set by hand
    // afterwards: the thumbnails always show, and the properties wait for a single picture.
    m_filePaneDock->show();
    m_propertiesDock->hide();
}

// Writes the layout to the registry and the rest to the compare options. The layout is stored even
// when there are no options. The histogram switches are not among the values, because RunCommand
// saves them at once.
void CImageComparator::StoreSettings()
{
    WriteValues(saveState(kDockingVersion), static_cast<DWORD>(m_propertyList->height()),
                static_cast<DWORD>(std::max(m_panelTabs->currentIndex(), 0)));
    if (!m_options)
        return;
    {
        auto group = m_options->GetCompareOptions();
        auto guard = group.GetGuard();
        if (CCompareOptions* values = guard.Lock()) {
            values->CompareZoomMode = static_cast<DWORD>(m_zoomMode);
            values->CompareZoomLock = m_zoomLock ? 1 : 0;
            values->ComparePanLock = m_panLock ? 1 : 0;
            values->CompareUEWarning = m_underWarning ? 1 : 0;
            values->CompareOEWarning = m_overWarning ? 1 : 0;
            values->CompareText = m_imageBar->GetShowCaptions() ? 1 : 0;
            values->PrevNextButtons = m_prevNextButtons ? 1 : 0;
            values->CompareMaximized = isMaximized() ? 1 : 0;
            // For a maximised window the size it would have when restored is stored, so the next
            // window can go back from maximised to a sensible size.
            const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
            values->SetWindowRect(ToRect(normal));
            values->PropertiesPanel = m_propertiesPanel ? 1 : 0;
            values->Save();
        }
    }
}

void CImageComparator::closeEvent(QCloseEvent* event)
{
    // Qt can close a window more than once. The flag makes sure that settings are stored and the
    // browser is told a single time, and it keeps the destructor from storing them again.
    if (!m_closed) {
        m_closed = true;
        // Stored before the base class handles the event, while the window still has its place and
        // state.
        SaveWindowPlacement(kProgramRegistryKey, u"ImageCompareWndPos", this);
        StoreSettings();
        if (m_browser)
            m_browser->OnComparatorClosed();
    }
    QMainWindow::closeEvent(event);
}

void CImageComparator::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal movement has no vertical part and does nothing.
    if (delta == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier)
        RunCommand(delta < 0 ? kCmdZoomOut : kCmdZoomIn);
    else if (ActiveEntry() >= 0)
        RunCommand(delta < 0 ? kCmdNextImage : kCmdPreviousImage);
    event->accept();
}
