/*
 * Loads a picture as a watermark, lets the user place it over the image and blends it in.
 * ToolParams gathers the members into one set of parameters, used both for the layer on the view
 * and for the final render, so the two agree. An action typically changes members, calls
 * SyncControls to show them and Refresh to pass them to tool and preview. LoadWatermark rebuilds
 * the colour and alpha buffers from m_fileName and resets the rectangle, so code that restores a
 * rectangle must do it afterwards. The list of recent files is read from the registry on attaching
 * and written back by the destructor.
 */
#include "edit/pages/geometry/WatermarkPage.h"

#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/viewtools/CWatermarkTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/CImageFilter.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdio>

namespace {

namespace geo = orquil::geometry;

constexpr int kWatermarkTitleId = 26986;
constexpr int kWatermarkDescriptionId = 28720;
constexpr int kWatermarkErrorId = 28721;
constexpr int kOpacityCaptionId = 26906;
constexpr int kWatermarkTextIds[6] = {28722, 28723, 28724, 28725, 28726, 28727};
constexpr int kColorCaptionIds[3] = {28783, 28784, 28785};
constexpr int kBlendTextIds[6] = {28728, 28729, 28730, 28731, 28732, 28733};
constexpr std::size_t kRecentLimit = 10;

// One hook shared by all pages of the process, created on first use. While it is empty, the browse
// button opens the ordinary file dialog.
CWatermarkDlg::FileChooser& ChooserHook()
{
    static CWatermarkDlg::FileChooser hook;
    return hook;
}

CWatermarkDlg::MessageSink& MessageHook()
{
    static CWatermarkDlg::MessageSink hook;
    return hook;
}

QString WText(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

/// A 24-bit or 8-bit grey buffer from a Qt image (memory rows count from the bottom).
CDIBPtr FromQImage(const QImage& source, bool alpha)
{
    CDIBFactory::CreateInstance();
    const int w = source.width(), h = source.height();
    CDIBPtr dib = alpha ? CDIBFactory::Acquire()->GetGreyDIB(w, h) : CDIBFactory::Acquire()->GetDIB(w, h, 24);
    if (!dib.IsValid())
        return {};
    // One known layout, with colours not multiplied by alpha, lets the loop below read pictures of
    // whatever format the same way.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        BYTE* to = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (alpha) {
                to[x] = static_cast<BYTE>(qAlpha(from[x]));
            } else {
                // The 24-bit buffer holds blue, green, red in that order.
                to[3 * x] = static_cast<BYTE>(qBlue(from[x]));
                to[3 * x + 1] = static_cast<BYTE>(qGreen(from[x]));
                to[3 * x + 2] = static_cast<BYTE>(qRed(from[x]));
            }
        }
    }
    return dib;
}

/// The built-in mark: a light ring with the program's initial on a clear ground.
QImage BuiltInMark()
{
    QImage mark(128, 128, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 10 wide on an ellipse from 12 to 116 covers about 7 to 121, so the ring is not cut off
    // at the 128 border.
    painter.setPen(QPen(QColor(255, 255, 255, 220), 10));
    painter.drawEllipse(12, 12, 104, 104);
    QFont font = painter.font();
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 128, 128), Qt::AlignCenter, QStringLiteral("O"));
    return mark;
}

/// The watermark's thumbnail: a click picks the colour under the pointer as the transparent one.
class CWatermarkThumbnail : public QLabel {
public:
    CWatermarkThumbnail(QWidget* parent, std::function<void(COLORREF)> picked)
        : QLabel(parent), m_picked(std::move(picked))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPixmap shown = pixmap();
        if (event->button() != Qt::LeftButton || shown.isNull())
            return;
        // The label centres its pixmap, so the margin is taken off first. With a 100 x 50 pixmap
        // in the 100 x 100 label the origin is (0, 25), and a click at (10, 30) means pixel (10,
        // 5).
        const QPoint origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
        const QPoint at = event->position().toPoint() - origin;
        const QImage image = shown.toImage();
        // A click on the margin beside the picture picks nothing.
        if (!image.rect().contains(at))
            return;
        const QColor colour = image.pixelColor(at);
        m_picked(RGB(colour.red(), colour.green(), colour.blue()));
    }

private:
    std::function<void(COLORREF)> m_picked;
};

} // namespace

namespace orquil::geometry {

// Writes UTF-16 with the low byte first, a zero after each path and one more zero at the end. The
// single path "a" becomes 61 00 00 00 00 00, and an empty list becomes two zero bytes.
std::vector<std::uint8_t> EncodeRecentWatermarks(const std::vector<std::u16string>& paths)
{
    std::vector<std::uint8_t> bytes;
    auto put = [&bytes](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::u16string& path : paths) {
        for (char16_t c : path)
            put(c);
        put(0);
    }
    put(0);
    return bytes;
}

std::vector<std::u16string> DecodeRecentWatermarks(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::u16string> paths;
    std::u16string current;
    // Reads whole pairs only, so an odd last byte is ignored, and null data gives an empty list.
    for (std::size_t i = 0; data && i + 1 < size; i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) {
            // An empty string, such as the one made by the closing zero, is skipped and does not
            // end the reading.
            if (!current.empty())
                paths.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) // an unterminated last path still counts
        paths.push_back(current);
    // Stored data may hold more paths than the list allows; the first ten are kept.
    if (paths.size() > kRecentLimit)
        paths.resize(kRecentLimit);
    return paths;
}

std::u16string WatermarkDisplayName(const std::u16string& path)
{
    const std::size_t at = path.find_last_of(u"\\/");
    // A separator at position 0 or 1 leaves the path whole: "C:\logo.png" has it at 2 and shows as
    // "logo.png", while "\logo.png" is shown unchanged.
    return at != std::u16string::npos && at >= 2 ? path.substr(at + 1) : path;
}

} // namespace orquil::geometry

void CWatermarkDlg::SetFileChooser(FileChooser chooser)
{
    ChooserHook() = std::move(chooser);
}

void CWatermarkDlg::SetMessageSink(MessageSink sink)
{
    MessageHook() = std::move(sink);
}

CWatermarkDlg::CWatermarkDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_opacity.SetValue(100);
}

CWatermarkDlg::~CWatermarkDlg()
{
    // Without a host the list has not been loaded by AttachManager, and saving it would replace
    // the stored one with an empty one.
    if (GetHost()) {
        SaveRecentList();
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->Detach(this);
    }
}

BOOL CWatermarkDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x21C4;
    info.kind = 2069;
    geo::CopyTitle(info, GetPageTitle());
    LoadRecentList();
    // Selects the current file in the list just read, adding it if it is not there.
    AddToRecentList();
    // The tool first, so the picture it shows is the one loaded next.
    if (host)
        if (CEditViewTool* tool = host->SetViewTool(kWatermarkTool))
            tool->Attach(this);
    LoadWatermark(false);
    return TRUE;
}

void CWatermarkDlg::OnToolNotify(int code, void* data)
{
    if (code != 0 || !data)
        return;
    const RECT rect = *static_cast<const RECT*>(data);
    // A repeat of the present rectangle causes no new render.
    if (rect.left == m_rect.left && rect.top == m_rect.top && rect.right == m_rect.right && rect.bottom == m_rect.bottom)
        return;
    m_rect = rect;
    // Only the preview is refreshed: the rectangle came from the tool, so it need not be sent back
    // to it.
    RefreshPreview();
}

void CWatermarkDlg::Refresh()
{
    // Another tool may be active on the view; then the cast gives null and only the preview is
    // updated.
    if (GetHost())
        if (auto* tool = dynamic_cast<CWatermarkTool*>(GetHost()->GetViewTool()))
            tool->SetParams(ToolParams());
    RefreshPreview();
}

std::u16string CWatermarkDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kWatermarkTitleId);
}

std::u16string CWatermarkDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kWatermarkDescriptionId);
}

// Places the controls from the top down and returns the y below them. SyncControls fills them at
// the end, so values loaded earlier appear as they are.
int CWatermarkDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    int y = 4;
    m_recentList = new QComboBox(surface);
    m_recentList->setProperty("controlId", kRecentListId);
    m_recentList->setGeometry(12, y, 170, 24);
    QObject::connect(m_recentList, &QComboBox::activated, surface, [this](int index) { ChooseRecent(index); });
    MakePageButton(surface, kBrowseId, PageString(kWatermarkTextIds[0]), 188, y, false);
    y += 30;
    MakePageButton(surface, kCentreId, PageString(kWatermarkTextIds[1]), 12, y, false);
    m_thumbnail = new CWatermarkThumbnail(surface, [this](COLORREF colour) { PickTransparentColor(colour); });
    m_thumbnail->setGeometry(150, y, 100, 100);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    y += 106;
    CFancySlider* slider = m_opacity.Create(surface, kOpacityId, 7, y, PageString(kOpacityCaptionId), 1, 100, 36);
    FitSlider(slider);
    y = slider->geometry().bottom() + 6;
    m_blendList = new QComboBox(surface);
    m_blendList->setProperty("controlId", kBlendListId);
    for (int id : kBlendTextIds)
        m_blendList->addItem(WText(PageString(id)));
    m_blendList->setGeometry(12, y, 170, 24);
    QObject::connect(m_blendList, &QComboBox::activated, surface, [this](int index) {
        m_blend = index;
        Refresh();
    });
    y += 30;
    // This order fixes the places in m_checks: 0 aspect, 1 alpha, 2 transparent colour.
    // SyncControls and OnCommand rely on it.
    const int checkIds[3] = {kAspectId, kAlphaId, kTransparentId};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(WText(PageString(kWatermarkTextIds[2 + i])), surface);
        box->setProperty("controlId", checkIds[i]);
        box->move(12, y);
        box->adjustSize();
        m_checks[i] = box;
        y += 24;
    }
    // The captions of the colour edits, greyed with them while no colour is made transparent.
    for (int c = 0; c < 3; ++c) {
        auto* label = new QLabel(WText(PageString(kColorCaptionIds[c])), surface);
        label->setProperty("controlId", kColorLabelIds[c]);
        label->setGeometry(12 + 60 * c, y, 56, 18);
        m_colorLabels[c] = label;
    }
    y += 18;
    for (int c = 0; c < 3; ++c) {
        auto* edit = new QLineEdit(WText(m_colorText[c]), surface);
        edit->setProperty("controlId", kColorEditIds[c]);
        edit->setGeometry(12 + 60 * c, y, 38, 24);
        // The spin is the edit's buddy: a step writes the number, which then counts as typed.
        auto* spin = new CSafeSpinButtonCtrl(surface, kColorSpinIds[c]);
        spin->setGeometry(50 + 60 * c, y + 1, 16, 22);
        spin->SetRange32(0, 255);
        spin->SetPos32(geo::TextToInt(m_colorText[c]));
        spin->SetBuddy(edit);
        m_colorSpins[c] = spin;
        // textEdited is raised by typing and not by setText, so SyncControls and TypeColor can
        // write to the field without coming back here.
        QObject::connect(edit, &QLineEdit::textEdited, surface,
                         [this, c](const QString& text) { TypeColor(c, text.toStdU16String()); });
        // An empty field is allowed while the user is typing; once the edit is left it becomes 0.
        QObject::connect(edit, &QLineEdit::editingFinished, surface, [this, c] {
            if (m_colorText[c].empty())
                TypeColor(c, u"0");
        });
        m_colorEdits[c] = edit;
    }
    y += 30;
    SyncControls();
    return y;
}

// Copies the members into the widgets, never the other way. It also runs before BuildControls, as
// when the recent list is loaded, hence the null tests.
void CWatermarkDlg::SyncControls()
{
    if (m_recentList) {
        const QSignalBlocker block(m_recentList);
        m_recentList->clear();
        for (const std::u16string& path : m_paths)
            m_recentList->addItem(WText(geo::WatermarkDisplayName(path)));
        m_recentList->setCurrentIndex(m_selected);
    }
    if (m_blendList)
        m_blendList->setCurrentIndex(m_blend);
    if (m_checks[0]) {
        m_checks[0]->setChecked(m_aspect);
        m_checks[1]->setChecked(m_applyAlpha);
        // Without an alpha mask there is nothing to apply, so the box is greyed.
        m_checks[1]->setEnabled(m_alpha.IsValid());
        m_checks[2]->setChecked(m_applyTransparent);
    }
    for (int c = 0; c < 3; ++c)
        if (m_colorEdits[c]) {
            const QSignalBlocker block(m_colorEdits[c]);
            m_colorEdits[c]->setText(WText(m_colorText[c]));
            m_colorEdits[c]->setEnabled(m_applyTransparent);
            if (m_colorSpins[c])
                m_colorSpins[c]->setEnabled(m_applyTransparent);
            if (m_colorLabels[c])
                m_colorLabels[c]->setEnabled(m_applyTransparent);
        }
    if (m_thumbnail) {
        if (m_image.IsValid()) {
            QImage preview(m_image->GetWidth(), m_image->GetHeight(), QImage::Format_RGB888);
            // Undoes the layout of FromQImage: rows from the bottom and blue first become rows
            // from the top and red first.
            for (int y = 0; y < preview.height(); ++y) {
                const BYTE* from = m_image->GetScanLine(preview.height() - 1 - y);
                uchar* to = preview.scanLine(y);
                for (int x = 0; x < preview.width(); ++x) {
                    to[3 * x] = from[3 * x + 2];
                    to[3 * x + 1] = from[3 * x + 1];
                    to[3 * x + 2] = from[3 * x];
                }
            }
            // The default fast scaling takes source pixels without blending them, so a colour
            // picked on the thumbnail is one that the picture contains.
            m_thumbnail->setPixmap(QPixmap::fromImage(preview.scaled(100, 100, Qt::KeepAspectRatio)));
        }
        m_thumbnail->setVisible(m_image.IsValid());
    }
}

// 0 x 0 stands for no host or no image; Centre then leaves the rectangle where it is.
SIZE CWatermarkDlg::WorkingSize() const
{
    if (!GetHost())
        return SIZE{0, 0};
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

void CWatermarkDlg::ShowError()
{
    const std::u16string text = orquil::pages::PageString(kWatermarkErrorId);
    if (MessageHook())
        MessageHook()(text);
    else
        QMessageBox::warning(this, WText(GetPageTitle()), WText(text));
}

// Rebuilds the buffers from m_fileName and returns whether there is a watermark. An empty name or
// a file that is no image gives false. A file that looks like an image but fails to decode shows
// the error and falls back to the built-in mark, which still returns true, so a caller must
// compare m_fileName to notice. keepChecks matters for the built-in mark alone: false switches its
// alpha on and the transparent colour off.
bool CWatermarkDlg::LoadWatermark(bool keepChecks)
{
    m_image = CDIBPtr();
    m_alpha = CDIBPtr();
    bool builtIn = m_fileName == geo::kBuiltInWatermark;
    if (!builtIn && !m_fileName.empty()) {
        QImageReader reader(WText(m_fileName));
        if (!reader.canRead()) {
            SyncControls();
            return false; // not an image: no watermark
        }
        const QImage read = reader.read();
        if (read.isNull() || read.width() <= 0 || read.height() <= 0) {
            ShowError();
            m_fileName = geo::kBuiltInWatermark;
            m_selected = m_paths.empty() ? -1 : 0;
            builtIn = true;
        } else {
            m_image = FromQImage(read, false);
            if (read.hasAlphaChannel())
                m_alpha = FromQImage(read, true);
            // The rectangle takes the picture's own size in pixels before it is centred, which
            // drops a size set by hand.
            m_rect.right = m_rect.left + read.width();
            m_rect.bottom = m_rect.top + read.height();
            Centre();
        }
    }
    if (builtIn) {
        const QImage mark = BuiltInMark();
        m_image = FromQImage(mark, false);
        m_alpha = FromQImage(mark, true);
        m_rect = RECT{0, 0, 128, 128};
        const SIZE s = WorkingSize();
        const LONG m = std::min(s.cx, s.cy);
        // The built-in mark grows to a fifth of the shorter side once that exceeds 128: 600 on a
        // 4000 x 3000 image, but still 128 on 500 x 400, where a fifth is 80.
        if (m * 0.2 > 128) {
            const auto side = static_cast<LONG>(std::trunc(m * 0.2));
            m_rect = RECT{0, 0, side, side};
        }
        Centre();
        if (!keepChecks) {
            m_applyAlpha = true;
            m_applyTransparent = false;
        }
    }
    // Keeps the rule that m_applyAlpha is set only when a mask exists.
    if (!m_alpha.IsValid())
        m_applyAlpha = false;
    SyncControls();
    if (!m_image.IsValid())
        return false;
    // Centre may have refreshed already, but before the flags above were settled; this call passes
    // on the final state.
    Refresh();
    return true;
}

void CWatermarkDlg::Centre()
{
    const SIZE s = WorkingSize();
    if (s.cx <= 0 || s.cy <= 0)
        return;
    const LONG w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    // Rounds a half upwards: a mark 200 wide on an image 1001 wide leaves 400.5 and starts at 401.
    // A mark larger than the image gets a negative corner and sticks out on both sides.
    m_rect.left = static_cast<LONG>(std::trunc((s.cx - w) * 0.5 + 0.5));
    m_rect.top = static_cast<LONG>(std::trunc((s.cy - h) * 0.5 + 0.5));
    // Right and bottom are derived from the new corner, so the size does not change.
    m_rect.right = m_rect.left + w;
    m_rect.bottom = m_rect.top + h;
    Refresh();
}

// Replaces the list with the one in the registry. A missing key, another value type or an unlikely
// size leaves it empty, with nothing selected.
void CWatermarkDlg::LoadRecentList()
{
    m_paths.clear();
    m_selected = -1;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, geo::kProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        // The first query asks only for type and size, so that the buffer can be made to fit; data
        // of 1 MiB or more is refused.
        if (RegQueryValueExW(key, u"Watermarks", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
            size > 0 && size < (1u << 20)) {
            std::vector<std::uint8_t> data(size);
            // size is written again by the second query, so the shorter of it and the buffer is
            // decoded.
            if (RegQueryValueExW(key, u"Watermarks", nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
                m_paths = geo::DecodeRecentWatermarks(data.data(), std::min<std::size_t>(size, data.size()));
        }
        RegCloseKey(key);
    }
    SyncControls();
}

void CWatermarkDlg::AddToRecentList()
{
    if (m_fileName.empty())
        return;
    // The full path decides: a second "logo.png" from another folder is its own entry.
    const auto it = std::find(m_paths.begin(), m_paths.end(), m_fileName);
    if (it != m_paths.end()) {
        m_selected = static_cast<int>(it - m_paths.begin());
    } else {
        // A full list loses its oldest entry, which is at the front because new ones go to the
        // end. If the built-in mark is there it stays, and the second entry goes instead.
        if (m_paths.size() >= kRecentLimit)
            m_paths.erase(m_paths.begin() + (m_paths.front() == geo::kBuiltInWatermark ? 1 : 0));
        m_paths.push_back(m_fileName);
        m_selected = static_cast<int>(m_paths.size()) - 1;
    }
    SyncControls();
}

void CWatermarkDlg::SaveRecentList() const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, geo::kProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    const std::vector<std::uint8_t> bytes = geo::EncodeRecentWatermarks(m_paths);
    RegSetValueExW(key, u"Watermarks", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void CWatermarkDlg::ChooseFile(const std::u16string& path)
{
    // An empty path is what a cancelled file dialog returns.
    if (path.empty())
        return;
    QImageReader reader(WText(path));
    // Tested before anything changes, so choosing a file that is no image keeps the present
    // watermark. The size is -1, not 0, when the format cannot tell it without decoding, and such
    // files pass.
    if (!reader.canRead() || reader.size().width() == 0)
        return;
    m_fileName = path;
    AddToRecentList();
    // A new file starts with default opacity, blend mode and colour, since the old choices
    // belonged to another picture.
    m_opacity.SetValue(100);
    m_blend = 0;
    for (auto& text : m_colorText)
        text = u"0";
    m_applyTransparent = false;
    LoadWatermark(false);
}

void CWatermarkDlg::ChooseRecent(int index)
{
    if (index < 0 || index >= static_cast<int>(m_paths.size()) || m_paths[static_cast<std::size_t>(index)].empty())
        return;
    // A copy, because the entry is erased from m_paths further down and m_fileName can change
    // during the load.
    const std::u16string path = m_paths[static_cast<std::size_t>(index)];
    m_fileName = path;
    m_selected = index;
    const bool loaded = LoadWatermark(false);
    // A true result is not enough: after a failed decode the built-in mark is loaded and
    // m_fileName no longer equals path.
    if (path == geo::kBuiltInWatermark || (loaded && m_fileName == path))
        return;
    // A file that is gone or no longer reads leaves the list.
    if (!loaded)
        ShowError();
    m_paths.erase(m_paths.begin() + index);
    m_fileName = geo::kBuiltInWatermark;
    m_selected = m_paths.empty() ? -1 : 0;
    LoadWatermark(false);
}

void CWatermarkDlg::TypeColor(int channel, const std::u16string& text)
{
    // Text equal to the stored one causes no render. Empty text is stored but not rendered, so the
    // user can clear the field and type a new number.
    if (channel < 0 || channel > 2 || text.empty() || text == m_colorText[channel]) {
        if (channel >= 0 && channel <= 2 && text.empty())
            m_colorText[channel].clear();
        return;
    }
    const int value = geo::TextToInt(text);
    // "300" becomes "255" and "-5" becomes "0"; a number in range keeps the text as typed.
    m_colorText[channel] = value < 0 ? u"0" : value > 255 ? u"255" : text;
    // The field is written only when its text differs, because setText moves the cursor to the end
    // and would disturb typing.
    if (m_colorEdits[channel] && m_colorEdits[channel]->text() != WText(m_colorText[channel])) {
        const QSignalBlocker block(m_colorEdits[channel]);
        m_colorEdits[channel]->setText(WText(m_colorText[channel]));
    }
    Refresh();
}

COLORREF CWatermarkDlg::TransparentColor() const
{
    const auto byte = [this](int c) { return static_cast<COLORREF>(geo::TextToInt(m_colorText[c]) & 0xFF); };
    // Red goes to the low byte: 255, 128, 0 gives 0x0080FF.
    return byte(0) | (byte(1) << 8) | (byte(2) << 16);
}

void CWatermarkDlg::PickTransparentColor(COLORREF color)
{
    // Picking a colour switches from the alpha mask to the transparent colour, and so enables the
    // three colour fields.
    m_applyAlpha = false;
    m_applyTransparent = true;
    for (int c = 0; c < 3; ++c)
        m_colorText[c] = geo::FormatInt(static_cast<int>((color >> (8 * c)) & 0xFF));
    SyncControls();
    Refresh();
}

void CWatermarkDlg::SetApplyAlpha(bool on)
{
    // Asking for alpha on a picture without a mask leaves it off.
    m_applyAlpha = on && m_alpha.IsValid();
    if (on)
        m_applyTransparent = false;
    SyncControls();
    Refresh();
}

void CWatermarkDlg::SetApplyTransparent(bool on)
{
    m_applyTransparent = on;
    // Alpha and transparent colour are alternatives, so switching one on here clears the other.
    if (on)
        m_applyAlpha = false;
    SyncControls();
    Refresh();
}

bool CWatermarkDlg::OnCommand(int id, int code)
{
    switch (id) {
    case kBrowseId: {
        std::u16string path;
        if (ChooserHook())
            path = ChooserHook()();
        else
            path = QFileDialog::getOpenFileName(this, WText(GetPageTitle())).toStdU16String();
        ChooseFile(path);
        return true;
    }
    case kCentreId: Centre(); return true;
    // The check box already shows its new state; without controls the command flips the member
    // instead.
    case kAlphaId: SetApplyAlpha(m_checks[1] ? m_checks[1]->isChecked() : !m_applyAlpha); return true;
    case kTransparentId: SetApplyTransparent(m_checks[2] ? m_checks[2]->isChecked() : !m_applyTransparent); return true;
    case kAspectId:
        m_aspect = m_checks[0] ? m_checks[0]->isChecked() : !m_aspect;
        // Reloading gives the rectangle the proportions of the picture again. The true argument
        // keeps the alpha and transparent choices of a built-in mark.
        if (m_aspect)
            LoadWatermark(true);
        Refresh();
        return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

bool CWatermarkDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        Refresh();
        return true;
    }
    // The spin has written its number into the edit, which raises no textEdited, so the text is
    // passed to TypeColor here.
    if (const int c = SteppedSpin(message, lParam, m_colorSpins, 3); c >= 0 && m_colorEdits[c]) {
        TypeColor(c, m_colorEdits[c]->text().toStdU16String());
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

WatermarkParams CWatermarkDlg::ToolParams() const
{
    WatermarkParams params;
    params.opacity = m_opacity.GetValue();
    params.blendMode = m_blend;
    params.applyTransparent = m_applyTransparent ? 1 : 0;
    params.image = m_image;
    params.alphaMask = m_alpha;
    params.transparentColor = TransparentColor();
    params.rect = m_rect;
    params.fileName = m_fileName;
    params.useAlpha = m_applyAlpha ? 1 : 0;
    params.keepAspect = m_aspect ? 1 : 0;
    // Height over width: 200 x 100 gives 0.5. The test avoids a division by zero.
    if (m_image.IsValid() && m_image->GetWidth() > 0)
        params.aspectRatio = static_cast<double>(m_image->GetHeight()) / m_image->GetWidth();
    return params;
}

bool CWatermarkDlg::MakeLayer(int width, int height, CDIBPtr& colour, CDIBPtr& mask) const
{
    // The same pixels as the layer on the view shows, at full quality.
    return PrepareWatermark(ToolParams(), SIZE{width, height}, false, colour, mask);
}

BOOL CWatermarkDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                        ImagingProgress progress, void* context, RenderRequest&)
{
    output = CDIBPtr();
    if (!source.IsValid())
        return FALSE;
    CDIBPtr colour, mask;
    // The layer is made at the size of the rectangle, so scaling is done before blending and
    // CompositeDIB needs only the position.
    if (!MakeLayer(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, colour, mask))
        return FALSE;
    // For a source of format 48 the layer is converted to 48 and its mask to 80; other sources
    // take both as MakeLayer returns them. A failed conversion ends the render without output.
    if (source->GetPixelFormat() == 48) {
        colour = ConvertDIBPixelFormat(colour, 48, nullptr, nullptr, nullptr, 0);
        mask = ConvertDIBPixelFormat(mask, 80, nullptr, nullptr, nullptr, 0);
        if (!colour.IsValid() || !mask.IsValid())
            return FALSE;
    }
    LayerBlendParams params;
    // The corner can be negative when the mark sticks out over the left or top side.
    params.X = m_rect.left;
    params.Y = m_rect.top;
    params.Mode = m_blend;
    params.Opacity = m_opacity.GetValue();
    output = CompositeDIB(source, CDIBPtr(), colour, mask, &params, progress, context);
    return output.IsValid() ? TRUE : FALSE;
}

void CWatermarkDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text))
        return;
    // 0 to 5 matches the six entries of the blend list, and 1 to 100 below matches the opacity
    // slider.
    m_blend = std::clamp(geo::ReadIntOr(parser, u"BlendMode", 0), 0, 5);
    m_opacity.SetValue(std::clamp(geo::ReadIntOr(parser, u"Opacity", 100), 1, 100));
    const int color = geo::ReadIntOr(parser, u"TransColor", 0);
    std::u16string file;
    parser.ReadString(u"Filename", file, 519);
    m_applyTransparent = geo::ReadIntOr(parser, u"ApplyTransColor", 0) != 0;
    m_applyAlpha = geo::ReadIntOr(parser, u"ApplyAlphaChannel", 0) != 0;
    m_aspect = geo::ReadIntOr(parser, u"MaintainAspectRatio", 0) != 0;
    for (int c = 0; c < 3; ++c)
        m_colorText[c] = geo::FormatInt((color >> (8 * c)) & 0xFF);
    m_fileName = file;
    LoadRecentList();
    AddToRecentList();
    // Loading can clear the alpha flag, so the preset's choices are kept aside and put back, alpha
    // only if the file has a mask.
    const bool alpha = m_applyAlpha, transparent = m_applyTransparent;
    LoadWatermark(true);
    m_applyAlpha = alpha && m_alpha.IsValid();
    m_applyTransparent = transparent;
    // Set after the load, which sizes and centres the rectangle itself; the preset's rectangle has
    // to win.
    m_rect = RECT{0, 0, 128, 128};
    std::u16string rect;
    if (parser.ReadString(u"Rect", rect, 260) && !rect.empty()) {
        std::string narrow(rect.begin(), rect.end());
        int l = 0, t = 0, r = 0, b = 0;
        // A rectangle that is turned round or empty keeps the default.
        if (std::sscanf(narrow.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4 && r > l && b > t)
            m_rect = RECT{l, t, r, b};
    }
    SyncControls();
    Refresh();
}

void CWatermarkDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"WaterMark");
    parser.WriteInt(u"BlendMode", m_blend);
    parser.WriteInt(u"Opacity", m_opacity.GetValue());
    parser.AddStringParam(u"Filename", m_fileName);
    parser.WriteInt(u"ApplyTransColor", m_applyTransparent ? 1 : 0);
    parser.WriteInt(u"ApplyAlphaChannel", m_applyAlpha ? 1 : 0);
    parser.WriteInt(u"TransColor", static_cast<std::int32_t>(TransparentColor()));
    char rect[64];
    // The same "left,top,right,bottom" form that SetXMLParameterString reads back, such as
    // "10,20,138,148" for a mark of 128 x 128.
    std::snprintf(rect, sizeof rect, "%ld,%ld,%ld,%ld", static_cast<long>(m_rect.left), static_cast<long>(m_rect.top),
                  static_cast<long>(m_rect.right), static_cast<long>(m_rect.bottom));
    parser.AddStringParam(u"Rect", std::u16string(rect, rect + std::strlen(rect)));
    parser.WriteInt(u"MaintainAspectRatio", m_aspect ? 1 : 0);
    text = geo::WriteParameters(parser);
}

void CWatermarkDlg::ResetAfterApply()
{
    // Keeps the picture and its settings; only the position starts again from the middle.
    Centre();
}

void CWatermarkDlg::ResetToDefaults()
{
    m_opacity.SetValue(100);
    m_blend = 0;
    for (auto& text : m_colorText)
        text = u"0";
    m_applyTransparent = false;
    // The file stays chosen. Reloading it restores the rectangle's size and position, and for the
    // built-in mark the alpha setting too.
    LoadWatermark(false);
}
