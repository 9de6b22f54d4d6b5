// Every way a run of wifi-connect can end before its own end, in one place:
// a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) or the reader of its output
// gone (SIGPIPE is ignored; a write to stdout that fails with EPIPE says so).
// One flag holds what ended the run; the tool's waits look at it through
// DeviceHooks::stop, end at their next slice, and the run then ends like a
// failure: the network left through the tool's leave, the consoles closed by
// their destructors, the exit code the shell expects of that end.
#ifndef WIFI_CONNECT_RUN_ENDS_H
#define WIFI_CONNECT_RUN_ENDS_H

#include <csignal>
#include <streambuf>
#include <string>

namespace wificonnect {

// What ended the run: 0 while nothing has, else the signal's number (SIGPIPE
// for a reader gone). The first end counts; later ones do not change it.
const volatile std::sig_atomic_t* runEndFlag();
int runEndedBy();

// Installs the handlers, without SA_RESTART (a blocking read of a key ends
// with EINTR), and ignores SIGPIPE. The first signal is noted; a second one
// while the first is handled changes nothing (the leave goes on, within its
// own bound); a third ends the process at once with the first one's code,
// destructors unrun: the DHCP client dies with it (PR_SET_PDEATHSIG).
void installRunEnds();
// The default handlers back and the flag cleared: for tests.
void resetRunEnds();
bool areRunEndsInstalled();

// A write to the results' descriptor failed with EPIPE.
void noteReaderGone();

// The exit code of a run that `signal` ended: 128 + its number (141 for a
// reader gone); `code` when nothing ended it (0).
int exitCodeAfter(int signal, int code);
// keep's stop by SIGINT or SIGTERM is its clean end (exit code 0); any other
// end is not.
bool isCleanStopOfKeep(int signal);
// "SIGINT", or "the reader of the output went away".
std::string runEndText(int signal);

// An output stream's buffer on a file descriptor: the tool's results keep the
// real standard output while the device layer's own prints are caught
// elsewhere. A write that fails with EPIPE notes the reader gone.
class ResultsBuf : public std::streambuf {
public:
    explicit ResultsBuf(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof(m_buffer)); }
    ~ResultsBuf() override { sync(); }
    ResultsBuf(const ResultsBuf&) = delete;
    ResultsBuf& operator=(const ResultsBuf&) = delete;

protected:
    int overflow(int c) override;
    int sync() override;

private:
    int m_fd;
    char m_buffer[4096];
};

}  // namespace wificonnect

#endif
