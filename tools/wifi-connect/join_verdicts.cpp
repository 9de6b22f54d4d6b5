#include "device_hooks.h"

namespace wificonnect {

JoinVerdict AdapterVerdicts::last() {
    switch (m_adapter.GetJoinVerdict()) {
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_WrongKey:
            return JoinVerdict::WrongKey;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NotFound:
            return JoinVerdict::NotFound;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NoAnswer:
            return JoinVerdict::NoAnswer;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_Refused:
            return JoinVerdict::Refused;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_Disabled:
            return JoinVerdict::Disabled;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SettingsRefused:
            return JoinVerdict::SettingsRefused;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NetworkLost:
            return JoinVerdict::NetworkLost;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SupplicantGone:
            return JoinVerdict::SupplicantGone;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SupplicantRestarted:
            return JoinVerdict::SupplicantRestarted;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SupplicantSilent:
            return JoinVerdict::SupplicantSilent;
        default:
            return JoinVerdict::Unknown;
    }
}

}  // namespace wificonnect
