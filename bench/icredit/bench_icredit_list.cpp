// The registry list editor's list on a simulated PC: a list of 20,000 records of keys below
// HKLM\SOFTWARE, kept by icregs through the icregs.bat beside the benchmark. Goals:
// - opening the list in the editor's window (the icregs child, its dump, the record maps, the
//   marks and the check of every entry against the registry) within 2x of what any reader of
//   the list must do: run icregs for its dump and split the dump's lines;
// - the record list dialog showing the 20,000 records within 2x of the same;
// - saving 5,000 newly marked keys into it (RegistryList::addKeys, each reply matched to its own
//   command, with the list written when the session ends) within 1.5x of sending the same
//   commands to icregs in command mode directly.
#include "REditList.h"
#include "bench_gui.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"
#include "icredit.h"
#include "registry_list.h"
#include "software_hive.hpp"
#include "split_csv_line.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int records = 20000;
constexpr int added = 5000;
constexpr int runs = 5;
const char listName[] = "C:\\bench\\list.rdb";
const char savedName[] = "C:\\bench\\saved.rdb";
const QString place = QStringLiteral("HKEY_LOCAL_MACHINE\\Software");

[[noreturn]] void stop(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::exit(2);
}

// Command-mode input that adds filler keys first to end - 1 and quits.
std::string addCommands(int first, int end) {
    std::string input;
    for (int i = first; i < end; ++i)
        input += "k" + place.toStdString() + "\\" + bench::filler_key(i) + "\n+\n";
    return input + "q\n";
}

int successes(const std::string& path) {
    std::ifstream out(path);
    int count = 0;
    for (std::string line; std::getline(out, line);)
        count += line.rfind("Success", 0) == 0;
    return count;
}

void makeList(const win32::TemporaryPc& pc) {
    bench::write_software_hive(pc, {records + added + 1000, records + added + 1000, false});
    pc.write('C', "bench/readme.txt", "");
    const std::string dir = pc.machine().dir();
    bench::write_file(dir + "/list.txt", addCommands(0, records));
    bench::run_seconds(
        {{ICREGS_PROGRAM, "-f", listName, "-"}, dir + "/list.txt", dir + "/out.txt"});
    if (successes(dir + "/out.txt") != 2 * records)
        stop("icregs did not make the list");
}

// The dump as the editor reads it, split into lines and fields.
double dumpSeconds(const win32::TemporaryPc& pc, int* recordLines) {
    const std::string dir = pc.machine().dir();
    bench::write_file(dir + "/dump.txt", "#\nq\n");
    double seconds = bench::run_seconds(
        {{ICREGS_PROGRAM, "-f", listName, "-"}, dir + "/dump.txt", dir + "/dump.csv"});
    seconds += bench::seconds_of([&] {
        QFile dump(QString::fromStdString(dir + "/dump.csv"));
        dump.open(QIODevice::ReadOnly);
        const QString text = QString::fromLocal8Bit(dump.readAll());
        *recordLines = 0;
        for (const QString& line : text.split('\n'))
            *recordLines += splitCsvLine(line).size() == 4 ? 1 : 0;
    });
    return seconds;
}

double loadSeconds(RegistryList& list) {
    list.close();
    const double seconds = bench::seconds_of([&] { list.load(listName); });
    if (list.mRecords.size() != records || !list.mErrors.isEmpty())
        stop("the list opened " + std::to_string(list.mRecords.size()) +
             " records: " + list.mErrors.join(' ').toStdString());
    return seconds;
}

// The window's Open: the list loaded, its marks applied and every entry checked against the
// registry.
double openSeconds() {
    icredit window;
    const double seconds = bench::seconds_of([&] {
        window.openFile(listName);
        QApplication::processEvents();
    });
    if (window.mRegistryList.mRecords.size() != records || !window.mRemovedPaths.isEmpty())
        stop("the editor opened " + std::to_string(window.mRegistryList.mRecords.size()) +
             " records, " + std::to_string(window.mRemovedPaths.size()) + " of them missing");
    return seconds;
}

double dialogSeconds(const RegistryList& list) {
    QStringList addedPaths, removedPaths;
    int rows = 0;
    const double seconds = bench::seconds_of([&] {
        REditList dialog(list, addedPaths, removedPaths, nullptr);
        dialog.show();
        QApplication::processEvents();
        rows = dialog.ui.twList->topLevelItemCount();
    });
    if (rows != records)
        stop("the record list dialog shows " + std::to_string(rows) + " records");
    return seconds;
}

// A fresh copy of the list of 20,000 records under savedName.
void copyList(const win32::TemporaryPc& pc) {
    std::filesystem::copy_file(pc.host('C', "bench/list.rdb"), pc.host('C', "bench/saved.rdb"),
                               std::filesystem::copy_options::overwrite_existing);
}

QStringList addedPaths() {
    QStringList paths;
    for (int i = records; i < records + added; ++i)
        paths << place + QChar(0) + QString::fromStdString(bench::filler_key(i));
    return paths;
}

// The editor's add path: a session on the list, the marked keys sent in their order and the list
// written as the session ends.
double editorSaveSeconds(const win32::TemporaryPc& pc, const QStringList& paths) {
    copyList(pc);
    RegistryList list;
    const double seconds = bench::seconds_of([&] {
        if (list.startSession(savedName) != 0)
            stop("the editor did not start icregs");
        list.addKeys(paths, nullptr);
        if (!list.mErrors.isEmpty() || !list.finish())
            stop("the editor's save failed: " + list.mErrors.join(' ').toStdString());
    });
    list.close();
    list.load(savedName);
    if (list.mRecords.size() != records + added)
        stop("the saved list holds " + std::to_string(list.mRecords.size()) + " records");
    list.close();
    return seconds;
}

double icregsSaveSeconds(const win32::TemporaryPc& pc) {
    copyList(pc);
    const std::string dir = pc.machine().dir();
    const double seconds = bench::run_seconds(
        {{ICREGS_PROGRAM, "-f", savedName, "-"}, dir + "/adds.txt", dir + "/adds.out"});
    if (successes(dir + "/adds.out") != 2 * added)
        stop("icregs did not add every key");
    return seconds;
}

std::string seconds(double value) {
    return bench::figure(value, "s", 3);
}

} // namespace

int main(int argc, char** argv) {
    bench::GuiBench gui(argc, argv);
    const win32::TemporaryPc& pc = gui.pc;
    makeList(pc);

    RegistryList list;
    int recordLines = 0;
    const auto [dump, open] = bench::medians_in_turns(
        runs, [&] { return dumpSeconds(pc, &recordLines); }, [] { return openSeconds(); });
    if (recordLines != records + 1)
        stop("the dump holds " + std::to_string(recordLines - 1) + " records");
    const double load = bench::median({loadSeconds(list), loadSeconds(list), loadSeconds(list)});
    const auto [dumpAgain, dialog] = bench::medians_in_turns(
        runs, [&] { return dumpSeconds(pc, &recordLines); }, [&] { return dialogSeconds(list); });
    list.close();

    bench::write_file(pc.machine().dir() + "/adds.txt", addCommands(records, records + added));
    const QStringList paths = addedPaths();
    const auto [icregs, editor] = bench::medians_in_turns(
        runs, [&] { return icregsSaveSeconds(pc); }, [&] { return editorSaveSeconds(pc, paths); });

    bench::note("icregs dump of 20,000 records, split into lines", seconds(dump));
    bench::note("RegistryList loading the same list", seconds(load));
    bench::report("editor opening the same list", seconds(open),
                  "within 2x of the dump (" + seconds(2 * dump) + ")", open <= 2 * dump);
    bench::note("icregs dump of 20,000 records, split into lines, again", seconds(dumpAgain));
    bench::report("record list dialog showing the 20,000 records", seconds(dialog),
                  "within 2x of the dump (" + seconds(2 * dumpAgain) + ")",
                  dialog <= 2 * dumpAgain);
    bench::note("icregs adding 5,000 keys in command mode", seconds(icregs));
    bench::report("editor saving the same 5,000 marked keys", seconds(editor),
                  "within 1.5x of icregs (" + seconds(1.5 * icregs) + ")", editor <= 1.5 * icregs);
    return bench::exit_status();
}
