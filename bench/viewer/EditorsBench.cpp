// The property editors beside Qt's own: completing a typed keyword over 20,000 names at each
// keystroke against QCompleter's prefix model over the same names (both checked to offer as many
// names at every keystroke), and painting a 500-row property
// grid against a QTableView of the same texts.

#include "properties/editors/CPropertyList.h"
#include "properties/editors/ValueCompletion.h"

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "platform/base/Text.h"

#include <QApplication>
#include <QCompleter>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QScrollBar>
#include <QTableView>

#include <string>
#include <vector>

namespace {

// Times two pairs of benchmarks, each setting our code against a Qt counterpart that is fed the
// same texts. The completion pair shares one list of names and takes its keystrokes from the
// prefixes of one typed text; Ours_Completion compares the number of names offered before its
// timed loop and returns if they differ. The painting pair fills both grids with the same rows,
// checks the row counts, then scrolls and renders into images of one size. A single QApplication,
// made at first need, serves all four.
constexpr int kKeywordCount = 20000;
constexpr int kGridRows = 500;

QApplication& BenchApp()
{
    // Static because QApplication keeps a reference to argc and the argv pointers for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "bench_viewer_editors";
    static char* argv[] = {name, nullptr};
    // The platform is chosen while the QApplication is constructed, so this has to come first. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held by pointer, so no destructor runs for it at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const std::vector<std::u16string>& KeywordNames()
{
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> all;
        const char16_t* stems[] = {u"Animal", u"Beach", u"City", u"Dog", u"Evening", u"Forest", u"Garden", u"House"};
        // The stem repeats every 8 names and the letter every 26: i = 5 gives "Forest f5", i = 13
        // "Forest n13". Each stem gets 2,500 names, and the number keeps every name distinct.
        // Neighbours have different stems, so the list is not in alphabetical order.
        for (int i = 0; i < kKeywordCount; ++i)
            all.push_back(stems[i % 8] + std::u16string(u" ") + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                          orquil::text::Utf8ToUtf16(std::to_string(i)));
        return all;
    }();
    return names;
}

// What the user types, one keystroke at a time.
const std::u16string kTyped = u"Forest g1";

std::size_t OursCompletions(orquil::editors::KeywordCompleter& ours, std::size_t length)
{
    const std::u16string text = kTyped.substr(0, length);
    return ours.Complete(text, static_cast<int>(length), static_cast<int>(length), true, KeywordNames()).list.size();
}

int QtCompletions(QCompleter& completer, std::size_t length)
{
    completer.setCompletionPrefix(QString::fromStdU16String(kTyped.substr(0, length)));
    // Asking for the count makes QCompleter find every match; setting the prefix alone may leave
    // an unsorted model partly searched.
    return completer.completionCount();
}

// Checked once before the timing: at every keystroke both offer as many names.
bool SameCompletions(benchmark::State& state, QCompleter& completer)
{
    // Local to the check, so the timed completer starts without anything prepared here.
    orquil::editors::KeywordCompleter ours;
    // Starts at one character, so the empty prefix is not compared. The first keystroke with
    // unequal counts ends the check.
    for (std::size_t length = 1; length <= kTyped.size(); ++length) {
        const std::string what = "names offered for \"" +
                                 QString::fromStdU16String(kTyped.substr(0, length)).toStdString() + "\"";
        if (!orquil::bench::SidesAgree(state,
                                       orquil::bench::CompareCounts(what, (long long)OursCompletions(ours, length),
                                                                    QtCompletions(completer, length))))
            return false;
    }
    return true;
}

QStringList KeywordList()
{
    QStringList list;
    for (const auto& name : KeywordNames())
        list << QString::fromStdU16String(name);
    return list;
}

void Ours_Completion(benchmark::State& state)
{
    const auto& names = KeywordNames();
    {
        // This block lives only for the check: its model and completer are gone before the timing
        // starts. The completer is declared after the model it points to, so it is destroyed
        // first.
        BenchApp();
        QStringListModel model(KeywordList());
        QCompleter completer(&model);
        completer.setCaseSensitivity(Qt::CaseInsensitive);
        // The names cycle through the stems, so they are unsorted. Declaring the model sorted
        // would let QCompleter search by halving and miss matches.
        completer.setModelSorting(QCompleter::UnsortedModel);
        if (!SameCompletions(state, completer))
            return;
    }
    // As in the editor, one completer serves every keystroke: it orders the names in the first
    // round and again only when the names it is given change.
    orquil::editors::KeywordCompleter ours;
    // One iteration types the whole text, so the reported time covers nine keystrokes, not one.
    // Cutting the prefix is timed on both sides.
    for (auto _ : state) {
        for (std::size_t length = 1; length <= kTyped.size(); ++length) {
            const std::u16string text = kTyped.substr(0, length);
            auto result = ours.Complete(text, static_cast<int>(length), static_cast<int>(length), true, names);
            benchmark::DoNotOptimize(result.list.size());
        }
    }
}
BENCHMARK(Ours_Completion)->Unit(benchmark::kMillisecond)->UseRealTime();

void Qt_Completion(benchmark::State& state)
{
    BenchApp();
    QStringListModel model(KeywordList());
    QCompleter completer(&model);
    completer.setCaseSensitivity(Qt::CaseInsensitive);
    completer.setModelSorting(QCompleter::UnsortedModel);
    for (auto _ : state) {
        for (qsizetype length = 1; length <= static_cast<qsizetype>(kTyped.size()); ++length) {
            completer.setCompletionPrefix(QString::fromStdU16String(kTyped.substr(0, static_cast<std::size_t>(length))));
            benchmark::DoNotOptimize(completer.completionCount());
        }
    }
}
BENCHMARK(Qt_Completion)->Unit(benchmark::kMillisecond)->UseRealTime();

std::u16string RowLabel(int i) { return u"Field " + orquil::text::Utf8ToUtf16(std::to_string(i)); }
// The factor 7 sets the value's number apart from the label's: row 10 reads "Field 10" and "Value
// of row 70".
std::u16string RowValue(int i) { return u"Value of row " + orquil::text::Utf8ToUtf16(std::to_string(i * 7)); }

void Ours_GridPaint(benchmark::State& state)
{
    BenchApp();
    // Declared before the list that is created inside it, so the list is destroyed while its host
    // still exists.
    QWidget host;
    host.resize(400, 600);
    orquil::CPropertyList list(false, nullptr, false, 4, nullptr, false);
    list.Create(RECT{0, 0, 400, 600}, &host, 1);
    CPropertyListItemHeader* header = nullptr;
    for (int i = 0; i < kGridRows; ++i) {
        // A header comes before its 25 rows because each row is constructed with a pointer to it.
        // Headers fall at i = 0, 25, up to 475, which makes 20 of them and 520 rows in all.
        if (i % 25 == 0) {
            header = new CPropertyListItemHeader(u"Group " + RowLabel(i), 6 + i / 25);
            list.AddRow(header);
        }
        list.AddRow(new CPropertyListItem(header, 50 + i % 100, RowLabel(i), RowValue(i), i % 3 == 0, false, 6, 0));
    }
    list.Refresh();
    // The two grids look different, so the check is of the work: both hold every row and header.
    if (!orquil::bench::SidesAgree(
            state, orquil::bench::CompareCounts("rows the grid holds", list.GetRowCount(), kGridRows + kGridRows / 25)))
        return;
    QImage target(400, 600, QImage::Format_ARGB32_Premultiplied);
    int position = 0;
    for (auto _ : state) {
        list.SetScrollPos(position);
        // Steps through the scroll range so that successive frames start at different places: with
        // a maximum of 100 the positions run 0, 17, 34, 51, 68, 85, 2. The lower bound of 1 keeps
        // the remainder defined when there is nothing to scroll.
        position = (position + 17) % std::max(list.GetScrollMax(), 1);
        list.render(&target);
    }
}
BENCHMARK(Ours_GridPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Qt_GridPaint(benchmark::State& state)
{
    BenchApp();
    QStandardItemModel model(kGridRows + kGridRows / 25, 2);
    int row = 0;
    for (int i = 0; i < kGridRows; ++i) {
        // A group takes a table row of its own with only the first column filled. The groups thus
        // push the rows down: i = 0 lands in row 1, and the group made at i = 25 in row 26.
        if (i % 25 == 0)
            model.setItem(row++, 0, new QStandardItem(QString::fromStdU16String(u"Group " + RowLabel(i))));
        model.setItem(row, 0, new QStandardItem(QString::fromStdU16String(RowLabel(i))));
        // Only the value moves the row on, since the label before it belongs in the same row. The
        // model owns the items it is given.
        model.setItem(row++, 1, new QStandardItem(QString::fromStdU16String(RowValue(i))));
    }
    // setModel doesn't take ownership, so the view is declared after the model and goes before it.
    QTableView view;
    view.setModel(&model);
    view.resize(400, 600);
    if (!orquil::bench::SidesAgree(
            state, orquil::bench::CompareCounts("rows the table holds", model.rowCount(), kGridRows + kGridRows / 25)))
        return;
    QImage target(400, 600, QImage::Format_ARGB32_Premultiplied);
    int position = 0;
    for (auto _ : state) {
        view.verticalScrollBar()->setValue(position);
        // The range is the table's own scroll maximum, so its offsets need not be those of the
        // other grid.
        position = (position + 17) % std::max(view.verticalScrollBar()->maximum(), 1);
        view.render(&target);
    }
}
BENCHMARK(Qt_GridPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

// The ratios name the benchmarks by string, so renaming a function above means changing it here
// too. They compare wall time, as UseRealTime does for both sides.
ORQUIL_BENCH_RATIO("completion_vs_qcompleter", "Ours_Completion", "Qt_Completion", Wall);
ORQUIL_BENCH_RATIO("grid_paint_vs_qtableview", "Ours_GridPaint", "Qt_GridPaint", Wall);
