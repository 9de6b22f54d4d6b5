// One line of the supplicant's "SCAN_RESULTS" reply:
//   bssid <TAB> frequency <TAB> signal level <TAB> flags <TAB> ssid
#ifndef SCANENTRY_H
#define SCANENTRY_H

class scanEntry {
public:
    explicit scanEntry(const char* line);
    ~scanEntry();

    // Reads "xx:xx:xx:xx:xx:xx" into m_mac_addr; false when it is not one.
    bool parseMacAddress(const char* text);

    char m_ssid[33];  // decoded name, up to 32 bytes, NUL-terminated
    unsigned char m_mac_addr[6];
    unsigned char m_channel;
    signed char m_rssi;  // dBm, always signed
    bool m_wepEnabled;   // the network is encrypted: WEP or any kind of WPA
    bool m_isValid;      // the line was a well-formed access-point line
};

#endif
