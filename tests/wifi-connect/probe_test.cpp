// probe: what it sends (no credential, a block that trusts nothing) and how
// it prints the chain the adapter read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/probe/probe.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// Runs the whole probe command on fakes and checks its exit code, its output and what it handed to
// the adapter. A test sets the chain to be read and the verdict on the exchange, calls probe(),
// then looks at the recorded EAP settings, the key source's counters and the two output streams.
// The fake chain reader reports success even for an empty chain, so a test can also show an
// exchange that yielded no certificate.
class FakeServerChains : public ServerChains {
public:
    std::vector<supplicant_chain::Certificate> chain;
    bool read(WiFiCardAdapter*, std::vector<supplicant_chain::Certificate>& out) override {
        out = chain;
        return true;
    }
};

class ProbeTest : public NeighbourhoodTest {
protected:
    // Puts "probe" before the arguments, parses them as options and returns the command's exit
    // code. The recording eap object is hooked in here, so it holds the settings of the latest
    // call. Output gathers in out and err over several calls, so a test that calls this twice must
    // clear them in between.
    int probe(std::vector<const char*> args) {
        args.insert(args.begin(), "probe");
        Options options = parse(args);
        Progress progress(clock, err);
        DeviceHooks h = hooks();
        h.eap = &eap;
        return runProbe(RunContext(options, clock, progress, Timing(), h), &adapter, keys, chains, out);
    }

    FakeEapCredentials eap;
    FakeServerChains chains;
};

// Both values have 64 characters, the length of a SHA-256 in hexadecimal, and differ from each
// other, so a pin taken from the wrong certificate would show.
const std::string kLeaf = std::string(32, 'a') + std::string(32, '0');
const std::string kCA = std::string(64, 'c');

TEST_F(ProbeTest, TheChainIsPrintedAndNoCredentialIsSent) {
    // The subject holds a real escape byte. The output must show it as the four characters \x1b,
    // or a name chosen by the server could send control sequences to the terminal.
    chains.chain = {{0, "/O=Campus/CN=radius \x1b[2J", kLeaf, {"radius.example.org", "r2.example.org"}},
                    {1, "/O=Campus/CN=Campus CA", kCA, {}}};
    verdicts.verdict = JoinVerdict::ServerChainRead;
    // Authentication itself fails, yet the exit code must be 0: for a probe, the chain that was
    // read decides.
    adapter.authVerdict = WIFICMD_FAILED;
    // Marks the key source as interactive, so that the zero count of reads and prompts below
    // doesn't come merely from having nobody to ask.
    keys.interactive = true;

    ASSERT_EQ(0, probe({"tb-eap"})) << err.str();

    EXPECT_EQ(supplicant_block::ServerCheck_Probe, eap.config.check);
    EXPECT_EQ(kProbeIdentity, eap.config.identity);
    EXPECT_EQ("", eap.secret);
    EXPECT_EQ(0, keys.reads + keys.prompts) << "nothing to send, nothing asked";
    EXPECT_EQ(1, adapter.eapSends);
    EXPECT_EQ(SecurityType_WPA2_EAP, adapter.authRequest.m_SecurityType);
    // The authority has no DNS names and so gets no dns line. The pin in the last line is the hash
    // of depth 0, the server's own certificate, not that of the authority above it.
    EXPECT_EQ(
        "server certificates of \"tb-eap\", the server's own first:\n"
        "depth 0\n"
        "  subject  /O=Campus/CN=radius \\x1b[2J\n"
        "  dns      radius.example.org\n"
        "  dns      r2.example.org\n"
        "  sha256   " +
            kLeaf +
            "\n"
            "depth 1\n"
            "  subject  /O=Campus/CN=Campus CA\n"
            "  sha256   " +
            kCA +
            "\n"
            "join pinned to this server with: --server-cert-sha256 " +
            kLeaf + "\n",
        out.str());

    // Removes the text of the first run; with it in front, the JSON could not be parsed.
    out.str("");
    ASSERT_EQ(0, probe({"tb-eap", "--json", "--eap", "ttls", "--identity", "guest"}));
    EXPECT_EQ(supplicant_block::EAPMethod_TTLS, eap.config.method);
    EXPECT_EQ("guest", eap.config.identity);
    const nlohmann::json doc = nlohmann::json::parse(out.str());
    ASSERT_EQ(2u, doc["chain"].size());
    EXPECT_EQ(kLeaf, doc["chain"][0]["sha256"]);
    EXPECT_EQ("r2.example.org", doc["chain"][0]["dns"][1]);
    EXPECT_EQ(1, doc["chain"][1]["depth"]);
}

TEST_F(ProbeTest, AProbeThatReadNoChainFailsWithWhatItMet) {
    // The first row has a chain and a good verdict and still fails, because the network's type is
    // wrong. The last has the good verdict but an empty chain, so the verdict alone is not enough
    // for success.
    const struct {
        const char* ssid;
        JoinVerdict verdict;
        bool hasChain;
        const char* reason;
    } cases[] = {
        {"tb-wpa2", JoinVerdict::ServerChainRead, true,
         "\"tb-wpa2\" is a WPA2-PSK network: probe is for WPA2- and WPA3-Enterprise networks"},
        {"tb-eap", JoinVerdict::AuthServerSilent, false, "its authentication server does not answer"},
        {"tb-eap", JoinVerdict::ServerChainRead, false,
         "the server of \"tb-eap\" showed its certificates, and the exchange stopped there"},
    };
    adapter.authVerdict = WIFICMD_FAILED;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        err.str("");
        out.str("");
        verdicts.verdict = c.verdict;
        // The fake outlives a row, so a chain from the first one would otherwise turn the last
        // into a success.
        chains.chain.clear();
        if (c.hasChain) {
            chains.chain = {{0, "/CN=x", kLeaf, {}}};
        }
        EXPECT_EQ(1, probe({c.ssid}));
        EXPECT_THAT(lastLine(), HasSubstr(c.reason));
        // The reason goes to err alone; a script that reads the output gets nothing rather than
        // half a result.
        EXPECT_EQ("", out.str());
    }
}

}  // namespace
}  // namespace wificonnect
