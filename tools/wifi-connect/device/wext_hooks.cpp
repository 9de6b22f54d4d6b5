#include <algorithm>
#include <memory>

#include "EngineNames.h"
#include "WiFiCardAdapterImp.h"
#include "WpaEvents.h"
#include "device/device_hooks.h"
#include "wext_console_class.h"

namespace wificonnect {

bool EngineSupplicantQuery::ask(const std::string& command, std::string& reply) {
    char text[WPA_CONSOLE_REPLY_SIZE];
    if (m_console.execute(command.c_str(), text, sizeof(text))) {
        return false;
    }
    reply = text;
    return true;
}

void EngineScanWatch::begin() {
    m_isListening = m_console.attach();
}

void EngineScanWatch::waitDone(Millis bound) {
    if (!m_isListening) {
        return;
    }
    static const char* const kScanOver[] = {WPA_EVENT_SCAN_RESULTS, WPA_EVENT_SCAN_FAILED};
    const Millis until = m_clock.now() + bound;
    // In slices, so that a clock that jumps does not hold the wait, nor a stop.
    for (Millis left = bound; left > Millis(0); left = until - m_clock.now()) {
        if (m_stop != nullptr && *m_stop != 0) {
            return;
        }
        const unsigned slice = static_cast<unsigned>(std::min<long long>(left.count(), 100));
        if (m_console.waitForEvent(kScanOver, sizeof(kScanOver) / sizeof(kScanOver[0]), slice)) {
            return;
        }
    }
}

void EngineScanWatch::end() {
    if (m_isListening) {
        m_console.detach();
        m_isListening = false;
    }
}

// setssid("") names an empty SSID, which clears the one the path set; the
// disassociation alone ("any") may leave it for the driver to try again.
std::vector<std::string> WextDriverReset::reset() {
    std::vector<std::string> refused;
    {
        WiFiCardAdapterImp adapter;
        if (adapter.disassociate() != WIFICMD_SUCCESS) {
            refused.push_back("to drop the association");
        }
    }
    wext_console console(EngineInterfaceName());
    char empty[1] = {'\0'};
    if (console.setssid(empty) != 0) {
        refused.push_back("to clear the ESSID");
    }
    if (console.setkeyoff() != 0) {
        refused.push_back("to turn the WEP key off");
    }
    return refused;
}

}  // namespace wificonnect
