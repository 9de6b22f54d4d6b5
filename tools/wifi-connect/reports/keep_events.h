// keep's events, one line each (with --json one document each): joined,
// lost, rejoined, moved, renewed, gave up, stopped.
#ifndef WIFI_CONNECT_KEEP_EVENTS_H
#define WIFI_CONNECT_KEEP_EVENTS_H

#include <iosfwd>
#include <optional>
#include <string>

#include "WiFiEngineTypes.h"
#include "reports/text.h"
#include "runner/clock.h"
#include "runner/outcome.h"
#include "runner/progress.h"

namespace wificonnect {

// The IP configuration keep holds, and the lease's time when the lease told it.
struct HeldLease {
    WiFiIPConfig config = {};
    std::optional<Millis> time;
};

enum class EventFormat { Lines, Json };

class KeepEvents {
public:
    // Each event at its time on `progress`, of the network `ssid`.
    KeepEvents(std::ostream& out, Progress& progress, EventFormat format, const std::string& ssid)
        : m_out(out), m_progress(progress), m_format(format), m_ssid(ssid) {}

    void joined(const JoinSummary& summary, const HeldLease& lease);
    // `cause`: "link" or "renewal".
    void lost(const char* cause, const std::string& why);
    void rejoined(const JoinSummary& summary, Millis after, int tries, const HeldLease& lease);
    void renewed(const HeldLease& lease);
    // To another access point of the network, the link and the lease held.
    void moved(const UINT8 bssid[6]);
    void gaveUp(Status status, const std::string& reason);
    void stopped();

private:
    struct Event {
        JsonWriter json;
        std::string line;
    };

    Event begin(const char* name);
    void leaseFields(Event& event, const HeldLease& lease) const;
    void end(Event& event);
    bool isJson() const { return m_format == EventFormat::Json; }

    std::ostream& m_out;
    Progress& m_progress;
    EventFormat m_format;
    std::string m_ssid;
};

}  // namespace wificonnect

#endif
