// A private X server (Xvfb) and what the smoke run does on it: wait for a program's window,
// photograph it and ask it to close, as a window manager would.
#ifndef X_DISPLAY_H
#define X_DISPLAY_H

#include "child_process.h"

#include <QImage>

#include <memory>
#include <string>

#include <xcb/xcb.h>

// Xvfb on a display number it chooses itself (so runs side by side never meet), ended with the
// object.
class PrivateXServer {
public:
    explicit PrivateXServer(Deadline deadline);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

class XConnection {
public:
    // Connects and starts watching the top-level windows being shown.
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // The first top-level window shown whose WM_CLASS instance is instance; 0 when none was
    // shown by the deadline or the program ended first.
    xcb_window_t waitForWindow(const std::string& instance, ChildProcess& program,
                               Deadline deadline);
    // The window as it shows on the screen once it has stopped changing (two shots alike, not
    // of one colour); a null image when it kept changing until the deadline.
    QImage steadyShot(xcb_window_t window, Deadline deadline);
    // The window's title (_NET_WM_NAME, else WM_NAME).
    std::string title(xcb_window_t window);
    // Asks the window to close (WM_DELETE_WINDOW), as the close button of a frame does.
    void askToClose(xcb_window_t window);

private:
    xcb_atom_t atom(const char* name);
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type);
    QImage shot(xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
};

#endif
