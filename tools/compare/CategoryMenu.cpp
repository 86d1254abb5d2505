#include "tools/compare/CategoryMenu.h"

#include "platform/lang/LanguageBundle.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace orquil::compare {

namespace {

// Qt reads a single "&" in a menu text as a shortcut marker, so "A&B" is passed as "A&&B" to show
// as written.
QString MenuName(const std::u16string& name)
{
    return QString::fromStdU16String(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void BuildCategoryMenu(QMenu& menu, const std::vector<std::vector<CategoryRecord>>& trees,
                       const std::set<std::int64_t>& assigned, std::map<int, std::int64_t>& commands)
{
    commands.clear();
    int next = kCategoryCommandFirst;
    for (const std::vector<CategoryRecord>& tree : trees) {
        std::multimap<std::int64_t, const CategoryRecord*> children;
        std::set<std::int64_t> ids;
        for (const CategoryRecord& record : tree)
            ids.insert(record.CAT_ID);
        // A record whose parent is not in its own tree is filed under -1, which makes a root
        // appear whatever its PRNT_ID holds.
        for (const CategoryRecord& record : tree)
            children.emplace(ids.count(record.PRNT_ID) ? record.PRNT_ID : -1, &record);
        const std::function<void(QMenu&, std::int64_t, int)> fill = [&](QMenu& into, std::int64_t parent, int depth) {
            std::vector<const CategoryRecord*> level;
            for (auto [it, end] = children.equal_range(parent); it != end; ++it)
                level.push_back(it->second);
            std::sort(level.begin(), level.end(), [](const CategoryRecord* a, const CategoryRecord* b) {
                return QString::fromStdU16String(a->NAME).compare(QString::fromStdU16String(b->NAME),
                                                                  Qt::CaseInsensitive) < 0;
            });
            for (const CategoryRecord* record : level) {
                // Ids stop at 9500, so a category can never take 9501 or 9502 from the fixed
                // commands.
                if (next > kCategoryCommandLast)
                    return;
                // A damaged tree that loops is cut off, never walked for ever.
                const bool hasChildren = children.count(record->CAT_ID) > 0 && depth < 64;
                // A category with children becomes a submenu without id or check mark; only the
                // others use up an id.
                if (hasChildren) {
                    QMenu* sub = into.addMenu(MenuName(record->NAME));
                    fill(*sub, record->CAT_ID, depth + 1);
                    continue;
                }
                QAction* action = into.addAction(MenuName(record->NAME));
                action->setCheckable(true);
                action->setChecked(assigned.count(record->CAT_ID) > 0);
                action->setData(next);
                commands[next++] = record->CAT_ID;
            }
        };
        fill(menu, -1, 0);
    }
    menu.addSeparator();
    QAction* create = menu.addAction(QString::fromStdU16String(orquil::lang::LoadString(1250)));
    create->setData(kNewCategoryCommand);
    menu.addSeparator();
    QAction* remove = menu.addAction(QString::fromStdU16String(orquil::lang::LoadString(1480)));
    remove->setData(kUncategorizeCommand);
}

} // namespace orquil::compare
