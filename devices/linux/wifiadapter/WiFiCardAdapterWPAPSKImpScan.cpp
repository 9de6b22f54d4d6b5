// WiFiCardAdapterWPAPSKImp: the scan: the base's list, with the WPA kinds from the supplicant's flags.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <cstring>
#include <string>
#include <vector>

#include "AdapterConstants.h"
#include "Logger.h"
#include "SupplicantText.h"
#include "scanEntry.h"
#include "trace_log_adapter.h"

using supplicant_text::authTypeOfFlags;
using supplicant_text::keyManagementsOfFlags;

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendScanCmd(WiFiScanCmdRequest* pScanCmdRq) {
    const WiFiCmdResult pending = checkPending(Executing_ReceiveScanCmd);
    if (pending != WIFICMD_SUCCESS) {
        return pending;
    }
    return afterSend(Executing_ReceiveScanCmd, m_adapter.SendScanCmd(pScanCmdRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) {
    if (m_executingOperation != Executing_ReceiveScanCmd) {
        return WIFICMD_FAILED;
    }
    WiFiScanCmdResult* pBaseResults = nullptr;
    UINT8 numItems = 0;
    const WiFiCmdResult result = afterRecv(m_adapter.RecvScanRsp(&pBaseResults, &numItems), TRUE);
    if (pNumItems != nullptr && result != WIFICMD_WAIT) {
        *pNumItems = numItems;
    }
    if (result != WIFICMD_SUCCESS) {
        return result;
    }

    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::RecvScanRsp");
    m_scanResults.assign(pBaseResults, pBaseResults + numItems);
    learnAuthTypes();
    for (WiFiScanCmdResult& record : m_scanResults) {
        for (const knownAP& known : m_knownAPs) {
            if (strcmp(known.m_SSID, record.m_SSID) == 0 && memcmp(known.m_BSSID, record.m_BSSID, 6) == 0) {
                record.m_AuthType = known.m_AuthType;
                Logger::Write(LOG_FILE, "SSID: %s AuthType: %d \n", record.m_SSID,
                              static_cast<int>(known.m_AuthType));
            }
        }
    }
    if (ppScanCmdRes != nullptr) {
        *ppScanCmdRes = m_scanResults.empty() ? pBaseResults : m_scanResults.data();
    }
    return WIFICMD_SUCCESS;
}

// Reads the supplicant's scan flags once more. An access point the base still
// lists but this reply misses keeps what was learnt of it before; entries the
// base has dropped are forgotten.
void WiFiCardAdapterWPAPSKImp::learnAuthTypes() {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_wpaConsole.execute("SCAN_RESULTS", reply, sizeof(reply))) {
        Logger::Write(LOG_FILE, "SCAN_RESULTS failed: WPA kinds as last seen \n");
    } else {
        const char* line = reply;
        while (*line != '\0') {
            const char* newline = strchr(line, '\n');
            const std::string text(
                line, newline != nullptr ? static_cast<std::size_t>(newline - line) : strlen(line));
            line = newline != nullptr ? newline + 1 : line + text.size();

            // bssid, frequency, signal level, flags, ssid
            const std::string::size_type tab1 = text.find('\t');
            const std::string::size_type tab2 = tab1 != std::string::npos ? text.find('\t', tab1 + 1) : tab1;
            const std::string::size_type tab3 = tab2 != std::string::npos ? text.find('\t', tab2 + 1) : tab2;
            const std::string::size_type tab4 = tab3 != std::string::npos ? text.find('\t', tab3 + 1) : tab3;
            scanEntry entry(text.c_str());
            if (!entry.m_isValid || tab4 == std::string::npos) {
                continue;
            }
            knownAP ap;
            memset(&ap, 0, sizeof(ap));
            ap.m_AuthType = AuthType_None;
            const std::string flags = text.substr(tab3 + 1, tab4 - tab3 - 1);
            ap.m_offered = keyManagementsOfFlags(flags);
            const bool isWPA = authTypeOfFlags(flags, &ap.m_AuthType) || ap.m_offered != 0;
            memcpy(ap.m_SSID, entry.m_ssid, strnlen(entry.m_ssid, SSID_MAX));
            memcpy(ap.m_BSSID, entry.m_mac_addr, 6);
            bool isKnown = false;
            for (std::size_t i = 0; i < m_knownAPs.size(); i++) {
                knownAP& known = m_knownAPs[i];
                if (strcmp(known.m_SSID, ap.m_SSID) != 0 || memcmp(known.m_BSSID, ap.m_BSSID, 6) != 0) {
                    continue;
                }
                if (!isWPA) {
                    // No longer WPA (reconfigured): the base's reporting holds again.
                    m_knownAPs.erase(m_knownAPs.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
                known.m_AuthType = ap.m_AuthType;
                known.m_offered = ap.m_offered;
                isKnown = true;
            }
            if (isWPA && !isKnown) {
                m_knownAPs.push_back(ap);
            }
        }
    }

    std::vector<knownAP> listed;
    for (const knownAP& known : m_knownAPs) {
        for (const WiFiScanCmdResult& record : m_scanResults) {
            if (strcmp(known.m_SSID, record.m_SSID) == 0 && memcmp(known.m_BSSID, record.m_BSSID, 6) == 0) {
                listed.push_back(known);
                break;
            }
        }
    }
    m_knownAPs.swap(listed);
}
