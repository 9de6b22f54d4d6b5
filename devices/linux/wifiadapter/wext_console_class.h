// Direct line to the wireless driver through Linux Wireless Extensions requests.
#ifndef WEXT_CONSOLE_CLASS_H
#define WEXT_CONSOLE_CLASS_H

struct wireless_config;

// The link as the driver reports it; see wext_console::readLink().
struct wext_link {
    bool isAssociated;  // an access point or cell other than 00:00:00:00:00:00
    unsigned char bssid[6];
    unsigned char essid[32];
    int essidLength;
    unsigned int frequencyMHz;  // 0: not told
    bool hasSignal;
    int signalDbm;
    bool isKeyKnown;  // the driver told whether a WEP key is on
    bool isKeyOn;
    bool isAdHoc;
};

class wext_console {
public:
    enum Mode : int { MODE_MANAGED, MODE_ADHOC };
    // The 802.11 authentication algorithms the driver may use.
    enum AuthAlg : int { AUTH_OPEN_SYSTEM, AUTH_SHARED_KEY, AUTH_EITHER };

    explicit wext_console(const char* f_intf);
    ~wext_console();

    // True when the interface answers the name request (it is a wireless one).
    bool checkIntf();
    // 0 on success, -5 when the driver refuses.
    int setssid(char* f_ssid);
    // Sets key index 1 to the first `keyLength` bytes of f_wepkey (5 or 13 for WEP).
    int setwepkey(char* f_wepkey, int keyLength = 5);
    // True when the driver reports an access point other than 00:00:00:00:00:00.
    bool isAssociated();
    // Turns the key of index 1 off; 0 on success, -5 when the driver refuses.
    int setkeyoff();
    // Managed (infrastructure) or ad hoc mode; 0 on success, -5 when the driver refuses.
    int setmode(Mode f_mode);
    // 0 on success, -5 when the driver refuses.
    int setauthalg(AuthAlg f_alg);
    // The access point, network name, frequency, signal, key and mode, one
    // request each; what the driver does not tell stays zero. False when it
    // does not answer even the access point request. Prints nothing.
    bool readLink(wext_link* pLink);

private:
    wext_console(const wext_console&) = delete;
    wext_console& operator=(const wext_console&) = delete;

    int skfd;
    bool sock_ready;
    char* m_ifname;
};

// Only the name request of the library's basic configuration read: 0 on success, -1 on failure.
int iw_get_basic_config_modified(int skfd, const char* ifname, wireless_config* info);

#endif
