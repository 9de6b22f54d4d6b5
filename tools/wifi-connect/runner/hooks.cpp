/*
 * Supplies the hooks that stand in for those a run does not set. Each function returns the address
 * of one static object shared by all callers, so DeviceHooks has valid pointers from the start and
 * code such as Deadline::boundDeviceWaits can use them without a null test. The objects hold no
 * data, so sharing them is harmless.
 */
#include "runner/hooks.h"

#include "commands/join/join_verdict.h"
#include "commands/security.h"

namespace wificonnect {

namespace {

class NoFlags : public FlagReader {
public:
    bool read(std::vector<ScanFlags>& lines) override {
        // Clears what the caller's list held before and reports success: no flags is an answer
        // here, not a failed read.
        lines.clear();
        return true;
    }
};

class NoBounds : public WaitBounds {
public:
    void replyWithin(Millis) override {}
    void dhcpWithin(Millis) override {}
    void stopWith(const volatile std::sig_atomic_t*) override {}
};

class NoScanWatch : public ScanWatch {
public:
    void begin() override {}
    void waitDone(Millis) override {}
    void end() override {}
};

class NoVerdicts : public JoinVerdicts {
public:
    // joinFailureText words this verdict with the adapter's own result.
    JoinVerdict last(WiFiCardAdapter*) override { return JoinVerdict::Unknown; }
};

class NoSae : public SaePasswords {
public:
    bool give(WiFiCardAdapter*, const char*, std::size_t) override { return false; }
    // Replaces the base class's text, which would blame the passphrase.
    std::string refusal() const override { return "this adapter cannot join WPA3-SAE networks"; }
};

class NoEap : public EapCredentials {
public:
    bool give(WiFiCardAdapter*, const supplicant_block::EAPConfig&, const char*, std::size_t) override {
        return false;
    }
};

class NoLeaver : public Leaver {
public:
    void leave(WiFiCardAdapter*) override {}
};

}  // namespace

Leaver* noLeaver() {
    // Built on the first call, so it is ready even for a DeviceHooks made during static
    // initialization.
    static NoLeaver none;
    return &none;
}

FlagReader* noFlags() {
    static NoFlags none;
    return &none;
}

WaitBounds* noBounds() {
    static NoBounds none;
    return &none;
}

ScanWatch* noScanWatch() {
    static NoScanWatch none;
    return &none;
}

JoinVerdicts* noVerdicts() {
    static NoVerdicts none;
    return &none;
}

EapCredentials* noEap() {
    static NoEap none;
    return &none;
}

SaePasswords* noSae() {
    static NoSae none;
    return &none;
}

const volatile std::sig_atomic_t* neverStopped() {
    static const volatile std::sig_atomic_t never = 0;
    return &never;
}

}  // namespace wificonnect
