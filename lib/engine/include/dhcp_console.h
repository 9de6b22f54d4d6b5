// DHCP client console of the wireless interface.
#ifndef DHCP_CONSOLE_H
#define DHCP_CONSOLE_H

#include <csignal>

#include "Platform.h"

class dhcp_console {
public:
    dhcp_console();
    ~dhcp_console();

    // Runs the DHCP client for the interface until it holds a lease, the time
    // bound passes or the stop flag is set. TRUE when a lease was obtained and
    // applied. The address of the lease before is asked for again and, when it
    // is given, left in place. The client dies with the thread that calls this
    // (PR_SET_PDEATHSIG): call it from one that lives as long as the run.
    BOOL renew();

    // The DHCP server of the interface's last lease, as recorded by the
    // client's script. FALSE when none is recorded.
    static BOOL leaseServer(UINT8 server[4]);
    // The interface's last lease's time in seconds, as the server gave it.
    // FALSE when none is recorded.
    static BOOL leaseTime(UINT32* pSeconds);

    // Gives the interface's lease up: a client of ours still running for it
    // (another run's too) is stopped, and the script takes the address, its
    // routes, its name servers and the interface's lease record away; other
    // interfaces' leases stay. TRUE when the script did.
    static BOOL release();

    // The client program (default: busybox udhcpc), its script, the interface
    // (default, or NULL: the engine's), the folder where each interface's
    // lease ("lease.IFNAME") and running client are recorded and the time
    // bound (default 12 s): the client is stopped when it passes.
    static void setClient(const char* program);
    static void setScript(const char* path);
    static void setInterface(const char* ifname);
    static void setStateDirectory(const char* dir);
    static void setTimeoutMs(unsigned int milliseconds);
    // A flag that a signal handler sets (NULL: none). A renewal under way
    // looks at it every 100 ms at the longest and, once it is set, stops its
    // client's process group (SIGTERM, SIGKILL after a second) and reaps it;
    // a renewal asked for while it is set runs no client. Either fails.
    static void setStopFlag(const volatile sig_atomic_t* flag);

private:
    dhcp_console(const dhcp_console&) = delete;
    dhcp_console& operator=(const dhcp_console&) = delete;
};

#endif
