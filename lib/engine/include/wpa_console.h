// Control console of the wpa_supplicant daemon on the wireless interface.
#ifndef WPA_CONSOLE_H
#define WPA_CONSOLE_H

#include <cstddef>
#include <string>

#include "Platform.h"

struct wpa_ctrl;

// Size of the reply buffer that callers of execute() hand in.
const std::size_t WPA_CONSOLE_REPLY_SIZE = 2048;

class wpa_console {
public:
    wpa_console();
    ~wpa_console();

    // Sends one control command. With `out` NULL the result is TRUE when the
    // supplicant accepted the command ("OK"). With `out` given (a buffer of
    // WPA_CONSOLE_REPLY_SIZE bytes) the result is FALSE when the reply was
    // written there, NUL-terminated, and TRUE on failure ("FAIL...",
    // "UNKNOWN COMMAND" and no reply included; a refusal's text stays in `out`).
    BOOL execute(char* cmd, char* out);

    // The same with the reply buffer's size given; a reply that does not fit
    // is cut after its last whole line.
    BOOL execute(const char* cmd, char* out, std::size_t outSize);

    // Listens for the supplicant's events from now on, on a connection of its
    // own (the commands' connection skips them). False when the supplicant did
    // not take the listener within the reply timeout.
    bool attach();
    // Waits until an event named in `names` comes (the control library's
    // WPA_EVENT_SCAN_RESULTS, "CTRL-EVENT-SCAN-RESULTS "), at most
    // `milliseconds`; true when one came. Needs attach() first.
    bool waitForEvent(const char* const names[], std::size_t count, unsigned int milliseconds);
    // Stops listening.
    void detach();

    // Where the supplicant's control sockets are (default /var/run/wpa_supplicant)
    // and which interface's socket to use (default, or NULL: the engine's).
    static void setControlDirectory(const char* dir);
    static void setInterface(const char* ifname);
    // How long to wait for a reply, in milliseconds (default 5000).
    static void setReplyTimeout(unsigned int milliseconds);
    // The socket and the reply bound, for a connection of the caller's own to
    // the same supplicant (one that listens for its events).
    static std::string socketPath();
    static unsigned int replyTimeout();

private:
    wpa_console(const wpa_console&) = delete;
    wpa_console& operator=(const wpa_console&) = delete;

    bool connect();
    void disconnect();

    struct wpa_ctrl* m_pCtrl;
    bool m_isUnreachableReported;  // the missing supplicant was reported once
    struct wpa_ctrl* m_pMonitor;   // the events' connection, while attached
};

#endif
