// The registry list editor's key tree and values pane on a simulated PC whose SOFTWARE hive holds
// 100,000 keys and 300,000 values. Each figure is the window's own slot at work, from the
// expansion (or the change of the current key) to the window painted. Goals:
// - expanding a key of 100 subkeys costs the same as in a hive of 1,000 keys (within 1.3x): a
//   step in the tree does not grow with the hive;
// - expanding the key of 10,000 subkeys, which reads each subkey's subkeys and values one level
//   ahead, within 3x of reading the same names and values through the Win32 calls alone;
// - showing the key of 10,000 values, every tenth of them pending for the list, within 2x of
//   the widget's own floor: the same values enumerated through the Win32 calls alone, then the
//   pane's rows (texts and icons) put into a plain QTreeWidget of the pane's size in one
//   insertion and painted. The enumeration alone is printed beside it.
// Each pair of figures is the medians of runs made in turns.
#include "bench_gui.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"
#include "icredit.h"
#include "software_hive.hpp"

#include <QApplication>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QTreeWidget>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int runs = 11;
const REGSAM access = KEY_READ | KEY_WOW64_64KEY;

[[noreturn]] void stop(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::exit(2);
}

QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    stop("the tree has no key " + name.toStdString());
}

// A new window with the keys above the key at path (below HKLM\SOFTWARE) expanded, so that the
// key's own subkeys are in the tree and its expansion reads theirs.
struct Window {
    explicit Window(const char* path) {
        window.show();
        QApplication::processEvents();
        QTreeWidgetItem* item = window.ui.treeWidget->topLevelItem(0);
        for (const QString& name : QString(path).split('\\')) {
            item->setExpanded(true);
            item = child(item, name);
        }
        QApplication::processEvents();
        key = item;
    }
    icredit window;
    QTreeWidgetItem* key;
};

// grandchildren: the subkeys of each subkey, which the expansion puts into the tree.
double expandSeconds(const char* path, int subkeys, int grandchildren) {
    Window shown(path);
    if (shown.key->childCount() != subkeys)
        stop(std::string(path) + " shows " + std::to_string(shown.key->childCount()) + " subkeys");
    const double seconds = bench::seconds_of([&] {
        shown.key->setExpanded(true);
        QApplication::processEvents();
    });
    if (shown.key->child(subkeys - 1)->childCount() != grandchildren)
        stop("the expansion did not read the subkeys one level ahead");
    return seconds;
}

// Every tenth of the key's values pending for the list: each row's state is looked up in the
// pending lists, as while the administrator works, and some rows show a mark.
void markEveryTenthValue(Window& shown, int values) {
    const QString valuesPath = icredit::itemPath(shown.key) + QChar(0);
    for (int i = 0; i < values; i += 10)
        shown.window.mAddedPaths << valuesPath + "Value" + QString::number(i);
}

double showSeconds(const char* path, int values) {
    Window shown(path);
    markEveryTenthValue(shown, values);
    const double seconds = bench::seconds_of([&] {
        shown.window.ui.treeWidget->setCurrentItem(shown.key);
        QApplication::processEvents();
    });
    if (shown.window.ui.treeWidget_2->topLevelItemCount() != values)
        stop(std::string(path) + " shows " +
             std::to_string(shown.window.ui.treeWidget_2->topLevelItemCount()) + " values");
    return seconds;
}

// What the values pane shows for a key: its header, its size and its rows' texts and icons.
struct PaneRows {
    QStringList header;
    QSize size;
    std::vector<std::pair<QStringList, QIcon>> rows;
};

PaneRows paneRows(const char* path, int values) {
    Window shown(path);
    markEveryTenthValue(shown, values);
    shown.window.ui.treeWidget->setCurrentItem(shown.key);
    QApplication::processEvents();
    const QTreeWidget* pane = shown.window.ui.treeWidget_2;
    PaneRows shownRows{{}, pane->size(), {}};
    for (int column = 0; column < pane->columnCount(); ++column)
        shownRows.header << pane->headerItem()->text(column);
    for (int i = 0; i < pane->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = pane->topLevelItem(i);
        QStringList texts;
        for (int column = 0; column < pane->columnCount(); ++column)
            texts << row->text(column);
        shownRows.rows.emplace_back(texts, row->icon(0));
    }
    const int marked = static_cast<int>(pane->findItems("controlled*", Qt::MatchExactly).size());
    if (marked != (values + 9) / 10)
        stop(std::string(path) + " shows " + std::to_string(marked) + " values marked");
    return shownRows;
}

// Win32 alone: the subkeys' names of a key.
std::vector<std::string> subkeyNames(HKEY key) {
    DWORD count = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        stop("cannot query a key");
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0; i < count; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            stop("cannot enumerate a subkey");
        names.emplace_back(name, size);
    }
    return names;
}

// Win32 alone: every value of a key with its data; their count.
int readValues(HKEY key) {
    DWORD count = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        stop("cannot query a key");
    std::vector<char> name(16384);
    std::vector<BYTE> data(4096);
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            stop("cannot enumerate a value");
    }
    return static_cast<int>(count);
}

HKEY openKey(HKEY parent, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        stop("cannot open " + path);
    return key;
}

// The names of the key's subkeys, and of each subkey its subkeys' names and its values.
double win32ExpandSeconds(const char* path) {
    return bench::seconds_of([&] {
        HKEY key = openKey(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + path);
        for (const std::string& name : subkeyNames(key)) {
            HKEY subkey = openKey(key, name);
            subkeyNames(subkey);
            readValues(subkey);
            RegCloseKey(subkey);
        }
        RegCloseKey(key);
    });
}

// Win32 alone: every value of the key at path with its data; their count.
int readValuesAt(const char* path) {
    HKEY key = openKey(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + path);
    const int read = readValues(key);
    RegCloseKey(key);
    return read;
}

double win32ValuesSeconds(const char* path, int values) {
    int read = 0;
    const double seconds = bench::seconds_of([&] { read = readValuesAt(path); });
    if (read != values)
        stop(std::string(path) + " holds " + std::to_string(read) + " values");
    return seconds;
}

// The widget's own floor for the pane: the values enumerated through Win32 alone, then a plain
// QTreeWidget of the pane's size and columns, shown empty, filled with the pane's rows in one
// insertion and painted.
double widgetFloorSeconds(const char* path, const PaneRows& pane) {
    QTreeWidget widget;
    widget.setColumnCount(static_cast<int>(pane.header.size()));
    widget.setHeaderLabels(pane.header);
    widget.setRootIsDecorated(false);
    widget.setIconSize(QSize(16, 16));
    widget.resize(pane.size);
    widget.show();
    QApplication::processEvents();
    int read = 0;
    const double seconds = bench::seconds_of([&] {
        read = readValuesAt(path);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<int>(pane.rows.size()));
        for (const auto& [texts, icon] : pane.rows) {
            auto* row = new QTreeWidgetItem(texts);
            row->setIcon(0, icon);
            rows << row;
        }
        widget.addTopLevelItems(rows);
        QApplication::processEvents();
    });
    if (read != static_cast<int>(pane.rows.size()) || widget.topLevelItemCount() != read)
        stop(std::string(path) + ": the floor's rows differ from the pane's");
    return seconds;
}

// The medians of measurements run in turns, after one run of each that is not counted: it
// reads the hive file, which the process then keeps.
template <class... Fns> auto warmMedians(Fns... fns) {
    (fns(), ...);
    return bench::medians_in_turns(runs, fns...);
}

// A hive file kept aside, put in place of the PC's SOFTWARE hive before each run.
class HiveFile {
public:
    HiveFile(const win32::TemporaryPc& pc, const bench::HiveSize& size, const char* name)
        : hive_(pc.host('C', "Windows/System32/config/SOFTWARE")),
          aside_(pc.machine().dir() + "/" + name) {
        bench::write_software_hive(pc, size);
        std::filesystem::copy_file(hive_, aside_);
    }
    void use() const {
        std::filesystem::copy_file(aside_, hive_,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::string hive_;
    std::string aside_;
};

std::string ms(double seconds) {
    return bench::figure(seconds * 1e3, "ms");
}

} // namespace

int main(int argc, char** argv) {
    bench::GuiBench gui(argc, argv);
    const win32::TemporaryPc& pc = gui.pc;

    const HiveFile smallHive(pc, {1000, 3000, false}, "SOFTWARE-1000");
    const HiveFile largeHive(pc, {100000, 300000, true}, "SOFTWARE-100000");
    const auto [small, large] = warmMedians(
        [&] {
            smallHive.use();
            return expandSeconds(bench::hundred_key, 100, 2);
        },
        [&] {
            largeHive.use();
            return expandSeconds(bench::hundred_key, 100, 2);
        });
    largeHive.use();
    const auto [wide, wideAlone] =
        warmMedians([] { return expandSeconds(bench::wide_key, bench::wide_subkeys, 0); },
                    [] { return win32ExpandSeconds(bench::wide_key); });
    const PaneRows manyRows = paneRows(bench::many_values_key, bench::many_values);
    const auto [many, manyFloor, manyAlone] =
        warmMedians([] { return showSeconds(bench::many_values_key, bench::many_values); },
                    [&] { return widgetFloorSeconds(bench::many_values_key, manyRows); },
                    [] { return win32ValuesSeconds(bench::many_values_key, bench::many_values); });

    bench::note("expanding a key of 100 subkeys, hive of 1,000 keys", ms(small));
    bench::note("expanding a key of 100 subkeys, hive of 100,000 keys", ms(large));
    bench::note("expanding the key of 10,000 subkeys", ms(wide));
    bench::note("the same subkeys and values through Win32 alone", ms(wideAlone));
    bench::note("showing the key of 10,000 values", ms(many));
    bench::note("the same values through Win32 into a plain QTreeWidget, painted", ms(manyFloor));
    bench::note("the same values through Win32 alone", ms(manyAlone));
    const double growth = large / small;
    bench::report("expanding a key of 100 subkeys, 100,000-key against 1,000-key hive",
                  bench::figure(growth, "x"), "at most 1.3x", growth <= 1.3);
    const double expand = wide / wideAlone;
    bench::report("expanding the key of 10,000 subkeys against Win32 alone",
                  bench::figure(expand, "x"), "at most 3x", expand <= 3.0);
    bench::note("showing the key of 10,000 values against Win32 alone",
                bench::figure(many / manyAlone, "x"));
    const double show = many / manyFloor;
    bench::report("showing the key of 10,000 values against the plain QTreeWidget",
                  bench::figure(show, "x"), "at most 2x", show <= 2.0);
    return bench::exit_status();
}
