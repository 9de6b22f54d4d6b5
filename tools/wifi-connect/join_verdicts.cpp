/*
 * Translates the adapter's join verdict into the tool's JoinVerdict and hands an SAE passphrase to
 * the adapter. The verdict comes from the adapter held as a member, the passphrase goes to
 * whichever adapter the caller names.
 */
#include "device_hooks.h"

namespace wificonnect {

JoinVerdict AdapterVerdicts::last() {
    // Matched name by name and not by a cast, so the two enumerations may number their values
    // differently. A verdict added to the adapter needs a case of its own here, or it is reported
    // as Unknown.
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
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NeedsPassword:
            return JoinVerdict::NeedsPassword;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NotOffered:
            return JoinVerdict::NotOffered;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_WrongPassword:
            return JoinVerdict::WrongPassword;
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SharedKeyRefused:
            return JoinVerdict::SharedKeyRefused;
        default:
            return JoinVerdict::Unknown;
    }
}

bool AdapterSaePasswords::give(WiFiCardAdapter* adapter, const char* passphrase, std::size_t length) {
    // Null for an adapter of another kind as well as for a null pointer.
    WiFiCardAdapterWPAPSKImp* wpa = dynamic_cast<WiFiCardAdapterWPAPSKImp*>(adapter);
    // The order matters: the null test guards the call, and the length is checked before it is
    // narrowed to UINT32. A length of exactly SAE_PASSWORD_MAX still passes.
    return wpa != nullptr && length <= WiFiCardAdapterWPAPSKImp::SAE_PASSWORD_MAX &&
           wpa->SetSAEPassword(passphrase, static_cast<UINT32>(length));
}

}  // namespace wificonnect
