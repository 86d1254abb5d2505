#include "online/filelist/bars/COnlineAddressBar.h"
#include "online/filelist/bars/BarsHelpers.h"

#include "core/RegistrySettings.h"
#include "online/filelist/bars/OnlineHistPaths.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/DialogServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

using online_bars::Colour;
using online_bars::Q;

namespace {

constexpr int kAddressColourBack = 173;
constexpr int kAddressGradientTop = 158;
constexpr int kAddressGradientBottom = 159;
constexpr int kUploadWidthString = 22110;
constexpr int kPathIcon = 21987;

/// The address box's colours; the upload box differs in its text colour.
class COnlineComboBoxColors : public CCustomColors {
public:
    COLORREF GetBackColor() override { return GetSchemeColor(kAddressColourBack); }
};
class COnlineUploadComboBoxColors : public CCustomColors {
public:
    COLORREF GetTextColor() override { return GetSchemeColor(257); }
};

int UploadLabel(int type)
{
    switch (type) {
    case 2: return 21843;
    case 3: return 21840;
    case 4: return 21841;
    case 5: return 21842;
    default: return 0;
    }
}

} // namespace

CNoEditComboBoxEx::CNoEditComboBoxEx(QWidget* parent) : CMyComboBoxEx(parent)
{
    if (QLineEdit* edit = lineEdit()) {
        edit->setReadOnly(true);
        edit->setCursor(Qt::ArrowCursor);
        edit->installEventFilter(this);
    }
}

bool CNoEditComboBoxEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lineEdit())
        return CMyComboBoxEx::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            showPopup();
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod: {
        // Keys that pick from the list still reach the box.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_F4 || key == Qt::Key_Tab ||
                key == Qt::Key_Escape)
                return false;
        }
        return true;
    }
    default: return CMyComboBoxEx::eventFilter(watched, event);
    }
}

COnlineAddressBar::COnlineAddressBar(IAddressBarCallbacks* callbacks, QWidget* parent)
    : CWnd(parent), m_callbacks(callbacks)
{
}

COnlineAddressBar::~COnlineAddressBar()
{
    SaveHistory();
}

int COnlineAddressBar::OnCreate()
{
    m_address = new CMyComboBoxEx(this);
    m_address->setEditable(true);
    m_address->setInsertPolicy(QComboBox::NoInsert);
    if (!m_address->Create(this, 1))
        return -1;
    m_address->SetColors(new COnlineComboBoxColors);
    m_address->setMaxVisibleItems(10);
    m_address->setMinimumHeight(18);
    m_address->setIconSize(QSize(16, 16));
    m_pathIcon = orquil::dialogs::LoadDialogIcon(kPathIcon);
    LoadHistory();

    m_upload = new CNoEditComboBoxEx(this);
    if (!m_upload->Create(this, 2))
        return -1;
    m_upload->SetColors(new COnlineUploadComboBoxColors);
    m_upload->setMinimumHeight(18);
    const std::u16string width = orquil::lang::LoadString(kUploadWidthString);
    bool ok = false;
    const int stored = Q(width).toInt(&ok);
    if (ok && stored > 0)
        m_uploadWidth = stored;
    for (int type : {2, 3, 4, 5})
        AddResolution(type);

    for (QObject* watched : {static_cast<QObject*>(m_address), static_cast<QObject*>(m_address->lineEdit()),
                             static_cast<QObject*>(m_upload), static_cast<QObject*>(m_upload->lineEdit())})
        if (watched)
            watched->installEventFilter(this);
    QObject::connect(m_address, &QComboBox::activated, this, [this](int) { ConfirmAddress(); });
    QObject::connect(m_upload, &QComboBox::activated, this, [this](int index) {
        const int type = m_upload->itemData(index).toInt();
        m_upload->setCurrentIndex(index);
        if (m_callbacks) {
            m_callbacks->ReturnFocus();
            m_callbacks->SetUploadResolution(type);
        }
    });
    return 0;
}

LRESULT COnlineAddressBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        SaveHistory();
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the history ----

void COnlineAddressBar::LoadHistory()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kHistoryKey);
    DWORD type = 0;
    DWORD size = 0;
    if (settings.ReadTyped(kOnlineHistPathsValue, &type, nullptr, &size) != 0 || type != REG_BINARY || size == 0)
        return;
    std::string value(size, '\0');
    if (settings.ReadTyped(kOnlineHistPathsValue, &type, value.data(), &size) != 0)
        return;
    value.resize(std::min<std::size_t>(size, value.size()));
    std::vector<std::u16string> paths;
    if (!DecodeOnlineHistPaths(value, paths))
        return;
    for (const std::u16string& path : paths)
        m_address->addItem(m_pathIcon, Q(path));
}

std::vector<std::u16string> COnlineAddressBar::GetHistory() const
{
    std::vector<std::u16string> paths;
    for (int i = 0; m_address && i < m_address->count(); ++i)
        paths.push_back(m_address->itemText(i).toStdU16String());
    return paths;
}

void COnlineAddressBar::SaveHistory()
{
    if (m_saved || !m_address)
        return;
    m_saved = true;
    const std::string value = EncodeOnlineHistPaths(GetHistory());
    if (value.empty())
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kHistoryKey);
    settings.WriteBinary(kOnlineHistPathsValue, value.data(), static_cast<DWORD>(value.size()));
}

// ---- the address ----

void COnlineAddressBar::SetAddress(const std::u16string& path)
{
    if (!m_address)
        return;
    int index = m_address->findText(Q(path), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        m_address->insertItem(0, m_pathIcon, Q(path));
        index = 0;
    }
    MakeCurrent(index);
}

void COnlineAddressBar::MakeCurrent(int index)
{
    if (index < 0 || index >= m_address->count())
        return;
    m_address->setCurrentIndex(index);
    m_currentPath = m_address->itemText(index).toStdU16String();
    m_currentIndex = index;
    ShowCurrent();
}

void COnlineAddressBar::ShowCurrent()
{
    if (m_currentIndex >= 0 && m_currentIndex < m_address->count())
        m_address->setCurrentIndex(m_currentIndex);
    if (QLineEdit* edit = m_address->lineEdit())
        edit->setText(Q(m_currentPath));
}

void COnlineAddressBar::ConfirmAddress()
{
    if (!m_address || m_currentIndex < 0 || m_currentIndex >= m_address->count())
        return;
    const QString current = m_address->itemText(m_currentIndex);
    const QString typed = m_address->lineEdit() ? m_address->lineEdit()->text() : m_address->currentText();
    std::u16string target;
    const bool other = typed != current;
    if (other) {
        target = typed.toStdU16String();
    } else {
        const int selected = m_address->currentIndex();
        target = m_address->itemText(selected).toStdU16String();
        MakeCurrent(selected);
    }
    if (m_callbacks) {
        m_callbacks->ReturnFocus();
        m_callbacks->NavigateTo(target);
    }
    // The box shows the new path once the owner got there (SetAddress).
    if (other)
        ShowCurrent();
}

// ---- upload sizes ----

void COnlineAddressBar::AddResolution(int type)
{
    if (!m_upload)
        return;
    const QString label = Q(orquil::lang::LoadString(static_cast<UINT>(UploadLabel(type))));
    m_upload->addItem(label, type);
    m_upload->setCurrentIndex(m_upload->count() - 1);
    const int width = m_upload->fontMetrics().horizontalAdvance(label);
    if (width > m_widestUploadText) {
        m_widestUploadText = width;
        m_upload->view()->setMinimumWidth(width + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
}

void COnlineAddressBar::SelectResolution(int type)
{
    if (!m_upload)
        return;
    const int index = m_upload->findData(type);
    if (index >= 0)
        m_upload->setCurrentIndex(index);
}

// ---- keys, layout and background ----

bool COnlineAddressBar::InAddressBox(QObject* object) const
{
    return m_address && (object == m_address || object == m_address->lineEdit());
}

bool COnlineAddressBar::InUploadBox(QObject* object) const
{
    return m_upload && (object == m_upload || object == m_upload->lineEdit());
}

bool COnlineAddressBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && InAddressBox(watched)) {
        // Every key typed into the address goes to it, never to a shortcut of the frame.
        event->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return CWnd::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (InAddressBox(watched)) {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (m_callbacks)
                m_callbacks->ReturnFocus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: ConfirmAddress(); return true;
        case Qt::Key_Escape:
            m_address->hidePopup();
            ShowCurrent();
            return true;
        case Qt::Key_F4:
            if (m_address->view() && m_address->view()->isVisible()) {
                m_address->hidePopup();
                ShowCurrent();
            } else {
                m_address->showPopup();
            }
            return true;
        default: return false;
        }
    }
    if (InUploadBox(watched) && (key == Qt::Key_Tab || key == Qt::Key_Escape) && m_callbacks)
        m_callbacks->ReturnFocus();
    return CWnd::eventFilter(watched, event);
}

void COnlineAddressBar::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    if (!m_address || !m_upload)
        return;
    const int w = width();
    const int h = height();
    const int u = std::min(m_uploadWidth, w);
    m_address->setGeometry(3, 3, std::max(0, w - u - 6), std::max(0, h - 9));
    m_upload->setGeometry(w - u, 3, std::max(0, u - 3), std::max(0, h - 9));
}

void COnlineAddressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Colour(GetSchemeColor(kAddressGradientTop)));
    gradient.setColorAt(1, Colour(GetSchemeColor(kAddressGradientBottom)));
    painter.fillRect(rect(), gradient);
}
