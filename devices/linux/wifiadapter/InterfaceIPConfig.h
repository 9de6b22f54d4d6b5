// Reads the IPv4 configuration that the system applied to an interface: its
// addresses from the kernel, the default gateway from the routing table and
// the DNS server from the resolver configuration. Each address is four bytes
// in network order (a.b.c.d); on failure the output is left untouched.
#ifndef INTERFACEIPCONFIG_H
#define INTERFACEIPCONFIG_H

#include "Platform.h"

// The routing table and resolver configuration of a running system.
extern const char* const IPCONFIG_ROUTE_FILE;
extern const char* const IPCONFIG_RESOLV_FILE;

// Address, netmask and broadcast address of `ifname`. False when the interface
// has no IPv4 address; a missing netmask or broadcast stays untouched.
bool readInterfaceAddresses(const char* ifname, UINT8 address[4], UINT8 netmask[4], UINT8 broadcast[4]);

// The gateway of the default route through `ifname` (lowest metric first) in a
// file laid out like /proc/net/route. False when there is none.
bool readDefaultGateway(const char* routeFile, const char* ifname, UINT8 gateway[4]);

// The first IPv4 "nameserver" of a file laid out like /etc/resolv.conf.
bool readNameServer(const char* resolvFile, UINT8 server[4]);

#endif
