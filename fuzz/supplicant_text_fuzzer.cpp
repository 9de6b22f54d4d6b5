// Any bytes through the reader of the supplicant's texts, as a reply: its
// lines, each line as a scan line and as flags (the WPA adapter's readings and
// wifi-connect's security), the status fields, a network-list page and the
// element of a "BSS" reply. The lines must give the reply back, a flag group
// must be the text between its brackets, and a WPA group is never read as an
// open network by wifi-connect.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "SupplicantText.h"
#include "commands/security.h"

namespace {

using namespace supplicant_text;

// The views returned point into `text`, so the caller must keep that text alive and unchanged
// while it uses them. The pointer check holds the reader to this: a line must lie inside the text
// it was given.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    LineReader reader(text);
    std::string_view line;
    while (reader.next(&line)) {
        FUZZ_CHECK(line.find('\n') == std::string_view::npos);
        FUZZ_CHECK(line.data() >= text.data() && line.data() + line.size() <= text.data() + text.size());
        lines.push_back(line);
    }
    // A reader that has run out must stay run out when it is asked again.
    FUZZ_CHECK(!reader.next(&line));
    return lines;
}

void checkLines(std::string_view text, const std::vector<std::string_view>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); i++) {
        joined += std::string(lines[i]) + (i + 1 < lines.size() ? "\n" : "");
    }
    // A final line break ends the last line and starts no empty one, so the join above lacks it:
    // "a\nb\n" reads as "a" and "b", joins to "a\nb" and gets its last "\n" here.
    const bool isEnded = !text.empty() && text.back() == '\n';
    FUZZ_CHECK(joined + (isEnded ? "\n" : "") == text);
}

bool isWPAGroup(std::string_view text) {
    return text.compare(0, 4, "WPA-") == 0 || text.compare(0, 5, "WPA2-") == 0 ||
           text.compare(0, 4, "RSN-") == 0;
}

void checkFlags(const std::string& flags) {
    const std::vector<FlagGroup> groups = flagGroups(flags);
    std::size_t opens = 0;
    bool isWPA = false;
    bool isElement = false;
    for (std::size_t i = 0; i < groups.size(); i++) {
        const FlagGroup& group = groups[i];
        const std::size_t at = static_cast<std::size_t>(group.text.data() - flags.data());
        const std::size_t end = at + group.text.size();
        FUZZ_CHECK(at >= 1 && end <= flags.size() && flags[at - 1] == '[');
        FUZZ_CHECK(group.text.find(']') == std::string_view::npos);
        FUZZ_CHECK(group.isCut ? end == flags.size() : flags[end] == ']');
        FUZZ_CHECK(!group.isCut || i + 1 == groups.size() || groups[i + 1].isCut);
        const bool isInside =
            i > 0 && groups[i - 1].text.data() + groups[i - 1].text.size() >= group.text.data();
        FUZZ_CHECK(group.isInner == isInside);
        isWPA = isWPA || isWPAGroup(group.text);
        isElement = isElement || isWPAGroup(group.text) || group.text.compare(0, 5, "OSEN-") == 0;
    }
    for (char c : flags) {
        opens += c == '[' ? 1 : 0;
    }
    FUZZ_CHECK(groups.size() == opens);

    const unsigned offered = keyManagementsOfFlags(flags);
    // Only the key managements named, and the 802.1X ones beside the rest.
    FUZZ_CHECK((offered & ~((KeyMgmt_EAP_SHA256 << 1) - 1)) == 0);
    FUZZ_CHECK((offered & (KEY_MGMT_OTHERS & ~KeyMgmt_Other)) == 0 || (offered & KeyMgmt_Other) != 0);
    FUZZ_CHECK((offered & KeyMgmt_OWE) == 0 || (offered & KeyMgmt_OWETransition) == 0);
    AuthType_SSID authType = AuthType_WEP;
    if (authTypeOfFlags(flags, &authType)) {
        FUZZ_CHECK(authType == AuthType_WPA_PSK || authType == AuthType_WPA_EAP || authType == AuthType_None);
    } else {
        FUZZ_CHECK(authType == AuthType_WEP);
    }
    FUZZ_CHECK(namesWPAElement(flags) == isElement);

    // A group cut short or not, WPA is never taken for open or WEP.
    const wificonnect::Security security = wificonnect::securityFromFlags(flags);
    FUZZ_CHECK(!security.label.empty());
    if (isWPA) {
        FUZZ_CHECK(security.protection != wificonnect::Protection::Open &&
                   security.protection != wificonnect::Protection::Wep);
    }
}

void checkScanLine(std::string_view line) {
    ScanLine scan;
    if (!readScanLine(line, &scan)) {
        return;
    }
    FUZZ_CHECK(scan.frequency > 0);
    FUZZ_CHECK(scan.signal >= -128 && scan.signal <= 127);
    FUZZ_CHECK(scan.ssid.size() <= 32);
    FUZZ_CHECK(scan.flags.find('\t') == std::string::npos);
    // The flags are the fourth column.
    std::size_t at = 0;
    // Each round steps past one tab. In "02:1a:ff:00:9c:e4\t2437\t-48\t[ESS]\tcafe" `at` becomes
    // 18, 23 and then 27, the start of "[ESS]".
    for (int tab = 0; tab < 3; tab++) {
        at = line.find('\t', at) + 1;
    }
    // Comparing the tab as well proves that the flags are the whole column and not just its
    // beginning.
    FUZZ_CHECK(line.compare(at, scan.flags.size() + 1, scan.flags + "\t") == 0);
    checkFlags(scan.flags);
}

// The value is the rest of the first line that starts with "key=".
void checkValue(const std::string& reply, const std::vector<std::string_view>& lines,
                const std::string& key) {
    const std::string value = valueOf(reply, key);
    for (std::string_view line : lines) {
        // The "=" belongs to the comparison, so "id" matches neither "id_str=" nor "ssid=". Only
        // the first match counts: "id=1" before "id=2" must give "1".
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            FUZZ_CHECK(line.substr(key.size() + 1) == value);
            return;
        }
    }
    FUZZ_CHECK(value.empty());
}

void checkNetworkList(const char* reply, const std::vector<std::string_view>& lines) {
    const std::vector<NetworkLine> page = readNetworkList(reply);
    // The first line is the heading and gives no entry, so entry i belongs to line i + 1. A line
    // that cannot be read still keeps its place, with id -1.
    FUZZ_CHECK(page.size() == (lines.empty() ? 0 : lines.size() - 1));
    for (std::size_t i = 0; i < page.size(); i++) {
        NetworkLine line = {-1, false, false, false};
        const bool isLine = readNetworkLine(lines[i + 1].data(), lines[i + 1].size(), &line);
        FUZZ_CHECK(isLine ? page[i].id == line.id && page[i].id >= 0 && page[i].id < 1000000
                          : page[i].id == -1);
        FUZZ_CHECK(!isLine ||
                   (page[i].isDisabled == line.isDisabled && page[i].isTempDisabled == line.isTempDisabled &&
                    page[i].isPersistent == line.isPersistent));
    }
}

void checkElement(const char* reply) {
    WPAElement element;
    // The fill makes sure that zeros found after a failure were written by the reader.
    memset(&element, 0xee, sizeof(element));
    if (readWPAElement(reply, &element)) {
        FUZZ_CHECK((element.type == WPA_TYPE_RSN && element.tag == 48) ||
                   (element.type == WPA_TYPE_WPA && element.tag == 221));
        FUZZ_CHECK(element.length <= sizeof(element.payload));
        return;
    }
    const WPAElement zero = {};
    FUZZ_CHECK(memcmp(&element, &zero, sizeof(element)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkLines(bytes, linesOf(bytes));

    // The adapters read replies as C strings: up to the first NUL byte.
    const std::string reply(bytes.c_str());
    // These views point into `reply`, which has to stay unchanged until the last check below.
    const std::vector<std::string_view> lines = linesOf(reply);
    for (std::string_view line : lines) {
        checkScanLine(line);
        // Whole lines go in as flags too, so the bracket reading is exercised even when no line
        // passes as a scan line.
        checkFlags(std::string(line));
    }
    // A key taken from the input itself makes a successful lookup likely. Without an '=' the whole
    // first line becomes the key.
    const std::string firstKey = lines.empty() ? "" : std::string(lines[0].substr(0, lines[0].find('=')));
    for (const std::string& key : {std::string("wpa_state"), std::string("id"), firstKey}) {
        checkValue(reply, lines, key);
    }
    checkNetworkList(reply.c_str(), lines);
    checkElement(reply.c_str());
    return 0;
}
