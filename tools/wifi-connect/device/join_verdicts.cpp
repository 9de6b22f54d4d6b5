#include "device/device_hooks.h"

namespace wificonnect {

JoinVerdict AdapterVerdicts::last(WiFiCardAdapter* adapter) {
    const WiFiCardAdapterSupplicantImp* wpa = dynamic_cast<const WiFiCardAdapterSupplicantImp*>(adapter);
    if (wpa == nullptr) {
        return JoinVerdict::Unknown;
    }
    switch (wpa->GetJoinVerdict()) {
        case WiFiCardAdapterSupplicantImp::JoinVerdict_WrongKey:
            return JoinVerdict::WrongKey;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_NotFound:
            return JoinVerdict::NotFound;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_NoAnswer:
            return JoinVerdict::NoAnswer;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_Refused:
            return JoinVerdict::Refused;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_Disabled:
            return JoinVerdict::Disabled;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_SettingsRefused:
            return JoinVerdict::SettingsRefused;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_NetworkLost:
            return JoinVerdict::NetworkLost;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_SupplicantGone:
            return JoinVerdict::SupplicantGone;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_SupplicantRestarted:
            return JoinVerdict::SupplicantRestarted;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_SupplicantSilent:
            return JoinVerdict::SupplicantSilent;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_NeedsPassword:
            return JoinVerdict::NeedsPassword;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_NotOffered:
            return JoinVerdict::NotOffered;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_WrongPassword:
            return JoinVerdict::WrongPassword;
        case WiFiCardAdapterSupplicantImp::JoinVerdict_SharedKeyRefused:
            return JoinVerdict::SharedKeyRefused;
        default:
            return JoinVerdict::Unknown;
    }
}

// Whole seconds, so at most 4 is "under 5".
const UINT32 kScanReuseSeconds = 4;

void prepareJoin(WiFiCardAdapterSupplicantImp& adapter, const Options& options, bool isScanReused) {
    adapter.SetBSSIDLock(options.hasBssid ? TRUE : FALSE);
    adapter.SetScanReuse(isScanReused ? kScanReuseSeconds : 0);
}

bool AdapterSaePasswords::give(WiFiCardAdapter* adapter, const char* passphrase, std::size_t length) {
    WiFiCardAdapterSupplicantImp* wpa = dynamic_cast<WiFiCardAdapterSupplicantImp*>(adapter);
    return wpa != nullptr && length <= WiFiCardAdapterSupplicantImp::SAE_PASSWORD_MAX &&
           wpa->SetSAEPassword(passphrase, static_cast<UINT32>(length));
}

}  // namespace wificonnect
