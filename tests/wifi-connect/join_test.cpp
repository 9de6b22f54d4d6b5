// The join against a double of the adapter: the choice of the access point,
// the secrets, the authentication, association and DHCP, and what each says
// when it fails.
#include <set>

#include "command_fixture.h"

namespace wificonnect {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(CommandTest, JoinsTheStrongestAccessPointOfTheNameAndPrintsTheIPConfiguration) {
    // Three access points share the name with strengths 60, 75 and 40, and "Other" is stronger
    // than each of them at 90. A choice by strength alone would take number 2, a choice by first
    // match number 1, so number 3 in the requests shows that the name filters first and the
    // strength then decides.
    adapter.scans = {
        {makeAP("Cafe", 1, 60), makeAP("Other", 2, 90), makeAP("Cafe", 3, 75), makeAP("Cafe", 4, 40)}};

    EXPECT_EQ(0, join({"Cafe"}));

    // steps() folds consecutive repeats, so the two WIFICMD_WAIT answers to the scan, the two to
    // the authentication and the one to the IP configuration do not show. The order itself
    // matters: each Recv has to finish its command before the next Send, or the double's sendGuard
    // answers WIFICMD_FAILED and the join fails.
    EXPECT_THAT(adapter.steps(),
                ElementsAre("SendScanCmd", "RecvScanRsp", "SendAuthCmd", "RecvAuthRsp", "SendAssocCmd",
                            "RecvAssocRsp", "SendIPConfigCmd", "RecvIPConfigRsp"));
    // makeAP writes its second argument into the last byte of the BSSID, so this byte tells which
    // of the scripted access points was taken. The association has to name the same one as the
    // authentication.
    EXPECT_EQ(3, adapter.authRequest.m_BSSID[5]);
    EXPECT_EQ(3, adapter.assocRequest.m_BSSID[5]);
    // A name may fill the 32 bytes without a terminator, so its length is taken with strnlen and a
    // bound rather than by reading the field as a C string.
    EXPECT_EQ(std::string("Cafe"),
              std::string(adapter.authRequest.m_SSID, strnlen(adapter.authRequest.m_SSID, 32)));
    EXPECT_FALSE(adapter.authRequest.m_isHidden);
    EXPECT_EQ(SecurityType_Open, adapter.authRequest.m_SecurityType);
    EXPECT_EQ(EncryptionType_None, adapter.authRequest.m_EncType);
    EXPECT_EQ(WirelessNetworkType_Infrastructure, adapter.authRequest.m_NetworkType);
    EXPECT_EQ(0, adapter.keySends);

    std::string printed = out.str();
    EXPECT_THAT(printed, HasSubstr("joined \"Cafe\" (02:00:00:00:00:03), open"));
    EXPECT_THAT(printed, HasSubstr("address      192.168.7.23/24\n"));
    EXPECT_THAT(printed, HasSubstr("netmask      255.255.255.0\n"));
    EXPECT_THAT(printed, HasSubstr("broadcast    192.168.7.255\n"));
    EXPECT_THAT(printed, HasSubstr("gateway      192.168.7.1\n"));
    EXPECT_THAT(printed, HasSubstr("dns          192.168.7.53\n"));
    EXPECT_THAT(printed, HasSubstr("dhcp server  192.168.7.2\n"));
    // The clock stands still until something sleeps or a double advances it, so the first progress
    // line carries exactly 0.0 s and can be compared as text.
    EXPECT_THAT(err.str(), HasSubstr("[  0.0s] scanning...\n"));
    EXPECT_THAT(err.str(), HasSubstr("associated\n"));
}

TEST_F(CommandTest, SecurityAndNetworkTypeFollowTheOptionsAndTheKey) {
    // Each row gives the options, what the scan says of the network and the key, and then the
    // request the adapter has to receive. A WEP key asks for SecurityType_Both, and --shared
    // narrows that to SecurityType_Shared_WEP. In the last row the scan says AuthType_None and the
    // encryption is still WEP: there the given key decides.
    struct Case {
        std::vector<const char*> args;
        AuthType_SSID scanned;
        std::string key;  // given through the key file
        SecurityType security;
        EncryptionType encryption;
        WirelessNetworkType network;
        // The value expected in m_KeySize: 0 for 5 characters, 1 for 13 characters and 2 for
        // hexadecimal digits, whether 10 or 26 of them. The digits "0123456789" are thus kind 2,
        // while "abcde" is kind 0 although its letters are hexadecimal digits too, because the
        // length is judged first.
        int keyKind;  // -1: no key set
    } cases[] = {
        {{"Net"},
         AuthType_None,
         "",
         SecurityType_Open,
         EncryptionType_None,
         WirelessNetworkType_Infrastructure,
         -1},
        {{"Net", "--wep-key-file", "k"},
         AuthType_WEP,
         "abcde",
         SecurityType_Both,
         EncryptionType_WEP,
         WirelessNetworkType_Infrastructure,
         0},
        {{"Net", "--wep-key-file", "k"},
         AuthType_WEP,
         "abcdefghijklm",
         SecurityType_Both,
         EncryptionType_WEP,
         WirelessNetworkType_Infrastructure,
         1},
        {{"Net", "--wep-key-file", "k"},
         AuthType_WEP,
         "0123456789",
         SecurityType_Both,
         EncryptionType_WEP,
         WirelessNetworkType_Infrastructure,
         2},
        {{"Net", "--wep-key-file", "-"},
         AuthType_WEP,
         "0123456789abcdefABCDEF0123",
         SecurityType_Both,
         EncryptionType_WEP,
         WirelessNetworkType_Infrastructure,
         2},
        {{"Net", "--shared", "--wep-key-file", "k"},
         AuthType_WEP,
         "abcde",
         SecurityType_Shared_WEP,
         EncryptionType_WEP,
         WirelessNetworkType_Infrastructure,
         0},
        {{"Net", "--adhoc"},
         AuthType_None,
         "",
         SecurityType_Open,
         EncryptionType_None,
         WirelessNetworkType_AdHoc,
         -1},
        {{"Net", "--adhoc", "--wep-key-file", "k"},
         AuthType_None,
         "abcde",
         SecurityType_Both,
         EncryptionType_WEP,
         WirelessNetworkType_AdHoc,
         0},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* a : c.args) {
            label += std::string(a) + " ";
        }
        SCOPED_TRACE(label + "key of " + std::to_string(c.key.size()));
        // Clock, adapter, keys and streams are new for each row, so the send counters and the call
        // list start at zero and no row sees the traces of the one before.
        FakeClock caseClock;
        FakeAdapter caseAdapter(caseClock);
        caseAdapter.scans = {{makeAP("Net", 1, 50, c.scanned)}};
        // A new FakeAdapter has a zeroed ipConfig, so the fixture's is copied in to give the join
        // a real configuration to print.
        caseAdapter.ipConfig = adapter.ipConfig;
        FakeKeySource caseKeys;
        // The fake source answers any path with fileKey, so the rows that name "k" and the row
        // that names "-" for standard input get their key in the same way.
        caseKeys.fileKey = c.key;
        std::ostringstream caseOut, caseErr;
        // The row is const and holds just the arguments after the command, so they are copied and
        // "join" is put in front before parsing.
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "join");
        Options options = parse(args);
        Progress progress(caseClock, caseErr);

        ASSERT_EQ(0, runJoin(RunContext(options, caseClock, progress), &caseAdapter, caseKeys, caseOut))
            << caseErr.str();

        EXPECT_EQ(c.security, caseAdapter.authRequest.m_SecurityType);
        EXPECT_EQ(c.encryption, caseAdapter.authRequest.m_EncType);
        EXPECT_EQ(c.network, caseAdapter.authRequest.m_NetworkType);
        if (c.keyKind < 0) {
            EXPECT_EQ(0, caseAdapter.keySends);
        } else {
            ASSERT_EQ(1, caseAdapter.keySends);
            EXPECT_EQ(c.keyKind, caseAdapter.keyRequest.m_KeySize);
            const char* sent = reinterpret_cast<const char*>(caseAdapter.keyRequest.m_WEPKey);
            // The key comes back as the text that was given, also for the hexadecimal kinds:
            // "0123456789" travels as ten characters, not as five decoded bytes. The bound of
            // strnlen keeps the read finite if the field has no terminator.
            EXPECT_EQ(c.key, std::string(sent, strnlen(sent, 33)));
            // The key is set and its reply taken before the authentication starts. If SendAuthCmd
            // came while the key command was still pending, sendGuard would refuse it, since
            // another operation is under way.
            EXPECT_THAT(caseAdapter.steps(),
                        ElementsAre("SendScanCmd", "RecvScanRsp", "SendSetWEPKeyCmd", "RecvSetWEPKeyRsp",
                                    "SendAuthCmd", "RecvAuthRsp", "SendAssocCmd", "RecvAssocRsp",
                                    "SendIPConfigCmd", "RecvIPConfigRsp"));
        }
    }
}

TEST_F(CommandTest, AGivenBssidWinsOverAStrongerAccessPointOfTheSameName) {
    // The weaker access point, 20 against 90, is the one named by --bssid. Picking the strongest
    // would put 1 in the last byte of the request instead of 2.
    adapter.scans = {{makeAP("Cafe", 1, 90), makeAP("Cafe", 2, 20)}};

    EXPECT_EQ(0, join({"Cafe", "--bssid", "02:00:00:00:00:02"}));

    EXPECT_EQ(2, adapter.authRequest.m_BSSID[5]);
}

TEST_F(CommandTest, NoAccessPointOfTheNameFailsAfterThreeScans) {
    // The double repeats its last scan list, so the three scans show the same two access points.
    // The nameless one counts among the 2 seen but is not taken for "Cafe", since --hidden was not
    // given; the message points to that option.
    adapter.scans = {{makeAP("Other", 1, 90), makeAP("", 2, 50)}};

    EXPECT_EQ(1, join({"Cafe"}));

    // scansStarted grows when RecvScanRsp delivers a list, so this counts scans that were carried
    // through, not polls. The failure is an exit code 1 with nothing on stdout, and no
    // authentication has been tried.
    EXPECT_EQ(3, adapter.scansStarted);
    EXPECT_EQ(0, adapter.authSends);
    EXPECT_THAT(lastLine(), HasSubstr("wifi-connect: failed after"));
    EXPECT_THAT(lastLine(), HasSubstr("no access point named \"Cafe\" in the scan (2 access points seen); "
                                      "a network that hides its name needs --hidden"));
    EXPECT_TRUE(out.str().empty());
}

TEST_F(CommandTest, AnAccessPointThatShowsUpInALaterScanIsJoined) {
    // The double picks the list by the number of scans delivered so far, so the first scan gets
    // the empty list and the second gets "Cafe". One empty scan must therefore lead to another
    // scan, not to a failure, and the scanning has to stop as soon as the name turns up.
    adapter.scans = {{}, {makeAP("Cafe", 1, 40)}};

    EXPECT_EQ(0, join({"Cafe"}));

    EXPECT_EQ(2, adapter.scansStarted);
    EXPECT_THAT(
        err.str(),
        HasSubstr("no access point named \"Cafe\" in the scan (0 access points seen): scanning again"));
}

TEST_F(CommandTest, ABssidServingAnotherNameFailsWithoutScanningAgain) {
    // The asked-for BSSID is in the scan, but under another name. Further scans could not settle
    // that better, so one scan is enough here, in contrast to the three made for a name that no
    // scan shows.
    adapter.scans = {{makeAP("Other", 1, 90)}};

    EXPECT_EQ(1, join({"Cafe", "--bssid", "02:00:00:00:00:01"}));

    EXPECT_EQ(1, adapter.scansStarted);
    EXPECT_THAT(lastLine(), HasSubstr("02:00:00:00:00:01 is \"Other\", not \"Cafe\""));
}

TEST_F(CommandTest, AssociationThatNeverComesTimesOutWithExitCode3AndShowsTheRestarts) {
    adapter.scans = {{makeAP("Locked", 1, 70, AuthType_WEP)}};
    // With -1 the double never reports an association: each RecvAuthRsp moves the clock by 500 ms
    // and answers WIFICMD_WAIT. The join has to end by its own deadline.
    adapter.authPollsToAssociate = -1;
    keys.fileKey = "abcde";
    Millis start = clock.now();

    EXPECT_EQ(3, join({"Locked", "--shared", "--wep-key-file", "k", "--timeout", "12"}));

    Millis spent = clock.now() - start;
    // The join has to use its whole 12 s and may pass them by little. A poll blocks for half a
    // second, so a poll begun just before the deadline ends after it, and the upper limit of 12.7
    // s leaves room for one such poll.
    EXPECT_GE(spent.count(), 12000);
    EXPECT_LT(spent.count(), 12700);
    // A period of 5 s fits twice into 12 s, at about 5 s and 10 s; a third restart would fall at
    // 15 s, after the deadline. Hence exactly two lines.
    EXPECT_EQ(2, countOf("association not yet up: restarting (every 5 s)"));
    EXPECT_THAT(lastLine(), HasSubstr("wifi-connect: timed out after 12."));
    EXPECT_THAT(lastLine(),
                HasSubstr("no association with \"Locked\" within 12 s (shared-key authentication"));
    // Association is a step after a finished authentication. The raw call list is counted because
    // a single SendAssocCmd would already show that the join went on without one.
    EXPECT_EQ(0, std::count(adapter.calls.begin(), adapter.calls.end(), "SendAssocCmd"));
}

TEST_F(CommandTest, NoDhcpLeaseFailsWithExitCode1) {
    adapter.scans = {{makeAP("Cafe", 1, 60, AuthType_WEP)}};
    // The double answers one WIFICMD_WAIT and then this failure. Authentication and association
    // have succeeded by then, so the message has to name DHCP as the step that failed. It asks
    // about the WEP key since a wrong one can pass open-system authentication and then show as
    // silence.
    adapter.ipResult = WIFICMD_FAILED;
    keys.fileKey = "abcde";

    EXPECT_EQ(1, join({"Cafe", "--wep-key-file", "k"}));

    EXPECT_THAT(lastLine(), HasSubstr("no IP address: \"Cafe\" gave no DHCP lease (is the WEP key right?)"));
    EXPECT_TRUE(out.str().empty());
}

TEST_F(CommandTest, DhcpThatKeepsWaitingTimesOut) {
    adapter.scans = {{makeAP("Cafe", 1, 60)}};
    // While ipWaitPolls lasts, RecvIPConfigRsp answers WIFICMD_WAIT without moving the clock. Time
    // passes here just through the join's own sleeps between polls, so the deadline of 4 s is
    // reached only if it sleeps between them. The result is a timeout, exit code 3, not the exit
    // code 1 of a refused lease.
    adapter.ipWaitPolls = 1000000;

    EXPECT_EQ(3, join({"Cafe", "--timeout", "4"}));

    EXPECT_THAT(lastLine(), HasSubstr("no IP configuration within 4 s"));
}

// The tool's clock starts before the adapter does, and the join's deadline
// with it: the time the tool reports keeps to --timeout.
TEST_F(CommandTest, TheJoinsDeadlineStartsWithTheToolsClock) {
    adapter.scans = {{makeAP("Cafe", 1, 60)}};
    // A hanging DHCP run blocks inside a single RecvIPConfigRsp for the adapter's whole dhcpBound,
    // which is 12 s by default. To end within 4 s the join has to hand over a shorter bound
    // through the hooks before it asks for the configuration, as it cannot look at its deadline
    // during that call.
    adapter.dhcpHangs = true;
    Options options = parse({"join", "Cafe", "--timeout", "4"});
    // Progress takes its start here, before the 700 ms pass, so the join has 3.3 s left of its 4
    // s. Were the deadline counted from the call of runJoin, the reported time could reach 4.7 s.
    Progress progress(clock, err);
    clock.advance(Millis(700));  // the adapter's start

    EXPECT_EQ(3, runJoin(RunContext(options, clock, progress, Timing(), hooks()), &adapter, keys, out));

    EXPECT_LE(progress.seconds(), 4.0);
    EXPECT_THAT(lastLine(), HasSubstr("timed out after 4.0 s: no IP configuration within 4 s"));
}

TEST_F(CommandTest, TheKeyNeverReachesStdoutOrStderr) {
    const std::string key = "Zq9!xK3y-S3cr";  // 13 characters
    // Four ways for a join to end, each reached after the key has gone to the adapter: success, no
    // lease, a refused authentication request and a timeout. The scripts are lambdas without
    // captures, so they convert to plain function pointers and set up the adapter that they are
    // given.
    struct Case {
        const char* name;
        void (*script)(FakeAdapter&);
        int expected;
    } cases[] = {
        {"joined", [](FakeAdapter&) {}, 0},
        {"no lease", [](FakeAdapter& a) { a.ipResult = WIFICMD_FAILED; }, 1},
        {"refused", [](FakeAdapter& a) { a.authSendResult = WIFICMD_FAILED; }, 1},
        {"no association", [](FakeAdapter& a) { a.authPollsToAssociate = -1; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both output forms are searched, because the JSON document and the text summary are
        // separate places in which a key could be written.
        for (bool json : {false, true}) {
            FakeClock caseClock;
            FakeAdapter caseAdapter(caseClock);
            caseAdapter.scans = {{makeAP("Cafe", 1, 60, AuthType_WEP)}};
            c.script(caseAdapter);
            FakeKeySource caseKeys;
            caseKeys.fileKey = key;
            std::ostringstream caseOut, caseErr;
            std::vector<const char*> args = {"join", "Cafe", "--wep-key-file", "-", "--timeout", "6"};
            if (json) {
                args.push_back("--json");
            }
            Options options = parse(args);
            Progress progress(caseClock, caseErr);

            EXPECT_EQ(c.expected,
                      runJoin(RunContext(options, caseClock, progress), &caseAdapter, caseKeys, caseOut));

            // This guards the searches below: the key was really read and sent in this run, so its
            // absence from the output means something. Without it, a join that failed before
            // reading the key would pass.
            ASSERT_EQ(1, caseAdapter.keySends);
            EXPECT_EQ(0, std::memcmp(caseAdapter.keyRequest.m_WEPKey, key.data(), key.size()));
            // Checked by hand rather than with HasSubstr, which would quote the key on failure.
            EXPECT_TRUE(caseOut.str().find(key) == std::string::npos) << "the key is on stdout";
            EXPECT_TRUE(caseErr.str().find(key) == std::string::npos) << "the key is on stderr";
            // The first five characters are looked for as well, since a message that shortens or
            // cuts the key would slip past the search for all 13.
            EXPECT_TRUE(caseErr.str().find(key.substr(0, 5)) == std::string::npos)
                << "part of the key on stderr";
        }
    }
}

TEST_F(CommandTest, AWepNetworkWithoutAKeyAndWithoutATerminalFailsBeforeAuthenticating) {
    // The scan asks for a WEP key, no file is named and the key source cannot prompt. The join
    // knows this after the scan and has to stop there: no key command and no authentication may
    // have been sent.
    adapter.scans = {{makeAP("Cafe", 1, 60, AuthType_WEP)}};

    EXPECT_EQ(1, join({"Cafe"}));

    EXPECT_EQ(0, adapter.keySends);
    EXPECT_EQ(0, adapter.authSends);
    EXPECT_THAT(lastLine(), HasSubstr("\"Cafe\" needs a WEP key: give it with --wep-key-file FILE"));
}

TEST_F(CommandTest, AWepNetworkWithoutAKeyFileAsksOnTheTerminal) {
    adapter.scans = {{makeAP("Cafe", 1, 60, AuthType_WEP)}};
    // canPrompt answers true now, so the same scan as in the test before leads to one prompt
    // instead of a failure. The typed key has 13 characters and therefore arrives as kind 1, as it
    // would from a file.
    keys.interactive = true;
    keys.promptedKey = "abcdefghijklm";

    EXPECT_EQ(0, join({"Cafe"}));

    EXPECT_EQ(1, keys.prompts);
    EXPECT_EQ(1, adapter.keyRequest.m_KeySize);
    EXPECT_EQ(EncryptionType_WEP, adapter.authRequest.m_EncType);
}

TEST_F(CommandTest, TimeSpentTypingTheKeyDoesNotCountAgainstTheTimeout) {
    adapter.scans = {{makeAP("Cafe", 1, 60, AuthType_WEP)}};
    keys.interactive = true;
    keys.promptedKey = "abcde";
    // The prompt itself moves the clock by 20 s, four times the timeout. The join succeeds only if
    // it leaves the time spent at the prompt out of its 5 s; otherwise it would find its deadline
    // passed as soon as the key is typed.
    keys.onPrompt = [this] { clock.advance(Millis(20000)); };

    EXPECT_EQ(0, join({"Cafe", "--timeout", "5"})) << err.str();
}

TEST_F(CommandTest, AnOpenNetworkIsNotAskedForAKey) {
    adapter.scans = {{makeAP("Cafe", 1, 60)}};
    // A prompt would be possible, so the zero below comes from the scan's answer that the network
    // is open, not from the lack of a terminal.
    keys.interactive = true;

    EXPECT_EQ(0, join({"Cafe"}));

    EXPECT_EQ(0, keys.prompts);
}

TEST_F(CommandTest, AKeyProblemFailsBeforeAnyAdapterCall) {
    // Three keys that fail on their own, before the network matters: a file that cannot be opened,
    // a length that no WEP key has, and ten characters of which g to j are not hexadecimal digits.
    // For the two bad shapes the fake source returns what WepKey::assign says and writes no text,
    // so the reason shown comes from the code under test.
    struct Case {
        const char* name;
        bool fileFails;
        std::string key;
        const char* reason;
    } cases[] = {
        {"unreadable", true, "", "cannot open the key file k"},
        {"7 characters", false, "abcdefg",
         "a WEP key has 5 or 13 characters, or 10 or 26 hexadecimal digits"},
        {"10 non-hex", false, "abcdefghij", "a WEP key of 10 characters must be hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock caseClock;
        FakeAdapter caseAdapter(caseClock);
        FakeKeySource caseKeys;
        caseKeys.fileFails = c.fileFails;
        caseKeys.fileKey = c.key;
        std::ostringstream caseOut, caseErr;
        Options options = parse({"join", "Cafe", "--wep-key-file", "k"});
        Progress progress(caseClock, caseErr);

        EXPECT_EQ(1, runJoin(RunContext(options, caseClock, progress), &caseAdapter, caseKeys, caseOut));

        // Not even a scan was sent. A key from a file is checked first, so a mistyped one costs no
        // scan time and leaves the adapter untouched.
        EXPECT_TRUE(caseAdapter.calls.empty());
        EXPECT_THAT(caseErr.str(), HasSubstr(c.reason));
    }
}

TEST_F(CommandTest, AHiddenNetworkIsJoinedByItsNameEvenWhenNoScanShowsIt) {
    // The scan shows one other network and no nameless one, so there is no candidate at all. With
    // --hidden the join still makes its three scans and then goes on with the name alone instead
    // of failing.
    adapter.scans = {{makeAP("Other", 1, 90)}};

    EXPECT_EQ(0, join({"Secret Net", "--hidden"}));

    EXPECT_EQ(3, adapter.scansStarted);
    EXPECT_TRUE(adapter.authRequest.m_isHidden);
    EXPECT_EQ(std::string("Secret Net"), std::string(adapter.authRequest.m_SSID, 10));
    // No access point was chosen, so the request has to carry an all-zero BSSID. A BSSID left over
    // from "Other" would tie the join to the wrong access point.
    const UINT8 zero[6] = {};
    EXPECT_EQ(0, std::memcmp(adapter.authRequest.m_BSSID, zero, 6));
    EXPECT_THAT(err.str(), HasSubstr("joining it as a hidden network all the same"));
}

TEST_F(CommandTest, AHiddenNetworkTakesTheNamelessAccessPointAndItsSecurity) {
    // The nameless access point stands for the hidden network although it is weaker than "Other",
    // 55 against 90, because "Other" has a name and cannot be the one asked for.
    adapter.scans = {{makeAP("Other", 1, 90), makeAP("", 7, 55, AuthType_WEP)}};
    keys.interactive = true;
    keys.promptedKey = "abcde";

    EXPECT_EQ(0, join({"Secret", "--hidden"}));

    // A nameless candidate in the first scan ends the scanning. It also supplies the security: its
    // WEP mark is what leads to the prompt and to the WEP encryption in the request, as nothing on
    // the command line speaks of a key.
    EXPECT_EQ(1, adapter.scansStarted);
    EXPECT_EQ(1, keys.prompts);
    EXPECT_EQ(7, adapter.authRequest.m_BSSID[5]);
    EXPECT_TRUE(adapter.authRequest.m_isHidden);
    EXPECT_EQ(EncryptionType_WEP, adapter.authRequest.m_EncType);
}

TEST_F(CommandTest, AThirtyTwoByteNameReachesTheAdapterWhole) {
    // The name fills the field to its last byte: 21 characters, the byte 0xe9 and 10 more letters
    // make 32. There is no room for a terminator, so code that treated the field as a C string
    // would cut the name or read past it.
    const std::string name = "0123456789 abcdefghij\xe9KLMNOPQRST";
    ASSERT_EQ(32u, name.size());
    adapter.scans = {{makeAP(name, 1, 60)}};

    EXPECT_EQ(0, join({name.c_str()}));

    EXPECT_EQ(0, std::memcmp(adapter.authRequest.m_SSID, name.data(), 32));
    // A lone 0xe9 is not valid UTF-8. The adapter gets the raw byte, while the summary shows it as
    // the four characters \xe9, so the terminal receives printable text.
    EXPECT_THAT(out.str(), HasSubstr("joined \"0123456789 abcdefghij\\xe9KLMNOPQRST\""));
}

TEST_F(CommandTest, JoinAsJsonGivesTheConfigurationOrTheError) {
    // The name holds a two-byte UTF-8 character and double quotes. Parsing the output and
    // comparing the decoded name shows that the quotes were escaped and that the valid UTF-8 went
    // through unchanged.
    adapter.scans = {{makeAP("Caf\xc3\xa9 \"1\"", 1, 60)}};

    ASSERT_EQ(0, join({"Caf\xc3\xa9 \"1\"", "--json"}));

    nlohmann::json doc = nlohmann::json::parse(out.str());
    EXPECT_EQ("Caf\xc3\xa9 \"1\"", doc["ssid"].get<std::string>());
    EXPECT_EQ("02:00:00:00:00:01", doc["bssid"]);
    EXPECT_EQ("open", doc["security"]);
    EXPECT_EQ("infrastructure", doc["network"]);
    EXPECT_EQ("192.168.7.23", doc["ip"]["address"]);
    EXPECT_EQ(24, doc["ip"]["prefix"]);
    EXPECT_EQ("255.255.255.0", doc["ip"]["netmask"]);
    EXPECT_EQ("192.168.7.255", doc["ip"]["broadcast"]);
    EXPECT_EQ("192.168.7.1", doc["ip"]["gateway"]);
    EXPECT_EQ("192.168.7.53", doc["ip"]["dns"]);
    EXPECT_EQ("192.168.7.2", doc["ip"]["dhcp_server"]);
    EXPECT_EQ(true, doc["ip"]["dhcp"]);

    // The stream is emptied first, because two JSON documents one after the other would not parse
    // as one. A failed join writes a document too, with a status and an error, so a caller can
    // parse stdout for either exit code.
    out.str("");
    adapter.ipResult = WIFICMD_FAILED;
    ASSERT_EQ(1, join({"Caf\xc3\xa9 \"1\"", "--json"}));
    nlohmann::json error = nlohmann::json::parse(out.str());
    EXPECT_EQ("failed", error["status"]);
    EXPECT_THAT(error["error"].get<std::string>(), HasSubstr("no IP address"));
}

// The server is always checked: a join that could not is refused before it
// scans or sends anything, and says which check is missing and how to get one.
TEST_F(NeighbourhoodTest, AnEnterpriseJoinThatCouldNotCheckItsServerIsRefusedBeforeAnyScan) {
    // Written in hexadecimal, a SHA-256 digest has 64 digits, so this value has the right shape.
    // The row that uses it is refused for giving two checks at once, not for a bad digest.
    const std::string pin(64, 'a');
    // Each row has one fault in its options. A server name alone is no check, the system's CAs
    // need a name beside them, a CA file and a pinned digest exclude each other, and the options
    // of one EAP method are refused with another. The reason has to name the fault of its own row.
    const struct {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{"--eap", "peap", "--identity", "alice"},
         "--eap needs a check of the authentication server, or the password would go to anyone"},
        {{"--eap", "peap", "--identity", "alice", "--server-domain", "radius.example.org"},
         "--eap needs a check of the authentication server"},
        {{"--eap", "ttls", "--identity", "alice", "--ca-cert", "system"},
         "--ca-cert system needs --server-domain NAME: the system's CAs sign servers of every domain"},
        {{"--eap", "peap", "--identity", "alice", "--ca-cert", "/ca.pem", "--server-cert-sha256",
          pin.c_str()},
         "--ca-cert and --server-cert-sha256 are two checks of the server: give one"},
        {{"--eap", "peap", "--ca-cert", "/ca.pem"}, "--eap needs --identity NAME"},
        {{"--eap", "tls", "--identity", "alice", "--ca-cert", "/ca.pem", "--client-cert", "/me.pem"},
         "--eap tls needs --client-cert FILE and --private-key FILE"},
        {{"--eap", "tls", "--identity", "a", "--ca-cert", "/ca.pem", "--client-cert", "/me.pem",
          "--private-key", "/me.key", "--password-file", "-"},
         "--password-file is for --eap peap and ttls"},
        {{"--eap", "peap", "--identity", "a", "--ca-cert", "/ca.pem", "--phase2", "pap"},
         "--phase2 is for --eap ttls"},
        {{"--identity", "alice", "--ca-cert", "/ca.pem"}, "the 802.1X options need --eap peap|ttls|tls"},
    };
    FakeEapCredentials eap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FakeAdapter caseAdapter(clock);
        // The network is there to be found, so the refusal can come from nothing but the options.
        caseAdapter.scans = adapter.scans;
        std::ostringstream caseOut, caseErr;
        std::vector<const char*> args = {"join", "tb-eap"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Progress progress(clock, caseErr);
        DeviceHooks caseHooks = hooks();
        caseHooks.eap = &eap;

        EXPECT_EQ(1, runJoin(RunContext(parse(args), clock, progress, Timing(), caseHooks), &caseAdapter,
                             keys, caseOut));

        EXPECT_THAT(caseErr.str(), HasSubstr(c.reason));
        EXPECT_TRUE(caseAdapter.calls.empty()) << "nothing scanned, nothing sent";
    }
    // One credentials double serves all the rows, so a single zero at the end covers them
    // together. The counters of the key source only grow, so a sum of zero also means that neither
    // a file was read nor a password asked for.
    EXPECT_EQ(0, eap.gives);
    EXPECT_EQ(0, keys.reads + keys.prompts);
    // The missing check names the way to get one.
    ASSERT_EQ(1, join({"tb-eap", "--eap", "peap", "--identity", "alice"}));
    EXPECT_THAT(lastLine(),
                HasSubstr("'wifi-connect probe SSID' shows the server's certificates and their SHA-256"));
}

// The credentials reach the adapter through its own method, the one secret
// of the method among them, then the EAP key pair; no output holds the secret.
TEST_F(NeighbourhoodTest, AnEnterpriseJoinHandsItsCredentialsThenTheEapKeyPair) {
    // The scan record and the flag line belong together by name and BSSID, here with the last byte
    // 9. The record tells no more than "encrypted"; the flags make it an enterprise network.
    adapter.scans[0].push_back(makeAP("tb-wpa3-eap", 9, 20, AuthType_WEP));
    flags.reads[0].push_back(flagsLine("tb-wpa3-eap", 9, "[WPA2-EAP-SHA256-CCMP][ESS]"));
    const std::string pin(64, 'b');
    // The secret is the password for peap and ttls, and the passphrase of the private key for tls.
    // The fake key source gives it out for whichever file option the row uses. The first one holds
    // a double quote, an apostrophe, a backslash and a blank, which must arrive unchanged and not
    // as quoted or escaped text.
    const struct {
        std::vector<const char*> args;
        const char* secret;
        supplicant_block::EAPMethod method;
        supplicant_block::ServerCheck check;
        const char* summary;
    } cases[] = {
        {{"tb-eap", "--eap", "peap", "--identity", "alice", "--ca-cert", "/ca.pem", "--server-domain",
          "r.example", "--password-file", "/pw"},
         "pw \"'\\ 1",
         supplicant_block::EAPMethod_PEAP,
         supplicant_block::ServerCheck_CAFile,
         "wpa2-enterprise"},
        {{"tb-eap", "--eap", "ttls", "--identity", "bob", "--phase2", "pap", "--ca-cert", "system",
          "--server-domain", "r.example", "--password-file", "/pw"},
         "second secret",
         supplicant_block::EAPMethod_TTLS,
         supplicant_block::ServerCheck_SystemStore,
         "wpa2-enterprise"},
        {{"tb-eap", "--eap", "tls", "--identity", "carol", "--server-cert-sha256", pin.c_str(),
          "--client-cert", "/me.pem", "--private-key", "/me.key", "--private-key-password-file", "/kp"},
         "key passphrase",
         supplicant_block::EAPMethod_TLS,
         supplicant_block::ServerCheck_Pin,
         "wpa2-enterprise"},
        {{"tb-wpa3-eap", "--eap", "peap", "--identity", "dave", "--server-cert-sha256", pin.c_str(),
          "--password-file", "-"},
         "third secret",
         supplicant_block::EAPMethod_PEAP,
         supplicant_block::ServerCheck_Pin,
         "wpa3-enterprise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + std::string(" ") + c.args[2]);
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = adapter.scans;
        caseAdapter.ipConfig = adapter.ipConfig;
        FakeKeySource caseKeys;
        caseKeys.fileKey = c.secret;
        FakeEapCredentials eap;
        std::ostringstream caseOut, caseErr;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "join");
        Progress progress(clock, caseErr);
        DeviceHooks caseHooks = hooks();
        caseHooks.eap = &eap;

        ASSERT_EQ(0, runJoin(RunContext(parse(args), clock, progress, Timing(), caseHooks), &caseAdapter,
                             caseKeys, caseOut))
            << caseErr.str();

        EXPECT_EQ(c.secret, eap.secret);
        EXPECT_EQ(c.method, eap.config.method);
        EXPECT_EQ(c.check, eap.config.check);
        // The rows keep a fixed order: the network is argument 0, the method argument 2 and the
        // identity argument 4. A new row has to keep it too, or this line and the trace above
        // would read the wrong argument.
        EXPECT_EQ(c.args[4], eap.config.identity);
        EXPECT_EQ(1, caseAdapter.eapSends);
        EXPECT_EQ(0, caseAdapter.pskSends + caseAdapter.keySends);
        // The WPA3 network is requested with the same security type as the WPA2 ones. The
        // difference shows in the label of the summary, which comes from the flags of the scan.
        EXPECT_EQ(SecurityType_WPA2_EAP, caseAdapter.authRequest.m_SecurityType);
        const std::vector<std::string> steps = caseAdapter.steps();
        // The positions of the two steps are compared. If the reply to the key command had not
        // been taken, its position would be the length of the list and the comparison would fail,
        // so this line checks both presence and order.
        EXPECT_LT(std::find(steps.begin(), steps.end(), "RecvSetWPAEAPKeyRsp") - steps.begin(),
                  std::find(steps.begin(), steps.end(), "SendAuthCmd") - steps.begin());
        EXPECT_THAT(caseOut.str(), HasSubstr(c.summary));
        EXPECT_EQ(std::string::npos, (caseOut.str() + caseErr.str()).find(c.secret));
    }
    // A PSK network asked for with --eap is refused once the scan tells what it is.
    ASSERT_EQ(1, join({"tb-wpa2", "--eap", "peap", "--identity", "a", "--ca-cert", "/ca.pem"}));
    EXPECT_THAT(lastLine(),
                HasSubstr("\"tb-wpa2\" is a WPA2-PSK network: --eap is for WPA2- and WPA3-Enterprise"));
    EXPECT_EQ(0, adapter.authSends);
}

TEST_F(NeighbourhoodTest, AJoinThatThisDeviceCannotMakeIsRefusedAtOnce) {
    struct Case {
        const char* ssid;
        const char* reason;
    } cases[] = {
        // An 802.1X network asked for without --eap: named as such, with the options it needs.
        {"tb-eap",
         "\"tb-eap\" is a WPA2-Enterprise (802.1X) network: join it with --eap peap|ttls|tls, --identity "
         "NAME "
         "and a check of its server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = adapter.scans;
        // A key is at hand in each form, from the prompt and from a file, so the join cannot fail
        // for want of one. The refusal has to come from the kind of the network.
        FakeKeySource caseKeys;
        caseKeys.interactive = true;
        caseKeys.promptedKey = "abcde";
        caseKeys.fileKey = "abcde";
        FakeBounds caseBounds(caseAdapter);
        DeviceHooks caseHooks;
        caseHooks.flags = &flags;
        caseHooks.bounds = &caseBounds;
        // The same network is tried without and with a passphrase file, and the answer must be the
        // same. The adapter and the keys are shared by the two runs, so the counters checked below
        // cover both.
        for (bool withKey : {false, true}) {
            std::ostringstream caseOut, caseErr;
            std::vector<const char*> args = {"join", c.ssid, "--json"};
            if (withKey) {
                args.push_back("--psk-file");
                args.push_back("k");
            }
            Progress progress(clock, caseErr);
            Millis start = clock.now();

            EXPECT_EQ(1, runJoin(RunContext(parse(args), clock, progress, Timing(), caseHooks), &caseAdapter,
                                 caseKeys, caseOut));

            // The first scan is enough to tell what the network is. With two waits per scan on the
            // test's clock the refusal stays well below a second; repeated scans or a run into the
            // timeout would not.
            EXPECT_LT((clock.now() - start).count(), 1000);
            EXPECT_THAT(caseErr.str(), HasSubstr(c.reason));
            EXPECT_EQ("failed", nlohmann::json::parse(caseOut.str())["status"]);
            EXPECT_EQ(0, caseAdapter.authSends);
            EXPECT_EQ(0, caseAdapter.keySends);
            EXPECT_EQ(0, caseAdapter.pskSends);
            EXPECT_EQ(0, caseKeys.prompts);
        }
    }
}

TEST_F(NeighbourhoodTest, AHiddenJoinPassesOverANamelessNetworkItCannotJoin) {
    // The hidden half of an OWE pair is no network of its own.
    adapter.scans = {{makeAP("", 10, 99, AuthType_WEP), makeAP("", 8, 95, AuthType_WEP), makeAP("", 9, 20)}};
    // Flag lines and scan records are paired by the last byte of the BSSID. The strongest, 10 at
    // 99, is half of an OWE pair, and 8 at 95 needs a passphrase that was not given. Only 9, open
    // and the weakest at 20, is left, so the choice has to drop the unsuitable ones before it
    // compares strengths.
    flags.reads = {{flagsLine("", 10, "[WPA2-OWE-CCMP][OWE-TRANS][ESS]"),
                    flagsLine("", 8, "[WPA2-PSK-CCMP][ESS]"), flagsLine("", 9, "[ESS]")}};

    EXPECT_EQ(0, join({"Secret", "--hidden"})) << err.str();

    EXPECT_EQ(9, adapter.authRequest.m_BSSID[5]);
    EXPECT_TRUE(adapter.authRequest.m_isHidden);
}

TEST_F(NeighbourhoodTest, AnAdHocCellIsJoinedInAdHocModeAndAnAccessPointIsNot) {
    // No --adhoc is given: the mode of the request follows from what the scan shows of the
    // network. The progress output says so, as the user did not ask for it.
    EXPECT_EQ(0, join({"tb-adhoc"})) << err.str();
    EXPECT_EQ(WirelessNetworkType_AdHoc, adapter.authRequest.m_NetworkType);
    EXPECT_THAT(out.str(), HasSubstr("joined \"tb-adhoc\" (02:00:00:00:00:05), open, ad hoc"));
    EXPECT_THAT(err.str(),
                HasSubstr("the scan shows \"tb-adhoc\" as an ad hoc network: joining it in ad hoc mode"));

    FakeAdapter other(clock);
    other.scans = adapter.scans;
    adapter.calls.clear();
    Progress progress(clock, err);
    // The opposite case is not corrected but refused: --adhoc for an access point's network
    // contradicts the scan, and no authentication is sent.
    EXPECT_EQ(1,
              runJoin(RunContext(parse({"join", "tb-open", "--adhoc"}), clock, progress, Timing(), hooks()),
                      &other, keys, out));
    EXPECT_EQ(0, other.authSends);
    EXPECT_THAT(lastLine(), HasSubstr("\"tb-open\" is an access point's network, not an ad hoc one"));
}

// The scan's label decides the path: the supplicant's for WPA-PSK kinds, the
// driver's for the rest; a passphrase for a network that takes none is refused.
TEST_F(NeighbourhoodTest, TheLabelChoosesTheJoinsPath) {
    // Both new networks look alike in the scan record. The difference is made by the flags:
    // "tb-wpa1" gets a line, and "unflagged" gets none on purpose.
    adapter.scans[0].push_back(makeAP("tb-wpa1", 8, 20, AuthType_WEP));
    adapter.scans[0].push_back(makeAP("unflagged", 9, 15, AuthType_WEP));
    flags.reads[0].push_back(flagsLine("tb-wpa1", 8, "[WPA-PSK-TKIP][ESS]"));
    // The security type is checked for the rows with code 0 alone; in the others no request is
    // sent and the value just fills the field. The rows cover a passphrase for networks that take
    // one, a passphrase for a WEP and an open network, and WEP options for a WPA2 network.
    struct Case {
        std::vector<const char*> args;
        int code;
        SecurityType type;
        const char* shown;  // the summary's label, or the failure's reason
    } cases[] = {
        {{"tb-wpa2", "--psk-file", "p"}, 0, SecurityType_WPA2_PSK, "), wpa2-psk, in"},
        {{"\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", "--psk-file", "-"},
         0,
         SecurityType_WPA2_PSK,
         "), wpa2-psk, in"},
        {{"tb-wpa1", "--psk-file", "p"}, 0, SecurityType_WPA_PSK, "), wpa-psk, in"},
        // Without flags the record tells only "encrypted": the passphrase says WPA, the supplicant picks.
        {{"unflagged", "--psk-file", "p"}, 0, SecurityType_WPA_PSK, "), wpa-psk, in"},
        {{"tb-wpa-hidden", "--hidden", "--psk-file", "p"},
         0,
         SecurityType_WPA_PSK,
         "joined \"tb-wpa-hidden\", wpa-psk, hidden, in"},
        {{"tb-wep40", "--psk-file", "p"},
         1,
         SecurityType_Open,
         "\"tb-wep40\" is a WEP network: --psk-file is for WPA-PSK, WPA2-PSK and WPA3-SAE networks"},
        {{"tb-open", "--psk-file", "p"}, 1, SecurityType_Open, "\"tb-open\" is an open network: --psk-file"},
        {{"tb-wpa2", "--wep-key-file", "p"},
         1,
         SecurityType_Open,
         "\"tb-wpa2\" is a WPA2-PSK network: give its passphrase with --psk-file, not a WEP key"},
        {{"tb-wpa2", "--shared"}, 1, SecurityType_Open, "give its passphrase with --psk-file, not a WEP key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + std::string(" ") + c.args[1]);
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = adapter.scans;
        caseAdapter.ipConfig = adapter.ipConfig;
        FakeKeySource caseKeys;
        // Each option gets a secret of a shape that it accepts, 5 characters for WEP and a longer
        // passphrase for WPA. A refusal therefore comes from the label of the network and not from
        // the form of the key.
        caseKeys.fileKey = c.args[1] == std::string("--wep-key-file") ? "k4Z!q" : "correct horse";
        std::ostringstream caseOut, caseErr;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "join");
        Progress progress(clock, caseErr);
        // The reader counts its reads to choose the answer, so each row gets its own and starts
        // again at the first set of flags.
        FakeFlagReader caseFlags;
        caseFlags.reads = flags.reads;
        DeviceHooks caseHooks;
        caseHooks.flags = &caseFlags;

        EXPECT_EQ(c.code, runJoin(RunContext(parse(args), clock, progress, Timing(), caseHooks), &caseAdapter,
                                  caseKeys, caseOut));

        if (c.code == 0) {
            EXPECT_THAT(caseOut.str(), HasSubstr(c.shown));
            EXPECT_EQ(c.type, caseAdapter.authRequest.m_SecurityType);
            EXPECT_EQ(1, caseAdapter.pskSends);
            EXPECT_EQ(0, caseAdapter.keySends);
            // The unfolded call list is cut from the key command up to, but not including, the
            // first RecvAuthRsp. What is left has to be exactly these three calls, so a repeated
            // key command or any call between the key and the authentication would show.
            EXPECT_EQ(
                (std::vector<std::string>{"SendSetWPAPSKKeyCmd", "RecvSetWPAPSKKeyRsp", "SendAuthCmd"}),
                std::vector<std::string>(
                    std::find(caseAdapter.calls.begin(), caseAdapter.calls.end(), "SendSetWPAPSKKeyCmd"),
                    std::find(caseAdapter.calls.begin(), caseAdapter.calls.end(), "RecvAuthRsp")));
        } else {
            EXPECT_THAT(caseErr.str(), HasSubstr(c.shown));
            EXPECT_EQ(0, caseAdapter.authSends);
            EXPECT_EQ(0, caseAdapter.pskSends);
        }
        EXPECT_EQ(std::string::npos, (caseOut.str() + caseErr.str()).find("correct horse"));
    }
}

// WPA3-SAE takes the passphrase itself (alone, or beside the key where a
// pre-shared key is offered too), OWE no secret; a 64-digit key cannot stand
// in for an SAE passphrase, nor any passphrase for OWE.
TEST_F(NeighbourhoodTest, WPA3AndOWEAreJoinedWithWhatEachTakes) {
    // Three more kinds beside the fixture's networks: a transition network that offers both
    // WPA2-PSK and SAE, a plain OWE network, and the open half of an OWE pair, whose scan record
    // says that it is not encrypted.
    adapter.scans[0].push_back(makeAP("tb-trans", 8, 20, AuthType_WEP));
    adapter.scans[0].push_back(makeAP("tb-owe", 9, 20, AuthType_WEP));
    adapter.scans[0].push_back(makeAP("tb-owe-pair", 10, 20));
    flags.reads[0].push_back(flagsLine("tb-trans", 8, "[WPA2-PSK+SAE-CCMP][ESS]"));
    flags.reads[0].push_back(flagsLine("tb-owe", 9, "[WPA2-OWE-CCMP][ESS]"));
    flags.reads[0].push_back(flagsLine("tb-owe-pair", 10, "[OWE-TRANS-OPEN][ESS]"));
    const std::string hexKey = "9df117eb2d60441bcf474ad13d7711be51a89dde8a1f0f979af29bbe7805e9d7";
    // The last two fields tell how the secret travels. For SAE alone the passphrase goes through
    // the hook and no key command is sent: 0 and true. The transition network gets both: 1 and
    // true. Given 64 hexadecimal digits, the same network gets the key alone and is joined as
    // WPA2: 1 and false.
    struct Case {
        std::vector<const char*> args;
        std::string secret;  // in the file, or typed at the prompt when no file is given
        int code;
        SecurityType type;
        const char* shown;  // the summary's label, or the failure's reason
        int pskSends;
        bool isPassphraseGiven;
    } cases[] = {
        {{"tb-sae", "--psk-file", "p"},
         "Quiet street 7",
         0,
         SecurityType_WPA2_PSK,
         "), wpa3-sae, in",
         0,
         true},
        {{"tb-sae"}, "Quiet street 7", 0, SecurityType_WPA2_PSK, "), wpa3-sae, in", 0, true},
        {{"tb-trans", "--psk-file", "p"},
         "Corner shop 42!",
         0,
         SecurityType_WPA2_PSK,
         "), wpa3-sae, in",
         1,
         true},
        {{"tb-trans", "--psk-file", "p"}, hexKey, 0, SecurityType_WPA2_PSK, "), wpa2-psk, in", 1, false},
        {{"tb-owe"}, "", 0, SecurityType_Open, "), owe, in", 0, false},
        {{"tb-owe-pair"}, "", 0, SecurityType_Open, "), owe, in", 0, false},
        {{"tb-sae", "--psk-file", "p"},
         hexKey,
         1,
         SecurityType_Open,
         "\"tb-sae\" is a WPA3-SAE network: SAE proves the passphrase itself, which a 64-digit key cannot "
         "stand "
         "for",
         0,
         false},
        {{"tb-owe", "--psk-file", "p"},
         "Corner shop 42!",
         1,
         SecurityType_Open,
         "\"tb-owe\" is an OWE network: --psk-file is for",
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + std::string(c.args.size() > 1 ? " --psk-file " : " ") + c.secret);
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = adapter.scans;
        caseAdapter.ipConfig = adapter.ipConfig;
        FakeKeySource caseKeys;
        caseKeys.fileKey = c.secret;
        // The row without --psk-file gets the same secret from the prompt, so the expectations
        // need not tell a file from typing.
        caseKeys.interactive = true;
        caseKeys.promptedKey = c.secret;
        // A new double for each row starts with nothing given, so a passphrase handed over in one
        // row cannot satisfy the next.
        FakeSaePasswords caseSae;
        std::ostringstream caseOut, caseErr;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "join");
        Progress progress(clock, caseErr);
        DeviceHooks caseHooks = hooks();
        caseHooks.sae = &caseSae;

        EXPECT_EQ(c.code, runJoin(RunContext(parse(args), clock, progress, Timing(), caseHooks), &caseAdapter,
                                  caseKeys, caseOut));

        EXPECT_THAT(c.code == 0 ? caseOut.str() : caseErr.str(), HasSubstr(c.shown));
        EXPECT_EQ(c.code == 0 ? 1 : 0, caseAdapter.authSends);
        if (c.code == 0) {
            EXPECT_EQ(c.type, caseAdapter.authRequest.m_SecurityType);
        }
        EXPECT_EQ(c.pskSends, caseAdapter.pskSends);
        // For the rows that are refused, and for OWE, nothing may have been handed over. The
        // 64-digit key must not turn up here either, as SAE would take it for a passphrase.
        EXPECT_EQ(c.isPassphraseGiven ? c.secret : "", caseSae.given);
        // An empty text is found at position 0 of any string, so the search makes sense only for a
        // row that has a secret.
        if (!c.secret.empty()) {
            EXPECT_EQ(std::string::npos, (caseOut.str() + caseErr.str()).find(c.secret));
        }
    }
}

// IEEE 802.11's test vector: the adapter gets the derived key, the request is
// not left to hold it, and no output holds the passphrase.
TEST_F(NeighbourhoodTest, APassphraseBecomesTheKeyOrIsAskedForWithoutEcho) {
    // The key depends on the name of the network as well as on the passphrase. The expected bytes
    // come out only for this name, so it cannot be changed without them.
    adapter.scans[0].push_back(makeAP("IEEE", 9, 20, AuthType_WEP));
    flags.reads[0].push_back(flagsLine("IEEE", 9, "[WPA2-PSK-CCMP][ESS]"));
    const UINT8 expected[32] = {0xf4, 0x2c, 0x6f, 0xc5, 0x2d, 0xf0, 0xeb, 0xef, 0x9e, 0xbb, 0x4b,
                                0x90, 0xb3, 0x8a, 0x5f, 0x90, 0x2e, 0x83, 0xfe, 0x1b, 0x13, 0x5a,
                                0x70, 0xe2, 0x3a, 0xed, 0x76, 0x2e, 0x97, 0x10, 0xa1, 0x2e};
    keys.interactive = true;
    keys.promptedKey = "password";
    Millis typing{20000};
    // Typing takes 20 s against a timeout of 10 s, so the WPA prompt is held to the same rule as
    // the WEP prompt: the time spent at it does not count.
    keys.onPrompt = [&] { clock.advance(typing); };

    ASSERT_EQ(0, join({"IEEE", "--timeout", "10"})) << err.str();

    EXPECT_EQ(1, keys.prompts);
    EXPECT_EQ(0, std::memcmp(expected, adapter.pskRequest.m_WPAPSKKey, 32));
    EXPECT_EQ(std::string::npos, (out.str() + err.str()).find("password"));

    // Without a terminal nothing is asked, and nothing reaches the adapter.
    FakeAdapter other(clock);
    other.scans = adapter.scans;
    // A default FakeKeySource has no terminal and no file is named, so there is no way left to get
    // a passphrase. The message has to name the two ways to give one.
    FakeKeySource noTerminal;
    Progress progress(clock, err);
    EXPECT_EQ(1, runJoin(RunContext(parse({"join", "tb-wpa2"}), clock, progress, Timing(), hooks()), &other,
                         noTerminal, out));
    EXPECT_THAT(lastLine(),
                HasSubstr("\"tb-wpa2\" is a WPA2-PSK network and needs its passphrase: give it with "
                          "--psk-file FILE, or --psk-file - on standard input"));
    EXPECT_EQ(0, other.pskSends);

    // A passphrase of the wrong shape is refused before the adapter hears of it; its text is not quoted.
    for (const char* bad : {"short", "\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c!!",
                            "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg"}) {
        // The three are wrong in different ways: 5 characters where a passphrase has at least 8,
        // 14 bytes of which 12 lie outside ASCII, and 64 characters that would be a key if the
        // last one, a g, were a hexadecimal digit.
        SCOPED_TRACE(bad);
        FakeAdapter third(clock);
        third.scans = adapter.scans;
        FakeKeySource file;
        file.fileKey = bad;
        std::ostringstream badErr;
        Progress badProgress(clock, badErr);
        EXPECT_EQ(1, runJoin(RunContext(parse({"join", "tb-wpa2", "--psk-file", "p"}), clock, badProgress,
                                        Timing(), hooks()),
                             &third, file, out));
        EXPECT_EQ(0, third.pskSends);
        EXPECT_EQ(std::string::npos, badErr.str().find(bad));
    }
}

// How often the file was opened for reading and closed again since the last call.
int readerClosesOf(int watch) {
    int closes = 0;
    // The kernel writes whole inotify_event records into the buffer and the loop reads them in
    // place, so the buffer needs the alignment of that type.
    alignas(inotify_event) char buffer[4096];
    // The descriptor is opened with IN_NONBLOCK, so once the queue is empty read returns -1 and
    // the loop ends instead of waiting. Reading takes the events out of the queue, which is why a
    // later call counts from there on.
    for (ssize_t n; (n = read(watch, buffer, sizeof(buffer))) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            // A descriptor opened for reading reports IN_CLOSE_NOWRITE when it closes. The test's
            // writer opens the pipe with O_WRONLY and reports IN_CLOSE_WRITE, so its close does
            // not count.
            closes += (event->mask & IN_CLOSE_NOWRITE) != 0 ? 1 : 0;
            // Records vary in size: the fixed part is followed by len bytes for a name. A step of
            // the fixed size alone would land inside that name whenever there is one.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return closes;
}

// A passphrase through a pipe (mkfifo p; echo ... >p &): the join opens it
// once, which wakes its one-shot writer, and waits for the line within
// --timeout; a writer that never comes times the join out, naming the pipe.
TEST_F(NeighbourhoodTest, APassphraseThroughAPipeIsReadOnceWithinTheTimeout) {
    wctest::TempDir dir;
    const std::string fifo = dir.path() + "/p";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // In the first row the writer comes 2 s into the wait, inside the bound of 5 s. The second has
    // a negative time, which ScriptedInputWait takes as never: it moves the clock to the bound and
    // reports nothing to read. The %s of the closing line is filled with the pipe's path.
    const struct {
        const char* name;
        Millis writerAfter;
        int code;
        const char* closing;
    } cases[] = {
        {"the writer comes late", Millis(2000), 0, ""},
        {"no writer comes", Millis(-1), 3,
         "wifi-connect: timed out after 5.0 s: key file %s: nothing wrote a line to it within 5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Opens between the closes, so that two closes do not fold into one event.
        ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN | IN_CLOSE), 0);
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = adapter.scans;
        ScriptedInputWait wait(clock);
        wait.writerAfter = c.writerAfter;
        wait.writer = [&fifo] {
            // Opening a pipe for writing with O_NONBLOCK fails with ENXIO while nobody has it open
            // for reading. A valid descriptor therefore also proves that the join was already
            // holding the pipe open when it began to wait.
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(fd, 0);
            // The line has 21 characters and its newline, 22 bytes in all. The newline matters,
            // since the reader waits for a whole line.
            ASSERT_EQ(22, write(fd, "correct horse battery\n", 22));
            close(fd);
        };
        err.str("");
        Progress progress(clock, err);
        // The bound of the read starts with the tool's clock and lasts as long as --timeout below.
        // The two 5 s have to agree, or the message would name a time other than the one at which
        // the join stops. The scripted wait moves the same fake clock, so no real time passes.
        ReadBound bound;
        bound.clock = &clock;
        bound.wait = &wait;
        bound.from = progress.started();
        bound.within = Millis(5000);
        SystemKeySource pipeKeys(-1, -1, bound);

        EXPECT_EQ(c.code,
                  runJoin(RunContext(parse({"join", "tb-wpa2", "--psk-file", fifo.c_str(), "--timeout", "5"}),
                                     clock, progress, Timing(), hooks()),
                          &caseAdapter, pipeKeys, out))
            << err.str();

        // A second open could find the writer gone and its line already read, and would then wait
        // in vain. One close by a reader means one open, in the run that times out as well.
        EXPECT_EQ(1, readerClosesOf(watch)) << "the pipe was opened more than once";
        close(watch);
        if (c.code == 0) {
            EXPECT_EQ(1, caseAdapter.pskSends);
        } else {
            char closing[256];
            std::snprintf(closing, sizeof(closing), c.closing, fifo.c_str());
            EXPECT_EQ(closing, lastLine());
            EXPECT_TRUE(caseAdapter.calls.empty());
        }
    }
}

// Whether `bytes` lie on this thread's stack between `from` and its top: in
// the frames of the caller and of everything that called it.
bool onStackAbove(const void* from, const std::string& bytes) {
    pthread_attr_t attributes;
    void* lowest = nullptr;
    std::size_t size = 0;
    // Without the bounds nothing can be searched. Returning false alone would read as "not found"
    // and let the caller pass, so a failure is recorded first.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        ADD_FAILURE() << "the stack's bounds are unknown";
        return false;
    }
    // This gives the lowest address of the stack and its size, so the sum is the end of the stack
    // where the oldest frames lie. As the stack grows downwards, the frames of the callers are
    // between the given address and that end.
    pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    const char* start = static_cast<const char*>(from);
    const char* top = static_cast<const char*>(lowest) + size;
    // memmem compares raw bytes of a given length. A text search would stop at the first zero
    // byte, which stack memory and a binary key may well contain.
    return memmem(start, static_cast<std::size_t>(top - start), bytes.data(), bytes.size()) != nullptr;
}

// While the DHCP client runs, the join holds no copy of the passphrase or of
// its key: the adapter has what it needs of them. The frames alive then (the
// join's and its callers') are searched for both; the secrets the test keeps
// are on the heap.
TEST_F(NeighbourhoodTest, NoCopyOfTheSecretsLivesOnTheStackThroughDhcp) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer moves locals off the stack and poisons what lies
    // between frames: the search means nothing there, the plain build runs it.
    GTEST_SKIP() << "the stack is the address sanitizer's";
#endif
    // The search hooks into the call that starts DHCP, because at that moment the frames of the
    // join are still alive beneath it. It then passes the call on to FakeAdapter, so the command
    // state machine goes on as usual and the join can finish.
    struct Searching : FakeAdapter {
        using FakeAdapter::FakeAdapter;
        std::vector<std::pair<std::string, std::string>> secrets;  // name, bytes
        std::vector<std::string> found;
        WiFiCmdResult SendIPConfigCmd(WiFiIPConfig* request) override {
            // A local of this method marks the lower end of the search. Its frame is younger than
            // those of the join, so everything from its address upwards includes them; volatile
            // keeps the variable in memory.
            volatile char here = 0;
            for (const auto& secret : secrets) {
                if (onStackAbove(const_cast<const char*>(&here), secret.second)) {
                    found.push_back(secret.first);
                }
            }
            return FakeAdapter::SendIPConfigCmd(request);
        }
    };
    // At 28 characters the text is longer than the buffer that common string libraries keep inside
    // the object, so its bytes lie on the heap. A short passphrase would sit in this test's own
    // frame and be found there.
    const std::string passphrase = "correct horse battery staple";
    // The expected key is held through a pointer for the same reason: as a local it would be a
    // copy on the stack that the search reports. Its bytes then go into a string of 32, again too
    // long for the inner buffer.
    auto key = std::make_unique<PreSharedKey>();
    std::string why;
    ASSERT_TRUE(derivePreSharedKey(passphrase.data(), passphrase.size(),
                                   reinterpret_cast<const unsigned char*>("tb-wpa2"), 7, *key, why));
    const std::string keyBytes(reinterpret_cast<const char*>(key->data()), PreSharedKey::kLength);
    wctest::TempDir dir;
    const std::string file = dir.path() + "/passphrase";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(static_cast<ssize_t>(passphrase.size() + 1),
              write(fd, (passphrase + "\n").c_str(), passphrase.size() + 1));
    close(fd);
    // Both sources are tried, because the secret takes a different way through the join: read from
    // a file before the scan, or typed once the scan has named the network.
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "--psk-file, its key derived while the scan runs" : "the prompt");
        // FakeAdapter keeps the last key request as a member. As a local of the test, the adapter
        // itself would put the key on the stack and the search would find it there.
        auto searching = std::make_unique<Searching>(clock);
        searching->scans = adapter.scans;
        searching->secrets = {{"the passphrase", passphrase}, {"the key", keyBytes}};
        auto typed = std::make_unique<FakeKeySource>();
        typed->interactive = true;
        typed->promptedKey = passphrase;
        SystemKeySource files(-1, -1);
        KeySource& source = fromFile ? static_cast<KeySource&>(files) : *typed;
        std::vector<const char*> args = {"join", "tb-wpa2"};
        if (fromFile) {
            args.push_back("--psk-file");
            args.push_back(file.c_str());
        }
        Progress progress(clock, err);

        ASSERT_EQ(0, runJoin(RunContext(parse(args), clock, progress, Timing(), hooks()), searching.get(),
                             source, out))
            << err.str();

        // The search counts only if the join handled the real secrets. That the adapter received
        // exactly the derived key shows that the bytes looked for are the ones the join had.
        EXPECT_EQ(0, std::memcmp(keyBytes.data(), searching->pskRequest.m_WPAPSKKey, PreSharedKey::kLength));
        EXPECT_THAT(searching->found, ::testing::IsEmpty()) << "on the stack through DHCP";
    }
}

// A wrong key, a network out of reach or refusing, and a supplicant that
// failed are told apart, as the device layer saw them; without its word the
// passphrase is not blamed.
TEST_F(NeighbourhoodTest, AFailedWPAJoinSaysWhatTheDeviceLayerSaw) {
    const std::string socket = " (control socket /var/run/wpa_supplicant/eth1)";
    const struct {
        JoinVerdict verdict;
        std::string reason;
    } cases[] = {
        {JoinVerdict::WrongKey,
         "authentication failed: \"tb-wpa2\" did not take the key (is the passphrase right?)"},
        {JoinVerdict::NotFound,
         "\"tb-wpa2\" could not be reached: the supplicant no longer finds it (out of range or switched "
         "off?)"},
        {JoinVerdict::NoAnswer,
         "\"tb-wpa2\" could not be reached: its access point does not answer (out of range?)"},
        {JoinVerdict::Refused,
         "\"tb-wpa2\" refused the association: its access point turns this station away"},
        {JoinVerdict::Disabled, "the supplicant gave up on \"tb-wpa2\" without saying why"},
        {JoinVerdict::SupplicantGone, "the supplicant went away during the join" + socket},
        {JoinVerdict::SupplicantRestarted,
         "the supplicant restarted during the join and lost its network" + socket},
        {JoinVerdict::SupplicantSilent, "the supplicant stopped answering during the join" + socket},
        {JoinVerdict::WrongPassword,
         "authentication failed: \"tb-wpa2\" did not take the password (is the passphrase right?)"},
        {JoinVerdict::NotOffered, "\"tb-wpa2\" offers no key management that this device can join"},
        {JoinVerdict::Unknown, "authentication failed: WIFICMD_FAILED"},
    };
    keys.fileKey = "not the passphrase";
    // The double reports the failed authentication in the same way for each row; the message can
    // differ only through the verdict that the hook returns. With JoinVerdict::Unknown there is no
    // cause to name, and the plain result code is shown.
    adapter.authVerdict = WIFICMD_FAILED;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        err.str("");
        verdicts.verdict = c.verdict;
        EXPECT_EQ(1, join({"tb-wpa2", "--psk-file", "p"}));
        EXPECT_THAT(lastLine(), HasSubstr(": " + c.reason));
        // The word may appear just for the two verdicts that concern the secret. A user whose
        // network is out of range would otherwise start to change a passphrase that is right.
        EXPECT_EQ(c.verdict == JoinVerdict::WrongKey || c.verdict == JoinVerdict::WrongPassword ? 1 : 0,
                  countOf("passphrase"));
        EXPECT_EQ(0, countOf("requesting an IP configuration"));
    }

    // Out of time, the join says what it had met, and blames nothing it had not.
    for (JoinVerdict verdict : {JoinVerdict::Unknown, JoinVerdict::NotFound}) {
        FakeAdapter late(clock);
        late.scans = adapter.scans;
        late.authPollsToAssociate = -1;
        err.str("");
        verdicts.verdict = verdict;
        Progress progress(clock, err);
        EXPECT_EQ(3, runJoin(RunContext(parse({"join", "tb-wpa2", "--psk-file", "p", "--timeout", "8"}),
                                        clock, progress, Timing(), hooks()),
                             &late, keys, out));
        EXPECT_THAT(lastLine(), HasSubstr("no association with \"tb-wpa2\" within 8 s"));
        EXPECT_EQ(verdict == JoinVerdict::NotFound ? 1 : 0,
                  countOf(" (the supplicant does not find it: out of range or switched off?)"));
        EXPECT_EQ(0, countOf("passphrase"));
    }
}

// Open and WEP joins go through the supplicant too: its verdicts end them
// as they end a WPA join. On the driver's path there are none to hear.
// Each 802.1X verdict its own message: a refused server never suggests a
// wrong password, a refused password never blames a certificate.
TEST_F(NeighbourhoodTest, AFailedEnterpriseJoinNamesItsOwnFault) {
    enum Blames { Password, Certificate, Neither };
    const struct {
        JoinVerdict verdict;
        const char* reason;
        Blames blames;
    } cases[] = {
        {JoinVerdict::EAPRefused,
         "the authentication server of \"tb-eap\" refused the identity or the password (are --identity and "
         "the "
         "password right?)",
         Password},
        {JoinVerdict::ServerUntrusted,
         "the server of \"tb-eap\" is not the one given (its certificate is not signed by --ca-cert, or not "
         "the "
         "one --server-cert-sha256 names); no password was sent",
         Certificate},
        {JoinVerdict::ServerNameMismatch,
         "the server of \"tb-eap\" has a certificate for another name than --server-domain", Certificate},
        {JoinVerdict::CertificateExpired, "a certificate of the exchange with \"tb-eap\" has expired",
         Certificate},
        {JoinVerdict::ClientCertRefused,
         "the authentication server of \"tb-eap\" refused the client certificate", Certificate},
        {JoinVerdict::AuthServerSilent, "but its authentication server does not answer", Neither},
        {JoinVerdict::MethodNotOffered, "does not offer the --eap method asked for", Neither},
    };
    FakeEapCredentials eap;
    keys.fileKey = "the password";
    adapter.authVerdict = WIFICMD_FAILED;
    // Each closing line goes into the set, where equal lines fall together. Seven verdicts must
    // leave seven entries, so two that share a message fail the check at the end.
    std::set<std::string> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        err.str("");
        verdicts.verdict = c.verdict;
        Progress progress(clock, err);
        DeviceHooks caseHooks = hooks();
        caseHooks.eap = &eap;
        EXPECT_EQ(1, runJoin(RunContext(parse({"join", "tb-eap", "--eap", "peap", "--identity", "alice",
                                               "--ca-cert", "/ca.pem", "--password-file", "p"}),
                                        clock, progress, Timing(), caseHooks),
                             &adapter, keys, out));
        const std::string line = lastLine();
        EXPECT_THAT(line, HasSubstr(c.reason));
        shown.insert(line);
        // The search is for "password right" and not for "password", because the message about an
        // untrusted server also has that word when it says that none was sent.
        EXPECT_EQ(c.blames == Password, line.find("password right") != std::string::npos);
        EXPECT_EQ(c.blames == Certificate, line.find("certificate") != std::string::npos);
        EXPECT_EQ(0, countOf("requesting an IP configuration"));
    }
    EXPECT_EQ(std::size(cases), shown.size()) << "two verdicts read alike";
}

TEST_F(NeighbourhoodTest, AnOpenOrWepJoinSaysWhatTheSupplicantSaw) {
    const struct {
        std::vector<const char*> args;
        JoinVerdict verdict;
        std::string reason;
    } cases[] = {
        {{"tb-wep40", "--shared", "--wep-key-file", "k"},
         JoinVerdict::SharedKeyRefused,
         "authentication failed: \"tb-wep40\" did not take the WEP key (shared-key authentication refused: "
         "is "
         "the WEP key right?)"},
        {{"tb-wep40", "--wep-key-file", "k"},
         JoinVerdict::SharedKeyRefused,
         "\"tb-wep40\" did not take the WEP key (shared-key authentication refused"},
        {{"tb-open"},
         JoinVerdict::NotFound,
         "\"tb-open\" could not be reached: the supplicant no longer finds it (out of range or switched "
         "off?)"},
        {{"tb-open"},
         JoinVerdict::NoAnswer,
         "\"tb-open\" could not be reached: its access point does not answer"},
        // A hidden network is found by its name: the name may be what is wrong.
        {{"tb-hiddden", "--hidden"},
         JoinVerdict::NotFound,
         "\"tb-hiddden\" could not be reached: the hidden network may be out of range or its name wrong"},
        {{"tb-wep40", "--wep-key-file", "k"},
         JoinVerdict::SupplicantRestarted,
         "the supplicant restarted during the join and lost its network (control socket "
         "/var/run/wpa_supplicant/eth1)"},
        {{"tb-adhoc"}, JoinVerdict::SupplicantSilent, "the supplicant stopped answering during the join"},
        {{"tb-wep40", "--wext", "--shared", "--wep-key-file", "k"},
         JoinVerdict::SharedKeyRefused,
         "authentication failed: WIFICMD_FAILED"},
        {{"tb-open", "--wext"}, JoinVerdict::NotFound, "authentication failed: WIFICMD_FAILED"},
    };
    // Five characters, a valid WEP key, so that no row fails on the form of the key before it
    // reaches the authentication.
    keys.fileKey = "k4Z!q";
    adapter.authVerdict = WIFICMD_FAILED;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        err.str("");
        verdicts.verdict = c.verdict;
        // Comparing with a std::string makes std::find compare the text; with a plain literal it
        // would compare pointers.
        const bool wext = std::find(c.args.begin(), c.args.end(), std::string("--wext")) != c.args.end();
        EXPECT_EQ(1, join(c.args));
        EXPECT_THAT(lastLine(), HasSubstr(": " + c.reason));
        // The hint needs both the verdict and the path. With --wext the same verdict is set in the
        // double, but the join does not use it there, so the message stays at the plain result
        // code.
        EXPECT_EQ(c.verdict == JoinVerdict::SharedKeyRefused && !wext ? 1 : 0,
                  countOf("is the WEP key right?"))
            << "only a refused shared key blames the key";
        EXPECT_EQ(0, countOf("passphrase"));
    }

    // Out of time, the join says what it had met.
    FakeAdapter late(clock);
    late.scans = adapter.scans;
    late.authPollsToAssociate = -1;
    verdicts.verdict = JoinVerdict::SharedKeyRefused;
    err.str("");
    Progress lateProgress(clock, err);
    EXPECT_EQ(3, runJoin(RunContext(parse({"join", "tb-wep40", "--wep-key-file", "k", "--timeout", "8"}),
                                    clock, lateProgress, Timing(), hooks()),
                         &late, keys, out));
    EXPECT_THAT(lastLine(), HasSubstr("no association with \"tb-wep40\" within 8 s (its access point refuses "
                                      "the shared key: is the WEP key right?)"));

    // A key that opens no traffic on an open-system association shows only at DHCP.
    FakeAdapter silent(clock);
    // Here authentication and association succeed and just the lease fails. There is no verdict to
    // go by, so the question about the WEP key rests on the join having used one.
    silent.scans = adapter.scans;
    silent.ipResult = WIFICMD_FAILED;
    verdicts.verdict = JoinVerdict::Unknown;
    err.str("");
    Progress progress(clock, err);
    EXPECT_EQ(1, runJoin(RunContext(parse({"join", "tb-wep40", "--wep-key-file", "k"}), clock, progress,
                                    Timing(), hooks()),
                         &silent, keys, out));
    EXPECT_THAT(lastLine(),
                HasSubstr("no IP address: \"tb-wep40\" gave no DHCP lease (is the WEP key right?)"));
}

// --wext takes the driver's path, which knows open and WEP networks only;
// a hidden join there is answered without its association being seen.
TEST_F(NeighbourhoodTest, TheDriversPathJoinsOpenAndWepNetworksOnly) {
    adapter.scans[0].push_back(makeAP("tb-owe", 9, 20, AuthType_WEP));
    adapter.scans[0].push_back(makeAP("tb-owe-pair", 10, 20));
    flags.reads[0].push_back(flagsLine("tb-owe", 9, "[WPA2-OWE-CCMP][ESS]"));
    flags.reads[0].push_back(flagsLine("tb-owe-pair", 10, "[OWE-TRANS-OPEN][ESS]"));
    // These labels come from the flags alone. "tb-owe-pair" shows why: its scan record says that
    // it is open, and it is still refused, since its flags mark it as part of an OWE pair.
    const struct {
        const char* ssid;
        const char* label;
    } refused[] = {{"tb-wpa2", "a WPA2-PSK"},
                   {"tb-sae", "a WPA3-SAE"},
                   {"tb-owe", "an OWE"},
                   {"tb-owe-pair", "an open/OWE"},
                   {"\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", "a WPA/WPA2-PSK"}};
    // A prompt would be possible, so the zero prompts below show that the refusal comes first:
    // nobody is asked for a passphrase that the chosen path could not use.
    keys.interactive = true;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.ssid);
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = adapter.scans;
        std::ostringstream caseErr;
        Progress progress(clock, caseErr);
        EXPECT_EQ(1,
                  runJoin(RunContext(parse({"join", r.ssid, "--wext"}), clock, progress, Timing(), hooks()),
                          &caseAdapter, keys, out));
        EXPECT_THAT(caseErr.str(),
                    HasSubstr(std::string(" is ") + r.label +
                              " network, which only the supplicant joins: --wext is for open and "
                              "WEP networks, join it without --wext"));
        EXPECT_EQ(0, caseAdapter.authSends);
        EXPECT_EQ(0, keys.prompts);
    }

    keys.fileKey = "k4Z!q";
    ASSERT_EQ(0, join({"tb-wep40", "--wext", "--wep-key-file", "k"})) << err.str();
    EXPECT_EQ(SecurityType_Both, adapter.authRequest.m_SecurityType);
    EXPECT_THAT(out.str(), HasSubstr("joined \"tb-wep40\" (02:00:00:00:00:04), wep, in"));

    // A hidden join: the nameless OWE network is no stand-in on the driver's path.
    const struct {
        bool wext;
        UINT8 chosen;
        const char* said;
    } hidden[] = {{true, 9, "authenticated (a hidden network's association is not checked)"},
                  {false, 10, "associated\n"}};
    for (const auto& h : hidden) {
        SCOPED_TRACE(h.wext ? "--wext" : "the supplicant's path");
        FakeAdapter caseAdapter(clock);
        caseAdapter.scans = {{makeAP("", 10, 99, AuthType_WEP), makeAP("", 9, 20)}};
        flags.reads = {{flagsLine("", 10, "[WPA2-OWE-CCMP][ESS]"), flagsLine("", 9, "[ESS]")}};
        flags.count = 0;
        std::ostringstream caseErr;
        Progress progress(clock, caseErr);
        std::vector<const char*> args = {"join", "Secret", "--hidden"};
        if (h.wext) {
            args.push_back("--wext");
        }
        EXPECT_EQ(
            0, runJoin(RunContext(parse(args), clock, progress, Timing(), hooks()), &caseAdapter, keys, out))
            << caseErr.str();
        EXPECT_EQ(h.chosen, caseAdapter.authRequest.m_BSSID[5]);
        // The bracket and the blank close the time stamp, so the text has to stand at the start of
        // the message. "associated" inside a longer line would not match.
        EXPECT_THAT(caseErr.str(), HasSubstr("] " + std::string(h.said)));
    }
}

TEST_F(NeighbourhoodTest, AWepJoinWithoutSharedLetsTheDriverTakeEitherAlgorithm) {
    keys.fileKey = "k4Z!q";
    // Without --shared the request leaves the algorithm open, so a network that accepts just one
    // of the two can be joined without the user knowing which.
    ASSERT_EQ(0, join({"tb-wep40", "--wep-key-file", "k"})) << err.str();
    EXPECT_EQ(SecurityType_Both, adapter.authRequest.m_SecurityType);
    EXPECT_THAT(err.str(), HasSubstr("authenticating (WEP, open system or shared key)"));
    EXPECT_THAT(out.str(), HasSubstr("joined \"tb-wep40\" (02:00:00:00:00:04), wep, in"));
}

// The driver's path answers a hidden join after a fixed second; the
// supplicant's waits for the association as for any other.
TEST_F(CommandTest, AHiddenJoinIsNotStartedWhenItsSecondOfAuthenticationWouldPassTheBound) {
    adapter.scans = {{makeAP("Other", 1, 60)}};
    // Three scans of 1.2 s take at least 3.6 s of the 4 s. The 0.4 s left are less than the fixed
    // second of a hidden authentication on the driver's path, so it must not be started: the call
    // blocks and would end after the deadline.
    adapter.scanWaitPolls = 12;  // each scan takes 1.2 s
    Millis start = clock.now();

    EXPECT_EQ(3, join({"Secret", "--hidden", "--wext", "--timeout", "4"}));

    EXPECT_LE((clock.now() - start).count(), 4000);
    EXPECT_EQ(0, adapter.authSends);
    EXPECT_THAT(lastLine(), HasSubstr("no time left to authenticate"));

    FakeAdapter supplicants(clock);
    supplicants.scans = adapter.scans;
    supplicants.scanWaitPolls = 12;
    Progress progress(clock, err);
    // The exit code is left aside here. What counts is that the same timing on the supplicant's
    // path does start the authentication, since that path can stop waiting at the deadline.
    runJoin(RunContext(parse({"join", "Secret", "--hidden", "--timeout", "4"}), clock, progress, Timing(),
                       hooks()),
            &supplicants, keys, out);
    EXPECT_EQ(1, supplicants.authSends);
}

TEST_F(CommandTest, AJoinThatGetsNoLeaseNamesTheDhcpStepAndForAHiddenNetworkWhy) {
    // The same failure of DHCP gets a reason that depends on what the join knows. On the driver's
    // path a hidden network was never seen to associate, so range and name are in doubt. On the
    // supplicant's path the association was seen and the plain message stays. Where a WEP key was
    // used, the key is questioned.
    struct Case {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{"Cafe"}, "no IP address: \"Cafe\" gave no DHCP lease: WIFICMD_FAILED"},
        {{"Nowhere", "--hidden", "--wext"},
         "no IP address: no DHCP lease from the hidden network \"Nowhere\": the hidden network may be out of "
         "range "
         "or its name wrong"},
        // The supplicant's path has seen the association.
        {{"Nowhere", "--hidden"}, "no IP address: \"Nowhere\" gave no DHCP lease: WIFICMD_FAILED"},
        {{"Cafe", "--wep-key-file", "k"},
         "no IP address: \"Cafe\" gave no DHCP lease (is the WEP key right?): WIFICMD_FAILED"},
    };
    keys.fileKey = "k4Z!q";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        FakeAdapter caseAdapter(clock);
        // "Nowhere" is in no scan, so the two hidden rows go on with the name alone, without an
        // access point to point to.
        caseAdapter.scans = {{makeAP("Cafe", 1, 60)}};
        caseAdapter.ipResult = WIFICMD_FAILED;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "join");
        std::ostringstream caseOut, caseErr;
        Progress progress(clock, caseErr);

        EXPECT_EQ(1, runJoin(RunContext(parse(args), clock, progress), &caseAdapter, keys, caseOut));

        EXPECT_THAT(caseErr.str(), HasSubstr(c.reason));
    }
}

// A --wext join that fails before its authentication takes back what it gave
// the driver; one that has given nothing, one on the supplicant's path and
// one that succeeds leave the driver alone.
TEST_F(CommandTest, AFailedJoinOfTheDriversPathResetsTheDriver) {
    // The last field is true only where two things meet: the join took the driver's path and had
    // given the driver something before it failed. "No such network" ends at the scan, so there is
    // nothing to take back although a key was at hand.
    const struct {
        const char* name;
        std::vector<const char*> args;
        void (*script)(FakeAdapter&);
        int code;
        bool isReset;
    } cases[] = {
        {"no association",
         {"Cafe", "--wext", "--wep-key-file", "k", "--timeout", "4"},
         [](FakeAdapter& a) { a.authPollsToAssociate = -1; },
         3,
         true},
        {"the settings refused",
         {"Cafe", "--wext", "--wep-key-file", "k"},
         [](FakeAdapter& a) { a.authSendResult = WIFICMD_FAILED; },
         1,
         true},
        {"no such network", {"Other", "--wext", "--wep-key-file", "k"}, [](FakeAdapter&) {}, 1, false},
        {"the supplicant's path",
         {"Cafe", "--wep-key-file", "k", "--timeout", "4"},
         [](FakeAdapter& a) { a.authPollsToAssociate = -1; },
         3,
         false},
        {"joined", {"Cafe", "--wext", "--wep-key-file", "k"}, [](FakeAdapter&) {}, 0, false},
    };
    keys.fileKey = "k4Z!q";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter caseAdapter{clock};
        caseAdapter.scans = {{makeAP("Cafe", 1, 60, AuthType_WEP)}};
        c.script(caseAdapter);
        // The reset double is tied to this row's adapter, and its "driver reset" appears among the
        // adapter's own steps. That makes its place relative to the other calls visible, not just
        // the fact that it happened.
        FakeDriverReset reset(caseAdapter);
        DeviceHooks h = hooks();
        h.driverReset = &reset;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "join");
        err.str("");
        Progress progress(clock, err);

        EXPECT_EQ(c.code,
                  runJoin(RunContext(parse(args), clock, progress, Timing(), h), &caseAdapter, keys, out))
            << err.str();

        const std::vector<std::string> steps = caseAdapter.steps();
        EXPECT_EQ(c.isReset ? 1 : 0, std::count(steps.begin(), steps.end(), "driver reset"));
        if (c.isReset) {
            // Any command after the reset would give the driver new settings again, so the reset
            // has to close the list.
            EXPECT_EQ("driver reset", steps.back()) << "the reset comes last";
        }
    }
}

}  // namespace
}  // namespace wificonnect
