/*
 * Bridges the tool's join steps to the supplicant adapter. The hooks that receive a plain
 * WiFiCardAdapter narrow it with dynamic_cast; when that yields null they answer Unknown or false
 * and leave the adapter alone. prepareJoin() takes the concrete adapter, so it needs no such test.
 */
#include "device/device_hooks.h"

namespace wificonnect {

JoinVerdict AdapterVerdicts::last(WiFiCardAdapter* adapter) {
    const WiFiCardAdapterSupplicantImp* wpa = dynamic_cast<const WiFiCardAdapterSupplicantImp*>(adapter);
    return wpa != nullptr ? wpa->GetJoinVerdict() : JoinVerdict::Unknown;
}

// Whole seconds, so at most 4 is "under 5".
const UINT32 kScanReuseSeconds = 4;

void prepareJoin(WiFiCardAdapterSupplicantImp& adapter, const Options& options, bool isScanReused) {
    adapter.SetBSSIDLock(options.hasBssid ? TRUE : FALSE);
    adapter.SetScanReuse(isScanReused ? kScanReuseSeconds : 0);
}

bool AdapterSaePasswords::give(WiFiCardAdapter* adapter, const char* passphrase, std::size_t length) {
    WiFiCardAdapterSupplicantImp* wpa = dynamic_cast<WiFiCardAdapterSupplicantImp*>(adapter);
    // The length is bounded while still a size_t. Where that is 64 bits wide, casting first would
    // turn 4294967304 into 8 and let it pass.
    return wpa != nullptr && length <= WiFiCardAdapterSupplicantImp::SAE_PASSWORD_MAX &&
           wpa->SetSAEPassword(passphrase, static_cast<UINT32>(length));
}

bool AdapterServerChains::read(WiFiCardAdapter* adapter, std::vector<supplicant_chain::Certificate>& chain) {
    const WiFiCardAdapterSupplicantImp* wpa = dynamic_cast<const WiFiCardAdapterSupplicantImp*>(adapter);
    if (wpa == nullptr) {
        // The caller's chain keeps what it held; only a true return means it was replaced.
        return false;
    }
    chain = wpa->GetServerChain();
    return true;
}

// The one secret goes where the method takes it: EAP-TLS proves the key, the others the password.
bool AdapterEapCredentials::give(WiFiCardAdapter* adapter, const supplicant_block::EAPConfig& config,
                                 const char* secret, std::size_t length) {
    WiFiCardAdapterSupplicantImp* wpa = dynamic_cast<WiFiCardAdapterSupplicantImp*>(adapter);
    if (wpa == nullptr || length > WiFiCardAdapterSupplicantImp::EAP_SECRET_MAX) {
        return false;
    }
    const UINT32 size = static_cast<UINT32>(length);
    // An empty secret goes down as a null pointer with size 0, whatever pointer the caller passed.
    const char* given = length > 0 ? secret : nullptr;
    return config.method == supplicant_block::EAPMethod_TLS
               ? wpa->SetEAPCredentials(config, nullptr, 0, given, size) != FALSE
               : wpa->SetEAPCredentials(config, given, size, nullptr, 0) != FALSE;
}

}  // namespace wificonnect
