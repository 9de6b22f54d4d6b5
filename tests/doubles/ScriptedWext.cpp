#include <cstring>

#include "TestDoubles.h"
#include "wext_console_class.h"

namespace wcdouble {

Wext& wext() {
    static Wext theWext;
    return theWext;
}

void resetWext() {
    wext() = Wext();
}

}  // namespace wcdouble

wext_console::wext_console(const char* f_intf) : skfd(-1), sock_ready(false), m_ifname(nullptr) {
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
    return wcdouble::wext().setssidResult;
}

int wext_console::setwepkey(char* f_wepkey, int keyLength) {
    wcdouble::Wext::KeyCall call;
    // Reads exactly what the driver would be handed; an overrun shows under ASan.
    call.bytes.assign(reinterpret_cast<unsigned char*>(f_wepkey),
                      reinterpret_cast<unsigned char*>(f_wepkey) + (keyLength > 0 ? keyLength : 0));
    call.length = keyLength;
    wcdouble::wext().keys.push_back(call);
    return wcdouble::wext().setwepkeyResult;
}

bool wext_console::isAssociated() {
    wcdouble::wext().isAssociatedCalls++;
    return wcdouble::wext().isAssociated;
}
