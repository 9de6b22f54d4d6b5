// The supplicant's events, on a control connection of their own. The engine's
// console skips events; this connection attaches (ATTACH) to the same socket
// through the same control library and then mostly listens.
#ifndef SUPPLICANTEVENTS_H
#define SUPPLICANTEVENTS_H

#include <string>

struct wpa_ctrl;

class SupplicantEvents {
public:
    SupplicantEvents();
    ~SupplicantEvents();

    // Connects to the console's socket and attaches, waiting no longer than
    // the console's reply bound; false when the supplicant cannot be reached,
    // refuses or does not answer (there are no events then).
    bool attach();
    bool isAttached() const { return m_pCtrl != nullptr; }
    // Detaches without waiting and closes the connection.
    void close();

    // The next event that has arrived, without its "<N>" level, or false when
    // none has; never waits.
    bool next(std::string& event);
    // Blocks until an event has arrived that next() has not taken, at most
    // `milliseconds`; replies that come meanwhile are read and counted.
    // Whether an event is waiting.
    bool waitForEvent(int milliseconds);
    // Every datagram received so far, events and replies alike: the
    // supplicant is running whenever this grows.
    unsigned long messagesHeard() const { return m_messagesHeard; }

    // Whether the supplicant that took the ATTACH still has its socket (a
    // stopped one, or one that restarted, has not). Sends a PING; never waits.
    bool isAlive();
    // Whether the console's socket takes a connection now (a supplicant that
    // stopped leaves none, or one that refuses); independent of this one.
    static bool isReachable();
    // Sends a command without waiting for its reply (which is skipped like
    // any reply here): for a supplicant that does not answer now, what it must
    // still do when it does. False when the command could not be queued.
    bool post(const char* command);

private:
    SupplicantEvents(const SupplicantEvents&) = delete;
    SupplicantEvents& operator=(const SupplicantEvents&) = delete;

    int sendNow(const char* command);  // 0, or the errno of the failed send

    struct wpa_ctrl* m_pCtrl;
    unsigned long m_messagesHeard;
};

#endif
