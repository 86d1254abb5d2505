#include "ui/edits/CHScrollListBox.h"

#include "ui/edits/EditsCommon.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Every row is as wide as the extent, so the view's scroll range is the extent, found without
// measuring every item.
class HScrollExtentDelegate : public QStyledItemDelegate {
public:
    explicit HScrollExtentDelegate(CHScrollListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(m_list->GetHorizontalExtent(), QFontMetrics(option.font).height() + 2);
    }

    void Changed() { Q_EMIT sizeHintChanged(QModelIndex()); }

private:
    CHScrollListBox* m_list;
};

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CHScrollListBox::CHScrollListBox(QWidget* parent, int id) : QListWidget(parent)
{
    orquil::edits::SetControlId(this, id);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new HScrollExtentDelegate(this));
    CreateHandle({}, {}, this);
}

CHScrollListBox::~CHScrollListBox()
{
    DestroyHandle();
}

int CHScrollListBox::StringWidth(const QString& text) const
{
    if (!m_metrics)
        m_metrics.emplace(font());
    if (!m_useTabStops || !text.contains(QLatin1Char('\t')))
        return m_metrics->horizontalAdvance(text) + (m_useTabStops ? 2 : 3);
    const int tab = std::max(8 * m_metrics->averageCharWidth(), 1);
    int x = 0;
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        x += m_metrics->horizontalAdvance(parts[i]);
        if (i + 1 < parts.size())
            x = (x / tab + 1) * tab;
    }
    return x + 2;
}

void CHScrollListBox::SetUseTabStops(bool use)
{
    if (use == m_useTabStops)
        return;
    m_useTabStops = use;
    m_widths.clear();
    RecomputeExtent();
}

int CHScrollListBox::AddString(std::u16string_view text)
{
    return InsertString(-1, text);
}

int CHScrollListBox::InsertString(int index, std::u16string_view text)
{
    const int items = count();
    if (index < -1 || index > items)
        return LB_ERR;
    if (index == -1)
        index = items;
    const QString string = orquil::edits::ToQString(text);
    insertItem(index, string);
    const int width = StringWidth(string);
    if (static_cast<int>(m_widths.size()) == items)
        m_widths.insert(m_widths.begin() + index, width);
    else
        m_extentIsWidest = false;
    Widen(width);
    return index;
}

int CHScrollListBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return LB_ERR;
    const bool known = static_cast<int>(m_widths.size()) == count();
    const int width = known ? m_widths[static_cast<std::size_t>(index)] : 0;
    delete takeItem(index);
    if (known)
        m_widths.erase(m_widths.begin() + index);
    // While the extent is the widest remembered width, only losing a string that wide changes it.
    if (known && m_extentIsWidest && width < m_extent && count() > 0)
        return count();
    RecomputeExtent();
    return count();
}

void CHScrollListBox::ResetContent()
{
    clear();
    m_widths.clear();
    ApplyWidest(0);
}

int CHScrollListBox::Dir(UINT attributes, std::u16string_view pathSpec)
{
    const QString wanted = orquil::edits::ToQString(pathSpec);
    const qsizetype slash = wanted.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : wanted.left(slash));
    const QString pattern = slash < 0 ? wanted : wanted.mid(slash + 1);
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return LB_ERR;
    QStringList names;
    const bool folders = (attributes & DDL_DIRECTORY) != 0;
    if ((attributes & DDL_EXCLUSIVE) == 0 || !folders)
        names =
            dir.entryList({pattern.isEmpty() ? QStringLiteral("*") : pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    if (folders) {
        for (const QString& name : dir.entryList({pattern.isEmpty() ? QStringLiteral("*") : pattern},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            names << QLatin1Char('[') + name + QLatin1Char(']');
    }
    int last = LB_ERR;
    const bool known = static_cast<int>(m_widths.size()) == count();
    for (const QString& name : names) {
        addItem(name);
        if (known)
            m_widths.push_back(StringWidth(name));
        last = count() - 1;
    }
    if (!known)
        m_widths.clear();
    RecomputeExtent();
    return last;
}

std::u16string CHScrollListBox::GetText(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text().toStdU16String() : std::u16string();
}

void CHScrollListBox::ExtendForText(std::u16string_view text)
{
    const int width = StringWidth(orquil::edits::ToQString(text));
    if (width > m_extent)
        m_extentIsWidest = false;
    Widen(width);
}

void CHScrollListBox::SetHorizontalExtent(int extent)
{
    extent = std::max(extent, 0);
    m_extentIsWidest = false;
    if (extent == m_extent)
        return;
    m_extent = extent;
    static_cast<HScrollExtentDelegate*>(itemDelegate())->Changed();
}

void CHScrollListBox::Widen(int width)
{
    if (width > m_extent) {
        const bool widest = m_extentIsWidest;
        SetHorizontalExtent(width);
        m_extentIsWidest = widest;
    }
}

void CHScrollListBox::RecomputeExtent()
{
    const int items = count();
    if (items == 0) {
        m_widths.clear();
        ApplyWidest(0);
        return;
    }
    WaitCursor wait;
    if (static_cast<int>(m_widths.size()) != items) {
        m_widths.clear();
        m_widths.reserve(static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i)
            m_widths.push_back(StringWidth(item(i)->text()));
    }
    ApplyWidest(*std::max_element(m_widths.begin(), m_widths.end()));
}

void CHScrollListBox::ApplyWidest(int width)
{
    SetHorizontalExtent(width);
    m_extentIsWidest = true;
}

void CHScrollListBox::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_metrics.reset();
        m_widths.clear();
        RecomputeExtent();
    }
}
