// WiFiCardAdapterSupplicantImp: authentication through the supplicant, the
// IP configuration, and leaving a network.
#include <cstring>

#include "AdapterConstants.h"
#include "EngineNames.h"
#include "EngineTime.h"
#include "IPConfigCommand.h"
#include "WEPKeyText.h"
#include "Logger.h"
#include "WiFiCardAdapterSupplicantImp.h"
#include "trace_log_adapter.h"
#include "wext_console_class.h"
#include "wpa_console.h"

namespace {

// How long the supplicant may go on reporting the access point it was told to leave.
const UINT32 DEAUTH_WAIT_SECONDS = 3;

const char* caseOf(const WiFiAuthCmdRequest& request) {
    switch (request.m_SecurityType) {
        case SecurityType_WPA2_PSK:
            return "case: SecurityType_WPA2_PSK \n";
        case SecurityType_WPA_PSK:
            return "case: SecurityType_WPA_PSK \n";
        case SecurityType_WPA2_EAP:
        case SecurityType_WPA_EAP:
            return "case: SecurityType_WPA2_EAP \n";
        case SecurityType_Shared_WEP:
            return "case: SecurityType_Shared_WEP \n";
        case SecurityType_Both:
            return request.m_EncType != EncryptionType_None ? "case: SecurityType_Both (WEP) \n"
                                                            : "case: SecurityType_Both (WEP disabled) \n";
        default:
            return request.m_EncType != EncryptionType_None ? "case: SecurityType_Open (WEP) \n"
                                                            : "case: SecurityType_Open (WEP disabled) \n";
    }
}

EAPJoin eapJoinOf(const supplicant_block::Request& block) {
    if (block.kind != supplicant_block::Kind_EAP) {
        return EAPJoin_None;
    }
    if (block.eap.check == supplicant_block::ServerCheck_Probe) {
        return EAPJoin_Probe;
    }
    return block.eap.method == supplicant_block::EAPMethod_TLS ? EAPJoin_ClientCert : EAPJoin_Password;
}

}  // namespace

// A pre-shared key, an SAE password and a WEP key serve the one
// authentication that follows them, whatever its kind.
WiFiCmdResult WiFiCardAdapterSupplicantImp::SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveAuthCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (pAuthCmdRq == nullptr) {
        m_secrets.wipe();
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::SendAuthCmd");
    WiFiAuthCmdRequest request;
    memcpy(&request, pAuthCmdRq, sizeof(request));
    Logger::Write(LOG_FILE, "m_startAuthTime = %d \n", static_cast<int>(GET_SECONDS()));
    Logger::Write(LOG_FILE, caseOf(request));
    m_isInfrastructure = request.m_NetworkType == WirelessNetworkType_Infrastructure ? TRUE : FALSE;
    m_isConnected = FALSE;
    const WiFiCmdResult result = startJoin(request);
    m_secrets.wipe();
    return m_command.afterSend(Executing_ReceiveAuthCmd, result);
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvAuthRsp() {
    if (!m_command.isPending(Executing_ReceiveAuthCmd)) {
        return WIFICMD_FAILED;
    }
    return m_command.afterRecv(m_join.poll(m_isEventDriven), FALSE);
}

// The block's settings from the request, our block written and selected.
WiFiCmdResult WiFiCardAdapterSupplicantImp::startJoin(const WiFiAuthCmdRequest& request) {
    supplicant_block::Request block;
    const WiFiCmdResult decided = blockRequestOf(request, &block);
    if (decided != WIFICMD_SUCCESS) {
        return decided;
    }
    CHAR name[SSID_MAX + 1];
    memset(name, 0, sizeof(name));
    UINT32 length = 0;
    if (request.m_isHidden) {
        memcpy(name, request.m_SSID, SSID_MAX);
        length = static_cast<UINT32>(strnlen(name, SSID_MAX));
    } else {
        length = m_scan.nameOf(request.m_BSSID, name);
    }
    Logger::Write(LOG_FILE, "setSSID: %s, length: %d \n", name, static_cast<int>(length));
    if (length == 0) {
        Logger::Write(LOG_FILE, "BSSID %s is not among the scan results \n",
                      supplicant_text::bssidText(request.m_BSSID).c_str());
        return WIFICMD_FAILED;
    }
    block.ssid = reinterpret_cast<const UINT8*>(name);
    block.ssidLength = length;
    // The key as the faithful adapter reads the engine's request; the
    // supplicant takes the lengths WEP has.
    UINT8 wepKey[WEP_KEY_TEXT_MAX + 1];
    const UINT32 wepLength =
        block.kind == supplicant_block::Kind_WEP ? wepKeyBytes(m_secrets.wepKey(), wepKey) : 0;
    if (block.kind == supplicant_block::Kind_WEP) {
        Logger::Write(LOG_FILE, "KeyLength: %d \n", static_cast<int>(wepLength));
        if (!m_secrets.hasWEPKey() || !supplicant_block::isWEPKeyLength(wepLength)) {
            explicit_bzero(wepKey, sizeof(wepKey));
            Logger::Write(LOG_FILE, "no WEP key of a WEP length: SendSetWEPKeyCmd must come first \n");
            return WIFICMD_FAILED;
        }
    }
    m_join.prepare(block.wpa.isPasswordUsed, eapJoinOf(block));
    // The channels this scan found the network on; a cell is made where it is told.
    const std::string frequencies =
        block.isAdHoc ? std::string() : m_scan.frequenciesOf(name, request.m_BSSID);
    const bool isSelected =
        m_blocks.prepare() &&
        m_blocks.add(supplicant_block::settingsOf(block), supplicant_block::secretFields(block), m_secrets,
                     wepKey, wepLength) &&
        m_blocks.select(m_join.events(), frequencies);
    explicit_bzero(wepKey, sizeof(wepKey));
    if (!isSelected) {
        return m_join.failSetup();
    }
    m_join.start(GET_SECONDS());
    return WIFICMD_SUCCESS;
}

// The kind of block: WPA by the request's security; open requests of a
// network that offers OWE go to its OWE side, which the Wireless Extensions
// never could; WEP by the encryption, as the faithful adapter reads it.
WiFiCmdResult WiFiCardAdapterSupplicantImp::blockRequestOf(const WiFiAuthCmdRequest& request,
                                                           supplicant_block::Request* pBlock) {
    *pBlock = supplicant_block::Request();
    pBlock->kind = supplicant_block::Kind_Open;
    memcpy(pBlock->bssid, request.m_BSSID, 6);
    pBlock->isBSSIDLocked = m_isBSSIDLocked != FALSE;
    pBlock->isHidden = request.m_isHidden != FALSE;
    pBlock->isAdHoc = request.m_NetworkType == WirelessNetworkType_AdHoc;
    pBlock->frequency = pBlock->isAdHoc ? m_scan.frequencyOf(request.m_BSSID) : 0;
    pBlock->wpa.ieee80211w = "0";
    switch (request.m_SecurityType) {
        case SecurityType_WPA_EAP:
        case SecurityType_WPA2_EAP:
            return eapSettingsOf(request, pBlock);
        case SecurityType_WPA_PSK:
        case SecurityType_WPA2_PSK:
            return wpaSettingsOf(request, false, pBlock);
        case SecurityType_Shared_WEP:
            pBlock->kind = supplicant_block::Kind_WEP;
            pBlock->wepAuth = supplicant_block::WEPAuth_Shared;
            return WIFICMD_SUCCESS;
        default:
            break;
    }
    if (request.m_EncType != EncryptionType_None) {
        pBlock->kind = supplicant_block::Kind_WEP;
        pBlock->wepAuth = request.m_SecurityType == SecurityType_Both ? supplicant_block::WEPAuth_Either
                                                                      : supplicant_block::WEPAuth_Open;
        return WIFICMD_SUCCESS;
    }
    if (!pBlock->isAdHoc && (m_scan.offeredBy(request.m_BSSID) & supplicant_text::KEY_MGMT_OWES) != 0) {
        return wpaSettingsOf(request, true, pBlock);
    }
    return WIFICMD_SUCCESS;
}

// What the block asks of the access point, from what it offers and the
// secrets at hand; a refusal, with the verdict, when that cannot join it.
WiFiCmdResult WiFiCardAdapterSupplicantImp::wpaSettingsOf(const WiFiAuthCmdRequest& request, bool isOpen,
                                                          supplicant_block::Request* pBlock) {
    const supplicant_text::JoinChoice choice = supplicant_text::chooseJoinSettings(
        m_scan.offeredBy(request.m_BSSID), isOpen, m_secrets.hasKey() != FALSE,
        m_secrets.hasPassword() != FALSE, &pBlock->wpa);
    pBlock->kind = isOpen ? supplicant_block::Kind_OWE : supplicant_block::Kind_WPA;
    pBlock->isWPA1Allowed = request.m_SecurityType == SecurityType_WPA_PSK;
    switch (choice) {
        case supplicant_text::JoinChoice_OK:
            Logger::Write(LOG_FILE, "key_mgmt %s, ieee80211w %s \n", pBlock->wpa.keyMgmt.c_str(),
                          pBlock->wpa.ieee80211w);
            return WIFICMD_SUCCESS;
        case supplicant_text::JoinChoice_NoSecret:
            Logger::Write(LOG_FILE, "no pre-shared key: SendSetWPAPSKKeyCmd must come first \n");
            return WIFICMD_FAILED;
        case supplicant_text::JoinChoice_NeedsPassword:
            return m_join.refuse(JoinVerdict::NeedsPassword);
        default:
            return m_join.refuse(JoinVerdict::NotOffered);
    }
}

// 802.1X on RSN alone: WPA's TKIP is not offered to an enterprise network.
WiFiCmdResult WiFiCardAdapterSupplicantImp::eapSettingsOf(const WiFiAuthCmdRequest& request,
                                                          supplicant_block::Request* pBlock) {
    if (!m_secrets.hasEAP()) {
        return m_join.refuse(JoinVerdict::NeedsEAPCredentials);
    }
    pBlock->kind = supplicant_block::Kind_EAP;
    pBlock->eap = m_secrets.eap();
    pBlock->hasKeyPassphrase = m_secrets.keyPassphraseLength() > 0;
    if (supplicant_block::problemOf(pBlock->eap) != supplicant_block::EAPProblem_None) {
        return m_join.refuse(JoinVerdict::NoServerCheck);
    }
    if (!supplicant_block::chooseEAPSettings(m_scan.offeredBy(request.m_BSSID), &pBlock->wpa)) {
        return m_join.refuse(JoinVerdict::NotOffered);
    }
    Logger::Write(LOG_FILE, "key_mgmt %s, ieee80211w %s, eap method %d, server check %d \n",
                  pBlock->wpa.keyMgmt.c_str(), pBlock->wpa.ieee80211w, static_cast<int>(pBlock->eap.method),
                  static_cast<int>(pBlock->eap.check));
    return WIFICMD_SUCCESS;
}

// ---- The IP configuration ----

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendIPConfigCmd(WiFiIPConfig* /*pIPConfig*/) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveGetIPConfig);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::SendIPConfigCmd");
    m_command.start(Executing_ReceiveGetIPConfig);
    return WIFICMD_SUCCESS;
}

// A failed renewal ends the command: the engine may scan, join or ask again.
WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL /*isNeedAuth*/) {
    if (!m_command.isPending(Executing_ReceiveGetIPConfig)) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::RecvIPConfigRsp");
    static const ip_config_command::TraceNames names = {"WiFiCardAdapterSupplicantImp::renewIPAddress",
                                                        "WiFiCardAdapterSupplicantImp::pingGateWay"};
    const WiFiCmdResult result = ip_config_command::run(m_dhcpConsole, m_isInfrastructure, names,
                                                        ip_config_command::systemSources(), m_IPConfig);
    if (result == WIFICMD_WAIT) {
        return result;
    }
    m_command.end();
    if (result != WIFICMD_SUCCESS) {
        return result;
    }
    if (ppIPConfig != nullptr) {
        *ppIPConfig = &m_IPConfig;
    }
    m_isConnected = TRUE;
    return WIFICMD_SUCCESS;
}

// ---- Leaving ----

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendDeauthCmd(UINT8* /*pConnectedBSSID*/) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveDeauthCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::SendDeauthCmd");
    // A supplicant that does not answer is not asked again: one wait at most.
    m_isLeftWhole = readLeftBSSID() && m_blocks.removeOwn() >= 0 ? TRUE : FALSE;
    if (!m_isLeftWhole) {
        Logger::Write(LOG_FILE, "the supplicant did not answer: our blocks may be left \n");
    }
    if (!dhcp_console::release()) {
        Logger::Write(LOG_FILE, "the address was not given up \n");
        m_isLeftWhole = FALSE;
    }
    m_isConnected = FALSE;
    m_startDeauthTime = GET_SECONDS();
    m_command.start(Executing_ReceiveDeauthCmd);
    return WIFICMD_SUCCESS;
}

// The access point of ours the supplicant is with, if it is with one. False
// when the supplicant did not answer.
bool WiFiCardAdapterSupplicantImp::readLeftBSSID() {
    memset(m_leftBSSID, 0, sizeof(m_leftBSSID));
    char reply[WPA_CONSOLE_REPLY_SIZE];
    const SupplicantGateway::Answer answer = m_gateway.ask("STATUS", reply, sizeof(reply));
    if (answer != SupplicantGateway::Answer_OK ||
        supplicant_text::readWpaState(reply) != supplicant_text::WpaState::Completed) {
        return answer != SupplicantGateway::Answer_None;
    }
    std::vector<int> ignored;
    if (supplicant_text::readOwnIdStr(supplicant_text::valueOf(reply, "id_str").c_str(), &ignored) ||
        supplicant_text::readOwnIdStr(("\"" + supplicant_text::valueOf(reply, "id_str") + "\"").c_str(),
                                      &ignored)) {
        supplicant_text::readBSSID(supplicant_text::valueOf(reply, "bssid").c_str(), m_leftBSSID);
    }
    return true;
}

// Done once the driver no longer reports the access point of ours that was
// left (the supplicant going back to a network of its own is the expected
// end); failed when it still does after a few seconds, or when a step of the
// leave failed. A read: the driver is the supplicant's.
WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvDeauthRsp() {
    if (!m_command.isPending(Executing_ReceiveDeauthCmd)) {
        return WIFICMD_FAILED;
    }
    if (!supplicant_text::isZeroBSSID(m_leftBSSID)) {
        wext_console driver(EngineInterfaceName());
        wext_link link;
        const bool isStill =
            driver.readLink(&link) && link.isAssociated && memcmp(link.bssid, m_leftBSSID, 6) == 0;
        if (isStill && static_cast<UINT32>(GET_SECONDS() - m_startDeauthTime) <= DEAUTH_WAIT_SECONDS) {
            return WIFICMD_WAIT;
        }
        if (isStill) {
            trace_log_adapter trace("WiFiCardAdapterSupplicantImp::RecvDeauthRsp");
            Logger::Write(LOG_FILE, "the driver still reports the access point left after %d s \n",
                          static_cast<int>(DEAUTH_WAIT_SECONDS));
            m_command.end();
            return WIFICMD_FAILED;
        }
    }
    m_command.end();
    return m_isLeftWhole ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}
