/*
 * Finds the desktop applications that can open a set of files, offers them in a menu and starts
 * the chosen one. ShowShellContextMenu drives this: the per-type application lists are read from
 * the desktop's association files and intersected, the menu is built from the result, and the
 * chosen application's Exec line is expanded into argument vectors and spawned. Menu actions carry
 * an index into the application vector, so that vector must not change while the menu is open. A
 * hook can replace the whole process and a runner just the menu's execution; both are shared
 * state.
 */
#include "browser/ShellContextMenu.h"

#include "core/DesktopEntry.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMimeDatabase>
#include <QUrl>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

ContextMenuRunner& MenuRunner()
{
    static ContextMenuRunner runner;
    return runner;
}

ShellContextMenuHook& ShellHook()
{
    static ShellContextMenuHook hook;
    return hook;
}

// Only an absolute path is accepted; an unset, empty or relative value gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : fallback;
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string TrimShellMenuText(std::string text)
{
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // the bytes of UTF-8 text can have where char is signed.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

/// key=value lines of one group of a desktop-style file.
std::vector<std::pair<std::string, std::string>> ReadIniGroup(const fs::path& file, std::string_view group)
{
    // Pairs keep file order and repeated keys, so the caller decides what a duplicate means. A
    // file that cannot be opened gives an empty result.
    std::vector<std::pair<std::string, std::string>> values;
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        line = TrimShellMenuText(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // The whole header must match, so any other group header ends the group being read.
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        // The first '=' splits the line, so "Exec=env A=b app" gives the value "env A=b app".
        const std::size_t eq = line.find('=');
        if (inGroup && eq != std::string::npos)
            values.emplace_back(TrimShellMenuText(line.substr(0, eq)), TrimShellMenuText(line.substr(eq + 1)));
    }
    return values;
}

std::vector<std::string> SplitIds(const std::string& value)
{
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start < value.size()) {
        // The min turns "no semicolon found" into the end of the value, so "a.desktop;b.desktop"
        // gives both ids with or without a closing semicolon.
        const std::size_t end = std::min(value.find(';', start), value.size());
        std::string id = TrimShellMenuText(value.substr(start, end - start));
        // An id names a file in the applications folder; anything path-like is not one.
        if (!id.empty() && id.find('/') == std::string::npos && id != "." && id != "..")
            ids.push_back(std::move(id));
        start = end + 1;
    }
    return ids;
}

// The first folder that holds the file decides. If the entry there is hidden or unusable the
// result is nullopt and later folders are not tried, so an entry in an earlier folder can mask one
// of the same id further on.
std::optional<DesktopApplication> LoadDesktopApplication(const std::string& id, const std::vector<fs::path>& dataDirs)
{
    for (const fs::path& dir : dataDirs) {
        const fs::path file = dir / "applications" / id;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        DesktopApplication app;
        app.id = id;
        bool application = false;
        bool hidden = false;
        for (const auto& [key, value] : ReadIniGroup(file, "Desktop Entry")) {
            if (key == "Type")
                application = value == "Application";
            else if (key == "Name")
                app.name = orquil::text::Utf8ToUtf16(value);
            else if (key == "Exec")
                app.exec = value;
            else if (key == "Hidden")
                hidden = value == "true";
        }
        // The trial expansion with a dummy file name keeps out applications whose Exec line
        // LaunchDesktopApplication could not expand.
        if (!application || hidden || app.name.empty() || !ExpandDesktopExec(app.exec, {"x"}))
            return std::nullopt;
        return app;
    }
    return std::nullopt;
}

} // namespace

// Gives one argument vector per process to start, or nullopt for a line that breaks the rules
// below. For the files a and b, "view %f" gives {view, a} and {view, b}, while "view %F" gives
// {view, a, b}. The vectors are meant for a direct spawn without a shell, so file names need no
// quoting.
std::optional<std::vector<std::vector<std::string>>> ExpandDesktopExec(std::string_view exec,
                                                                       const std::vector<std::string>& files,
                                                                       std::string_view appName)
{
    // Split into words first: quotes group, backslash escapes inside quotes.
    struct Word {
        std::string text;
        bool quoted = false;
    };
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t') {
            ++i;
            continue;
        }
        Word word;
        // A word runs to the next unquoted blank, so quoted and plain pieces that touch are
        // joined: a"b c"d becomes the single word "ab cd".
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
            const char c = exec[i];
            if (c == '"') {
                word.quoted = true;
                ++i;
                bool closed = false;
                while (i < exec.size()) {
                    // The character after a backslash is taken literally, so an escaped quote does
                    // not close the quoted part.
                    if (exec[i] == '\\' && i + 1 < exec.size()) {
                        word.text += exec[i + 1];
                        i += 2;
                        continue;
                    }
                    if (exec[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    word.text += exec[i++];
                }
                if (!closed)
                    return std::nullopt;
                continue;
            }
            // Characters a shell would act on must be quoted.
            if (std::string_view("'\\><~|&;$*?#()`").find(c) != std::string_view::npos)
                return std::nullopt;
            word.text += c;
            ++i;
        }
        words.push_back(std::move(word));
    }
    if (words.empty())
        return std::nullopt;

    // Field codes: one run per file for %f/%u, all files at once for %F/%U.
    bool perFile = false;
    for (const Word& w : words) {
        for (std::size_t p = 0; p + 1 < w.text.size(); ++p) {
            if (w.text[p] != '%')
                continue;
            const char code = w.text[p + 1];
            if (std::string_view("fFuUickdDnNvm%").find(code) == std::string_view::npos)
                return std::nullopt;
            if (code == 'f' || code == 'u')
                perFile = true;
            // Steps over the code character, so "%%f" is read as an escaped percent sign followed
            // by a plain f, not as a file code.
            ++p;
        }
        // The loop above looks at pairs and does not judge a percent sign at the very end: "100%"
        // is refused here, "100%%" passes.
        if (!w.text.empty() && w.text.back() == '%' &&
            (w.text.size() == 1 || w.text[w.text.size() - 2] != '%'))
            return std::nullopt;
    }

    const auto toUrl = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    };
    const auto expand = [&](const std::vector<std::string>& runFiles) {
        std::vector<std::string> argv;
        for (const Word& w : words) {
            // The list codes expand to several arguments, which works only when they are a word of
            // their own; inside a longer word they reach the default case below and add nothing.
            if (w.text == "%F" || w.text == "%U") {
                for (const std::string& f : runFiles)
                    argv.push_back(w.text == "%U" ? toUrl(f) : f);
                continue;
            }
            std::string out;
            bool drop = false;
            for (std::size_t p = 0; p < w.text.size(); ++p) {
                if (w.text[p] != '%' || p + 1 >= w.text.size()) {
                    out += w.text[p];
                    continue;
                }
                const char code = w.text[++p];
                switch (code) {
                case '%': out += '%'; break;
                // Without a file the whole word is dropped, including the text around the code, so
                // "--file=%f" does not leave a dangling option.
                case 'f': out += runFiles.empty() ? std::string() : runFiles.front(); drop = runFiles.empty(); break;
                case 'u': out += runFiles.empty() ? std::string() : toUrl(runFiles.front()); drop = runFiles.empty(); break;
                case 'c': out += appName; break;
                // A code that is the entire word removes the argument; in a longer word just the
                // code goes, so "--icon=%i" becomes "--icon=".
                default: drop = drop || w.text.size() == 2; break; // %i, %k and the retired codes
                }
            }
            if (!drop)
                argv.push_back(out);
        }
        return argv;
    };

    std::vector<std::vector<std::string>> runs;
    // Zero or one file, or a line without a per-file code, makes a single run. When the line has
    // no file code at all, the files do not appear in the arguments.
    if (perFile && files.size() > 1) {
        for (const std::string& f : files)
            runs.push_back(expand({f}));
    } else {
        runs.push_back(expand(files));
    }
    // Dropped words can leave nothing to start: a line of just "%i" expands to no arguments and is
    // refused.
    for (const auto& argv : runs)
        if (argv.empty() || argv.front().empty())
            return std::nullopt;
    return runs;
}

// Collects ids in order of preference, then loads each one once. The order matters to callers,
// since the "Open" command starts the first application of the final list.
std::vector<DesktopApplication> ApplicationsForMimeType(const std::string& mimeType)
{
    if (mimeType.empty())
        return {};
    const std::vector<fs::path> dataDirs = XdgDataFolders();
    std::vector<fs::path> lists;
    // The list in the user's configuration folder goes first, so its choices lead those of the
    // data folders.
    lists.emplace_back(fs::path(EnvOr("XDG_CONFIG_HOME", HomeDir() + "/.config")) / "mimeapps.list");
    for (const fs::path& dir : dataDirs)
        lists.push_back(dir / "applications" / "mimeapps.list");

    std::vector<std::string> ordered;
    std::set<std::string> removed;
    for (const fs::path& list : lists) {
        for (const auto& [key, value] : ReadIniGroup(list, "Removed Associations"))
            if (key == mimeType)
                for (const std::string& id : SplitIds(value))
                    removed.insert(id);
        for (const char* group : {"Default Applications", "Added Associations"})
            for (const auto& [key, value] : ReadIniGroup(list, group))
                if (key == mimeType)
                    for (const std::string& id : SplitIds(value))
                        ordered.push_back(id);
    }
    // The caches come after all the lists, so applications known just from there follow the ones
    // named in a mimeapps.list.
    for (const fs::path& dir : dataDirs)
        for (const auto& [key, value] : ReadIniGroup(dir / "applications" / "mimeinfo.cache", "MIME Cache"))
            if (key == mimeType)
                for (const std::string& id : SplitIds(value))
                    ordered.push_back(id);

    std::vector<DesktopApplication> apps;
    std::set<std::string> seen;
    for (const std::string& id : ordered) {
        // The first mention of an id fixes its place and later ones are skipped. The removals were
        // gathered from all the lists beforehand, so they also apply to ids from the caches.
        if (removed.count(id) || !seen.insert(id).second)
            continue;
        if (auto app = LoadDesktopApplication(id, dataDirs))
            apps.push_back(std::move(*app));
    }
    return apps;
}

std::vector<DesktopApplication> ApplicationsForFiles(const std::vector<std::u16string>& paths)
{
    if (paths.empty())
        return {};
    QMimeDatabase db;
    std::vector<DesktopApplication> common;
    bool first = true;
    std::set<std::string> types;
    for (const std::u16string& path : paths) {
        const std::string type =
            db.mimeTypeForFile(QString::fromStdU16String(path)).name().toStdString();
        // Each type is looked up once, so a hundred files of one type read the association files a
        // single time.
        if (!types.insert(type).second)
            continue;
        std::vector<DesktopApplication> apps = ApplicationsForMimeType(type);
        // A flag is needed because an empty common list is also a valid result: once two types
        // share no application, a third must not fill the list again.
        if (first) {
            common = std::move(apps);
            first = false;
            continue;
        }
        // Keeps the order of the first type: {a, b, c} against {c, a} leaves {a, c}.
        std::erase_if(common, [&](const DesktopApplication& a) {
            return std::none_of(apps.begin(), apps.end(), [&](const DesktopApplication& b) { return a.id == b.id; });
        });
    }
    return common;
}

// Returns true when at least one process started, even if others of a per-file launch did not.
bool LaunchDesktopApplication(const DesktopApplication& app, const std::vector<std::u16string>& paths)
{
    std::vector<std::string> files;
    for (const std::u16string& p : paths)
        files.push_back(orquil::PathArgument(orquil::text::Utf16ToUtf8(p)));
    const auto runs = ExpandDesktopExec(app.exec, files, orquil::text::Utf16ToUtf8(app.name));
    if (!runs)
        return false;
    bool started = false;
    for (const auto& argv : *runs) {
        // The pointers refer to the strings in runs, which outlive the spawn call; the closing
        // null marks the end of the argument array.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        if (orquil::SpawnChild(pid, argv.front(), args.data(), nullptr) == 0) {
            started = true;
            // Reap the child when it ends; the program does not wait for it.
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
    }
    return started;
}

std::unique_ptr<QMenu> BuildShellContextMenu(const std::vector<DesktopApplication>& apps)
{
    auto menu = std::make_unique<QMenu>();
    QAction* open = menu->addAction(QStringLiteral("Open"));
    // -1 cannot be an index into apps, which is how ShowShellContextMenu tells "Open" from an
    // application.
    open->setData(-1);
    if (!apps.empty())
        menu->addSeparator();
    for (std::size_t i = 0; i < apps.size(); ++i) {
        QAction* action = menu->addAction(QString::fromStdU16String(apps[i].name));
        action->setData(static_cast<int>(i));
    }
    return menu;
}

void ShowShellContextMenu(HWND owner, const std::vector<std::u16string>& paths, int x, int y)
{
    // Asked before the empty check, so the hook also receives calls without paths.
    if (ShellHook()) {
        ShellHook()(owner, paths, x, y);
        return;
    }
    if (paths.empty())
        return;
    const std::vector<DesktopApplication> apps = ApplicationsForFiles(paths);
    std::unique_ptr<QMenu> menu = BuildShellContextMenu(apps);
    // The chosen action belongs to the menu, so the menu must stay alive until the action's data
    // has been read.
    QAction* chosen = RunContextMenu(*menu, QPoint(x, y));
    if (!chosen)
        return;
    const int index = chosen->data().toInt();
    // An application picked by name is tried once, with no fallback if it fails to start.
    if (index >= 0 && index < static_cast<int>(apps.size())) {
        LaunchDesktopApplication(apps[static_cast<std::size_t>(index)], paths);
        return;
    }
    // Reached for "Open": the first common application is tried, and if there is none or nothing
    // starts, each file goes to the desktop's own handler.
    if (!apps.empty() && LaunchDesktopApplication(apps.front(), paths))
        return;
    for (const std::u16string& p : paths)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(p)));
}

void SetContextMenuRunner(ContextMenuRunner runner) { MenuRunner() = std::move(runner); }

// The runner's return value is taken as the user's choice, with null meaning that the menu was
// dismissed. Setting an empty runner brings back the menu's own exec, which blocks until the menu
// closes.
QAction* RunContextMenu(QMenu& menu, QPoint screenPoint)
{
    if (MenuRunner())
        return MenuRunner()(menu, screenPoint);
    return menu.exec(screenPoint);
}

void SetShellContextMenuHook(ShellContextMenuHook hook) { ShellHook() = std::move(hook); }
