// The wiring that the command handlers share: the supplicant adapters of a
// join, the hooks of one adapter, and a command on one supplicant adapter.
#ifndef WIFI_CONNECT_COMMAND_HOOKS_H
#define WIFI_CONNECT_COMMAND_HOOKS_H

#include <memory>

#include "WiFiCardAdapterSupplicantImp.h"
#include "cli/invocation.h"
#include "commands/keep/keep.h"
#include "device/device_hooks.h"
#include "runner/run_context.h"

namespace wificonnect {

// Keep's joins scan afresh each time: a rejoin comes after a loss.
class SupplicantAdapters : public AdapterSource {
public:
    explicit SupplicantAdapters(const Options& options) : m_options(options) {}
    std::unique_ptr<WiFiCardAdapter> make() override;

private:
    const Options& m_options;
};

// What a join, scan or leave reaches beside its adapter: the supplicant's
// flags, the link, the SAE passphrase's way in, the verdicts of the join's
// adapter. Keep makes a fresh adapter for each join and has no `adapter` here
// (the adapters wait for their scans themselves); the other commands run on
// one adapter and also wait on its events.
class CommandHooks {
public:
    CommandHooks(WaitBounds& bounds, StatusSources& status, WiFiCardAdapterSupplicantImp* adapter = nullptr);
    CommandHooks(const CommandHooks&) = delete;
    CommandHooks& operator=(const CommandHooks&) = delete;

    const DeviceHooks& hooks() const { return m_hooks; }

private:
    SupplicantFlags m_flags;
    AdapterSaePasswords m_sae;
    AdapterEapCredentials m_eap;
    std::unique_ptr<AdapterEvents> m_events;
    AdapterVerdicts m_verdicts;
    DeviceHooks m_hooks;
};

// Scan, join and leave: one supplicant adapter, which the tool waits on
// between polls, with the hooks of it and the run's stop.
class OneSupplicantAdapter {
public:
    explicit OneSupplicantAdapter(const Invocation& invocation);
    OneSupplicantAdapter(const OneSupplicantAdapter&) = delete;
    OneSupplicantAdapter& operator=(const OneSupplicantAdapter&) = delete;

    WiFiCardAdapterSupplicantImp& adapter() { return *m_adapter; }
    DeviceHooks& hooks() { return m_hooks; }

private:
    std::unique_ptr<WiFiCardAdapterSupplicantImp> m_adapter;
    CommandHooks m_device;
    DeviceHooks m_hooks;
};

// join and probe: one supplicant adapter made ready for a join (its first
// scan may be the supplicant's last), and the leave of a failed join on a
// fresh adapter.
class JoiningAdapter {
public:
    explicit JoiningAdapter(const Invocation& invocation);
    JoiningAdapter(const JoiningAdapter&) = delete;
    JoiningAdapter& operator=(const JoiningAdapter&) = delete;

    WiFiCardAdapterSupplicantImp& adapter() { return m_one.adapter(); }
    RunContext context();

private:
    const Invocation& m_invocation;
    OneSupplicantAdapter m_one;
    const Timing m_timing;
    SupplicantAdapters m_adapters;
    NetworkLeaver m_leaver;
};

}  // namespace wificonnect

#endif
