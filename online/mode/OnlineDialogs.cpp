/*
 * Builds the dialogs for online files: the name collision question, the delete confirmation, the
 * new folder prompt and the picture preview. The first three are plain forms whose result is the
 * dialog code or the entered name. The preview asks the model for a large picture and can show a
 * thumbnail meanwhile. The answer is stored in a locked list and announced by a posted message,
 * and WindowProc picks it up, resizes the window and repaints. The size and rectangle calculations
 * are kept apart from the window, taking all their input as arguments.
 */
#include "online/mode/OnlineDialogs.h"

#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "online/mode/OnlineTexts.h"
#include "online/model/OnlineNames.h"
#include "online/model/OnlineThumbnail.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Carries no data itself; it only says that arrivals are waiting in m_gate->pending.
constexpr UINT WM_PREVIEW_PICTURE = WM_APP + 1040;

QLabel* Thumbnail(QWidget* parent, const QImage& image)
{
    auto* label = new QLabel(parent);
    // The label keeps its 50 by 50 size even without a picture, so both rows of the collision
    // dialog line up. A 200 by 100 picture is drawn at 50 by 25.
    label->setFixedSize(50, 50);
    label->setAlignment(Qt::AlignCenter);
    if (!image.isNull())
        label->setPixmap(QPixmap::fromImage(image.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return label;
}

} // namespace

OnlineCollisionItem MakeCollisionItem(const QString& name, std::uint64_t fileTime, const QImage& thumbnail)
{
    OnlineCollisionItem item;
    item.Name = name;
    // A time of 0 means none is known and leaves Date empty. Otherwise the 64-bit value is split
    // into the two 32-bit halves of a FILETIME, low half first.
    if (fileTime != 0) {
        const FILETIME time{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
        item.Date = QString::fromStdU16String(FormatFileTimeLocal(time, true, true));
    }
    item.Thumbnail = thumbnail;
    return item;
}

QString COnlineCollisionDlg::ShownName(const QString& name)
{
    // 60 characters pass unchanged; 61 become the first 60 plus "...", 63 in all.
    return name.size() > 60 ? name.left(60) + QStringLiteral("...") : name;
}

// Each button closes the dialog through done() with its own id, so the caller learns the choice
// from the dialog's result code. The question names the incoming file, and the rows below show the
// existing file first.
COnlineCollisionDlg::COnlineCollisionDlg(QWidget* parent, const OnlineCollisionItem& existing, const OnlineCollisionItem& incoming)
    : QDialog(parent)
{
    setWindowTitle(OnlineText(1034, "Orquil Vantor 7"));
    auto* layout = new QVBoxLayout(this);
    m_question = new QLabel(OnlineText(21974, "There is already a file named \"%1\" here.").arg(ShownName(incoming.Name)), this);
    m_question->setWordWrap(true);
    layout->addWidget(m_question);
    auto* grid = new QGridLayout;
    grid->addWidget(Thumbnail(this, existing.Thumbnail), 0, 0);
    grid->addWidget(new QLabel(OnlineText(21977, "Existing file, from %1").arg(existing.Date), this), 0, 1);
    grid->addWidget(Thumbnail(this, incoming.Thumbnail), 1, 0);
    grid->addWidget(new QLabel(OnlineText(21978, "New file, from %1").arg(incoming.Date), this), 1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
    } kButtons[] = {{kCollisionReplace, "&Replace"}, {kCollisionSkip, "&Skip"}, {kCollisionReplaceAll, "Replace &All"}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(tr(b.text), this);
        // The object name contains the result code, so a button can be found by the answer it
        // gives.
        button->setObjectName(QStringLiteral("button%1").arg(b.id));
        // The id is copied into the lambda, because b is a reference into an array that is gone
        // when the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] { done(id); });
        buttons->addWidget(button);
    }
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    // Cancel ends with 2, whereas QDialog::reject would give 0.
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

QString COnlineCollisionDlg::GetQuestionText() const
{
    return m_question->text();
}

// Yes has the accept role and No the reject role, so the result is QDialog::Accepted or
// QDialog::Rejected. The icon spans the question row and the name row.
COnlineDeleteFileDlg::COnlineDeleteFileDlg(QWidget* parent, const QString& question, const QString& name, const QString& caption)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    auto* questionLabel = new QLabel(question, this);
    questionLabel->setObjectName(QStringLiteral("question"));
    questionLabel->setWordWrap(true);
    layout->addWidget(questionLabel, 0, 1);
    auto* nameLabel = new QLabel(name, this);
    nameLabel->setObjectName(QStringLiteral("name"));
    layout->addWidget(nameLabel, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);
}

// The verifier may be empty, in which case only the general name check applies. The limit is
// forced into 0 to kOnlinePathLimit.
COnlineNewFolderDlg::COnlineNewFolderDlg(QWidget* parent, std::function<bool(const std::u16string&)> verifier, int lengthLimit)
    : QDialog(parent), m_verifier(std::move(verifier)), m_limit(std::clamp(lengthLimit, 0, kOnlinePathLimit))
{
    setWindowTitle(OnlineText(1034, "Orquil Vantor 7"));
    // Kept as a function member that accept() calls with a text id, so the way a refusal is shown
    // is separate from the checks.
    m_message = [this](int id) { QMessageBox::warning(this, windowTitle(), OnlineText(static_cast<unsigned>(id), "")); };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Name of the new folder:"), this));
    m_edit = new QLineEdit(this);
    // The field accepts at least one character even when the limit is 0.
    m_edit->setMaxLength(std::max(1, m_limit));
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &COnlineNewFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void COnlineNewFolderDlg::SetName(const std::u16string& name)
{
    m_edit->setText(QString::fromStdU16String(name));
    // The proposed name is selected, so typing replaces it at once.
    m_edit->selectAll();
    m_edit->setFocus();
}

std::u16string COnlineNewFolderDlg::GetName() const
{
    return m_edit->text().toStdU16String();
}

// OK comes here first. The verifier is asked only about a name that CheckOnlineFolderName passed
// with 0; any other value is the id of the message to show. After a refusal the dialog stays open
// with the text selected.
void COnlineNewFolderDlg::accept()
{
    const std::u16string name = GetName();
    int refused = CheckOnlineFolderName(name);
    if (!refused && m_verifier && !m_verifier(name))
        refused = 21983;
    if (refused) {
        if (m_message)
            m_message(refused);
        m_edit->selectAll();
        return;
    }
    QDialog::accept();
}

// One set of counters serves all previews in the process, so the sizes reached by earlier pictures
// carry over to later windows.
PreviewSizeCounters& COnlineFilePreviewDlg::SharedCounters()
{
    static PreviewSizeCounters counters;
    return counters;
}

// Returns the outer window size. The leading side grows to the largest seen for that shape and the
// other side follows the proportions. After an 800 by 600 picture, one of 400 by 200 still gets
// width 800 and height 400; with a 16 by 39 frame and a 1080 desktop that makes 836 by 489.
QSize COnlineFilePreviewDlg::WindowSizeFor(QSize picture, QSize frame, int desktopHeight, PreviewSizeCounters& counters)
{
    // Sides of at least 1 keep the divisions below from dividing by zero.
    const int w = std::max(1, picture.width());
    const int h = std::max(1, picture.height());
    int width = 0;
    int height = 0;
    if (h < w) {
        counters.LandscapeWidth = std::max(counters.LandscapeWidth, w);
        width = counters.LandscapeWidth;
        height = static_cast<int>(static_cast<double>(h) / w * width);
    } else if (w < h) {
        counters.PortraitHeight = std::max(counters.PortraitHeight, h);
        height = counters.PortraitHeight;
        width = static_cast<int>(static_cast<double>(w) / h * height);
    } else {
        counters.SquareSide = std::max(counters.SquareSide, h);
        width = height = counters.SquareSide;
    }
    // The 20 and 50 are the margins paintEvent leaves around the picture: 10 on each side, 10
    // above and 40 below. The minimum of 480 is applied last, so it wins over the desktop limit on
    // a very low screen.
    const int outerWidth = std::max(480, width + 20 + frame.width());
    const int outerHeight = std::max(480, std::min(height + 50 + frame.height(), desktopHeight - 75));
    return {outerWidth, outerHeight};
}

// An unknown side counts as 100. Once the large picture is there it caps each side: an item of
// 4000 by 3000 with a large picture of 1600 by 1200 is shown at 1600 by 1200.
QSize COnlineFilePreviewDlg::ShownSizeFor(QSize itemSize, QSize largeSize)
{
    int width = itemSize.width() > 0 ? itemSize.width() : 100;
    int height = itemSize.height() > 0 ? itemSize.height() : 100;
    if (largeSize.width() > 0 && largeSize.height() > 0) {
        width = std::min(width, largeSize.width());
        height = std::min(height, largeSize.height());
    }
    return {width, height};
}

QRect COnlineFilePreviewDlg::PictureRectFor(const QRect& area, QSize shownSize, QSize imageSize)
{
    if (area.isEmpty() || imageSize.isEmpty())
        return {};
    // The shown size is used only if it is smaller than the area in both directions; otherwise the
    // picture may fill the whole area. For an area of 460 by 430 at (10, 10) and a shown size of
    // 300 by 200, the box starts at (90, 125).
    const bool smaller = shownSize.width() < area.width() && shownSize.height() < area.height();
    const QRect box = smaller ? QRect(area.x() + (area.width() - shownSize.width()) / 2,
                                      area.y() + (area.height() - shownSize.height()) / 2, shownSize.width(),
                                      shownSize.height())
                              : area;
    const QSize fitted = imageSize.scaled(box.size(), Qt::KeepAspectRatio);
    // The fitted picture is centred in the box. A very flat one, such as 1000 by 1, would round to
    // height 0 and is kept at 1.
    return {box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
            std::max(1, fitted.width()), std::max(1, fitted.height())};
}

const QImage& COnlineFilePreviewDlg::GetShownPicture()
{
    const QImage& picture = GetPicture();
    // The corrected copy is made again only when the picture's cache key changes, as when another
    // picture replaces the thumbnail, and not at every repaint.
    if (picture.isNull() || picture.cacheKey() != m_shownKey) {
        m_shown = GammaCorrected(picture, m_curve);
        m_shownKey = picture.isNull() ? 0 : picture.cacheKey();
    }
    return m_shown;
}

COnlineFilePreviewDlg::COnlineFilePreviewDlg(QWidget* parent, COnlineModel& model, OnlineNodePtr item, const QImage& thumbnail,
                                             double gamma)
    : QDialog(parent), m_model(model), m_item(std::move(item)), m_thumbnail(thumbnail)
{
    m_curve.SetGamma(gamma);
    setWindowTitle(m_item ? QString::fromStdU16String(m_item->GetName()) : QString());
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The stretch pushes the Close button to the bottom and leaves the space above it to
    // paintEvent.
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    // The window handle is what PostMessageW needs to reach WindowProc; the destructor gives it
    // back.
    CreateHandle({}, u"OnlinePreview", this);
}

COnlineFilePreviewDlg::~COnlineFilePreviewDlg()
{
    // The cancel returns once no call-back of the request runs; nothing arrives after it.
    if (m_request)
        m_model.CancelRequest(m_request);
    {
        // The lock is taken only after the cancel has returned. The cancel waits for a running
        // call-back, and OnLargePreview needs this same lock, so holding it earlier could block
        // both.
        std::lock_guard lock(m_gate->lock);
        m_gate->open = false;
        m_gate->pending.clear();
    }
    DestroyHandle();
}

bool COnlineFilePreviewDlg::Start()
{
    // The answer may come before the id is stored here. That does no harm, because it is handled
    // through a posted message, after this assignment.
    m_request = m_model.RequestLargePreview(m_item, this);
    if (m_request == 0) {
        // Posted instead of called directly, so the dialog closes when messages are next handled,
        // after Start has returned false.
        PostMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
        return false;
    }
    if (!m_thumbnail.isNull())
        FitWindowToPicture(true);
    return true;
}

// Touches only the locked list and posts a message; all changes to the window happen in
// WindowProc. Once the destructor has closed the gate, an answer is dropped.
void COnlineFilePreviewDlg::OnLargePreview(int request, const OnlineNodePtr& item, const QImage& picture)
{
    {
        std::lock_guard lock(m_gate->lock);
        if (!m_gate->open)
            return;
        m_gate->pending.push_back({request, item, picture});
    }
    PostMessageW(GetSafeHwnd(), WM_PREVIEW_PICTURE, 0, 0);
}

LRESULT COnlineFilePreviewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PREVIEW_PICTURE) {
        std::vector<Arrival> arrived;
        {
            std::lock_guard lock(m_gate->lock);
            // The list is swapped out so that the lock is not held while resizing. One message may
            // deliver several arrivals, and a later message then finds the list empty.
            arrived.swap(m_gate->pending);
        }
        for (const Arrival& arrival : arrived) {
            // The request is finished even when its picture is null, so the destructor has nothing
            // left to cancel.
            if (arrival.request == m_request)
                m_request = 0;
            // A late answer for another item changes nothing.
            if (!(arrival.item == m_item) || arrival.picture.isNull())
                continue;
            m_loading = false;
            m_large = arrival.picture;
            FitWindowToPicture(false);
            update();
        }
        return 0;
    }
    if (message == WM_CLOSE) {
        reject();
        return 0;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

void COnlineFilePreviewDlg::FitWindowToPicture(bool centreOnScreen)
{
    const QImage& picture = GetPicture();
    if (picture.isNull())
        return;
    const QScreen* screen = this->screen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const int desktopHeight = screen ? screen->geometry().height() : 1080;
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize size = WindowSizeFor(picture.size(), frameExtra, desktopHeight, SharedCounters());
    // Read before the resize, so that a window the user has moved stays centred where it is.
    const QPoint centre = centreOnScreen ? desktop.center() : frameGeometry().center();
    // WindowSizeFor gives the size with the frame, while resize() takes it without: 836 by 489
    // minus a frame of 16 by 39 leaves 820 by 450.
    resize(size - frameExtra);
    move(centre - QPoint(size.width() / 2, size.height() / 2));
}

void COnlineFilePreviewDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect area = rect().adjusted(10, 10, -10, -40);
    const QImage& picture = GetShownPicture();
    if (!picture.isNull()) {
        // The item's own size, not the thumbnail's: the 320-pixel thumbnail fills what the large
        // picture will fill.
        std::int32_t itemWidth = 0;
        std::int32_t itemHeight = 0;
        // A size the entry cannot give becomes 0, which ShownSizeFor replaces with 100.
        if (m_item && m_item->Entry) {
            if (!m_item->Entry->GetWidth(itemWidth, 0))
                itemWidth = 0;
            if (!m_item->Entry->GetHeight(itemHeight, 0))
                itemHeight = 0;
        }
        const QSize shown = ShownSizeFor({itemWidth, itemHeight}, m_large.size());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(PictureRectFor(area, shown, picture.size()), picture);
    }
    if (m_loading) {
        painter.setPen(palette().windowText().color());
        // The text lies in the strip below the picture and leaves 100 pixels on the right for the
        // Close button.
        painter.drawText(QRect(0, height() - 36, width() - 100, 24), Qt::AlignCenter, OnlineText(259, "Loading..."));
    }
    painter.setPen(palette().mid().color());
    // A pen outline reaches one pixel past its rectangle, so these offsets put two nested lines
    // just outside the picture area without covering it.
    painter.drawRect(area.adjusted(-1, -1, 0, 0));
    painter.drawRect(area.adjusted(-2, -2, 1, 1));
}
