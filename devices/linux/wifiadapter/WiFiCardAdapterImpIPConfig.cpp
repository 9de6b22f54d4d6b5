// WiFiCardAdapterImp: the IP configuration command: the DHCP lease and the record handed out.
#include "WiFiCardAdapterImp.h"

#include "EngineTime.h"
#include "IPConfigCommand.h"
#include "trace_log_adapter.h"

namespace {

const ip_config_command::TraceNames IP_CONFIG_TRACE = {"WiFiCardAdapterImp::renewIPAddress",
                                                       "WiFiCardAdapterImp::pingGateWay"};

}  // namespace

// Obtains an address for the joined network and fills the record the engine reads. The Send marks
// the command pending, and the work is done in RecvIPConfigRsp: renew the lease, take the gateway
// step on an infrastructure network, then build the record from the interface, the route file and
// the resolver file. The record is a member, so the pointer handed out stays owned by this object
// and its contents change with the next build.
WiFiCmdResult WiFiCardAdapterImp::SendIPConfigCmd(WiFiIPConfig* /*pIPConfig*/) {
    const WiFiCmdResult admitted = m_command.admit(Executing_ReceiveGetIPConfig);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendIPConfigCmd");
    m_startIPConfigTime = GET_SECONDS();
    m_isNeedAuth = FALSE;
    m_command.start(Executing_ReceiveGetIPConfig);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL /*isNeedAuth*/) {
    if (!m_command.isPending(Executing_ReceiveGetIPConfig)) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::RecvIPConfigRsp");

    if (m_isNeedAuth) {
        m_command.start(Executing_ReceiveAuthCmd);
        WiFiCardAdapter* self = this;
        const WiFiCmdResult authResult = self->RecvAuthRsp();
        m_command.start(Executing_ReceiveGetIPConfig);
        if (authResult == WIFICMD_SUCCESS) {
            m_isNeedAuth = FALSE;
        }
        return WIFICMD_WAIT;
    }

    const WiFiCmdResult result = ip_config_command::run(m_dhcpConsole, m_isInfrastructure, IP_CONFIG_TRACE,
                                                        ip_config_command::systemSources(), m_IPConfig);
    if (result == WIFICMD_WAIT) {
        return WIFICMD_WAIT;
    }
    // A failed renewal ends it too: left pending, nothing could ever end it,
    // and no scan, join or retry would be accepted again.
    m_command.end();
    if (result != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }
    if (ppIPConfig != nullptr) {
        *ppIPConfig = &m_IPConfig;
    }
    m_isConnected = TRUE;
    return WIFICMD_SUCCESS;
}
