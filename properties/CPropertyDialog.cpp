/*
 * Gives the tab dialogs and the collapsible groups their shared behaviour. A tab dialog offers the
 * keys it receives to the bar before handing them to QWidget, and takes its palette from the
 * colour scheme. A group parses its font from a language string when constructed; Create then ties
 * it to its container and measures the line height. From then on height requests and activation go
 * through that container.
 */
#include "properties/CPropertyDialog.h"

#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/PaneColours.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

#include <charconv>

namespace {

constexpr UINT IDS_GROUP_FONT = 300;

} // namespace

CPropertyDialog::CPropertyDialog(CPropertyBar2* bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setAutoFillBackground(true);
}

CPropertyDialog::~CPropertyDialog() = default;

int CPropertyDialog::GetPreferredHeight()
{
    // The height is read once and kept, so the first call has to come before a layout stretches
    // the dialog; later resizes do not show here.
    if (m_heightKnown)
        return m_preferredHeight;
    m_preferredHeight = height();
    m_heightKnown = true;
    return m_preferredHeight;
}

void CPropertyDialog::keyPressEvent(QKeyEvent* event)
{
    if (m_bar && m_bar->HandleShortcutKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void CPropertyDialog::ApplyPaneColours()
{
    using namespace orquil::props;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SchemeQColor(kPaneBackground));
    palette.setColor(QPalette::WindowText, SchemeQColor(kPaneText));
    palette.setColor(QPalette::Base, SchemeQColor(kEditBackground));
    palette.setColor(QPalette::Text, SchemeQColor(kEditText));
    setPalette(palette);
}

CPropsGroup::CPropsGroup(QWidget* owner) : m_owner(owner)
{
    m_font = FontFromDescription(orquil::lang::LoadString(IDS_GROUP_FONT));
    m_italicFont = m_font;
    m_italicFont.setItalic(true);
}

CPropsGroup::~CPropsGroup() = default;

QFont CPropsGroup::FontFromDescription(const std::u16string& description)
{
    // The last comma splits the text, so a face name may itself hold commas.
    const std::size_t comma = description.rfind(u',');
    if (comma == std::u16string::npos)
        return QFont();
    std::string digits;
    // Spaces are dropped and a character beyond ASCII becomes '?', which from_chars cannot read.
    // So "Arial, 10" gives size 10, while "Arial,9pt" leaves "pt" unread and yields the default
    // font.
    for (const char16_t c : description.substr(comma + 1))
        if (c != u' ')
            digits += static_cast<char>(c < 0x80 ? c : '?');
    int size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || end != digits.data() + digits.size() || size <= 0 || size > 200)
        return QFont();
    QFont font(QString::fromStdU16String(description.substr(0, comma)));
    font.setPointSize(size);
    return font;
}

BOOL CPropsGroup::Create(QWidget* parent)
{
    // Under a parent of another class the container is null, and RequestHeight and Activate then
    // do nothing.
    m_container = dynamic_cast<CPropsGroupContainer*>(parent);
    setParent(parent);
    return InitLineHeight() == 0;
}

int CPropsGroup::InitLineHeight()
{
    const QFontMetrics metrics(m_font);
    m_lineHeight = metrics.height() + metrics.leading();
    return 0;
}

void CPropsGroup::RequestHeight(int height)
{
    if (!m_container || this->height() == height)
        return;
    m_container->ResizeGroupWindow(this, width(), height);
}

void CPropsGroup::Activate()
{
    // Press and release both come here; the test keeps the release from activating the group a
    // second time.
    if (m_container && m_container->GetActiveGroup() != this)
        m_container->SetActiveGroup(this);
}

void CPropsGroup::mousePressEvent(QMouseEvent* event)
{
    Activate();
    QWidget::mousePressEvent(event);
}

void CPropsGroup::mouseReleaseEvent(QMouseEvent* event)
{
    Activate();
    QWidget::mouseReleaseEvent(event);
}

void CPropsGroup::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the group.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnEnterKey();
        return;
    }
    QWidget::keyPressEvent(event);
}
