// The supplicant's control texts: reading its replies, writing the values of its commands.
#include "SupplicantText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HexDigit.h"
#include "WpaEvents.h"

namespace supplicant_text {

// Translates between the supplicant's control texts and typed values. LineReader splits replies
// into lines and valueOf finds a field in them, while readEvent sorts event texts and passes those
// it does not recognise to readEAPEvent. Scan flags take one path for their several readers:
// flagGroups cuts them at the brackets, readGroup adds what a group shows to a FlagsShown, and the
// functions after it derive from that the offered key managements, the reported authentication and
// the presence of a WPA element. chooseJoinSettings turns the offered key managements and the
// secrets at hand into a network block's settings.
void appendHex(std::string& text, const UINT8* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; i++) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
}

std::string bssidText(const UINT8 bssid[6]) {
    // Six pairs of digits and five colons make 17 characters, and the terminator is the 18th.
    char text[18];
    snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1], bssid[2], bssid[3],
             bssid[4], bssid[5]);
    return text;
}

bool isZeroBSSID(const UINT8 bssid[6]) {
    static const UINT8 zero[6] = {0, 0, 0, 0, 0, 0};
    return memcmp(bssid, zero, 6) == 0;
}

namespace {

bool startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Up to six decimal digits at `text`, as the supplicant writes ids; -1 when there are none.
int idAt(const char* text, const char** pEnd) {
    // Six digits keep the value within an int: 999999 is the largest that can be read.
    int value = 0;
    std::size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9' && digits < 6; digits++) {
        value = value * 10 + (text[digits] - '0');
    }
    *pEnd = text + digits;
    // A seventh digit makes the whole number invalid instead of cutting it: "1234567" gives -1,
    // not 123456. *pEnd is set in either case, and other text after the digits is left for the
    // caller to judge.
    return digits > 0 && !(text[digits] >= '0' && text[digits] <= '9') ? value : -1;
}

// The first word after the last occurrence of `key` in `text`: a value that
// the supplicant writes last is not one that a network's name can fake.
std::string lastValueOf(const char* text, const char* key) {
    const char* found = nullptr;
    // The search goes on one character after the last hit, so the loop ends with the final
    // occurrence in `found`.
    for (const char* at = strstr(text, key); at != nullptr; at = strstr(at + 1, key)) {
        found = at;
    }
    if (found == nullptr) {
        return "";
    }
    found += strlen(key);
    // The value ends at the next blank or at the end of the text, so a field written last needs no
    // blank after it.
    return std::string(found, strcspn(found, " "));
}

// Whether `word` stands in `text` on its own, after a blank.
bool hasWord(const char* text, const char* word) {
    const std::size_t length = strlen(word);
    for (const char* at = strstr(text, word); at != nullptr; at = strstr(at + 1, word)) {
        // Looking at the character before the hit needs at > text; a word at the very start of the
        // text therefore does not count. A longer word that merely contains this one is passed
        // over, and the search continues behind it.
        if (at > text && at[-1] == ' ' && (at[length] == '\0' || at[length] == ' ')) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ownIdStr(const std::vector<int>& enabledOthers, bool wasFree) {
    // The tag carries its own quotes. Its closing one is left off here and put back at the end, so
    // that the '+' and the ids stand inside the quotes.
    std::string text(NETWORK_TAG, strlen(NETWORK_TAG) - 1);
    if (wasFree) {
        text += '+';
    }
    for (int id : enabledOthers) {
        text += ' ';
        text += std::to_string(id);
    }
    return text + '"';
}

bool readOwnIdStr(const char* value, std::vector<int>* pEnabledOthers, bool* pWasFree) {
    // Compared without the tag's closing quote, because a '+' or a list of ids may stand before
    // it.
    const std::size_t tagLength = strlen(NETWORK_TAG) - 1;
    if (strncmp(value, NETWORK_TAG, tagLength) != 0) {
        return false;
    }
    const char* at = value + tagLength;
    const bool wasFree = *at == '+';
    at += wasFree ? 1 : 0;
    std::vector<int> ids;
    // One blank leads each id, as ownIdStr writes them. For "+ 0 3" the '+' is already skipped,
    // the first round reads 0 and stops at the next blank, and the second reads 3 and stops at the
    // closing quote.
    while (*at == ' ') {
        const char* end = nullptr;
        const int id = idAt(at + 1, &end);
        if (id < 0) {
            return false;
        }
        ids.push_back(id);
        at = end;
    }
    // What remains has to be the closing quote, with or without the reply's newline. This also
    // refuses a longer name that merely starts like the tag, such as "WiFiCardAdapter2" in quotes.
    if (strcmp(at, "\"") != 0 && strcmp(at, "\"\n") != 0) {
        return false;
    }
    // The ids were gathered in a list of their own, so a refused value leaves both outputs as they
    // were. They are appended: what the caller's list already holds stays.
    pEnabledOthers->insert(pEnabledOthers->end(), ids.begin(), ids.end());
    if (pWasFree != nullptr) {
        *pWasFree = wasFree;
    }
    return true;
}

bool readBSSID(const char* text, UINT8 bssid[6]) {
    // Gathered here first and copied once all six are read, so that a text that goes wrong at a
    // later byte does not leave half an address in *bssid.
    UINT8 bytes[6];
    for (int i = 0; i < 6; i++) {
        const char* at = text + 3 * i;
        // Byte i starts at 3 * i, two digits and a colon apart. The second digit is looked at only
        // after a valid first one, and the colon only after both, so reading stops at the end of a
        // short text. The sixth byte needs no colon, and what follows it is not checked.
        const int high = HexDigitValue(at[0]);
        const int low = high < 0 ? -1 : HexDigitValue(at[1]);
        if (low < 0 || (i < 5 && at[2] != ':')) {
            return false;
        }
        bytes[i] = static_cast<UINT8>(high * 16 + low);
    }
    memcpy(bssid, bytes, 6);
    return true;
}

bool readNetworkId(const char* text, int* pId) {
    long value = 0;
    std::size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
        // A seventh digit is refused here, before it is added, which also bounds the value for the
        // cast to int below.
        if (digits == 6) {
            return false;
        }
        value = value * 10 + (text[digits] - '0');
    }
    // Unlike idAt, this wants the number to be the whole text: "12" and "12\n" give 12, while "12
    // " and an empty text are refused, leaving *pId alone.
    if (digits == 0 || (text[digits] != '\0' && strcmp(text + digits, "\n") != 0)) {
        return false;
    }
    *pId = static_cast<int>(value);
    return true;
}

bool LineReader::next(std::string_view* pLine) {
    if (m_rest.empty()) {
        return false;
    }
    // A blank line between two others is handed out as an empty line: "a\n\nb" gives "a", "" and
    // "b". The views point into the text given to the reader, so that text has to outlive them.
    const std::string_view::size_type end = m_rest.find('\n');
    *pLine = m_rest.substr(0, end);
    m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
    return true;
}

std::string valueOf(const std::string& reply, const std::string& key) {
    LineReader lines(reply);
    std::string_view line;
    while (lines.next(&line)) {
        // The first line that fits wins. The key has to start the line and be followed at once by
        // '=', so a longer key that begins or ends with the same letters is not taken for it.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return "";
}

WpaState wpaStateOf(std::string_view name) {
    static const struct {
        const char* name;
        WpaState state;
    } STATES[] = {
        {"DISCONNECTED", WpaState::Disconnected},
        {"INTERFACE_DISABLED", WpaState::InterfaceDisabled},
        {"INACTIVE", WpaState::Inactive},
        {"SCANNING", WpaState::Scanning},
        {"AUTHENTICATING", WpaState::Authenticating},
        {"ASSOCIATING", WpaState::Associating},
        {"ASSOCIATED", WpaState::Associated},
        {"4WAY_HANDSHAKE", WpaState::FourWayHandshake},
        {"GROUP_HANDSHAKE", WpaState::GroupHandshake},
        {"COMPLETED", WpaState::Completed},
    };
    // Names are compared whole, so "ASSOCIATED" and "ASSOCIATING" cannot be mixed up and the order
    // of the table does not matter.
    for (const auto& known : STATES) {
        if (name == known.name) {
            return known.state;
        }
    }
    return WpaState::Unknown;
}

bool readNetworkLine(const char* line, std::size_t length, NetworkLine* pLine) {
    const std::string text(line, length);
    // Only the outer two tabs matter: the id stands before the first and the flags after the last.
    // With fewer than two tabs the line is no network's, and *pLine is left untouched.
    const std::string::size_type firstTab = text.find('\t');
    const std::string::size_type lastTab = text.rfind('\t');
    if (firstTab == std::string::npos || lastTab == firstTab) {
        return false;
    }
    int id = -1;
    if (!readNetworkId(text.substr(0, firstTab).c_str(), &id)) {
        return false;
    }
    const std::string flags = text.substr(lastTab + 1);
    pLine->id = id;
    // The opening bracket is part of what is searched for, so "[TEMP-DISABLED]" does not count as
    // "[DISABLED]".
    pLine->isDisabled = flags.find("[DISABLED]") != std::string::npos;
    pLine->isTempDisabled = flags.find("[TEMP-DISABLED]") != std::string::npos;
    pLine->isPersistent = flags.find("[P2P-PERSISTENT]") != std::string::npos;
    return true;
}

std::vector<NetworkLine> readNetworkList(const char* reply) {
    std::vector<NetworkLine> list;
    LineReader lines(reply);
    std::string_view line;
    lines.next(&line);  // the heading
    while (lines.next(&line)) {
        // The result of the read is not needed: a refused line leaves the -1 set here, and still
        // takes its place in the list.
        NetworkLine network = {-1, false, false, false};
        readNetworkLine(line.data(), line.size(), &network);
        list.push_back(network);
    }
    return list;
}

namespace {

// The text between the quotes after `key` ("subject='"), to the last quote
// of the event: a subject may hold quotes of its own. Empty when absent.
std::string quotedAfter(const char* text, const char* key, const char* next) {
    const char* start = strstr(text, key);
    if (start == nullptr) {
        return "";
    }
    start += strlen(key);
    // With `next` given, the value ends at the first place where that text follows, so a lone
    // quote inside the value does not end it. Without it, or when it is not found, the last quote
    // of the event ends the value.
    const char* end = next != nullptr ? strstr(start, next) : nullptr;
    if (end == nullptr) {
        end = strrchr(start, '\'');
    }
    return end != nullptr && end >= start ? std::string(start, end) : std::string();
}

void readPeerCert(const char* rest, Event* pEvent) {
    const char* end = nullptr;
    pEvent->kind = Event::EAPPeerCert;
    // A text that does not start with "depth=" gives -1, the same as one whose number cannot be
    // read.
    pEvent->number = startsWith(rest, "depth=") ? idAt(rest + strlen("depth="), &end) : -1;
    // An event that carries "cert=" in place of "hash=" has no such end; quotedAfter then goes to
    // the last quote, which closes the subject as long as no quote follows it.
    pEvent->text = quotedAfter(rest, "subject='", "' hash=");
    if (pEvent->text.empty()) {
        pEvent->text = quotedAfter(rest, "subject='", "' cert=");
    }
    const char* hash = strstr(rest, "' hash=");
    if (hash != nullptr) {
        hash += strlen("' hash=");
        // The detail stays empty when there is no hash, which is how a reader tells the two forms
        // of this event apart.
        pEvent->detail = std::string(hash, strcspn(hash, " "));
    }
}

void readPeerAlt(const char* rest, Event* pEvent) {
    const char* end = nullptr;
    pEvent->kind = Event::EAPPeerAlt;
    pEvent->number = startsWith(rest, "depth=") ? idAt(rest + strlen("depth="), &end) : -1;
    // The name is everything behind the first blank, blanks included: "depth=0 DNS:name" gives
    // "DNS:name".
    const char* name = strchr(rest, ' ');
    pEvent->text = name != nullptr ? std::string(name + 1) : std::string();
}

void readEAPEvent(const char* text, Event* pEvent) {
    const char* end = nullptr;
    const char* rest = nullptr;
    // The kind stays Event::Other, as readEvent set it, when no branch fits. The branches further
    // down that need the text behind the event's name fetch it in their condition, where a null
    // pointer means another event.
    if (isWpaEvent(text, WPA_EVENT_EAP_STARTED)) {
        pEvent->kind = Event::EAPStarted;
    } else if (isWpaEvent(text, WPA_EVENT_EAP_PROPOSED_METHOD)) {
        pEvent->kind = Event::EAPProposed;
    } else if (isWpaEvent(text, WPA_EVENT_EAP_METHOD)) {
        pEvent->kind = Event::EAPMethod;
        pEvent->text = afterWpaEvent(text, WPA_EVENT_EAP_METHOD);
    } else if (isWpaEvent(text, WPA_EVENT_EAP_SUCCESS)) {
        pEvent->kind = Event::EAPSuccess;
    } else if (isWpaEvent(text, WPA_EVENT_EAP_FAILURE)) {
        pEvent->kind = Event::EAPFailure;
    } else if (isWpaEvent(text, WPA_EVENT_EAP_TIMEOUT_FAILURE)) {
        pEvent->kind = Event::EAPTimeout;
    } else if ((rest = afterWpaEvent(text, WPA_EVENT_EAP_TLS_CERT_ERROR)) != nullptr) {
        pEvent->kind = Event::EAPCertError;
        pEvent->number = startsWith(rest, "reason=") ? idAt(rest + strlen("reason="), &end) : -1;
        pEvent->text = quotedAfter(rest, "subject='", "' err=");
    } else if ((rest = afterWpaEvent(text, WPA_EVENT_EAP_STATUS)) != nullptr) {
        pEvent->kind = Event::EAPStatus;
        pEvent->text = quotedAfter(rest, "status='", "' parameter=");
        // The parameter is the last field, so there is no following text to look for and the last
        // quote ends it: a parameter with quotes of its own comes out whole.
        pEvent->detail = quotedAfter(rest, "parameter='", nullptr);
    } else if ((rest = afterWpaEvent(text, WPA_EVENT_EAP_PEER_CERT)) != nullptr) {
        readPeerCert(rest, pEvent);
    } else if ((rest = afterWpaEvent(text, WPA_EVENT_EAP_PEER_ALT)) != nullptr) {
        readPeerAlt(rest, pEvent);
    }
}

}  // namespace

Event readEvent(const char* text) {
    // Starts from "not told" throughout: -1 for the numbers, no BSSID, empty texts. A branch fills
    // in just what its event carries.
    Event event = {Event::Other, -1, "", false, -1, -1, -1, {0, 0, 0, 0, 0, 0}, false, -1, "", ""};
    const char* end = nullptr;
    if (isWpaEvent(text, WPA_EVENT_CONNECTED)) {
        const char* id = strstr(text, " completed [id=");
        // Without the id part the event stays Other, so a Connected event is one whose text had
        // the "completed" part. Its id can still be -1 when no valid number follows.
        if (id != nullptr) {
            event.kind = Event::Connected;
            event.id = idAt(id + strlen(" completed [id="), &end);
            const char* to = strstr(text, "Connection to ");
            event.hasBssid = to != nullptr && readBSSID(to + strlen("Connection to "), event.bssid);
        }
    } else if (isWpaEvent(text, WPA_EVENT_DISCONNECTED)) {
        event.kind = Event::Disconnected;
        // Without a "bssid=" this is an empty text, which readBSSID refuses: hasBssid is then
        // false and the address stays zero.
        const std::string bssid = lastValueOf(text, " bssid=");
        event.hasBssid = readBSSID(bssid.c_str(), event.bssid);
        event.reason = lastValueOf(text, " reason=");
    } else if (isWpaEvent(text, WPA_EVENT_TEMP_DISABLED) &&
               startsWith(afterWpaEvent(text, WPA_EVENT_TEMP_DISABLED), "id=")) {
        // Reached only when "id=" comes first in the event's text; without it the event runs
        // through the tests below instead.
        event.kind = Event::TempDisabled;
        event.id = idAt(afterWpaEvent(text, WPA_EVENT_TEMP_DISABLED) + strlen("id="), &end);
        event.reason = lastValueOf(text, " reason=");
    } else if (isWpaEvent(text, WPA_EVENT_ASSOC_REJECT)) {
        event.kind = Event::AssocReject;
        event.isTimeout = hasWord(text, "timeout");
    } else if (isWpaEvent(text, WPA_EVENT_AUTH_REJECT)) {
        event.kind = Event::AuthReject;
        // The number is read from a temporary string that is gone after the statement, so `end`
        // must not be used afterwards. A field that is missing gives an empty string and thereby
        // -1.
        event.authType = idAt(lastValueOf(text, " auth_type=").c_str(), &end);
        event.authTransaction = idAt(lastValueOf(text, " auth_transaction=").c_str(), &end);
        event.statusCode = idAt(lastValueOf(text, " status_code=").c_str(), &end);
    } else if (isWpaEvent(text, WPA_EVENT_NETWORK_NOT_FOUND)) {
        event.kind = Event::NetworkNotFound;
    } else if (isWpaEvent(text, WPA_EVENT_SCAN_STARTED)) {
        event.kind = Event::ScanStarted;
    } else if (isWpaEvent(text, WPA_EVENT_SCAN_RESULTS)) {
        event.kind = Event::ScanResults;
    } else if (isWpaEvent(text, WPA_EVENT_SCAN_FAILED)) {
        event.kind = Event::ScanFailed;
    } else if (isWpaEvent(text, WPA_EVENT_TRYING_ASSOCIATE) ||
               isWpaEvent(text, WPA_EVENT_TRYING_AUTHENTICATE)) {
        event.kind = Event::Attempt;
    } else if (isWpaEvent(text, WPA_EVENT_TERMINATING)) {
        event.kind = Event::Terminating;
    } else {
        readEAPEvent(text, &event);
    }
    return event;
}

namespace {

// Pairs a spelling with its KeyMgmt_* bit. It serves both the names in scan flags and the
// different spellings in a network block; several names may share one bit.
struct KeyManagementName {
    const char* name;
    unsigned bit;
};
// Longer names first: "PSK-SHA256" is not "PSK" followed by a cipher.
const KeyManagementName KEY_MANAGEMENT_NAMES[] = {
    {"PSK-SHA256", KeyMgmt_PSK_SHA256},
    {"FT/PSK", KeyMgmt_FT_PSK},
    {"PSK", KeyMgmt_PSK},
    {"FT/SAE", KeyMgmt_FT_SAE},
    {"SAE", KeyMgmt_SAE},
    {"OWE", KeyMgmt_OWE},
    {"EAP-SUITE-B-192", KeyMgmt_EAP_SuiteB},
    {"EAP-SUITE-B", KeyMgmt_EAP_SuiteB},
    {"EAP-SHA256", KeyMgmt_EAP_SHA256},
    {"FT/EAP", KeyMgmt_EAP},
    {"EAP", KeyMgmt_EAP},
    {"FILS-SHA256", KeyMgmt_FILS},
    {"FILS-SHA384", KeyMgmt_FILS},
    {"FT-FILS-SHA256", KeyMgmt_FILS},
    {"FT-FILS-SHA384", KeyMgmt_FILS},
    {"DPP", KeyMgmt_DPP},
};

// The key managements of one "PROTO-KM+KM+...-CIPHERS" group, from after its protocol.
unsigned keyManagementsOfGroup(std::string_view group, std::string_view::size_type at) {
    // In "WPA2-PSK+SAE-CCMP" the start is 5: "PSK" ends at the '+' at 8, "SAE" runs from 9 to the
    // '-' at 12, and there the ciphers begin. The result is PSK and SAE.
    unsigned offered = 0;
    while (at < group.size()) {
        const KeyManagementName* found = nullptr;
        for (const KeyManagementName& known : KEY_MANAGEMENT_NAMES) {
            const std::size_t length = strlen(known.name);
            // A name counts only when a separator or the group's end follows it. As '-' is one of
            // the separators, "EAP" would also fit the start of "EAP-SUITE-B", which is why the
            // order of the table matters.
            if (group.compare(at, length, known.name) == 0 &&
                (at + length == group.size() || group[at + length] == '+' || group[at + length] == '-')) {
                found = &known;
                break;
            }
        }
        const std::string_view::size_type end =
            found != nullptr ? at + strlen(found->name) : group.find_first_of("+-", at);
        // A name that is not in the table still leaves a trace, so an access point with an
        // unfamiliar key management does not look as if it offered none.
        offered |= found != nullptr ? found->bit : KeyMgmt_Other;
        if (end == std::string_view::npos || group[end] == '-') {
            break;  // the ciphers
        }
        at = end + 1;
    }
    return offered;
}

bool startsWith(std::string_view text, const char* prefix) {
    // compare() shortens the range to the text's length, so a text shorter than the prefix is
    // simply unequal.
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The element a group's protocol names, and where its key managements start.
unsigned elementOf(std::string_view group, std::string_view::size_type* pAt) {
    if (startsWith(group, "WPA-")) {
        *pAt = 4;
        return ELEMENT_WPA;
    }
    // The key managements start behind the dash: at 4 after "RSN-", at 5 after "WPA2-", told apart
    // by the fourth character.
    if (startsWith(group, "WPA2-") || startsWith(group, "RSN-")) {
        *pAt = group[3] == '-' ? 4 : 5;
        return ELEMENT_RSN;
    }
    return 0;
}

void readGroup(const FlagGroup& group, FlagsShown& shown) {
    const std::string_view text = group.text;
    std::string_view::size_type at = 0;
    // `at` has a meaning only when an element is named; for other groups, such as "ESS", it is not
    // used.
    const unsigned element = elementOf(text, &at);
    shown.elements |= element;
    shown.isOSEN = shown.isOSEN || startsWith(text, "OSEN-");
    shown.isWEP = shown.isWEP || text == "WEP";
    shown.isAdHoc = shown.isAdHoc || text == "IBSS";
    shown.isMesh = shown.isMesh || text == "MESH";
    if (group.isCut) {
        shown.elementsCut |= element;
        return;  // what it offers is not known
    }
    unsigned offered = element != 0 ? keyManagementsOfGroup(text, at) : 0;
    if (startsWith(text, "OWE-TRANS")) {
        shown.isOWETransition = true;
        // This group names no element, so the bit joins the RSN side below, where
        // keyManagementsOfFlags picks it up.
        offered = KeyMgmt_OWETransition;
    }
    (element == ELEMENT_WPA ? shown.wpa : shown.rsn) |= offered;
    // Inner groups do count for wpa and rsn, but not here: authTypeOfFlags reads this sum alone.
    if (!group.isInner) {
        shown.outerOffered |= offered;
    }
}

void append(std::string& list, const char* name) {
    list += list.empty() ? "" : " ";
    list += name;
}

}  // namespace

std::vector<FlagGroup> flagGroups(std::string_view flags) {
    std::vector<FlagGroup> groups;
    std::string_view::size_type lastClose = 0;
    // The search resumes right after the '[' and not after the ']', so that a bracket opened
    // inside a group is found too.
    for (std::string_view::size_type open = flags.find('['); open != std::string_view::npos;
         open = flags.find('[', open + 1)) {
        const std::string_view::size_type close = flags.find(']', open);
        // In "[WPA2-PSK[ESS]" the first group runs from 0 to the ']' at 13. The second opens at 9,
        // before that end, and is therefore an inner one; both close at 13.
        const bool isInner = !groups.empty() && lastClose > open;
        // A group without a ']' runs to the end of the flags. Its text is kept and marked as cut,
        // so that readGroup can still read its protocol.
        const std::string_view::size_type end = close == std::string_view::npos ? flags.size() : close;
        groups.push_back(
            FlagGroup{flags.substr(open + 1, end - open - 1), close == std::string_view::npos, isInner});
        lastClose = end;
    }
    return groups;
}

FlagsShown readFlags(std::string_view flags) {
    FlagsShown shown;
    for (const FlagGroup& group : flagGroups(flags)) {
        readGroup(group, shown);
    }
    return shown;
}

unsigned keyManagementsOfFlags(const std::string& flags) {
    const FlagsShown shown = readFlags(flags);
    // The join does not care which element offers a key management, so both sides are put
    // together.
    unsigned offered = shown.wpa | shown.rsn;
    // 802.1X's own two stay named: an enterprise join picks between them.
    if ((offered & KEY_MGMT_OTHERS) != 0) {
        // The finer kinds are folded into Other: PSK with EAP-SUITE-B becomes PSK and Other, while
        // EAP alone becomes Other and EAP.
        offered =
            (offered & ~KEY_MGMT_OTHERS) | KeyMgmt_Other | (offered & (KeyMgmt_EAP | KeyMgmt_EAP_SHA256));
    }
    // Either half of an OWE pair names the pair; the OWE half is joined as itself.
    return (offered & KeyMgmt_OWE) != 0 ? offered & ~KeyMgmt_OWETransition : offered;
}

JoinChoice chooseJoinSettings(unsigned offered, bool isOpenRequest, bool hasKey, bool hasPassword,
                              JoinSettings* pSettings) {
    // The order here is the order of the names in the block's text, so PSK and SAE together give
    // "WPA-PSK SAE".
    static const KeyManagementName BLOCK_NAMES[] = {
        {"WPA-PSK", KeyMgmt_PSK},   {"WPA-PSK-SHA256", KeyMgmt_PSK_SHA256},
        {"FT-PSK", KeyMgmt_FT_PSK}, {"SAE", KeyMgmt_SAE},
        {"FT-SAE", KeyMgmt_FT_SAE},
    };
    *pSettings = JoinSettings{"", "1", false, false, false};
    // An open request looks at neither secret. Without an OWE bit in `offered` it ends in
    // NothingKnown, which includes an offer of 0.
    if (isOpenRequest) {
        if ((offered & KEY_MGMT_OWES) == 0) {
            return JoinChoice_NothingKnown;
        }
        pSettings->keyMgmt = "OWE";
        pSettings->ieee80211w = "2";
        // Only the transition bit is set for the open half of a pair; when OWE itself is offered,
        // the access point at hand is the one to join.
        pSettings->isOtherBSS = (offered & KeyMgmt_OWE) == 0;
        return JoinChoice_OK;
    }
    if (offered == 0) {
        // With nothing known about the access point, each kind is assumed to be offered, and the
        // secrets at hand narrow the choice.
        offered = KEY_MGMT_PSKS | KEY_MGMT_SAES;
    }
    // The key opens just the PSK kinds and the password just the SAE kinds: an offer of PSK and
    // SAE with a key alone leaves PSK.
    const unsigned usable =
        (hasKey ? offered & KEY_MGMT_PSKS : 0) | (hasPassword ? offered & KEY_MGMT_SAES : 0);
    if (usable == 0) {
        if (!hasKey && !hasPassword) {
            return JoinChoice_NoSecret;
        }
        return !hasPassword && (offered & KEY_MGMT_SAES) != 0 ? JoinChoice_NeedsPassword
               : !hasKey && (offered & KEY_MGMT_PSKS) != 0    ? JoinChoice_NoSecret
                                                              : JoinChoice_NothingKnown;
    }
    for (const KeyManagementName& name : BLOCK_NAMES) {
        if ((usable & name.bit) != 0) {
            append(pSettings->keyMgmt, name.name);
        }
    }
    pSettings->isKeyUsed = (usable & KEY_MGMT_PSKS) != 0;
    pSettings->isPasswordUsed = (usable & KEY_MGMT_SAES) != 0;
    // SAE alone needs protected management frames; beside a PSK they are
    // optional, which also takes an access point that requires them.
    pSettings->ieee80211w = pSettings->isKeyUsed ? "1" : "2";
    return JoinChoice_OK;
}

bool authTypeOfFlags(const std::string& flags, AuthType_SSID* pAuthType) {
    // Reads the flags directly and not through keyManagementsOfFlags, which would have folded
    // EAP-SUITE-B into Other.
    const unsigned offered = readFlags(flags).outerOffered;
    const bool isPSK = (offered & (KEY_MGMT_PSKS | KEY_MGMT_SAES)) != 0;
    const bool isEAP = (offered & (KeyMgmt_EAP | KeyMgmt_EAP_SHA256 | KeyMgmt_EAP_SuiteB)) != 0;
    const bool isOWE = (offered & KeyMgmt_OWE) != 0;
    if (isPSK) {
        *pAuthType = AuthType_WPA_PSK;
    } else if (isEAP) {
        *pAuthType = AuthType_WPA_EAP;
    } else if (isOWE) {
        *pAuthType = AuthType_None;
    }
    // When this is false *pAuthType was not written, and the caller's value stands. That holds for
    // an OWE pair's open half as well, whose transition bit is none of the three.
    return isPSK || isEAP || isOWE;
}

bool namesWPAElement(const std::string& flags) {
    const FlagsShown shown = readFlags(flags);
    // Groups cut short count too, since their protocol alone shows that the element is there.
    return shown.elements != 0 || shown.isOSEN;
}

namespace {

// The byte at `index` of the hexadecimal text `hex` of `digits` digits.
UINT8 byteAt(const char* hex, std::size_t index) {
    // `index` counts bytes, not digits: byte 3 is made of digits 6 and 7. The caller has to make
    // sure that both exist and are hexadecimal.
    return static_cast<UINT8>(HexDigitValue(hex[2 * index]) * 16 + HexDigitValue(hex[2 * index + 1]));
}

bool isWPAVendorElement(const char* hex, std::size_t payloadAt, std::size_t length) {
    static const UINT8 WPA_OUI_TYPE[4] = {0x00, 0x50, 0xf2, 0x01};
    // A shorter element has no room for the four bytes, and the comparison would run on into
    // whatever follows it.
    if (length < sizeof(WPA_OUI_TYPE)) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof(WPA_OUI_TYPE); i++) {
        if (byteAt(hex, payloadAt + i) != WPA_OUI_TYPE[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool readWPAElement(const char* bssReply, WPAElement* pElement) {
    const UINT8 TAG_RSN = 48;
    const UINT8 TAG_VENDOR = 221;
    memset(pElement, 0, sizeof(*pElement));
    // The digits are read through a pointer into this string, so it has to live until the payload
    // is copied.
    const std::string line = valueOf(bssReply, "ie");
    const char* hex = line.c_str();
    std::size_t digits = 0;
    while (HexDigitValue(hex[digits]) >= 0) {
        digits++;
    }
    // A character that is no digit stops the count early, so the count then differs from the
    // line's length. A missing line passes this test with 0 digits, finds no element in the loop
    // and is refused after it.
    if (digits % 2 != 0 || digits != line.size()) {
        return false;
    }
    const std::size_t bytes = digits / 2;
    // Where the chosen element's payload starts in `hex`, in bytes, and its length.
    std::size_t found = 0;
    std::size_t foundLength = 0;
    UINT8 foundTag = 0;
    // An element needs its tag and length bytes to be there before they are read. For the bytes 30
    // 02 01 00 the tag is 48 and the length 2, the payload starts at 2 and the next element would
    // start at 4.
    for (std::size_t at = 0; at + 2 <= bytes;) {
        const UINT8 tag = byteAt(hex, at);
        const std::size_t length = byteAt(hex, at + 1);
        if (at + 2 + length > bytes) {
            break;  // cut short: neither this element nor any after it is whole
        }
        const bool isRSN = tag == TAG_RSN;
        const bool isWPA = tag == TAG_VENDOR && isWPAVendorElement(hex, at + 2, length);
        // An RSN element replaces a WPA one found earlier, but not the other way round, so their
        // order in the reply does not matter. Among several of one kind the first stays.
        if ((isRSN && foundTag != TAG_RSN) || (isWPA && foundTag == 0)) {
            found = at + 2;
            foundLength = length;
            foundTag = tag;
        }
        at += 2 + length;
    }
    if (foundTag == 0) {
        return false;
    }
    pElement->type = foundTag == TAG_RSN ? WPA_TYPE_RSN : WPA_TYPE_WPA;
    pElement->tag = foundTag;
    // An element may be up to 255 bytes long; one of 70 is kept as its first 64, and the length
    // says 64 so that readers stay within the payload.
    pElement->length = static_cast<UINT8>(std::min(foundLength, sizeof(pElement->payload)));
    for (std::size_t i = 0; i < pElement->length; i++) {
        pElement->payload[i] = byteAt(hex, found + i);
    }
    return true;
}

}  // namespace supplicant_text
