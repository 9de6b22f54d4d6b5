// The supplicant's network blocks, as a join through the supplicant uses
// them: ours (added, selected, kept on success, removed on every other end)
// and the others' enabled state, which selecting ours changes and every end
// gives back. What the supplicant was doing before we came is found here too
// (free to connect, or told to stay disconnected) and written into our block,
// so that a later leave, in another process, still knows it.
#ifndef NETWORKBLOCKS_H
#define NETWORKBLOCKS_H

#include <cstddef>
#include <string>
#include <vector>

#include "NetworkBlockSettings.h"
#include "Platform.h"

class AdapterSecrets;
class SupplicantEvents;
class SupplicantGateway;

class NetworkBlocks {
public:
    enum State {
        State_None,      // no block of ours
        State_Added,     // ours is being written
        State_Selected,  // ours is the one enabled; the others wait
        State_Kept,      // ours connected; the others enabled again
    };

    explicit NetworkBlocks(SupplicantGateway& gateway);

    // Blocks of ours from earlier runs go (what they found stands), the other
    // blocks are read, and the supplicant's state is found. False when the
    // supplicant did not answer.
    bool prepare();
    // Adds ours with these settings and secrets (the WEP key as its bytes). False when the supplicant
    // refused or did not answer (the gateway's last answer says which).
    bool add(const std::vector<supplicant_block::Setting>& settings,
             const supplicant_block::SecretFields& fields, const AdapterSecrets& secrets, const UINT8* wepKey,
             std::size_t wepKeyLength);
    // Ours alone enabled, above the others, with the events attached first.
    // `frequencies` ("2412,2437"; empty: every channel): where the scan just
    // found the network, so that the supplicant's connect scan looks there alone.
    bool select(SupplicantEvents& events, const std::string& frequencies = std::string());
    // Ours tried again, with its failure count kept.
    bool reselect();
    // Ours connected: the others run again.
    void keep();
    // Every end but success: the supplicant disconnects, ours goes, the others
    // are enabled as before, and a supplicant that was free to connect is told
    // to reconnect. A silent one gets the commands queued on `events`.
    void leave(bool isSilent, SupplicantEvents& events);
    // The supplicant restarted or stopped: our block went with it.
    void forget();
    // The leave command: every block of ours, this run's or an earlier
    // one's, goes as leave() would take it. How many there were; -1 when the
    // supplicant did not answer.
    int removeOwn();

    int ownId() const { return m_ownId; }
    State state() const { return m_state; }
    bool wasFree() const { return m_wasFree; }
    static const char* nameOf(State state);

private:
    bool selectOn(const std::string& frequencies);
    struct Other {
        int id;
        bool isEnabled;
    };
    struct Found {
        std::vector<int> ownIds;
        std::vector<int> toEnable;  // what our blocks had disabled
        std::vector<Other> others;
        bool hasMarker;
        bool wasFree;
    };

    void enter(State state, const char* why);
    bool find(Found* pFound);
    bool readWasFree();
    bool raisePriority();
    void restore(const std::vector<int>& ownIds, const std::vector<int>& toEnable, bool wasFree,
                 bool isSilent, SupplicantEvents* pEvents);
    bool listNetworks(std::vector<supplicant_text::NetworkLine>* pLines);

    SupplicantGateway& m_gateway;
    State m_state;
    int m_ownId;
    std::vector<Other> m_others;
    std::vector<int> m_enabledOthers;  // those that selecting ours disabled
    bool m_wasFree;
    bool m_isPrepared;  // a join has found the supplicant's state, and not ended yet
};

#endif
