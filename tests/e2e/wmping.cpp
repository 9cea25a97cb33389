// Pings a window the way a window manager does, with _NET_WM_PING, until its
// standard input closes, one ping at a time: each is sent shortly after the
// one before was answered. Prints one line a ping: when it was sent, from the
// start, and how long its answer took, in milliseconds. A ping still
// unanswered at the end is printed with the wait so far and "unanswered".
//
//     wmping WINDOW
//
// The answer goes to the root window, with the structure masks a window
// manager selects; this client selects them too, so it sees every answer.

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Between an answer and the next ping: short enough to see every stall of
// the program's interface thread that a user would notice.
constexpr int PauseMilliseconds = 5;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// Waits up to the timeout for the display or the standard input to have
// something; false once the standard input has closed.
bool waitForInput(xcb_connection_t *connection, int timeout)
{
    pollfd descriptors[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(descriptors, 2, timeout) <= 0 || !(descriptors[1].revents & (POLLIN | POLLHUP)))
        return true;
    char buffer[256];
    return read(STDIN_FILENO, buffer, sizeof buffer) > 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: wmping WINDOW\n", stderr);
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("wmping: cannot open the display\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");

    const Clock::time_point start = Clock::now();
    bool going = true;
    for (uint32_t serial = 1; going; ++serial) {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = serial;
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        const double sent = millisecondsSince(start);

        bool answered = false;
        while (!answered && going) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
                    answered = answered
                        || (reply->type == protocols && reply->data.data32[0] == ping
                            && reply->data.data32[1] == serial);
                }
                std::free(event);
            }
            if (xcb_connection_has_error(connection)) {
                std::fputs("wmping: the display closed the connection\n", stderr);
                return 1;
            }
            if (!answered)
                going = waitForInput(connection, -1);
        }
        std::printf(answered ? "%.1f %.1f\n" : "%.1f %.1f unanswered\n", sent, millisecondsSince(start) - sent);
        std::fflush(stdout);
        const Clock::time_point resume = Clock::now() + std::chrono::milliseconds(PauseMilliseconds);
        while (going && Clock::now() < resume)
            going = waitForInput(connection, PauseMilliseconds);
    }
    xcb_disconnect(connection);
    return 0;
}
