// What the device layer prints (its own lines, the consoles', and those of
// the programs it runs: the DHCP client, `ip`, the DHCP script) is the
// device's, not the tool's: the tool's DevicePrint hands it to Progress,
// which shows it, escaped, in the tool's own form. Standard output stays the
// tool's results alone.
#ifndef WIFI_CONNECT_DEVICE_OUTPUT_H
#define WIFI_CONNECT_DEVICE_OUTPUT_H

namespace wificonnect {

class Progress;

// For its life, what the device prints goes to `progress`; before and after,
// to standard error.
class DeviceOutputTo {
public:
    explicit DeviceOutputTo(Progress& progress);
    ~DeviceOutputTo();

private:
    DeviceOutputTo(const DeviceOutputTo&) = delete;
    DeviceOutputTo& operator=(const DeviceOutputTo&) = delete;

    Progress* m_pBefore;
};

}  // namespace wificonnect

#endif
