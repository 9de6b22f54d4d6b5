#include "commands/command_hooks.h"

#include "runner/run_ends.h"

namespace wificonnect {

namespace {

// What the adapter says as it starts is shown before anything else.
WiFiCardAdapterSupplicantImp* startedAdapter(Progress& progress) {
    WiFiCardAdapterSupplicantImp* adapter = new WiFiCardAdapterSupplicantImp();
    progress.relayDeviceOutput();
    return adapter;
}

}  // namespace

std::unique_ptr<WiFiCardAdapter> SupplicantAdapters::make() {
    WiFiCardAdapterSupplicantImp* adapter = new WiFiCardAdapterSupplicantImp();
    prepareJoin(*adapter, m_options, false);
    return std::unique_ptr<WiFiCardAdapter>(adapter);
}

CommandHooks::CommandHooks(WaitBounds& bounds, StatusSources& status, WiFiCardAdapterSupplicantImp* adapter) {
    m_hooks.flags = &m_flags;
    m_hooks.bounds = &bounds;
    m_hooks.status = &status;
    m_hooks.sae = &m_sae;
    m_hooks.eap = &m_eap;
    m_hooks.verdicts = &m_verdicts;
    if (adapter != nullptr) {
        // Between polls the tool waits on the supplicant's events, through
        // the adapter, which then looks once a poll instead of sleeping.
        adapter->SetEventDriven(TRUE);
        m_events.reset(new AdapterEvents(*adapter));
        m_hooks.events = m_events.get();
    }
}

OneSupplicantAdapter::OneSupplicantAdapter(const Invocation& invocation)
    : m_adapter(startedAdapter(invocation.progress)),
      m_device(invocation.bounds, invocation.status, m_adapter.get()),
      m_hooks(m_device.hooks()) {
    m_hooks.stop = runEndFlag();
}

JoiningAdapter::JoiningAdapter(const Invocation& invocation)
    : m_invocation(invocation),
      m_one(invocation),
      m_adapters(invocation.options),
      m_leaver(context(), m_adapters, kFailedJoinLeave) {
    prepareJoin(m_one.adapter(), invocation.options, true);
    m_one.hooks().leaver = &m_leaver;
}

RunContext JoiningAdapter::context() {
    return RunContext(m_invocation.options, m_invocation.clock, m_invocation.progress, m_timing,
                      m_one.hooks());
}

}  // namespace wificonnect
