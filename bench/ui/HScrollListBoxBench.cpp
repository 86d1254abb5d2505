// The list box that keeps its scroll extent at the widest string beside a plain QListWidget:
// 10,000 path-like strings added one by one, then deleted one by one from the top. Both lists are
// shown and lay themselves out once after the adds and once after the deletes, as they would when
// the program returns to its event loop; the plain list measures its items in that layout, ours
// as each string arrives.

#include "ui/edits/CHScrollListBox.h"

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include <QApplication>
#include <QListWidget>

#include <string>
#include <vector>

namespace {

constexpr int kStrings = 10000;

QApplication& ListBoxBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_ui_edits";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Paths of varying length, so the widest string changes as the top ones go.
const std::vector<std::u16string>& Strings()
{
    static const std::vector<std::u16string> strings = [] {
        std::vector<std::u16string> out;
        out.reserve(kStrings);
        for (int i = 0; i < kStrings; ++i) {
            std::u16string folder(static_cast<std::size_t>(5 + (i * 7919) % 60), u'a' + static_cast<char16_t>(i % 26));
            out.push_back(u"/home/user/Pictures/" + folder + u"/IMG_" + QString::number(i).toStdU16String() + u".jpg");
        }
        return out;
    }();
    return strings;
}

/// How many strings a side's list held after the adds and after the deletes.
struct Held {
    long long added = -1, left = -1;
};
Held& OursHeld()
{
    static Held held;
    return held;
}

void Ours_AddDelete(benchmark::State& state)
{
    ListBoxBenchApp();
    const auto& strings = Strings();
    for (auto _ : state) {
        CHScrollListBox box;
        box.resize(300, 200);
        box.show();
        for (const auto& s : strings)
            box.AddString(s);
        QCoreApplication::processEvents();
        OursHeld().added = box.GetCount();
        while (box.GetCount() > 0)
            box.DeleteString(0);
        QCoreApplication::processEvents();
        OursHeld().left = box.GetCount();
        benchmark::DoNotOptimize(box.GetHorizontalExtent());
    }
}
BENCHMARK(Ours_AddDelete)->Unit(benchmark::kMillisecond)->UseRealTime();

void Qt_AddDelete(benchmark::State& state)
{
    ListBoxBenchApp();
    std::vector<QString> strings;
    for (const auto& s : Strings())
        strings.push_back(QString::fromStdU16String(s));
    Held held;
    for (auto _ : state) {
        QListWidget list;
        list.resize(300, 200);
        list.show();
        for (const auto& s : strings)
            list.addItem(s);
        QCoreApplication::processEvents();
        held.added = list.count();
        while (list.count() > 0)
            delete list.takeItem(0);
        QCoreApplication::processEvents();
        held.left = list.count();
        benchmark::DoNotOptimize(list.count());
    }
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("strings added", OursHeld().added, held.added)))
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("strings left", OursHeld().left, held.left));
}
BENCHMARK(Qt_AddDelete)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("hscroll-listbox-add-delete", "Ours_AddDelete", "Qt_AddDelete", Wall);
