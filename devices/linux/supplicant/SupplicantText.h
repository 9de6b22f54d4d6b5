// The supplicant's control texts: reading its replies, writing the values of its commands.
#ifndef SUPPLICANTTEXT_H
#define SUPPLICANTTEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"
#include "WiFiEngineTypes.h"

namespace supplicant_text {

// Marks the network blocks this adapter adds, so that a later run (another
// process) still finds and removes them.
constexpr const char* NETWORK_TAG = "\"WiFiCardAdapter\"";

// The id_str of our block: the tag, a '+' when the supplicant was free to
// connect by itself before our join (so that whoever removes the block tells
// it to reconnect), then, while the block is selected, the ids of the other
// blocks that were enabled before (selecting ours disabled them), so that
// whoever removes it enables them again: "\"WiFiCardAdapter+ 0 3\"".
// The block outlives the process that joined; this is how a later leave
// knows what was found.
std::string ownIdStr(const std::vector<int>& enabledOthers, bool wasFree = false);
// Whether an id_str (as GET_NETWORK answers it) is one of ours; the ids it
// carries are added to *pEnabledOthers, and *pWasFree (when given) is set
// when it carries the '+'. A list cut short keeps what it read.
bool readOwnIdStr(const char* value, std::vector<int>* pEnabledOthers, bool* pWasFree = nullptr);

// Replies of the supplicant that carry text: ids, network lists, states.
constexpr std::size_t SHORT_REPLY_SIZE = 256;

// The bytes as lower-case hexadecimal digits, appended to the text.
void appendHex(std::string& text, const UINT8* bytes, std::size_t length);

// "aa:bb:cc:dd:ee:ff"
std::string bssidText(const UINT8 bssid[6]);

bool isZeroBSSID(const UINT8 bssid[6]);

// "aa:bb:cc:dd:ee:ff" at the start of `text` (either case); false, leaving
// *bssid as it was, when the text does not start with one.
bool readBSSID(const char* text, UINT8 bssid[6]);

// A network id as the supplicant writes it: decimal digits, maybe a newline.
bool readNetworkId(const char* text, int* pId);

// The lines of a reply, one after the other, without their '\n'. The last
// line counts without one too; nothing follows a final '\n'.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_rest(text) {}
    // False once every line was read.
    bool next(std::string_view* pLine);

private:
    std::string_view m_rest;
};

// The value of "key=" on a line of its own, or "" when there is none: the
// fields of "STATUS" ("wpa_state=COMPLETED").
std::string valueOf(const std::string& reply, const std::string& key);

// The supplicant's state, as "wpa_state=" of "STATUS" names it.
enum class WpaState {
    Unknown,  // none told, or a name not listed here
    Disconnected,
    InterfaceDisabled,
    Inactive,
    Scanning,
    Authenticating,
    Associating,
    Associated,
    FourWayHandshake,  // "4WAY_HANDSHAKE"
    GroupHandshake,
    Completed,  // connected
};
WpaState wpaStateOf(std::string_view name);
// The state of a "STATUS" reply.
inline WpaState readWpaState(const std::string& statusReply) {
    return wpaStateOf(valueOf(statusReply, "wpa_state"));
}
// Whether the supplicant stays off by itself: told to disconnect, or its interface down.
inline bool isStayingOff(WpaState state) {
    return state == WpaState::Disconnected || state == WpaState::InterfaceDisabled;
}

// One access point's line of "SCAN_RESULTS":
//   bssid <TAB> frequency <TAB> signal level <TAB> flags <TAB> ssid
// The engine's scan entry checks it and decodes its name and signal.
struct ScanLine {
    UINT8 bssid[6];
    long frequency;     // MHz
    int signal;         // dBm
    bool isEncrypted;   // the flags show WEP or a WPA kind
    std::string flags;  // "[WPA2-PSK-CCMP][ESS]"
    std::string ssid;   // the name's bytes, at most 32
};
// False for the heading and any other line that is no access point's.
bool readScanLine(std::string_view line, ScanLine* pLine);

// One line of "LIST_NETWORKS": "id \t ssid \t bssid \t flags". The name is
// escaped by the supplicant (no tab in it), so the flags are the last field.
struct NetworkLine {
    int id;
    bool isDisabled;      // "[DISABLED]": not tried until enabled
    bool isTempDisabled;  // "[TEMP-DISABLED]": the supplicant gave up on it for a while
    bool isPersistent;    // "[P2P-PERSISTENT]": not ours to enable or disable
};
// Reads the line of `length` bytes (without its newline); false when it is no network's line.
bool readNetworkLine(const char* line, std::size_t length, NetworkLine* pLine);
// The lines of one page of "LIST_NETWORKS", past its heading, in order; a
// line that is no network's has id -1.
std::vector<NetworkLine> readNetworkList(const char* reply);

// An event of the supplicant, as an attached connection receives it (after "<N>").
struct Event {
    enum Kind {
        Other,
        Connected,        // "CTRL-EVENT-CONNECTED - Connection to BSSID completed [id=N id_str=...]"
        Disconnected,     // "CTRL-EVENT-DISCONNECTED bssid=... reason=N"
        TempDisabled,     // "CTRL-EVENT-SSID-TEMP-DISABLED id=N ssid=... reason=WRONG_KEY|CONN_FAILED|..."
        AssocReject,      // "CTRL-EVENT-ASSOC-REJECT bssid=... status_code=N[ timeout]"
        AuthReject,       // "CTRL-EVENT-AUTH-REJECT BSSID auth_type=... status_code=N"
        NetworkNotFound,  // "CTRL-EVENT-NETWORK-NOT-FOUND": no enabled network in the last scan
        ScanStarted,      // "CTRL-EVENT-SCAN-STARTED"
        ScanResults,      // "CTRL-EVENT-SCAN-RESULTS": the scan ended, its results are in
        ScanFailed,       // "CTRL-EVENT-SCAN-FAILED"
        Attempt,          // "Trying to associate with ...", "SME: Trying to authenticate with ..."
        Terminating,      // "CTRL-EVENT-TERMINATING"
        EAPStarted,       // "CTRL-EVENT-EAP-STARTED": the authentication server asked who we are
        EAPProposed,      // "CTRL-EVENT-EAP-PROPOSED-METHOD vendor=0 method=25": the server's offer
        EAPMethod,        // "CTRL-EVENT-EAP-METHOD EAP vendor 0 method 25 (PEAP) selected"
        EAPSuccess,       // "CTRL-EVENT-EAP-SUCCESS"
        EAPFailure,       // "CTRL-EVENT-EAP-FAILURE"
        EAPTimeout,       // "CTRL-EVENT-EAP-TIMEOUT-FAILURE": the server stopped answering
        EAPCertError,     // "CTRL-EVENT-EAP-TLS-CERT-ERROR reason=N depth=N subject='...' err='...'"
        EAPStatus,        // "CTRL-EVENT-EAP-STATUS status='...' parameter='...'"
        EAPPeerCert,      // "CTRL-EVENT-EAP-PEER-CERT depth=N subject='...' hash=HEX" (or cert=HEX)
        EAPPeerAlt,       // "CTRL-EVENT-EAP-PEER-ALT depth=N DNS:name"
    };
    Kind kind;
    int id;              // the network's, or -1
    std::string reason;  // TempDisabled's
    bool isTimeout;      // AssocReject: no answer, not a refusal
    // AuthReject's: the algorithm (3: SAE), the frame of the exchange that
    // was refused (SAE's 1: commit, 2: confirm), and the status; -1 when not told.
    int authType;
    int authTransaction;
    int statusCode;
    UINT8 bssid[6];  // Connected's and Disconnected's access point, when hasBssid
    bool hasBssid;
    // EAPCertError's reason (CERT_ERROR_*); EAPPeerCert's and EAPPeerAlt's depth.
    int number = -1;
    // EAPStatus's status and parameter; EAPPeerCert's subject and hash (empty
    // for the event that carries the whole certificate); EAPPeerAlt's name.
    std::string text;
    std::string detail;
};
// EAPCertError's reasons, as the supplicant numbers them.
constexpr int CERT_ERROR_UNTRUSTED = 1;
constexpr int CERT_ERROR_NOT_YET_VALID = 3;
constexpr int CERT_ERROR_EXPIRED = 4;
constexpr int CERT_ERROR_SUBJECT = 5;
constexpr int CERT_ERROR_ALT_SUBJECT = 6;
constexpr int CERT_ERROR_CHAIN_PROBED = 8;  // ca_cert "probe://": the chain was reported, nothing more
constexpr int CERT_ERROR_DOMAIN_SUFFIX = 9;
constexpr int CERT_ERROR_DOMAIN = 10;
Event readEvent(const char* text);

// The bracket groups of the scan flags: "[WPA2-PSK-CCMP][ESS]" gives
// "WPA2-PSK-CCMP" and "ESS". Each '[' opens a group, which runs to the next
// ']'. The supplicant writes neither of the two marks below: a group is cut
// short only where the text itself was (a reply cut inside a line), and never
// holds another.
struct FlagGroup {
    std::string_view text;  // between the brackets, within the flags read
    bool isCut;             // no ']' follows: the flags end inside the group
    bool isInner;           // opened inside the group before it, which it ends with
};
std::vector<FlagGroup> flagGroups(std::string_view flags);

// The key managements an access point offers, as its scan flags name them.
enum KeyManagement : unsigned {
    KeyMgmt_PSK = 1u << 0,            // "PSK"
    KeyMgmt_PSK_SHA256 = 1u << 1,     // "PSK-SHA256"
    KeyMgmt_FT_PSK = 1u << 2,         // "FT/PSK"
    KeyMgmt_SAE = 1u << 3,            // "SAE"
    KeyMgmt_FT_SAE = 1u << 4,         // "FT/SAE"
    KeyMgmt_OWE = 1u << 5,            // "OWE"
    KeyMgmt_OWETransition = 1u << 6,  // "[OWE-TRANS...]" without OWE: the open half of an OWE pair
    KeyMgmt_Other = 1u << 7,          // 802.1X and the rest: nothing a secret of ours opens
    // Told apart within the rest, for those who name them; keyManagementsOfFlags calls them Other.
    KeyMgmt_EAP = 1u << 8,          // "EAP", "FT/EAP"
    KeyMgmt_EAP_SuiteB = 1u << 9,   // "EAP-SUITE-B", "EAP-SUITE-B-192"
    KeyMgmt_FILS = 1u << 10,        // "FILS-SHA256", "FT-FILS-SHA384", ...
    KeyMgmt_DPP = 1u << 11,         // "DPP"
    KeyMgmt_EAP_SHA256 = 1u << 12,  // "EAP-SHA256": WPA3-Enterprise alone, or beside "EAP"
};
constexpr unsigned KEY_MGMT_PSKS = KeyMgmt_PSK | KeyMgmt_PSK_SHA256 | KeyMgmt_FT_PSK;
constexpr unsigned KEY_MGMT_SAES = KeyMgmt_SAE | KeyMgmt_FT_SAE;
constexpr unsigned KEY_MGMT_OWES = KeyMgmt_OWE | KeyMgmt_OWETransition;
constexpr unsigned KEY_MGMT_EAPS = KeyMgmt_EAP | KeyMgmt_EAP_SHA256 | KeyMgmt_EAP_SuiteB | KeyMgmt_FILS;
constexpr unsigned KEY_MGMT_OTHERS = KeyMgmt_Other | KEY_MGMT_EAPS | KeyMgmt_DPP;

// The elements a group names by its protocol.
constexpr unsigned ELEMENT_WPA = 1;  // "[WPA-...]"
constexpr unsigned ELEMENT_RSN = 2;  // "[WPA2-...]", "[RSN-...]" (a mesh's)

// What the scan flags show, read once for every reader of them: the
// supplicant adapter's reports and joins, wifi-connect's labels.
//
// A group cut short is read for what its start proves: the protocol of its
// element, or a mark it spells whole ("IBSS"); the key managements in it are
// not read. A reply cut inside a line leaves "[WPA2-PSK-SHA" of
// "[WPA2-PSK-SHA256-CCMP]" or "[WPA2-PSK+SA" of "[WPA2-PSK+SAE-CCMP]":
// read, they would name a key management the access point does not offer.
// So the element is there (the network is not open), and what it offers is
// not known (elementsCut).
struct FlagsShown {
    unsigned wpa = 0;              // key managements over a WPA element
    unsigned rsn = 0;              // over an RSN element
    unsigned outerOffered = 0;     // those of groups that are inside no other
    unsigned elements = 0;         // ELEMENT_* named, cut short or not
    unsigned elementsCut = 0;      // ELEMENT_* of groups cut short
    bool isOSEN = false;           // "[OSEN-...]"
    bool isWEP = false;            // "[WEP]"
    bool isAdHoc = false;          // "[IBSS]"
    bool isMesh = false;           // "[MESH]"
    bool isOWETransition = false;  // "[OWE-TRANS...]": either half of an OWE pair
};
FlagsShown readFlags(std::string_view flags);

// The key managements offered, the rest as KeyMgmt_Other (with KeyMgmt_EAP
// and KeyMgmt_EAP_SHA256 beside it where named); an OWE pair's OWE
// half is joined as itself. 0: none named, or not known.
unsigned keyManagementsOfFlags(const std::string& flags);

// A network block's key management and protected-frame setting for an
// access point that offers `offered` (0: not known, as for a hidden one):
// for a request to join it open, its OWE side; else what the pre-shared key
// and the SAE password at hand can do, SAE first.
struct JoinSettings {
    std::string keyMgmt;     // "WPA-PSK", "WPA-PSK SAE", "OWE", ...
    const char* ieee80211w;  // "1": where the access point offers it; "2": required
    bool isKeyUsed;
    bool isPasswordUsed;
    bool isOtherBSS;  // an OWE pair's open side: the join goes to its OWE side, another BSSID
};
enum JoinChoice {
    JoinChoice_OK,
    JoinChoice_NeedsPassword,  // only SAE offered, and no password at hand
    JoinChoice_NoSecret,       // a secret is needed, and none is at hand
    JoinChoice_NothingKnown,   // nothing offered that this adapter can do
};
JoinChoice chooseJoinSettings(unsigned offered, bool isOpenRequest, bool hasKey, bool hasPassword,
                              JoinSettings* pSettings);

// The supplicant writes one bracket per protocol, e.g. "[WPA2-PSK+SAE-CCMP]"
// or "[WPA-EAP-TKIP]": the protocol, its key managements joined by '+', the
// ciphers. A network that takes a pre-shared key is one this adapter can
// join, so PSK (and SAE, which takes a password too) wins over EAP. OWE
// needs no secret: it is reported as open, and joined through its OWE side.
// Anything else keeps the base's reporting, as do the key managements of a
// group cut short (not known) and of a group inside another (part of that one).
// Returns whether the flags name WPA at all; only then is *pAuthType set.
bool authTypeOfFlags(const std::string& flags, AuthType_SSID* pAuthType);

// Whether the scan flags show a WPA or an RSN element ("[WPA-...]",
// "[WPA2-...]", "[RSN-...]", "[OSEN-...]"), whatever its key managements,
// in any group.
bool namesWPAElement(const std::string& flags);

// The access point's WPA information element as a scan result carries it:
// the RSN element (tag 48) when there is one, else the WPA one (tag 221,
// OUI 00:50:F2 type 1). The payload is what follows the element's length
// byte, cut to the record's 64 bytes; `length` counts the bytes kept.
constexpr UINT8 WPA_TYPE_WPA = 1;  // the WPA element
constexpr UINT8 WPA_TYPE_RSN = 2;  // the RSN element (WPA2, WPA3)
struct WPAElement {
    UINT8 type;
    UINT8 tag;
    UINT8 length;
    UINT8 payload[64];
};
// Reads the elements of the "ie=" line of a "BSS" reply (hexadecimal, two
// digits a byte). False, with *pElement zeroed, when the line is missing,
// not hexadecimal or holds neither element whole.
bool readWPAElement(const char* bssReply, WPAElement* pElement);

}  // namespace supplicant_text

#endif
