/*
 * Plays the wireless driver from one shared state: a test sets the results, and the console's
 * methods return them while recording what they were given. Setters append a line to one request
 * list, so a test can check their order across consoles. No socket is opened.
 */
#include <cstring>
#include <string>

#include "TestDoubles.h"
#include "wext_console_class.h"

namespace wcdouble {

Wext& wext() {
    static Wext theWext;
    return theWext;
}

// Replaces the live count as well, so a console still alive here would later subtract from the
// fresh count.
void resetWext() {
    wext() = Wext();
}

}  // namespace wcdouble

wext_console::wext_console(const char* f_intf) : skfd(-1), sock_ready(false), m_ifname(nullptr) {
    // The name is copied because the destructor deletes it.
    m_ifname = new char[strlen(f_intf) + 1];
    strcpy(m_ifname, f_intf);
    wcdouble::wext().interfaces.push_back(f_intf);
    wcdouble::wext().liveConsoles++;
    sock_ready = true;
}

wext_console::~wext_console() {
    delete[] m_ifname;
    wcdouble::wext().liveConsoles--;
}

bool wext_console::checkIntf() {
    wcdouble::wext().checkIntfCalls++;
    return wcdouble::wext().isInterface;
}

int wext_console::setssid(char* f_ssid) {
    wcdouble::wext().ssids.push_back(f_ssid);
    wcdouble::wext().requests.push_back(std::string("essid ") + f_ssid);
    return wcdouble::wext().setssidResult;
}

int wext_console::setwepkey(char* f_wepkey, int keyLength) {
    wcdouble::Wext::KeyCall call;
    // Reads exactly what the driver would be handed; an overrun shows under ASan.
    call.bytes.assign(reinterpret_cast<unsigned char*>(f_wepkey),
                      reinterpret_cast<unsigned char*>(f_wepkey) + (keyLength > 0 ? keyLength : 0));
    // Kept as given, so a zero or negative length is still visible although no bytes were copied.
    call.length = keyLength;
    wcdouble::wext().keys.push_back(call);
    wcdouble::wext().requests.push_back("key " + std::to_string(keyLength));
    return wcdouble::wext().setwepkeyResult;
}

// Scripted separately from the link that readLink reports; a test using both has to set them to
// agree.
bool wext_console::isAssociated() {
    wcdouble::wext().isAssociatedCalls++;
    return wcdouble::wext().isAssociated;
}

int wext_console::setkeyoff() {
    wcdouble::wext().requests.push_back("key off");
    return wcdouble::wext().setkeyoffResult;
}

int wext_console::setmode(Mode f_mode) {
    wcdouble::wext().requests.push_back(f_mode == MODE_ADHOC ? "mode ad hoc" : "mode managed");
    return wcdouble::wext().setmodeResult;
}

int wext_console::setauthalg(AuthAlg f_alg) {
    const char* name = f_alg == AUTH_OPEN_SYSTEM  ? "auth open system"
                       : f_alg == AUTH_SHARED_KEY ? "auth shared key"
                                                  : "auth either";
    wcdouble::wext().requests.push_back(name);
    return wcdouble::wext().setauthalgResult;
}

bool wext_console::readLink(wext_link* pLink) {
    // Cleared first, so a failed read leaves zeros rather than old values.
    memset(pLink, 0, sizeof *pLink);
    const wcdouble::Wext::Link& link = wcdouble::wext().link;
    if (!wcdouble::wext().isLinkRead) {
        return false;
    }
    memcpy(pLink->bssid, link.bssid, 6);
    static const unsigned char zero[6] = {};
    // An all-zero access point address means no association, so this flag follows from the
    // scripted address.
    pLink->isAssociated = memcmp(link.bssid, zero, 6) != 0;
    // Capped at 32 bytes: a 40-byte name gives 32. The length is what marks the end of the name,
    // as no terminator is added.
    pLink->essidLength = static_cast<int>(link.essid.size() < 32 ? link.essid.size() : 32);
    memcpy(pLink->essid, link.essid.data(), static_cast<size_t>(pLink->essidLength));
    pLink->frequencyMHz = link.frequencyMHz;
    pLink->hasSignal = link.hasSignal;
    pLink->signalDbm = link.signalDbm;
    pLink->isKeyKnown = link.isKeyKnown;
    pLink->isKeyOn = link.isKeyOn;
    pLink->isAdHoc = link.isAdHoc;
    return true;
}
