// What each network asks of a joining station, from the supplicant's flags
// (as wpa_supplicant 2.10 writes them) or from the adapter's record alone.
#include <gtest/gtest.h>

#include "fakes.h"
#include "commands/security.h"

namespace wificonnect {
namespace {

// Each row gives the flags, the label shown to the user and the protection that decides the join.
// The two are separate: PSK and SAE together are labelled with both but joined as Psk, and
// "WPA2-Enterprise" stands for Enterprise in one row and Beyond in another. SHA256 alone reads as
// WPA3-Enterprise, but next to plain EAP it stays WPA2-Enterprise.
TEST(SecurityTest, LabelsFromTheSupplicantsFlags) {
    struct Case {
        const char* flags;
        const char* label;
        Protection protection;
        bool adhoc;
    } cases[] = {
        {"[ESS]", "open", Protection::Open, false},
        {"", "open", Protection::Open, false},
        {"[WEP][ESS]", "WEP", Protection::Wep, false},
        {"[WPA-PSK-TKIP][ESS]", "WPA-PSK", Protection::Psk, false},
        {"[WPA2-PSK-CCMP][ESS]", "WPA2-PSK", Protection::Psk, false},
        {"[WPA2-PSK-CCMP][WPS][ESS]", "WPA2-PSK", Protection::Psk, false},
        {"[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]", "WPA/WPA2-PSK", Protection::Psk, false},
        {"[WPA2-PSK+FT/PSK-CCMP][ESS]", "WPA2-PSK", Protection::Psk, false},
        {"[WPA2-PSK-SHA256-CCMP][ESS]", "WPA2-PSK", Protection::Psk, false},
        {"[WPA2-SAE-CCMP][ESS]", "WPA3-SAE", Protection::Sae, false},
        {"[WPA2-SAE+FT/SAE-CCMP][ESS]", "WPA3-SAE", Protection::Sae, false},
        {"[WPA2-PSK+SAE-CCMP][ESS]", "WPA2-PSK/WPA3-SAE", Protection::Psk, false},
        {"[WPA2-EAP-CCMP][ESS]", "WPA2-Enterprise", Protection::Enterprise, false},
        {"[WPA-EAP-TKIP][WPA2-EAP-CCMP+TKIP-preauth][ESS]", "WPA/WPA2-Enterprise", Protection::Enterprise,
         false},
        {"[WPA2-EAP+FT/EAP-CCMP][ESS]", "WPA2-Enterprise", Protection::Enterprise, false},
        {"[WPA2-EAP+EAP-SHA256-CCMP][ESS]", "WPA2-Enterprise", Protection::Enterprise, false},
        {"[WPA2-EAP-SHA256-CCMP][ESS]", "WPA3-Enterprise", Protection::Enterprise, false},
        // Joined over RSN alone, and not in Suite-B's or FILS's ways.
        {"[WPA-EAP-TKIP][ESS]", "WPA-Enterprise", Protection::Beyond, false},
        {"[WPA2-EAP-SUITE-B-192-GCMP-256][ESS]", "WPA3-Enterprise", Protection::Beyond, false},
        {"[WPA2-FILS-SHA256-CCMP][ESS]", "WPA2-Enterprise", Protection::Beyond, false},
        {"[WPA2-OWE-CCMP][ESS]", "OWE", Protection::Owe, false},
        // An OWE pair: the open half, joined through the (hidden) OWE half.
        {"[OWE-TRANS-OPEN][ESS]", "open/OWE", Protection::Owe, false},
        {"[WPA2-OWE-CCMP][OWE-TRANS][ESS]", "OWE", Protection::Owe, false},
        {"[WPA2-DPP-CCMP][ESS]", "DPP", Protection::Beyond, false},
        {"[OSEN-OSEN-CCMP][ESS]", "OSEN", Protection::Beyond, false},
        {"[WPA2-?][ESS]", "WPA2", Protection::Beyond, false},  // an element the supplicant could not parse
        // Cut short: the element is there, what it offers is not known.
        {"[WPA2-PSK-CCMP", "WPA2", Protection::Encrypted, false},
        {"[WPA2-PSK+SA", "WPA2", Protection::Encrypted, false},
        {"[WPA-PSK-TKIP][WPA2-PSK+SA", "WPA-PSK", Protection::Psk, false},
        {"[WPA2-PSK-CCMP][IBSS", "WPA2-PSK", Protection::Beyond, true},
        {"[IBSS][WPA2-PS", "WPA2", Protection::Beyond, true},
        {"[IBSS]", "open", Protection::Open, true},
        {"[WEP][IBSS]", "WEP", Protection::Wep, true},
        {"[RSN-SAE-CCMP][MESH]", "WPA3-SAE", Protection::Beyond, false},
        {"[WPA2-PSK-CCMP][IBSS]", "WPA2-PSK", Protection::Beyond, true},  // no network block for it
    };
    for (const Case& c : cases) {
        // Names the row by its flags when a check fails, since all rows share the same lines of
        // checks.
        SCOPED_TRACE(c.flags);
        Security security = securityFromFlags(c.flags);
        EXPECT_EQ(c.label, security.label);
        EXPECT_EQ(c.protection, security.protection);
        EXPECT_EQ(c.adhoc, security.adhoc);
        // Beyond is the one protection that rules a join out. Encrypted, where the flags were cut
        // short, still counts as joinable, and so do open and WEP ad hoc networks; an ad hoc
        // network with WPA2 does not.
        EXPECT_EQ(c.protection != Protection::Beyond, canJoin(security));
    }
}

// The second row is the trap: an RSN element is there, but it offers EAP only, and the pre-shared
// key belongs to the older WPA element. Looking for the key and for RSN separately would wrongly
// give true; both must be in the same element.
TEST(SecurityTest, OnlyAnRsnElementWithAPreSharedKeyMakesAWpa2Join) {
    struct Case {
        const char* flags;
        bool overRsn;
    } cases[] = {
        {"[WPA-PSK-TKIP][ESS]", false},
        {"[WPA-PSK-CCMP+TKIP][WPA2-EAP-CCMP][ESS]", false},
        {"[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]", true},
        {"[WPA2-PSK+SAE-CCMP][ESS]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Security security = securityFromFlags(c.flags);
        // All rows are Psk, so the protection alone cannot tell a network with the key over RSN
        // from one with WPA only; the extra field exists for that.
        EXPECT_EQ(Protection::Psk, security.protection);
        EXPECT_EQ(c.overRsn, security.pskOverRsn);
    }
}

// The record and the supplicant's line can disagree, and the one that reports protection wins. A
// WEP record with the line "[ESS]" stays "encrypted", while a record without authentication but
// with a WPA2 line becomes "WPA2-PSK". Where both report protection, the line gives the more exact
// label: a WEP record with an SAE line is "WPA3-SAE".
TEST(SecurityTest, ANetworkTheRecordCallsEncryptedIsNeverShownAsOpen) {
    struct Case {
        const char* name;
        AuthType_SSID authType;
        // FALSE marks the record as ad hoc. Either source is enough: the record with no line, or
        // "[IBSS]" in the line while the record still says infrastructure.
        BOOL infrastructure;
        const char* flags;  // null: no line for it
        const char* label;
        Protection protection;
        bool adhoc;
    } cases[] = {
        {"open, no line", AuthType_None, TRUE, nullptr, "open", Protection::Open, false},
        {"encrypted, no line", AuthType_WEP, TRUE, nullptr, "encrypted", Protection::Encrypted, false},
        {"encrypted, a stale open line", AuthType_WEP, TRUE, "[ESS]", "encrypted", Protection::Encrypted,
         false},
        {"encrypted ad hoc, a stale open line", AuthType_WEP, TRUE, "[IBSS]", "encrypted",
         Protection::Encrypted, true},
        {"encrypted, WPA3 line", AuthType_WEP, TRUE, "[WPA2-SAE-CCMP][ESS]", "WPA3-SAE", Protection::Sae,
         false},
        {"called open, WPA2 line", AuthType_None, TRUE, "[WPA2-PSK-CCMP][ESS]", "WPA2-PSK", Protection::Psk,
         false},
        {"WEP both ways", AuthType_WEP, TRUE, "[WEP][ESS]", "WEP", Protection::Wep, false},
        {"a WPA record", AuthType_WPA_PSK, TRUE, nullptr, "WPA-PSK", Protection::Psk, false},
        {"an 802.1X record", AuthType_WPA_EAP, TRUE, nullptr, "WPA2-Enterprise", Protection::Enterprise,
         false},
        {"ad hoc by the record", AuthType_None, FALSE, nullptr, "open", Protection::Open, true},
        {"ad hoc by the line", AuthType_None, TRUE, "[IBSS]", "open", Protection::Open, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WiFiScanCmdResult record = makeAP("Net", 1, 50, c.authType);
        // Set after the record is made, because makeAP takes no argument for it here.
        record.m_IsInfrastructure = c.infrastructure;
        // Built for every row, since flagsLine needs a text, but handed on only when the row has
        // flags. A row without them passes a null pointer, which means that the supplicant listed
        // no line for this access point.
        ScanFlags line = flagsLine("Net", 1, c.flags ? c.flags : "");
        Security security = securityOf(record, c.flags ? &line : nullptr);
        EXPECT_EQ(c.label, security.label);
        EXPECT_EQ(c.protection, security.protection);
        EXPECT_EQ(c.adhoc, security.adhoc);
    }
}

// Two lines share BSSID 4, one nameless and one named, so the BSSID alone does not settle which of
// them belongs to a record.
TEST(SecurityTest, ARecordFindsItsLineByBssidAndNameThenByBssid) {
    // A hidden access point: nameless in every scan, named too once associated.
    const std::vector<ScanFlags> lines = {
        flagsLine("", 4, "[WEP][ESS]"), flagsLine("Hid", 4, "[WEP][ESS][X]"), flagsLine("Cafe", 1, "[ESS]")};
    // Addresses are compared, not contents: flagsOf returns a pointer into the caller's list,
    // which must therefore outlive the result and stay unchanged while it is used.
    EXPECT_EQ(&lines[0], flagsOf(makeAP("", 4, 50), lines));
    // The name decides between the two lines of BSSID 4; taking the first match by BSSID would
    // return the nameless one.
    EXPECT_EQ(&lines[1], flagsOf(makeAP("Hid", 4, 50), lines));
    // No line has this name, so the BSSID alone decides and the first line with it is taken.
    EXPECT_EQ(&lines[0], flagsOf(makeAP("Hid\xff", 4, 50), lines));  // its name decoded otherwise
    EXPECT_EQ(&lines[2], flagsOf(makeAP("Cafe", 1, 50), lines));
    // The name matches the third line but the BSSID does not: a name alone never finds a line,
    // because another access point of the same name may be protected differently.
    EXPECT_EQ(nullptr, flagsOf(makeAP("Cafe", 2, 50), lines));
}

}  // namespace
}  // namespace wificonnect
