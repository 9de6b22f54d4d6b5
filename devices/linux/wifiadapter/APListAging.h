// The access-point list across scans: which entries a scan refreshes, which
// it ages, which it appends and which it drops. Both adapters keep their list
// this way; the steps take hooks so that an adapter can log inside each one.
//
// An entry is keyed by its SSID text and its BSSID together. A scan's records
// refresh every entry they match (its missed count back to 0; a key on two
// lines refreshes twice, the later line stands); the entries it misses age by
// one scan; the records of keys not listed are appended in line order (a key
// on two lines once, the first line stands); the entries missed in
// MISSED_SCANS_DROPPED scans in a row are dropped, the order of the others kept.
#ifndef APLISTAGING_H
#define APLISTAGING_H

#include <cstring>
#include <vector>

#include "Platform.h"
#include "VectorLite.h"

namespace ap_list_aging {

// One scan's miss keeps an access point listed; the second in a row drops it.
constexpr UINT8 MISSED_SCANS_DROPPED = 2;

// The SSID texts first, then the six BSSID bytes. Works for SSIDs of CHAR or UINT8.
template <typename A, typename B>
bool isSameAP(const A& a, const B& b) {
    return strncmp(reinterpret_cast<const char*>(a.m_SSID), reinterpret_cast<const char*>(b.m_SSID),
                   sizeof(a.m_SSID)) == 0 &&
           memcmp(a.m_BSSID, b.m_BSSID, sizeof(a.m_BSSID)) == 0;
}

// The lists the adapters keep them in.
namespace detail {
template <typename T>
UINT32 sizeOf(VectorLite<T>& list) {
    return list.Size();
}
template <typename T>
UINT32 sizeOf(const std::vector<T>& list) {
    return static_cast<UINT32>(list.size());
}
// A failed append leaves the record out; the next scan tries again.
template <typename T>
void append(VectorLite<T>& list, const T& entry) {
    list.Append(entry);
}
template <typename T>
void append(std::vector<T>& list, const T& entry) {
    list.push_back(entry);
}
template <typename T>
void removeAt(VectorLite<T>& list, UINT32 index) {
    list.Remove(index);
}
template <typename T>
void removeAt(std::vector<T>& list, UINT32 index) {
    list.erase(list.begin() + index);
}
}  // namespace detail

// refresh(entry, record) for every record that matches a listed entry, in
// record order; the entries that no record matches age by one scan. `missed`
// is the entry's missed-scan count (a pointer to the member).
template <typename List, typename Seen, typename Missed, typename Refresh>
void refreshListed(List& listed, Seen& seen, Missed missed, Refresh refresh) {
    const UINT32 listedCount = detail::sizeOf(listed);
    for (UINT32 i = 0; i < listedCount; i++) {
        auto& entry = listed[i];
        bool isFound = false;
        for (UINT32 j = 0; j < detail::sizeOf(seen); j++) {
            if (isSameAP(entry, seen[j])) {
                refresh(entry, seen[j]);
                entry.*missed = 0;
                isFound = true;
            }
        }
        if (!isFound) {
            ++(entry.*missed);
        }
    }
}

// Appends makeEntry(record) for every record whose key is not listed yet,
// those appended before it included, with its missed count 0.
template <typename List, typename Seen, typename Missed, typename MakeEntry>
void appendNew(List& listed, Seen& seen, Missed missed, MakeEntry makeEntry) {
    for (UINT32 j = 0; j < detail::sizeOf(seen); j++) {
        bool isListed = false;
        for (UINT32 i = 0; i < detail::sizeOf(listed) && !isListed; i++) {
            isListed = isSameAP(listed[i], seen[j]);
        }
        if (isListed) {
            continue;
        }
        auto entry = makeEntry(seen[j]);
        entry.*missed = 0;
        detail::append(listed, entry);
    }
}

// Drops the entries missed too often. visit(entry, index, size) for each
// entry looked at, drop(entry) before it goes; the walk starts again at the
// first entry after every drop.
template <typename List, typename Missed, typename Visit, typename Drop>
void dropMissed(List& listed, Missed missed, Visit visit, Drop drop) {
    UINT32 i = 0;
    while (i < detail::sizeOf(listed)) {
        auto& entry = listed[i];
        visit(entry, i, detail::sizeOf(listed));
        if (entry.*missed >= MISSED_SCANS_DROPPED) {
            drop(entry);
            detail::removeAt(listed, i);
            i = 0;
        } else {
            i++;
        }
    }
}

// The three steps without hooks, for a list of records that a scan's records
// refresh whole (every field but the missed count copied).
template <typename Entry>
void ageAcrossScan(std::vector<Entry>& listed, const std::vector<Entry>& seen, UINT8 Entry::*missed) {
    refreshListed(listed, seen, missed, [](Entry& entry, const Entry& record) { entry = record; });
    appendNew(listed, seen, missed, [](const Entry& record) { return record; });
    dropMissed(
        listed, missed, [](const Entry&, UINT32, UINT32) {}, [](const Entry&) {});
}

}  // namespace ap_list_aging

#endif
