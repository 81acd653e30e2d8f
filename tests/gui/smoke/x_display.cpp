/*
 * Starts Xvfb, which reports its display number through a pipe, and drives it over one XCB
 * connection that listens for top-level windows being mapped, so the connection must exist before
 * the program starts. It finds the program's window by its WM_CLASS instance, photographs it until
 * two shots agree and sends it WM_DELETE_WINDOW. XCB replies are allocated with malloc and handed
 * to owned(), and each wait polls in short slices so that a deadline or the program's end stops
 * it.
 */
#include "x_display.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <poll.h>
#include <unistd.h>

extern char** environ;

namespace {

// Ties a reply to std::free, since XCB allocates its replies with malloc; a null reply stays null
// and the callers test for it.
template <class T> std::unique_ptr<T, decltype(&std::free)> owned(T* reply) {
    return {reply, &std::free};
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    return environment;
}

// Reads what the server writes to fd up to the line end: its display number.
std::string readDisplayNumber(int fd, Deadline deadline) {
    std::string number;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        // Polling in 100 ms slices keeps the deadline checked even while Xvfb writes nothing.
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c = 0;
        // A newline ends the number; a failed read or end of file, as when Xvfb exits, ends it
        // too, and an empty result then throws.
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    return number;
}

// A window all of one colour counts as not yet painted, so steadyShot keeps waiting.
bool oneColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

PrivateXServer::PrivateXServer(Deadline deadline) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("no pipe for Xvfb");
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                 "0", "1024x768x24", "-nolisten", "tcp"},
        currentEnvironment(), fds[1]);
    // The parent drops its own write end, so read() sees end of file if Xvfb dies without writing.
    close(fds[1]);
    try {
        display_ = ":" + readDisplayNumber(fds[0], deadline);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);
}

PrivateXServer::~PrivateXServer() {
    server_->stop(std::chrono::seconds(5));
}

XConnection::XConnection(const std::string& display) {
    int screen = 0;
    connection_ = xcb_connect(display.c_str(), &screen);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot connect to the X display " + display);
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&screens);
    screen_ = screens.data;
    // Substructure notification on the root reports each top-level window as it is mapped; without
    // it waitForWindow would receive no MapNotify events.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

XConnection::~XConnection() {
    xcb_disconnect(connection_);
}

xcb_atom_t XConnection::atom(const char* name) {
    // With only_if_exists at 0 the atom is created when missing; a failed request gives
    // XCB_ATOM_NONE.
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string XConnection::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    // Reads at most 1024 32-bit units (4096 bytes) from offset 0; a missing property or a failed
    // request gives an empty string.
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1024), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

xcb_window_t XConnection::waitForWindow(const std::string& instance, ChildProcess& program,
                                        Deadline deadline) {
    const int fd = xcb_get_file_descriptor(connection_);
    while (std::chrono::steady_clock::now() < deadline && !program.ended()) {
        while (auto event = owned(xcb_poll_for_event(connection_))) {
            // The mask clears the bit that marks events sent by another client.
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            // WM_CLASS holds the instance and the class, each ending with a zero byte.
            const std::string wmClass = property(map->window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            // Comparing the instance with its terminating zero makes "foo" match "foo\0Foo\0" but
            // not "foobar\0Foobar\0".
            if (wmClass.compare(0, instance.size() + 1, instance + '\0') == 0)
                return map->window;
        }
        if (xcb_connection_has_error(connection_))
            return 0;
        pollfd ready{fd, POLLIN, 0};
        poll(&ready, 1, 100);
    }
    return 0;
}

QImage XConnection::shot(xcb_window_t window) {
    auto geometry =
        owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry)
        return {};
    auto image =
        owned(xcb_get_image_reply(connection_,
                                  xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                0, geometry->width, geometry->height, ~0u),
                                  nullptr));
    // Only a depth-24 image with 4 bytes a pixel is accepted: a 1024x768 window must return
    // 3145728 bytes.
    const int bytes = geometry->width * geometry->height * 4;
    if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) != bytes)
        return {};
    // The copy detaches the image from the reply's data, which is freed when this returns.
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                  geometry->width * 4, QImage::Format_RGB32)
        .copy();
}

QImage XConnection::steadyShot(xcb_window_t window, Deadline deadline) {
    QImage last;
    while (std::chrono::steady_clock::now() < deadline) {
        const QImage now = shot(window);
        // The first pass compares against a null image, so at least two shots 300 ms apart are
        // needed; a failed shot becomes last and restarts the comparison.
        if (!now.isNull() && now == last && !oneColour(now))
            return now;
        last = now;
        poll(nullptr, 0, 300);
    }
    return {};
}

std::string XConnection::title(xcb_window_t window) {
    const std::string name = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    return name.empty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
}

void XConnection::askToClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}
