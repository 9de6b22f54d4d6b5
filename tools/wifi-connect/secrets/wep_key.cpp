#include "secrets/wep_key.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "runner/run_ends.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The terminal state to bring back when a signal ends the prompt.
struct termios g_savedTerminal;
volatile sig_atomic_t g_terminalFd = -1;
const int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreTerminalAndDie(int sig) {
    if (g_terminalFd >= 0) {
        tcsetattr(g_terminalFd, TCSAFLUSH, &g_savedTerminal);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void wipeMemory(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size-- > 0) {
        *p++ = 0;
    }
}

bool checkWepKey(const WepKey& key, std::string& why) {
    std::size_t length = key.length();
    if (length == 5 || length == 13) {
        return true;
    }
    if (length == 10 || length == 26) {
        for (std::size_t i = 0; i < length; ++i) {
            if (!isHexDigit(key.data()[i])) {
                why = "a WEP key of " + std::to_string(length) + " characters must be hexadecimal digits";
                return false;
            }
        }
        return true;
    }
    why = "a WEP key has 5 or 13 characters, or 10 or 26 hexadecimal digits; this one has " +
          std::to_string(length);
    return false;
}

UINT8 wepKeySizeKind(std::size_t length) {
    if (length == 5) {
        return 0;
    }
    if (length == 13) {
        return 1;
    }
    return 2;
}

bool readSecretLine(int fd, char* out, std::size_t capacity, std::size_t& length, std::string& why,
                    const BeforeRead& beforeRead) {
    length = 0;
    const std::size_t kRoom = 72;  // the longest secret and a few more, to tell a long line
    char buffer[kRoom];
    const std::size_t size = std::min(kRoom, capacity + 8);
    std::size_t used = 0;
    bool lineEnded = false;
    bool atEnd = false;
    while (!lineEnded && !atEnd && used < size) {
        if (beforeRead && !beforeRead(why)) {
            wipeMemory(buffer, sizeof(buffer));
            return false;
        }
        ssize_t n = runEndedBy() == 0 ? read(fd, buffer + used, size - used) : -1;
        if (n < 0 && runEndedBy() != 0) {
            errno = EINTR;
        }
        // A signal that ends the run ends the read too (no SA_RESTART); a pipe
        // opened without blocking has nothing yet until its writer writes.
        if (n < 0 && runEndedBy() == 0 &&
            (errno == EINTR || (beforeRead && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
            continue;
        }
        if (n < 0) {
            why = std::string("cannot read the key: ") + std::strerror(errno);
            wipeMemory(buffer, sizeof(buffer));
            return false;
        }
        if (n == 0) {
            atEnd = true;
        }
        lineEnded = std::memchr(buffer + used, '\n', static_cast<std::size_t>(n)) != nullptr;
        used += static_cast<std::size_t>(n);
    }
    const char* newline = static_cast<const char*>(std::memchr(buffer, '\n', used));
    std::size_t found = newline ? static_cast<std::size_t>(newline - buffer) : used;
    if (!newline && !atEnd) {
        found = size;  // no end in sight: too long
    }
    if (found > 0 && buffer[found - 1] == '\r') {
        --found;
    }
    bool ok = false;
    if (found == 0) {
        why = "the key is empty";
    } else if (found > capacity) {
        why = "the key is longer than " + std::to_string(capacity) + " characters";
    } else {
        std::memcpy(out, buffer, found);
        length = found;
        ok = true;
    }
    wipeMemory(buffer, sizeof(buffer));
    return ok;
}

bool PollInputWait::readable(int fd, Millis bound) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point until = Steady::now() + bound;
    for (;;) {
        int timeout = -1;
        if (bound.count() >= 0) {
            const auto left = std::chrono::duration_cast<Millis>(until - Steady::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 1 << 30)));
        }
        struct pollfd watched = {fd, POLLIN, 0};
        const int ready = poll(&watched, 1, timeout);
        // A signal that ends the run ends the wait; the read then ends too.
        if (ready < 0 && errno == EINTR && runEndedBy() == 0) {
            continue;
        }
        // An error or a writer gone counts: the read then says what it is.
        return ready != 0;
    }
}

// What a pipe (or a socket, or a device) gives is waited for within the
// bound; a file is there to be read.
template <typename Secret>
bool SystemKeySource::readOpened(int fd, Secret& key, std::string& why) {
    struct stat status;
    if (fstat(fd, &status) != 0 ||
        !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode))) {
        return readKeyLine(fd, key, why);
    }
    InputWait& wait = m_bound.wait != nullptr ? *m_bound.wait : m_poll;
    const Millis deadline = m_bound.from + m_bound.within;
    return readKeyLine(fd, key, why, [&](std::string& late) {
        const Millis left =
            m_bound.clock == nullptr ? Millis(-1) : std::max(deadline - m_bound.clock->now(), Millis(0));
        if (wait.readable(fd, left)) {
            return true;
        }
        char within[32];
        std::snprintf(within, sizeof(within), "%g s", static_cast<double>(m_bound.within.count()) / 1000.0);
        late = std::string("nothing wrote a line to it within ") + within;
        return false;
    });
}

template <typename Secret>
bool SystemKeySource::readFile(const std::string& path, Secret& key, std::string& why,
                               const char* promptText) {
    if (path == "-") {
        // Typed at a terminal, it is read the way the prompt reads it: without echo.
        const bool ok =
            isatty(m_inFd) == 1 ? readQuietly(promptText, key, why) : readOpened(m_inFd, key, why);
        if (!ok) {
            why = "standard input: " + why;
            return false;
        }
        return true;
    }
    // Opened without waiting: a pipe's open would wait for its writer, past any bound.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = "cannot open the key file " + escapeForTerminal(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = readOpened(fd, key, why);
    close(fd);
    if (!ok) {
        why = "key file " + escapeForTerminal(path) + ": " + why;
    }
    return ok;
}

bool SystemKeySource::fromFile(const std::string& path, WepKey& key, std::string& why) {
    return readFile(path, key, why, "WEP key: ");
}

bool SystemKeySource::fromFile(const std::string& path, Passphrase& passphrase, std::string& why) {
    return readFile(path, passphrase, why, "WPA passphrase: ");
}

bool KeySource::derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                       std::string& why) {
    return derivePreSharedKey(passphrase.data(), passphrase.length(),
                              reinterpret_cast<const unsigned char*>(ssid.data()), ssid.size(), key, why);
}

bool SystemKeySource::canPrompt() {
    return isatty(m_inFd) == 1;
}

template <typename Secret>
bool SystemKeySource::readQuietly(const std::string& text, Secret& key, std::string& why) {
    struct termios saved;
    if (tcgetattr(m_inFd, &saved) != 0) {
        why = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    quiet.c_lflag |= ICANON | ECHONL;

    g_savedTerminal = saved;
    g_terminalFd = m_inFd;
    // Where the run's ends are handled (run_ends.h), a signal ends the read
    // and the terminal comes back below, with the rest of the run's end;
    // elsewhere the terminal is brought back as the signal kills.
    const bool isOwnEnd = areRunEndsInstalled();
    struct sigaction previous[sizeof(kPromptSignals) / sizeof(kPromptSignals[0])];
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = restoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; !isOwnEnd && i < sizeof(kPromptSignals) / sizeof(kPromptSignals[0]); ++i) {
        sigaction(kPromptSignals[i], &action, &previous[i]);
    }

    bool ok = false;
    if (tcsetattr(m_inFd, TCSAFLUSH, &quiet) != 0) {
        why = std::string("cannot turn off the terminal's echo: ") + std::strerror(errno);
    } else {
        ssize_t ignored = write(m_promptFd, text.data(), text.size());
        (void)ignored;
        ok = readKeyLine(m_inFd, key, why);
        tcsetattr(m_inFd, TCSAFLUSH, &saved);
        if (!ok && runEndedBy() != 0) {
            ignored = write(m_promptFd, "\n", 1);  // the closing line on a line of its own
            (void)ignored;
        }
    }

    for (std::size_t i = 0; !isOwnEnd && i < sizeof(kPromptSignals) / sizeof(kPromptSignals[0]); ++i) {
        sigaction(kPromptSignals[i], &previous[i], nullptr);
    }
    g_terminalFd = -1;
    return ok;
}

bool SystemKeySource::prompt(const std::string& text, WepKey& key, std::string& why) {
    return readQuietly(text, key, why);
}

bool SystemKeySource::prompt(const std::string& text, Passphrase& passphrase, std::string& why) {
    return readQuietly(text, passphrase, why);
}

}  // namespace wificonnect
