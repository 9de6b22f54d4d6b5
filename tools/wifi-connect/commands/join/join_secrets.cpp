/*
 * Gets the join's secrets from the key source and hands them to the adapter before the
 * authentication. readKeyFile fills the plan from the key files and starts deriving the WPA key;
 * hand then follows the chosen path to the 802.1X, passphrase or WEP steps. Both work on the same
 * JoinPlan, and hand may change its path, so the path is final only after it returns. The steps
 * wipe their copies of a secret as soon as it has been passed on.
 */
#include <cstring>

#include "commands/join/eap_join.h"
#include "commands/join/join_steps.h"
#include "secrets/psk.h"

namespace wificonnect {

// The time a person takes to type does not count against the join.
template <typename Secret>
bool JoinSecrets::promptFor(KeySource& keys, const std::string& text, Secret& secret, std::string& why) {
    // The wait is measured whether or not anything was typed: an answer after 8 s moves the
    // deadline 8 s later.
    const Millis asked = m_run.clock.now();
    const bool typed = keys.prompt(text, secret, why);
    m_deadline.extend(m_run.clock.now() - asked);
    return typed;
}

// Each key file is read once, here: a pipe's writer gives its line once.
Outcome JoinSecrets::readKeyFile(JoinPlan& plan) {
    const Options& o = m_run.options;
    std::string why;
    // Stops at the first failure, so `why` belongs to the file that failed, and the WEP key is
    // checked only once it has been read.
    if ((o.hasKeyFile && (!plan.keys.fromFile(o.keyFile, plan.key, why) || !checkWepKey(plan.key, why))) ||
        (o.hasPskFile && !plan.keys.fromFile(o.pskFile, plan.passphrase, why))) {
        // A pipe that gave nothing within the bound is the bound's doing.
        return m_deadline.isWithin(m_run.timing.boundSlack) ? timedOut(why) : failed(why);
    }
    // The passphrase is empty without a passphrase file, and also when the source has kept only
    // the derived key; there is nothing to derive early then.
    if (!plan.passphrase.empty()) {
        plan.early.emplace(plan.keys, plan.passphrase, o.ssid);
    }
    return Outcome();
}

// The key, and for WPA3-SAE the passphrase; or the WEP key.
Outcome JoinSecrets::hand(JoinPlan& plan) {
    // Returns before the WEP question, which has no part in an 802.1X join.
    if (isEnterprise(plan.path)) {
        return setEapCredentials(plan);
    }
    if (takesPassphrase(plan.path)) {
        Outcome keyed = setWpaSecrets(plan);
        if (!keyed.isDone()) {
            return keyed;
        }
    }
    Outcome asked = askWepKey(plan);
    if (!asked.isDone()) {
        return asked;
    }
    // No key by now means an open, OWE or passphrase join: the planned path stands.
    if (plan.key.empty()) {
        return Outcome();
    }
    // A WEP key decides the path, even where the scan showed the network as open.
    plan.path = m_run.options.shared ? JoinPath::WepShared : JoinPath::Wep;
    return setWepKey(plan);
}

// The passphrase and its key live only until the adapter holds what it needs
// of them: the key and, for WPA3-SAE, the passphrase itself, which the adapter
// uses wherever the network offers SAE. Nothing of either stays on the stack
// through the authentication and DHCP.
Outcome JoinSecrets::setWpaSecrets(JoinPlan& plan) {
    // Its destructor runs on each return below, failures included, so no way out leaves the
    // passphrase or the early derivation in the plan.
    struct Wiped {
        JoinPlan& plan;
        ~Wiped() {
            plan.early.reset();
            plan.passphrase.wipe();
        }
    } wiped{plan};
    const Options& o = m_run.options;
    const Security& security = plan.security;
    KeySource& keys = plan.keys;
    Passphrase& passphrase = plan.passphrase;
    std::string why;
    // With a passphrase file, readKeyFile has already filled the plan, so only the other case
    // prompts.
    if (!o.hasPskFile) {
        std::string needs = quoted(o.ssid) + " is a " + security.label + " network and needs its passphrase";
        if (!keys.canPrompt()) {
            return failed(needs + ": give it with --psk-file FILE, or --psk-file - on standard input");
        }
        if (!promptFor(keys, "WPA passphrase for " + quoted(o.ssid) + ": ", passphrase, why)) {
            return failed(why);
        }
    }
    // Empty: the source holds only the key of an earlier join.
    const bool hasPassphrase = !passphrase.empty();
    const bool saeOnly = plan.path == JoinPath::Sae;
    // 64 hex digits are the pre-shared key itself. WPA2 can use it, but SAE cannot, as the
    // passphrase does not follow from it.
    const bool hexKey = isHexPreSharedKey(passphrase.data(), passphrase.length());
    if (saeOnly && !hasPassphrase) {
        return failed(
            quoted(o.ssid) +
            " now takes only WPA3-SAE, which needs the passphrase itself: only the key of the first "
            "join was kept");
    }
    if (saeOnly && hexKey) {
        return failed(quoted(o.ssid) +
                      " is a WPA3-SAE network: SAE proves the passphrase itself, which a 64-digit key cannot "
                      "stand for");
    }
    // Only a network that takes SAE alone does without the pre-shared key; a mixed one needs it
    // for its WPA side.
    if (!saeOnly) {
        Outcome keyed = setPreSharedKey(plan);
        if (!keyed.isDone()) {
            return keyed;
        }
    }
    // Offered even when the scan shows no SAE, since the adapter uses it wherever the network
    // turns out to have it. A refusal ends the join only for SAE alone; otherwise the pre-shared
    // key set above carries it.
    SaePasswords& sae = *m_run.hooks.sae;
    const bool saeGiven =
        hasPassphrase && !hexKey && sae.give(m_adapter, passphrase.data(), passphrase.length());
    if (saeOnly && !saeGiven) {
        return failed(sae.refusal());
    }
    // The new path keeps the cipher of the old one: Wpa2Psk becomes SaeOrWpa2Psk with AES, and Psk
    // becomes SaeOrWpaPsk with TKIP.
    if (saeGiven && security.sae && !saeOnly) {
        plan.path = plan.path == JoinPath::Wpa2Psk ? JoinPath::SaeOrWpa2Psk : JoinPath::SaeOrWpaPsk;
    }
    // A network whose kind the scan did not tell may offer SAE too.
    const bool mayTakeSae =
        !plan.ap || saeOnly || security.sae || security.protection == Protection::Encrypted;
    // Tells the source whether later joins may need the passphrase. A network scanned as plain
    // WPA2 gives KeyAlone; a hidden one with no scan record gives ForSae if the adapter took the
    // passphrase.
    keys.handedOver(saeGiven && mayTakeSae ? PassphraseUse::ForSae : PassphraseUse::KeyAlone);
    return Outcome();
}

// Takes the key from the early derivation when that yields one, and derives it here otherwise. A
// failed derivation returns before anything is sent to the adapter.
Outcome JoinSecrets::setPreSharedKey(JoinPlan& plan) {
    std::string why;
    PreSharedKey key;
    const bool derived = (plan.early && plan.early->take(key)) ||
                         plan.keys.derive(plan.passphrase, m_run.options.ssid, key, why);
    plan.early.reset();
    if (!derived) {
        return failed(why);
    }
    m_run.progress.say("setting the WPA pre-shared key");
    WiFiSetWPAPSKKeyCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.m_WPAPSKKey, key.data(), sizeof(request.m_WPAPSKKey));
    // The request now holds the bytes, so this copy goes at once; the request is wiped in turn
    // right after sending, before the wait for the response.
    key.wipe();
    return m_pairs.command(
        {"the adapter refused the WPA key", "the WPA key was not taken", "setting the WPA key failed"},
        [&] {
            WiFiCmdResult sent = m_adapter->SendSetWPAPSKKeyCmd(&request);
            wipeSecret(&request, sizeof(request));
            return sent;
        },
        [&] { return m_adapter->RecvSetWPAPSKKeyRsp(); });
}

// The one secret an 802.1X join proves: the password, or the private key's
// passphrase. It lives until the adapter holds it; the adapter wipes its own
// copy once the authentication has started.
Outcome JoinSecrets::setEapCredentials(JoinPlan& plan) {
    // Gives the credentials through the EAP hook first and then runs the adapter's EAP key pair. A
    // probe skips the reading, so its secret stays empty.
    const EapOptions& eap = m_run.options.eap;
    Passphrase secret;
    Outcome read = eap.isProbe ? Outcome() : readEapSecret(plan, secret);
    if (!read.isDone()) {
        // A read that failed may still have left part of a secret behind.
        secret.wipe();
        return read;
    }
    const supplicant_block::EAPConfig config = eapConfigOf(eap);
    m_run.progress.say(eap.isProbe ? "setting up the probe (" + eapMethodText(eap) + ", identity " +
                                         quoted(config.identity) + ", no credential)"
                                   : "setting the 802.1X credentials (" + eapMethodText(eap) + ", identity " +
                                         quoted(eap.identity) + ")");
    const bool isTaken = m_run.hooks.eap->give(m_adapter, config, secret.data(), secret.length());
    // Wiped before the answer is looked at, so a refusal leaves no copy either.
    secret.wipe();
    if (!isTaken) {
        return failed("the adapter refused the 802.1X credentials");
    }
    WiFiSetWPAEAPKeyCmdRequest request;
    return m_pairs.command(
        {"the adapter refused the 802.1X credentials", "the 802.1X credentials were not taken",
         "setting the 802.1X credentials failed"},
        [&] { return m_adapter->SendSetWPAEAPKeyCmd(&request); },
        [&] { return m_adapter->RecvSetWPAEAPKeyRsp(); });
}

// Tries the file, then sees whether a secret is needed at all, then prompts. For TLS the secret is
// the private key's passphrase; for the other methods it is the identity's password.
Outcome JoinSecrets::readEapSecret(JoinPlan& plan, Passphrase& secret) {
    const EapOptions& eap = m_run.options.eap;
    const bool isTLS = eap.method == supplicant_block::EAPMethod_TLS;
    const bool hasFile = isTLS ? eap.hasKeyPasswordFile : eap.hasPasswordFile;
    std::string why;
    if (hasFile) {
        if (!plan.keys.fromFile(isTLS ? eap.keyPasswordFile : eap.passwordFile, secret, why)) {
            // As with the key files, a failure close to the deadline is reported as a timeout.
            return m_deadline.isWithin(m_run.timing.boundSlack) ? timedOut(why) : failed(why);
        }
        return Outcome();
    }
    // A private key that is not encrypted needs no passphrase: success with an empty secret.
    if (isTLS && !isEncryptedKey(eap.privateKey)) {
        return Outcome();
    }
    const std::string what =
        isTLS ? "the passphrase of its private key" : "the password of " + quoted(eap.identity);
    if (!plan.keys.canPrompt()) {
        const std::string option = isTLS ? "--private-key-password-file" : "--password-file";
        return failed(quoted(m_run.options.ssid) + " needs " + what + ": give it with " + option +
                      " FILE, or " + option + " - on standard input");
    }
    const std::string prompt = isTLS ? "passphrase of " + eap.privateKey + ": "
                                     : "802.1X password of " + quoted(eap.identity) + ": ";
    return promptFor(plan.keys, prompt, secret, why) ? Outcome() : failed(why);
}

// Prompts only when a WEP key is needed and none was given. A key that came from a file passes
// through, with a note if the scan shows the network as open.
Outcome JoinSecrets::askWepKey(JoinPlan& plan) {
    const Options& o = m_run.options;
    KeySource& keys = plan.keys;
    const Protection protection = plan.security.protection;
    // WEP, or encrypted without telling how.
    const bool encrypted =
        !takesPassphrase(plan.path) && (protection == Protection::Wep || protection == Protection::Encrypted);
    // A key is needed when one was given, when --shared asks for it, or when a scan record shows
    // encryption. Without a record and without either option nothing is asked, and the join goes
    // on as planned.
    const bool needsKey =
        !takesPassphrase(plan.path) && (!plan.key.empty() || o.shared || (plan.ap && encrypted));
    if (needsKey && plan.key.empty()) {
        std::string needs =
            o.shared ? "shared-key authentication needs a WEP key" : quoted(o.ssid) + " needs a WEP key";
        if (!keys.canPrompt()) {
            return failed(needs +
                          ": give it with --wep-key-file FILE, or --wep-key-file - on standard input");
        }
        std::string why;
        if (!promptFor(keys, "WEP key for " + quoted(o.ssid) + ": ", plan.key, why) ||
            !checkWepKey(plan.key, why)) {
            return failed(why);
        }
    }
    if (!plan.key.empty() && plan.ap && !encrypted) {
        m_run.progress.say("the scan shows " + quoted(o.ssid) + " as open: using the WEP key all the same");
    }
    if (plan.ap && protection == Protection::Encrypted) {
        m_run.progress.say("the scan does not tell how " + quoted(o.ssid) +
                           " is encrypted: joining it with WEP");
    }
    return Outcome();
}

Outcome JoinSecrets::setWepKey(JoinPlan& plan) {
    m_run.progress.say("setting the WEP key");
    // Set before sending, so that hasSetTheDriver holds on the driver's path even if the command
    // then fails.
    plan.stage = JoinStage::KeySent;
    WiFiSetWEPKeyCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    request.m_KeyIndex = 0;
    // The size kind follows from the key's length, and the copy below takes just that many bytes,
    // leaving the rest of the field zero. This relies on checkWepKey having accepted the key,
    // which both the file and the prompt see to.
    request.m_KeySize = wepKeySizeKind(plan.key.length());
    std::memcpy(request.m_WEPKey, plan.key.data(), plan.key.length());
    return m_pairs.command(
        {"the adapter refused the WEP key", "the WEP key was not taken", "setting the WEP key failed"},
        [&] {
            WiFiCmdResult sent = m_adapter->SendSetWEPKeyCmd(&request);
            // The request and the plan's key are both wiped after sending, whatever the result,
            // and before the response is awaited.
            wipeMemory(&request, sizeof(request));
            plan.key.wipe();
            return sent;
        },
        [&] { return m_adapter->RecvSetWEPKeyRsp(); });
}

}  // namespace wificonnect
