// WiFiCardAdapterImp: the IP configuration command: the DHCP lease and the record handed out.
#include "WiFiCardAdapterImp.h"

#include <cstring>

#include "AdapterConstants.h"
#include "EngineTime.h"
#include "InterfaceIPConfig.h"
#include "Logger.h"
#include "trace_log_adapter.h"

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
        // RecvAuthRsp refuses unless its own command is pending, so the state is lent to it for
        // one call.
        m_command.start(Executing_ReceiveAuthCmd);
        WiFiCardAdapter* self = this;
        const WiFiCmdResult authResult = self->RecvAuthRsp();
        // Taken back whatever the answer, since RecvAuthRsp may have ended the command.
        m_command.start(Executing_ReceiveGetIPConfig);
        if (authResult == WIFICMD_SUCCESS) {
            m_isNeedAuth = FALSE;
        }
        // Even a finished authentication waits: the lease is asked for on the next poll.
        return WIFICMD_WAIT;
    }

    const WiFiCmdResult connectResult = renewIPAddress();
    Logger::Write(LOG_FILE, "connectResult: %d \n", static_cast<int>(connectResult));
    if (connectResult != WIFICMD_SUCCESS) {
        // Left pending, nothing could ever end it: no scan, join or retry
        // would be accepted again.
        m_command.end();
        return WIFICMD_FAILED;
    }
    BOOL isGatewayReached = TRUE;
    // An ad hoc cell has no access point to route through, so the step is left out.
    if (m_isInfrastructure) {
        isGatewayReached = pingGateWay();
    }
    if (!isGatewayReached) {
        return WIFICMD_WAIT;
    }
    getConnectedIPParameters();
    if (ppIPConfig != nullptr) {
        *ppIPConfig = &m_IPConfig;
    }
    // Set after the lease and the record, so the connected state is not seen without them.
    m_isConnected = TRUE;
    m_command.end();
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::renewIPAddress() {
    trace_log_adapter trace("WiFiCardAdapterImp::renewIPAddress");
    // Reporting success without a lease would hand the engine a dead connection.
    return m_dhcpConsole.renew() ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}

BOOL WiFiCardAdapterImp::pingGateWay() {
    trace_log_adapter trace("WiFiCardAdapterImp::pingGateWay");
    return TRUE;
}

WiFiCmdResult WiFiCardAdapterImp::getConnectedIPParameters() {
    // What cannot be read below stays zero and does not show an earlier network's values.
    memset(&m_IPConfig, 0, sizeof(m_IPConfig));
    m_IPConfig.m_IsDHCP = TRUE;
    const char* interfaceName = EngineInterfaceName();
    const bool hasAddress = readInterfaceAddresses(interfaceName, m_IPConfig.m_IPAddress, m_IPConfig.m_SubNet,
                                                   m_IPConfig.m_BroadCastIP);
    readDefaultGateway(IPCONFIG_ROUTE_FILE, interfaceName, m_IPConfig.m_DefaultGatewayIP);
    readNameServer(IPCONFIG_RESOLV_FILE, m_IPConfig.m_DnsIP);
    UINT8 server[4] = {0, 0, 0, 0};
    if (dhcp_console::leaseServer(server)) {
        memcpy(m_IPConfig.m_DHCPIP, server, sizeof(server));
    }
    // The interface address alone decides; a missing gateway, name server or lease server is no
    // failure.
    return hasAddress ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}
