/*
 * Turns XML from the language bundle into Qt menus and accelerator lists, and reads command
 * numbers back from the resulting actions. The loaders fetch a file by its id and pass its bytes
 * to the matching parser, which accepts a resource whole or rejects it whole. Parsed items store
 * their number in a dynamic property, and GetActionCommand is the counterpart that reads it.
 */
#include "ui/bars/MenuResource.h"

#include "core/ui/WindowControlFunctions.h"
#include "platform/lang/LanguageBundle.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QXmlStreamReader>

namespace orquil::ui {

namespace {

// An unloaded bundle, a missing file and an empty file all give an empty array, which the loaders
// treat as no resource.
QByteArray ReadBundleFile(const QString& relative)
{
    QFile file(orquil::lang::BundleFilePath(relative));
    if (!orquil::lang::IsBundleLoaded() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ReadCommand(const QXmlStreamAttributes& attributes, int& command)
{
    bool ok = false;
    command = attributes.value(QLatin1String("id")).toInt(&ok);
    // Zero is refused because GetActionCommand uses it for "no command", and 65535 is the largest
    // number 16 bits hold. So "0", "70000" and "abc" all fail.
    return ok && command > 0 && command <= 0xFFFF;
}

/// Reads the children of the current element into the menu; false on anything malformed.
bool ReadMenuItems(QXmlStreamReader& reader, QMenu* menu)
{
    while (reader.readNextStartElement()) {
        const auto name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("item")) {
            int command = 0;
            if (!ReadCommand(attributes, command))
                return false;
            QAction* action = menu->addAction(attributes.value(QLatin1String("text")).toString());
            action->setProperty(kCommandIdProperty, command);
            if (attributes.value(QLatin1String("checked")) == QLatin1String("1")) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // Moves to the item's end tag; otherwise the next read would stop there and end the
            // loop before the following siblings.
            reader.skipCurrentElement();
        } else if (name == QLatin1String("separator")) {
            menu->addSeparator();
            reader.skipCurrentElement();
        } else if (name == QLatin1String("popup")) {
            // As a child of the menu, the pop-up is freed with the root when a later element turns
            // out malformed.
            auto* subMenu = new QMenu(attributes.value(QLatin1String("text")).toString(), menu);
            menu->addMenu(subMenu);
            // The recursive call consumes the pop-up's end tag itself, so no skip follows here.
            if (!ReadMenuItems(reader, subMenu))
                return false;
        } else {
            return false;
        }
    }
    // The loop ends on a closing tag and on a parse error alike, so the two have to be told apart.
    return !reader.hasError();
}

} // namespace

std::unique_ptr<QMenu> ParseMenuResource(const QByteArray& xml, QWidget* parent)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("menu"))
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    if (!ReadMenuItems(reader, menu.get()))
        return nullptr;
    // Reads on past the root's end tag, so that malformed content after it also rejects the
    // resource.
    reader.readNext();
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        return nullptr;
    return menu;
}

std::unique_ptr<QMenu> LoadMenuResource(UINT id, QWidget* parent)
{
    const QByteArray xml = ReadBundleFile(QStringLiteral("menus/%1.xml").arg(id));
    return xml.isEmpty() ? nullptr : ParseMenuResource(xml, parent);
}

QMenu* GetSubMenu(const QWidget* menu, int position)
{
    if (!menu)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    // Positions count every action, separators and plain items included.
    if (position < 0 || position >= actions.size())
        return nullptr;
    return actions[position]->menu();
}

std::unique_ptr<QMenu> LoadSubMenuResource(UINT id, int position, QWidget* parent)
{
    std::unique_ptr<QMenu> menu = LoadMenuResource(id, parent);
    QMenu* popup = GetSubMenu(menu.get(), position);
    if (!popup)
        return nullptr;
    // The pop-up outlives the menu that held it.
    popup->setParent(parent, popup->windowFlags());
    return std::unique_ptr<QMenu>(popup);
}

int GetActionCommand(const QObject* action)
{
    if (!action)
        return 0;
    const auto* asAction = qobject_cast<const QAction*>(action);
    // Separators and pop-ups give 0 even if they carry the property, so a search by number can't
    // mistake a pop-up for an item.
    if (asAction && (asAction->isSeparator() || asAction->menu()))
        return 0;
    const QVariant id = action->property(kCommandIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

std::vector<AcceleratorEntry> ParseAcceleratorResource(const QByteArray& xml)
{
    std::vector<AcceleratorEntry> entries;
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("accelerators"))
        return {};
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("key"))
            return {};
        const QXmlStreamAttributes attributes = reader.attributes();
        int command = 0;
        // Portable text reads the same in every locale, for example "Ctrl+S".
        const QKeySequence keys(attributes.value(QLatin1String("keys")).toString(), QKeySequence::PortableText);
        // One bad key discards the entries read so far, so a table is never half loaded.
        if (!ReadCommand(attributes, command) || keys.isEmpty())
            return {};
        entries.push_back({keys, command});
        reader.skipCurrentElement();
    }
    if (reader.hasError())
        return {};
    return entries;
}

std::vector<AcceleratorEntry> LoadAcceleratorResource(UINT id)
{
    const QByteArray xml = ReadBundleFile(QStringLiteral("accelerators/%1.xml").arg(id));
    return xml.isEmpty() ? std::vector<AcceleratorEntry>{} : ParseAcceleratorResource(xml);
}

} // namespace orquil::ui
