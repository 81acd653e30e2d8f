// gui_smoke PROGRAM SCREENSHOT [TITLE [ITEM...]]: starts a GUI program on a fresh simulated PC on
// a private X server, waits for its window, checks its title when one is given, waits until one
// of its tree widgets shows exactly the given items at its top level (read through the tree probe
// plugin), saves a screenshot of it as PNG, asks the window to close and expects the
// program to end with 0. Every wait has a limit; the server and the program end with this run
// whatever happens.
#include "child_process.h"
#include "files_under.h"
#include "x_display.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>

extern char** environ;

namespace {

using std::chrono::seconds;

// Sanitizer builds start slowly: the limits are generous, and only a hang meets them.
const seconds startLimit(20);
const seconds windowLimit(90);
const seconds paintLimit(30);
const seconds closeLimit(30);
// The items of a tree may come from slow queries (a tool run each, under the sanitizers).
const seconds itemsLimit(150);

QString itemReport(const QTemporaryDir& work) {
    return work.filePath("items");
}

std::vector<std::string> programEnvironment(const std::string& display, const QTemporaryDir& work) {
    const std::vector<std::string> replaced = {
        "DISPLAY=",         "QT_QPA_PLATFORM=", "TAVREL_MACHINE=",        "HOME=",
        "XDG_CONFIG_HOME=", "QT_PLUGIN_PATH=",  "QT_QPA_GENERIC_PLUGINS="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool keep = true;
        for (const std::string& prefix : replaced)
            keep = keep && variable.compare(0, prefix.size(), prefix) != 0;
        if (keep)
            environment.push_back(variable);
    }
    environment.push_back("DISPLAY=" + display);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("TAVREL_MACHINE=" + work.filePath("pc").toStdString());
    environment.push_back("HOME=" + work.filePath("home").toStdString());
    environment.push_back("XDG_CONFIG_HOME=" + work.filePath("config").toStdString());
    environment.push_back(std::string("QT_PLUGIN_PATH=") + SMOKE_PLUGIN_DIR);
    environment.push_back("QT_QPA_GENERIC_PLUGINS=treeprobe:" + itemReport(work).toStdString());
    return environment;
}

// The top-level items of each tree widget, as the probe last reported them.
QList<QStringList> reportedViews(const QString& report) {
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> views;
    QStringList items;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            items << QString::fromUtf8(line);
        } else if (!items.isEmpty()) {
            views << items;
            items.clear();
        }
    }
    return views;
}

// Whether a tree came to show exactly the items before the deadline or the program's end.
bool waitForItems(const QString& report, const QStringList& expected, ChildProcess& child,
                  Deadline deadline) {
    QList<QStringList> views;
    while (std::chrono::steady_clock::now() < deadline && !child.ended()) {
        views = reportedViews(report);
        if (views.contains(expected))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "smoke: no tree shows \"%s\"\n", qPrintable(expected.join("\", \"")));
    for (const QStringList& items : views)
        std::fprintf(stderr, "smoke: a tree shows \"%s\"\n", qPrintable(items.join("\", \"")));
    return false;
}

// Whether the run left the host user's configuration folders as empty as it found them and kept
// the program's settings on the PC, in the file SMOKE_PC_SETTINGS names (a path under the PC
// user's roaming application data).
bool settingsStayedOnThePc(const QTemporaryDir& work) {
    const QStringList written =
        filesUnder(work.filePath("config")) + filesUnder(work.filePath("home/.config"));
    for (const QString& file : written)
        std::fprintf(stderr, "smoke: written on the host: %s\n", qPrintable(file));
    const QString settings = qEnvironmentVariable("SMOKE_PC_SETTINGS");
    const QString onThePc =
        work.filePath("pc/drives/C/Users/Administrator/AppData/Roaming/" + settings);
    const bool kept = !settings.isEmpty() && QFileInfo(onThePc).isFile();
    if (!kept)
        std::fprintf(stderr, "smoke: no settings in %s\n", qPrintable(onThePc));
    return written.isEmpty() && kept;
}

std::string describe(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WTERMSIG(status));
}

int run(const std::string& program, const QString& screenshot, const char* expectedTitle,
        const QStringList& expectedItems) {
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    // The host user's folders, empty: the program must leave its settings on the PC.
    QDir().mkpath(work.filePath("config"));
    QDir().mkpath(work.filePath("home"));
    PrivateXServer server(deadlineIn(startLimit));
    XConnection x(server.display());
    std::printf("smoke: %s on the X display %s, fresh PC in %s\n", program.c_str(),
                server.display().c_str(), qPrintable(work.filePath("pc")));
    ChildProcess child({program}, programEnvironment(server.display(), work));

    const std::string instance =
        QFileInfo(QString::fromStdString(program)).fileName().toStdString();
    const xcb_window_t window = x.waitForWindow(instance, child, deadlineIn(windowLimit));
    if (!window) {
        const std::optional<int> status = child.ended();
        std::fprintf(stderr, "smoke: no window of %s was shown (%s)\n", instance.c_str(),
                     status ? describe(*status).c_str() : "still running at the limit");
        return 1;
    }
    const std::string title = x.title(window);
    std::printf("smoke: window shown: \"%s\"\n", title.c_str());
    if (expectedTitle && title != expectedTitle) {
        std::fprintf(stderr, "smoke: the window's title is not \"%s\"\n", expectedTitle);
        x.askToClose(window);
        child.waitUntil(deadlineIn(closeLimit));
        return 1;
    }
    if (!expectedItems.isEmpty()) {
        if (!waitForItems(itemReport(work), expectedItems, child, deadlineIn(itemsLimit))) {
            x.askToClose(window);
            child.waitUntil(deadlineIn(closeLimit));
            return 1;
        }
        std::printf("smoke: a tree shows \"%s\"\n", qPrintable(expectedItems.join("\", \"")));
    }
    const QImage image = x.steadyShot(window, deadlineIn(paintLimit));
    if (image.isNull()) {
        std::fprintf(stderr, "smoke: the window was not painted steadily\n");
        return 1;
    }
    QDir().mkpath(QFileInfo(screenshot).path());
    if (!image.save(screenshot, "PNG")) {
        std::fprintf(stderr, "smoke: cannot save %s\n", qPrintable(screenshot));
        return 1;
    }
    std::printf("smoke: screenshot saved: %s\n",
                qPrintable(QFileInfo(screenshot).absoluteFilePath()));

    x.askToClose(window);
    const std::optional<int> status = child.waitUntil(deadlineIn(closeLimit));
    if (!status) {
        std::fprintf(stderr, "smoke: the program did not end after its window was closed\n");
        return 1;
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        std::fprintf(stderr, "smoke: the program ended with %s\n", describe(*status).c_str());
        return 1;
    }
    std::printf("smoke: the program closed with exit status 0\n");
    if (!settingsStayedOnThePc(work))
        return 1;
    std::printf("smoke: its settings are on the PC, none on the host\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gui_smoke PROGRAM SCREENSHOT [TITLE [ITEM...]]\n");
        return 2;
    }
    QStringList items;
    for (int i = 4; i < argc; ++i)
        items << QString::fromUtf8(argv[i]);
    try {
        return run(argv[1], QString::fromLocal8Bit(argv[2]), argc >= 4 ? argv[3] : nullptr, items);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "smoke: %s\n", e.what());
        return 1;
    }
}
