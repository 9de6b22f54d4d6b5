#include "runner/run_ends.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wificonnect {

namespace {

volatile std::sig_atomic_t g_end = 0;
volatile std::sig_atomic_t g_signals = 0;
bool g_isInstalled = false;

const int kEnds[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void onRunEnd(int signal) {
    g_signals = g_signals + 1;
    if (g_end == 0) {
        g_end = signal;
        return;
    }
    // The second one lets the leave finish; the third is not asked twice.
    if (g_signals >= 3) {
        _exit(exitCodeAfter(g_end, 1));
    }
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int end : kEnds) {
        sigaddset(&action.sa_mask, end);
    }
    action.sa_flags = 0;  // no SA_RESTART: a read that blocks ends
    sigaction(signal, &action, nullptr);
}

}  // namespace

const volatile std::sig_atomic_t* runEndFlag() {
    return &g_end;
}

int runEndedBy() {
    return g_end;
}

void installRunEnds() {
    for (int end : kEnds) {
        handle(end, onRunEnd);
    }
    handle(SIGPIPE, SIG_IGN);
    g_isInstalled = true;
}

bool areRunEndsInstalled() {
    return g_isInstalled;
}

void resetRunEnds() {
    for (int end : kEnds) {
        handle(end, SIG_DFL);
    }
    handle(SIGPIPE, SIG_DFL);
    g_end = 0;
    g_signals = 0;
    g_isInstalled = false;
}

void noteReaderGone() {
    if (g_end == 0) {
        g_end = SIGPIPE;
    }
}

int exitCodeAfter(int signal, int code) {
    return signal != 0 ? 128 + signal : code;
}

bool isCleanStopOfKeep(int signal) {
    return signal == SIGINT || signal == SIGTERM;
}

std::string runEndText(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGQUIT:
            return "SIGQUIT";
        case SIGPIPE:
            return "the reader of the output went away";
        default:
            return "signal " + std::to_string(signal);
    }
}

int ResultsBuf::overflow(int c) {
    if (sync() != 0) {
        return traits_type::eof();
    }
    if (c != traits_type::eof()) {
        *pptr() = static_cast<char>(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ResultsBuf::sync() {
    const char* p = pbase();
    while (p < pptr()) {
        ssize_t n = write(m_fd, p, static_cast<std::size_t>(pptr() - p));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0 && errno == EPIPE) {
                noteReaderGone();
            }
            setp(m_buffer, m_buffer + sizeof(m_buffer));
            return -1;
        }
        p += n;
    }
    setp(m_buffer, m_buffer + sizeof(m_buffer));
    return 0;
}

}  // namespace wificonnect
