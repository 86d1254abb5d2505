/*
 * Keeps tool bars whose buttons carry command numbers, and sets up those buttons from command
 * strings, feature switches, plug-ins and saved layouts. Live bars register in one process-wide
 * list, which lets a command be looked up across bars; the images sit in a second shared list that
 * buttons refer to by index. PrepareButtons is the central step: it first removes and inserts
 * buttons, then gives each remaining command button its text, drop-down and style. RestoreButtons
 * rebuilds a bar through the same step and puts the saved labels on afterwards. The rest handles
 * colours, painting, the menu that shows and hides bars, and a bar variant as wide as its parent.
 */
#include "ui/bars/COrquilToolBar.h"

#include "core/CFeatureTable.h"
#include "core/RegistrySettings.h"
#include "core/ui/WindowControlFunctions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/bars/BarDrawing.h"
#include "ui/bars/MenuResource.h"

#include <QActionEvent>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

// The index is kept on the action because a QIcon can't tell which shared image it came from;
// RestoreButtons needs it to find the picture again.
constexpr char kImageIndexProperty[] = "imageIndex";
// The command a drop-down button was made for, when its menu took the command's place.
constexpr char kMadeForProperty[] = "madeForCommand";
constexpr int kSmallImageSize = 16;
constexpr int kLargeImageSize = 24;

// Menu buttons of these commands still run the command; their arrow opens the menu.
constexpr int kSplitMenuCommands[] = {2333, 2138, 2264, 2088, 22295};

// Ties a command to the feature it depends on: the button is taken off the bar when the feature is
// not enabled.
struct FeatureButton {
    int command;
    int feature;
};
constexpr FeatureButton kFeatureButtons[] = {{2403, 49}, {2169, 59}, {2859, 65}, {21784, 26}};

// Holds plain pointers without owning the bars; the constructor adds and the destructor removes
// each one. As a function-local static it is built at first use, so it exists whenever the first
// bar is made.
std::vector<COrquilToolBar*>& ToolBarList()
{
    static std::vector<COrquilToolBar*> bars;
    return bars;
}

// Shared by the bars and only ever appended to here, so an index once handed out keeps its
// picture.
std::vector<QIcon>& SharedImages()
{
    static std::vector<QIcon> images;
    return images;
}

COrquilToolBar::CommandStringLoader& StringLoader()
{
    static COrquilToolBar::CommandStringLoader loader;
    return loader;
}

int& OpenCustomizeSheets()
{
    static int count = 0;
    return count;
}

// A loader that has been set takes the place of the language bundle entirely; there is no fallback
// when it returns an empty string.
std::u16string LoadCommandString(UINT id)
{
    if (StringLoader())
        return StringLoader()(id);
    return orquil::lang::LoadString(id);
}

// Returns 0 for an action without a command property, such as a separator or a foreign action. A
// drop-down whose menu took over the command gives -1, so callers treat values up to 0 as "no
// command".
int ButtonCommand(const QAction* action)
{
    const QVariant id = action->property(kCommandIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

/// The tokens of the online print plug-in list: separated by ";" or ",", trimmed, empty ones skipped.
QStringList ReadOnlinePrintPlugIns()
{
    CRegistrySettings settings;
    settings.Open(HKEY_LOCAL_MACHINE, u"Software\\ZEL Systems");
    char16_t* text = settings.ReadString(u"OnlinePrintPlugins");
    if (!text)
        return {};
    const QString value = QString::fromUtf16(text);
    // The text buffer belongs to this function once read, so it is copied into the QString before
    // being released.
    delete[] reinterpret_cast<BYTE*>(text);
    QStringList tokens;
    for (const QString& token : value.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString trimmed = token.trimmed();
        // Lower case here matches the lower-cased plug-in path these tokens are compared with. For
        // example " A.dll; ;B.DLL," yields "a.dll" and "b.dll".
        if (!trimmed.isEmpty())
            tokens << trimmed.toLower();
    }
    return tokens;
}

} // namespace

COrquilToolBar::COrquilToolBar(QWidget* parent) : QToolBar(parent)
{
    ToolBarList().push_back(this);
    CreateHandle({}, {}, this);
}

COrquilToolBar::~COrquilToolBar()
{
    std::vector<COrquilToolBar*>& bars = ToolBarList();
    const auto found = std::find(bars.begin(), bars.end(), this);
    if (found != bars.end())
        bars.erase(found);
    DestroyHandle();
}

COLORREF COrquilToolBar::GetBarSchemeColor() const
{
    switch (m_colorStyle) {
    case 0: return GetSchemeColor(154);
    case 1: return GetSchemeColor(155);
    case 2: return GetSchemeColor(156);
    default: return GetSchemeColor(157);
    }
}

void COrquilToolBar::SetGradientBackground(BOOL on, int direction)
{
    m_gradientBackground = on;
    m_gradientDirection = direction;
    update();
}

// An index outside the shared list, such as -1, gives a button with an empty icon. The text stays
// empty until PrepareButtons runs.
QAction* COrquilToolBar::AddButton(int commandId, int imageIndex)
{
    QAction* button = addAction(GetImage(imageIndex), QString());
    button->setProperty(kCommandIdProperty, commandId);
    button->setProperty(kImageIndexProperty, imageIndex);
    return button;
}

// Returns the first match. Drop-downs that gave up their command are not found by their former
// number, because their property now holds -1.
QAction* COrquilToolBar::FindButton(int commandId) const
{
    for (QAction* action : actions()) {
        if (!action->isSeparator() && ButtonCommand(action) == commandId)
            return action;
    }
    return nullptr;
}

// Searches the registered bars in order of their creation. Matches are appended and the result is
// the size of the whole vector, so entries already in it are counted too.
int COrquilToolBar::FindButtonsByCommand(int commandId, std::vector<QAction*>& buttons)
{
    for (const COrquilToolBar* bar : ToolBarList()) {
        for (QAction* action : bar->actions()) {
            if (!action->isSeparator() && ButtonCommand(action) == commandId)
                buttons.push_back(action);
        }
    }
    return static_cast<int>(buttons.size());
}

const std::vector<COrquilToolBar*>& COrquilToolBar::GetToolBars()
{
    return ToolBarList();
}

BOOL COrquilToolBar::IsCursorOverButton(int commandId) const
{
    if (!FindButton(commandId))
        return FALSE;
    return IsCursorOnToolbarButton(const_cast<COrquilToolBar*>(this), commandId) ? TRUE : FALSE;
}

void COrquilToolBar::MoveCursorToButton(int commandId)
{
    MoveCursorToToolbarButton(this, commandId);
}

// Accepts a single row of 16 by 16 images. A 48 by 16 strip gives three icons; with 10 images
// already shared, m_firstImageIndex becomes 10 and the new ones are 10 to 12. Each icon holds both
// sizes, the large one cut from the strip stretched to 72 by 24. A refused strip leaves the list
// unchanged.
BOOL COrquilToolBar::AddToolbarImages(const QImage& strip)
{
    if (m_imagesLocked)
        return FALSE;
    if (strip.isNull() || strip.height() != kSmallImageSize || strip.width() % kSmallImageSize != 0)
        return FALSE;
    const int count = strip.width() / kSmallImageSize;
    // A plain pixel stretch, as the large images always were made.
    const QImage large =
        strip.scaled(count * kLargeImageSize, kLargeImageSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    std::vector<QIcon>& images = SharedImages();
    m_firstImageIndex = static_cast<int>(images.size());
    for (int i = 0; i < count; ++i) {
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(strip.copy(i * kSmallImageSize, 0, kSmallImageSize, kSmallImageSize)));
        icon.addPixmap(QPixmap::fromImage(large.copy(i * kLargeImageSize, 0, kLargeImageSize, kLargeImageSize)));
        images.push_back(icon);
    }
    return TRUE;
}

int COrquilToolBar::GetImageCount()
{
    return static_cast<int>(SharedImages().size());
}

QIcon COrquilToolBar::GetImage(int index)
{
    const std::vector<QIcon>& images = SharedImages();
    if (index < 0 || index >= static_cast<int>(images.size()))
        return {};
    return images[static_cast<std::size_t>(index)];
}

// Adjusting comes first so that the loop sees the final set of buttons. Plug-in commands keep the
// text they already have, as their numbers are not looked up among the command strings. Running it
// again is harmless for drop-downs: those with command -1 are passed over, and the split ones
// already have their menu.
BOOL COrquilToolBar::PrepareButtons()
{
    if (AdjustFeatureAndPrintButtons())
        update();
    for (QAction* button : actions()) {
        if (button->isSeparator() || qobject_cast<QWidgetAction*>(button))
            continue;
        if (!IsExtensionCommand(ButtonCommand(button)))
            ApplyCommandString(button);
    }
    return 1;
}

bool COrquilToolBar::IsExtensionCommand(int commandId) const
{
    if (!m_extensions)
        return false;
    return std::any_of(m_extensions->begin(), m_extensions->end(),
                       [&](const PlugInCommandItem& item) { return item.commandId == commandId; });
}

// The command string has up to three parts separated by line feeds: status tip, button text and
// flags. With fewer than two parts the text is cleared and the status tip is left as it was.
void COrquilToolBar::ApplyCommandString(QAction* button)
{
    const int command = ButtonCommand(button);
    if (command <= 0)
        return;
    const QStringList parts =
        QString::fromStdU16String(LoadCommandString(static_cast<UINT>(command))).split(QLatin1Char('\n'));
    if (parts.size() < 2) {
        button->setText(QString());
        return;
    }
    button->setStatusTip(parts[0]);
    button->setText(parts[1]);
    if (parts.size() < 3)
        return;
    const QString& flags = parts[2];
    bool noImage = false;
    bool showText = false;
    for (int i = 0; i < flags.size(); ++i) {
        const QChar flag = flags[i];
        if (flag == QLatin1Char('D')) {
            // Takes the digits after D as the pop-up index. With "D12T", end stops at 3, the index
            // is 12, and i is set to 2 so that the loop goes on with T. A D without digits fails
            // the conversion and makes no menu.
            int end = i + 1;
            while (end < flags.size() && flags[end].isDigit())
                ++end;
            bool ok = false;
            const int popup = flags.mid(i + 1, end - i - 1).toInt(&ok);
            if (ok)
                MakeMenuButton(button, popup);
            i = end - 1;
        } else if (flag == QLatin1Char('N')) {
            noImage = true;
        } else if (flag == QLatin1Char('T')) {
            showText = true;
        }
    }
    auto* toolButton = qobject_cast<QToolButton*>(widgetForAction(button));
    if (!toolButton || (!noImage && !showText))
        return;
    // N wins over T when both flags are present.
    toolButton->setToolButtonStyle(noImage ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

void COrquilToolBar::MakeMenuButton(QAction* button, int popupIndex)
{
    // Keeps a second pass of PrepareButtons from loading and attaching another menu.
    if (button->menu())
        return;
    std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(kButtonMenuResource);
    QMenu* popup = orquil::ui::GetSubMenu(resource.get(), popupIndex);
    // Without its pop-up the button stays a plain button.
    if (!popup)
        return;
    // The loaded resource is destroyed when this function returns, so the pop-up must move to the
    // bar to outlive it. The window flags are passed along because reparenting without them would
    // turn the pop-up into an embedded child widget.
    popup->setParent(this, popup->windowFlags());
    const int command = ButtonCommand(button);
    const bool keepsCommand = std::find(std::begin(kSplitMenuCommands), std::end(kSplitMenuCommands), command) !=
                              std::end(kSplitMenuCommands);
    if (!keepsCommand) {
        // The old number is saved before -1 replaces it; GetSavedCommand reads it back. From here
        // on the button just opens its menu and no longer answers to its command.
        button->setProperty(kMadeForProperty, command);
        button->setProperty(kCommandIdProperty, -1);
    }
    button->setMenu(popup);
    if (auto* toolButton = qobject_cast<QToolButton*>(widgetForAction(button)))
        toolButton->setPopupMode(keepsCommand ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
}

BOOL COrquilToolBar::AdjustFeatureAndPrintButtons()
{
    const bool removed = RemoveFeatureButtons();
    const bool inserted = InsertPrintPlugInButtons();
    return removed || inserted ? TRUE : FALSE;
}

// The number to store for a button in a saved layout. A drop-down built for command 500 holds -1
// but yields 500 here, so that RestoreButtons can build it again.
int COrquilToolBar::GetSavedCommand(const QAction* button)
{
    const QVariant madeFor = button->property(kMadeForProperty);
    return madeFor.isValid() ? madeFor.toInt() : ButtonCommand(button);
}

void COrquilToolBar::RestoreButtons(const std::vector<std::pair<int, QString>>& buttons)
{
    // A restored button takes the picture of the button built for its command.
    std::unordered_map<int, int> pictures;
    // Must run before clear(), since the image indexes are read from the actions on the bar. If
    // two buttons share a command, the picture of the first is kept, as emplace does not
    // overwrite.
    for (const QAction* button : actions()) {
        const QVariant image = button->property(kImageIndexProperty);
        if (image.isValid())
            pictures.emplace(GetSavedCommand(button), image.toInt());
    }
    clear();
    // PrepareButtons can remove buttons just added, so they are held by QPointer, which turns null
    // if the action is destroyed.
    std::vector<std::pair<QPointer<QAction>, QString>> added;
    for (const auto& [command, text] : buttons) {
        const auto picture = pictures.find(command);
        added.emplace_back(AddButton(command, picture == pictures.end() ? -1 : picture->second), text);
    }
    // Tips, drop-downs and styles as at the first build; the saved labels stand.
    PrepareButtons();
    for (const auto& [button, text] : added) {
        if (button)
            button->setText(text);
    }
}

void COrquilToolBar::OnStateLoaded()
{
    if (AdjustFeatureAndPrintButtons())
        update();
}

bool COrquilToolBar::RemoveFeatureButtons()
{
    bool changed = false;
    for (const FeatureButton& entry : kFeatureButtons) {
        QAction* button = FindButton(entry.command);
        if (button && !IsFeatureEnabled(entry.feature)) {
            removeAction(button);
            // The action leaves the bar at once, but its deletion waits for the event loop, so
            // code still on the stack does not lose the object it may be using.
            button->deleteLater();
            changed = true;
        }
    }
    return changed;
}

// Puts a copy of each enabled print plug-in's button behind the print button, if its path ends
// with a listed token. The picture and text come from a button with that command on another bar;
// without one nothing is inserted. The bar needs a print button and an extension list.
bool COrquilToolBar::InsertPrintPlugInButtons()
{
    QAction* print = FindButton(kPrintCommand);
    if (!print || !m_extensions)
        return false;
    const QStringList tokens = ReadOnlinePrintPlugIns();
    bool changed = false;
    QAction* after = print;
    for (const PlugInCommandItem& item : *m_extensions) {
        if (!item.enabled || item.placement != kPlacementPrint)
            continue;
        const QString path = QString::fromStdU16String(item.path).toLower();
        for (const QString& token : tokens) {
            // Looking for the command on this bar prevents duplicates on a repeated call, and also
            // when two tokens match the same path.
            if (!path.endsWith(token) || FindButton(item.commandId))
                continue;
            std::vector<QAction*> sources;
            if (FindButtonsByCommand(item.commandId, sources) == 0)
                continue;
            const QAction* source = sources.front();
            auto* copy = new QAction(source->icon(), source->text(), this);
            copy->setProperty(kCommandIdProperty, item.commandId);
            copy->setProperty(kImageIndexProperty, source->property(kImageIndexProperty));
            const QList<QAction*> current = actions();
            // With the last insertion at index 3 of 4 actions, next is 4 and the copy is appended;
            // otherwise it goes before the action at next. Moving "after" on to the copy keeps the
            // plug-ins in list order.
            const qsizetype next = current.indexOf(after) + 1;
            if (next < current.size())
                insertAction(current[next], copy);
            else
                addAction(copy);
            after = copy;
            changed = true;
        }
    }
    return changed;
}

void COrquilToolBar::SetCommandStringLoader(CommandStringLoader loader)
{
    StringLoader() = std::move(loader);
}

bool COrquilToolBar::IsCustomizing()
{
    return OpenCustomizeSheets() > 0;
}

// Counts open sheets instead of keeping a flag: with two open, closing one still leaves
// customizing on. The clamp stops an unmatched close from making the count negative, which would
// swallow the next open.
void COrquilToolBar::SetCustomizing(bool customizing)
{
    OpenCustomizeSheets() += customizing ? 1 : -1;
    OpenCustomizeSheets() = std::max(OpenCustomizeSheets(), 0);
}

LRESULT COrquilToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE) {
        ApplyControlColors();
        update();
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

// Colours the widgets embedded through widget actions; plain buttons are left alone. A control
// with the keyboard focus is skipped and keeps its palette until a later pass finds it without
// focus.
void COrquilToolBar::ApplyControlColors()
{
    const COLORREF background = GetSchemeColor(173);
    const COLORREF text = GetSchemeColor(174);
    for (QAction* action : actions()) {
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        QWidget* control = widgetAction ? widgetForAction(action) : nullptr;
        if (!control || control->hasFocus())
            continue;
        QPalette palette = control->palette();
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
            palette.setColor(role, orquil::ui::bars::ToQColor(background));
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(role, orquil::ui::bars::ToQColor(text));
        control->setPalette(palette);
    }
}

void COrquilToolBar::actionEvent(QActionEvent* event)
{
    // The base class has to run first: it creates the widget for the added action, and
    // ApplyControlColors looks that widget up.
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && qobject_cast<QWidgetAction*>(event->action()))
        ApplyControlColors();
}

void COrquilToolBar::paintEvent(QPaintEvent* event)
{
    EnsureSchemeTables();
    // The gradient is drawn only without an active theme and when switched on for this bar;
    // otherwise Qt paints the bar.
    if (IsThemeActiveCached() || !m_gradientBackground) {
        QToolBar::paintEvent(event);
        return;
    }
    // The gradient helper draws through a CDC, so it fills an off-screen image that is then
    // painted onto the widget in one go.
    QImage image(size(), QImage::Format_RGB32);
    CDC dc(&image);
    const RECT area{0, 0, width(), height()};
    DrawGradientRect(&dc, area, GetSchemeColor(145), GetSchemeColor(146), m_gradientDirection == 1, FALSE);
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void COrquilToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    if (IsCustomizing()) {
        QApplication::beep();
        return;
    }
    // The bars of the frame, each with its visibility to switch.
    QMenu menu;
    for (COrquilToolBar* bar : ToolBarList()) {
        // The list covers the whole process, so bars of other top-level windows are left out, as
        // are bars without a title to show.
        if (bar->window() != window() || bar->windowTitle().isEmpty())
            continue;
        QAction* toggle = menu.addAction(bar->windowTitle());
        toggle->setCheckable(true);
        toggle->setChecked(bar->isVisible());
        // Connected after setChecked, so that setting the initial state does not itself show or
        // hide the bar.
        QObject::connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    }
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
    event->accept();
}

// Widths above 32000 are taken as a request for the full width and become the parent's inner
// width: 32767 in a parent 800 wide gives 800. Without a parent, or at 32000 and below, the width
// is returned as given.
int COrquilStretchedToolBar::AdjustRequestedWidth(int width) const
{
    const QWidget* parent = parentWidget();
    if (width > 32000 && parent)
        return parent->contentsRect().width();
    return width;
}

// Replaces just the width with the parent's inner width; the height stays as the base bar computes
// it.
QSize COrquilStretchedToolBar::sizeHint() const
{
    QSize hint = COrquilToolBar::sizeHint();
    if (const QWidget* parent = parentWidget())
        hint.setWidth(parent->contentsRect().width());
    return hint;
}
