/*
 * Writes keep's events, each built up in an Event and sent out as one line. begin() stamps the
 * time, the event's own method adds its details, leaseFields() adds the address and lease where
 * the event has them, and end() writes the result. Only the half of the Event that fits the format
 * is filled, json or line, so each step asks isJson() again.
 */
#include "reports/keep_events.h"

#include <ostream>

namespace wificonnect {

// The name goes into the JSON form only; a text line gets its wording from the calling method. The
// object stays open for more fields until end() closes it.
KeepEvents::Event KeepEvents::begin(const char* name) {
    Event event;
    const double at = m_progress.seconds();
    if (isJson()) {
        event.json.beginObject().field("event", name).field("at", Fixed{at, 3});
    } else {
        event.line = timeStamp(at);
    }
    return event;
}

void KeepEvents::end(Event& event) {
    m_out << (isJson() ? event.json.endObject().text() : event.line) << "\n";
    // Flushed at each event, so that a reader on a pipe gets it when it happens and not when a
    // buffer fills.
    m_out.flush();
}

void KeepEvents::leaseFields(Event& event, const HeldLease& lease) const {
    // knownIf() receives its value already computed, so value_or() supplies a 0 that is dropped
    // when the time is unknown. The division cuts to whole seconds: 5999 ms gives 5.
    const std::optional<long long> seconds = knownIf(
        lease.time.has_value(), static_cast<long long>(lease.time.value_or(Millis(0)).count() / 1000));
    if (isJson()) {
        // A negative prefix length is written as null.
        const int prefix = prefixLength(lease.config.m_SubNet);
        event.json.field("address", formatIPv4(lease.config.m_IPAddress))
            .field("prefix", knownIf(prefix >= 0, prefix))
            .field("lease", seconds);
    } else {
        event.line += addressWithPrefix(lease.config.m_IPAddress, lease.config.m_SubNet) + ", lease " +
                      (seconds ? std::to_string(*seconds) + " s" : std::string("time unknown"));
    }
}

void KeepEvents::joined(const JoinSummary& s, const HeldLease& lease) {
    Event event = begin("joined");
    if (isJson()) {
        event.json.field("ssid", s.ssid)
            .field("ssid_hex", hexOf(s.ssid))
            .field("bssid", knownIf(s.hasBssid, formatMac(s.bssid)))
            .field("security", s.security);
    } else {
        event.line += "joined " + quoted(s.ssid) +
                      (s.hasBssid ? " (" + formatMac(s.bssid) + ")" : std::string()) + ", " + s.security +
                      ": ";
    }
    // Continues the text line after the ": " above, so it has to follow both branches.
    leaseFields(event, lease);
    end(event);
}

void KeepEvents::lost(const char* cause, const std::string& why) {
    Event event = begin("lost");
    if (isJson()) {
        event.json.field("cause", cause).field("reason", why);
    } else {
        // Only the text form needs escaping here; in JSON the writer escapes the string itself.
        event.line += "lost " + quoted(m_ssid) + ": " + escapeForTerminal(why);
    }
    end(event);
}

void KeepEvents::rejoined(const JoinSummary& s, Millis after, int tries, const HeldLease& lease) {
    Event event = begin("rejoined");
    if (isJson()) {
        // Three decimals keep the milliseconds: 2345 ms is written as 2.345.
        event.json.field("seconds", Fixed{static_cast<double>(after.count()) / 1000.0, 3})
            .field("tries", tries)
            .field("bssid", knownIf(s.hasBssid, formatMac(s.bssid)));
    } else {
        event.line += "rejoined " + quoted(s.ssid) +
                      (s.hasBssid ? " (" + formatMac(s.bssid) + ")" : std::string()) + " in " +
                      secondsText(after, Decimals::One) + ", " + std::to_string(tries) +
                      (tries == 1 ? " try" : " tries") + ": ";
    }
    leaseFields(event, lease);
    end(event);
}

void KeepEvents::moved(const UINT8 bssid[6]) {
    Event event = begin("moved");
    if (isJson()) {
        event.json.field("bssid", formatMac(bssid));
    } else {
        event.line += "moved to BSSID " + formatMac(bssid) + " of " + quoted(m_ssid);
    }
    end(event);
}

void KeepEvents::renewed(const HeldLease& lease) {
    Event event = begin("renewed");
    // The JSON form needs nothing here, as its event name already says it.
    if (!isJson()) {
        event.line += "renewed the lease: ";
    }
    leaseFields(event, lease);
    end(event);
}

void KeepEvents::gaveUp(Status status, const std::string& reason) {
    Event event = begin("gave_up");
    if (isJson()) {
        // Any status but TimedOut is written as "failed".
        event.json.field("status", status == Status::TimedOut ? "timeout" : "failed").field("error", reason);
    } else {
        event.line += "gave up: " + escapeForTerminal(reason);
    }
    end(event);
}

// In JSON this event carries its name and time alone.
void KeepEvents::stopped() {
    Event event = begin("stopped");
    if (!isJson()) {
        event.line += "stopped by a signal";
    }
    end(event);
}

}  // namespace wificonnect
