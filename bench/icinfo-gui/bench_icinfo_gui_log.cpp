// The device information viewer's main log on a simulated PC, read through its own icinfo.bat
// beside the benchmark. Goals:
// - the page that holds record 9,950 of a 10,000-record log, opened in the viewer's reader and
//   model (from the request of the record to the last record of its page in the GUI thread),
//   within 1.5x of `icinfo -s 9900 -c 100 -p -m` run alone;
// - the page of a 100-record log costs the same (within 1.3x): a page does not grow with the log;
// - scrolling the log's page through the whole 10,000 records, screen by screen, each screen
//   waited for, within 1.5x of the 100 tool runs it takes.
#include "TpmLogTreeModel.h"
#include "TpmMainLogTreeView.h"
#include "TpmMainLogWidget.h"
#include "bench_gui.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"
#include "card_log.hpp"
#include "device_loaders.h"

#include <QApplication>
#include <QScrollBar>

#include <win32_testing.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int pageSize = TpmLogReader::pageSize;
constexpr int runs = 5;
// A scroll through the log takes a minute: fewer runs of it.
constexpr int scrollRuns = 3;

[[noreturn]] void stop(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::exit(2);
}

// icinfo alone, as the viewer runs it for the page that starts at first.
double toolPageSeconds(const std::string& output, int first) {
    return bench::run_seconds(
        {{ICINFO_PROGRAM, "-s", std::to_string(first), "-c", std::to_string(pageSize), "-p", "-m"},
         "/dev/null",
         output});
}

// The page that holds record row, asked of a fresh model as a view asks it: from the request to
// the last of its records stored and announced in the GUI thread. The model's count query comes
// before and is not counted.
double viewerPageSeconds(int records, int row) {
    TpmLogTreeModel model(MainLog, loadLogTotals().main);
    if (model.rowCount() != records)
        stop("the model counts " + std::to_string(model.rowCount()) + " records, not " +
             std::to_string(records));
    int arrived = 0;
    QObject::connect(model.reader(), &TpmLogReader::dataChanged, [&](int) { ++arrived; });
    const QModelIndex index = model.index(row, 0);
    const int expected =
        std::min(records, (row / pageSize + 1) * pageSize) - row / pageSize * pageSize;
    const double seconds = bench::seconds_of([&] {
        model.data(index, Qt::DisplayRole);
        bench::wait_until([&] { return arrived == expected; }, "the page's load");
    });
    if (model.data(index, Qt::DisplayRole).toString().toInt() != row)
        stop("row " + std::to_string(row) + " shows record " +
             model.data(index, Qt::DisplayRole).toString().toStdString());
    return seconds;
}

struct PageFigures {
    double tool;
    double viewer;
};

PageFigures pageFigures(const win32::TemporaryPc& pc, int records, int row) {
    bench::set_main_log(pc, records);
    const std::string output = pc.machine().dir() + "/page.txt";
    const int first = row / pageSize * pageSize;
    const auto [tool, viewer] = bench::medians_in_turns(
        runs, [&] { return toolPageSeconds(output, first); },
        [&] { return viewerPageSeconds(records, row); });
    const PageFigures figures{tool, viewer};
    const std::string log = std::to_string(records) + "-record log";
    bench::note("icinfo -s " + std::to_string(first) + " -c 100 -p -m alone, " + log,
                bench::figure(figures.tool * 1e3, "ms"));
    bench::note("viewer's page of record " + std::to_string(row) + ", " + log,
                bench::figure(figures.viewer * 1e3, "ms"));
    return figures;
}

// The 100 tool runs that read the whole log, one page each.
double toolRunsSeconds(const win32::TemporaryPc& pc, int records) {
    const std::string output = pc.machine().dir() + "/page.txt";
    double seconds = 0;
    for (int first = 0; first < records; first += pageSize)
        seconds += toolPageSeconds(output, first);
    return seconds;
}

// The main log's page scrolled from the first record to the last a screen at a time, each
// screen waited for until every row on it shows its record.
double scrollSeconds(int records) {
    TpmMainLogWidget page(loadLogTotals().main);
    TpmMainLogTreeView* view = page.view();
    std::vector<bool> loaded(static_cast<size_t>(records));
    QObject::connect(page.model()->reader(), &TpmLogReader::dataChanged,
                     [&](int row) { loaded[static_cast<size_t>(row)] = true; });
    page.resize(1000, 700);
    int screens = 0;
    const double seconds = bench::seconds_of([&] {
        page.show();
        for (int top = 0; top < records; ++screens) {
            view->scrollTo(page.model()->index(top, 0), QAbstractItemView::PositionAtTop);
            QApplication::processEvents();
            const int first = view->indexAt(QPoint(1, 1)).row();
            int last = view->indexAt(QPoint(1, view->viewport()->height() - 2)).row();
            if (last < 0)
                last = records - 1;
            if (first < 0 || last < first)
                stop("the view shows no rows");
            bench::wait_until(
                [&] {
                    for (int row = first; row <= last; ++row)
                        if (!loaded[static_cast<size_t>(row)])
                            return false;
                    return true;
                },
                "a screen's load");
            top = last + 1;
        }
    });
    if (screens < records / pageSize)
        stop("the view went through the log in " + std::to_string(screens) + " screens");
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    bench::GuiBench gui(argc, argv);
    const win32::TemporaryPc& pc = gui.pc;

    const PageFigures large = pageFigures(pc, 10000, 9950);
    const PageFigures small = pageFigures(pc, 100, 50);
    bench::set_main_log(pc, 10000);
    const auto [tools, scroll] = bench::medians_in_turns(
        scrollRuns, [&] { return toolRunsSeconds(pc, 10000); },
        [] { return scrollSeconds(10000); });
    bench::note("100 runs of icinfo -s N -c 100 -p -m alone, 10,000-record log",
                bench::figure(tools, "s"));
    bench::note("viewer's page scrolled through the 10,000-record log", bench::figure(scroll, "s"));

    const double page = large.viewer / large.tool;
    bench::report("viewer's page of record 9,950 against icinfo alone", bench::figure(page, "x"),
                  "at most 1.5x", page <= 1.5);
    const double growth = large.viewer / small.viewer;
    bench::report("viewer's page, 10,000-record against 100-record log", bench::figure(growth, "x"),
                  "at most 1.3x", growth <= 1.3);
    const double scrolling = scroll / tools;
    bench::report("scrolling the 10,000-record log against its 100 tool runs",
                  bench::figure(scrolling, "x"), "at most 1.5x", scrolling <= 1.5);
    return bench::exit_status();
}
