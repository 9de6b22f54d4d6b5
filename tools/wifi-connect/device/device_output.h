// What the device layer and the programs it runs print (its own lines, the
// consoles', the DHCP client's, `ip`'s, the DHCP script's) is the device's,
// not the tool's: standard output and standard error are pointed at one
// unlinked file that Progress relays, escaped, in the tool's own form. The
// tool's results and lines go to the descriptors kept here.
#ifndef WIFI_CONNECT_DEVICE_OUTPUT_H
#define WIFI_CONNECT_DEVICE_OUTPUT_H

namespace wificonnect {

class DeviceOutputCatch {
public:
    // When the file cannot be made, nothing is caught: file() is -1 and the
    // tool writes to the real descriptors.
    DeviceOutputCatch();
    // The real standard output and error are back.
    ~DeviceOutputCatch();

    // The file to relay (written in append mode), or -1.
    int file() const { return m_file; }
    // The real standard output and error.
    int resultsFd() const { return m_results; }
    int errorsFd() const { return m_errors; }

private:
    DeviceOutputCatch(const DeviceOutputCatch&) = delete;
    DeviceOutputCatch& operator=(const DeviceOutputCatch&) = delete;
    void restore();

    int m_file = -1;
    int m_results;
    int m_errors;
};

}  // namespace wificonnect

#endif
