// The supplicant's table of access points as "BSS RANGE=<id>- MASK=..."
// pages it: whole entries while they fit in its reply buffer, parted by
// "====", the table's last one ending in "####" instead (as the packaged
// supplicant writes them).
#ifndef FAKEBSSTABLE_H
#define FAKEBSSTABLE_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SupplicantEscape.h"

namespace wcsupport {

struct FakeBss {
    int id;
    std::string bssid;
    int freq;
    int level;
    std::string flags;
    std::string ssid;  // bytes
};

class FakeBssTable {
public:
    explicit FakeBssTable(std::size_t replySize = 4096) : m_replySize(replySize) {}

    // Ids grow from the last one given, as the supplicant's do.
    void add(const std::string& bssid, int level, const std::string& flags, const std::string& ssid,
             int freq = 2412) {
        m_entries.push_back(FakeBss{m_nextId++, bssid, freq, level, flags, ssid});
    }
    void removeId(int id) {
        for (std::size_t i = 0; i < m_entries.size(); i++) {
            if (m_entries[i].id == id) {
                m_entries.erase(m_entries.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    std::vector<FakeBss>& entries() { return m_entries; }

    static std::string entryText(const FakeBss& bss) {
        return "id=" + std::to_string(bss.id) + "\nbssid=" + bss.bssid +
               "\nfreq=" + std::to_string(bss.freq) + "\nlevel=" + std::to_string(bss.level) +
               "\nflags=" + bss.flags + "\nssid=" + supplicantEscaped(bss.ssid) + "\n";
    }

    // The reply to "BSS RANGE=<first>-...", or "" when the command is no such page.
    std::string page(const std::string& command) const {
        const std::string prefix = "BSS RANGE=";
        if (command.compare(0, prefix.size(), prefix) != 0) {
            return "";
        }
        const int first = std::atoi(command.c_str() + prefix.size());
        std::string reply;
        for (std::size_t i = 0; i < m_entries.size(); i++) {
            if (m_entries[i].id < first) {
                continue;
            }
            const std::string text = entryText(m_entries[i]);
            const bool isLast = i + 1 == m_entries.size();
            if (reply.size() + text.size() + 5 >= m_replySize) {
                return reply;
            }
            reply += text + (isLast ? "####\n" : "====\n");
        }
        return reply;
    }

private:
    std::size_t m_replySize;
    int m_nextId = 0;
    std::vector<FakeBss> m_entries;
};

// "02:00:00:00:hh:ll" for the n-th access point.
inline std::string bssidNumbered(int n) {
    char text[18];
    snprintf(text, sizeof(text), "02:00:00:00:%02x:%02x", (n >> 8) & 0xff, n & 0xff);
    return text;
}

}  // namespace wcsupport

#endif
