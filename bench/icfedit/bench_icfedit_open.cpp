// Opening a list of 100,000 files in the editor (the icfiles child, the dump, the record maps,
// the check of every file against the disk and the listing), against what any reader of the same
// list must do: run icfiles for its dump and split the dump's lines. Goal: within 2x.
#include "FMain.h"
#include "bench_files.hpp"
#include "bench_gui.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"
#include "split_csv_line.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int records = 100000;
const char listName[] = "C:\\bench\\list.fdb";

void makeList(const win32::TemporaryPc& pc, const QTemporaryDir& work) {
    bench::make_files(pc, records);
    const std::string input = (work.path() + "/adds.txt").toStdString();
    bench::write_file(input, bench::add_commands(records));
    bench::run_seconds({{ICFILES_PROGRAM, "-f", listName, "-"}, input});
}

// The dump as the editor reads it, split into lines and fields.
double dumpSeconds(const QTemporaryDir& work, int* lines) {
    const std::string input = (work.path() + "/dump.txt").toStdString();
    const std::string output = (work.path() + "/dump.csv").toStdString();
    bench::write_file(input, "#\nq\n");
    double seconds = bench::run_seconds({{ICFILES_PROGRAM, "-f", listName, "-"}, input, output});
    seconds += bench::seconds_of([&] {
        QFile dump(QString::fromStdString(output));
        dump.open(QIODevice::ReadOnly);
        const QString text = QString::fromLocal8Bit(dump.readAll());
        *lines = 0;
        for (const QString& line : text.split('\n'))
            *lines += splitCsvLine(line).size() >= 3 ? 1 : 0;
    });
    return seconds;
}

double openSeconds(FMain& window) {
    return bench::seconds_of([&] {
        window.listFile = listName;
        window.reopen();
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::GuiBench gui(argc, argv);
    QTemporaryDir work;
    makeList(gui.pc, work);

    int lines = 0;
    const double dump = bench::best_of(3, [&] { return dumpSeconds(work, &lines); });
    if (lines < records) {
        std::fprintf(stderr, "the dump holds %d lines, not %d records\n", lines, records);
        return 1;
    }
    FMain window;
    const double open = bench::best_of(3, [&] { return openSeconds(window); });
    if (window.fileList.records.size() != records || !window.pendingRemove.isEmpty()) {
        std::fprintf(stderr, "the editor opened %d records, %d of them missing\n",
                     int(window.fileList.records.size()), int(window.pendingRemove.size()));
        return 1;
    }
    bench::note("icfiles dump of 100,000 records, split into lines", bench::figure(dump, "s"));
    bench::report("editor opening the same list", bench::figure(open, "s"),
                  "within 2x of the dump (" + bench::figure(2 * dump, "s") + ")", open <= 2 * dump);
    return bench::exit_status();
}
