#include "display_check.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The platform Qt starts on: its own option (one dash or two, the name in the next argument)
// before the environment.
QByteArray platformName(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "-platform" || option == "--platform")
            return argv[i + 1];
    }
    return qgetenv("QT_QPA_PLATFORM");
}

} // namespace

bool displayMissing(int argc, char** argv) {
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return false;
    // Qt tries a list of platforms in its order, each name followed by its options after ":".
    for (const QByteArray& entry : platformName(argc, argv).split(';')) {
        const QByteArray name = entry.split(':').first();
        if (!name.isEmpty() && name != "xcb")
            return false;
    }
    return true;
}
