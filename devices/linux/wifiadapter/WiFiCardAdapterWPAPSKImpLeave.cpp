// WiFiCardAdapterWPAPSKImp: leaving a network, the engine's deauthentication pair.
#include "WiFiCardAdapterWPAPSKImp.h"

#include "AdapterConstants.h"
#include "EngineNames.h"
#include "EngineTime.h"
#include "Logger.h"
#include "dhcp_console.h"
#include "trace_log_adapter.h"
#include "wext_console_class.h"

namespace {

// How long the driver may go on reporting the association it was told to drop.
const UINT32 DEAUTH_WAIT_SECONDS = 3;

}  // namespace

wext_console& WiFiCardAdapterWPAPSKImp::driver() {
    if (m_pDriver == nullptr) {
        m_pDriver = new wext_console(EngineInterfaceName());
    }
    return *m_pDriver;
}

// The supplicant disconnects and loses the network blocks of ours (its
// others stay as they are), the driver drops its association and its WEP
// key, and the lease is given up. Each step is taken even when one before
// failed: what can be undone is.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendDeauthCmd(UINT8* /*pConnectedBSSID*/) {
    const WiFiCmdResult admitted = m_command.admit(Executing_ReceiveDeauthCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::SendDeauthCmd");
    m_isLeftWhole = TRUE;
    // The supplicant first: told nothing, it would join its network again.
    if (!sendOK("DISCONNECT")) {
        Logger::Write(LOG_FILE, "DISCONNECT failed: the supplicant keeps its networks \n");
        m_isLeftWhole = FALSE;
    }
    removeOwnNetworks(FALSE, nullptr);
    m_networkId = -1;
    m_isSupplicantAuth = FALSE;
    if (m_adapter.disassociate() != WIFICMD_SUCCESS) {
        m_isLeftWhole = FALSE;
    }
    if (driver().setkeyoff() != 0) {
        Logger::Write(LOG_FILE, "the driver kept its WEP key \n");
        m_isLeftWhole = FALSE;
    }
    if (!dhcp_console::release()) {
        Logger::Write(LOG_FILE, "the address was not given up \n");
        m_isLeftWhole = FALSE;
    }
    m_startDeauthTime = GET_SECONDS();
    m_command.start(Executing_ReceiveDeauthCmd);
    return WIFICMD_SUCCESS;
}

// Done once the driver reports no association; failed when it still does
// after a few seconds, or when a step of the leave failed.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvDeauthRsp() {
    if (!m_command.isPending(Executing_ReceiveDeauthCmd)) {
        return WIFICMD_FAILED;
    }
    if (driver().isAssociated()) {
        if (static_cast<UINT32>(GET_SECONDS() - m_startDeauthTime) <= DEAUTH_WAIT_SECONDS) {
            return WIFICMD_WAIT;
        }
        trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::RecvDeauthRsp");
        Logger::Write(LOG_FILE, "the driver still reports an association after %d s \n",
                      static_cast<int>(DEAUTH_WAIT_SECONDS));
        m_command.end();
        return WIFICMD_FAILED;
    }
    m_command.end();
    return m_isLeftWhole ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}
