/*
 * Drives the console against the real kernel, with the loopback device, with names that belong to
 * no interface, and with no descriptor left, to fix its return values and texts on failure.
 * refusalReason() puts the same request to the kernel directly, and setFailure() wraps the reason
 * in the two error lines, so the expected text follows the kernel the test runs on. The tests join
 * these texts in call order and compare them with the captured stderr. The setters fail with -5,
 * while checkIntf() and isAssociated() answer false.
 */
#include "wext_console_class.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iwlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// This host has no wireless interface: these are the console's failure paths.
// The success paths run on the simulated radio.
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Builds both lines of one refusal. The reason goes in without a full stop, which is added here,
// and the device name must be given as the error line shows it.
std::string setFailure(const char* request, const char* code, const std::string& device, const char* reason) {
    return std::string("Error for wireless request \"") + request + "\" (" + code + ") :\n" +
           "    SET failed on device " + device + " ; " + reason + ".\n";
}

// What the kernel says to the request: ENODEV where wireless extensions are
// built in, ENOTTY where they are not.
std::string refusalReason(const char* ifname, unsigned long request) {
    int skfd = iw_sockets_open();
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    // A name of 16 characters or more fills the field without a terminator; the field has a fixed
    // width, so that is allowed.
    std::strncpy(wrq.ifr_name, ifname, IFNAMSIZ);
    int result = ioctl(skfd, request, &wrq);
    // Saved before close(), which may overwrite errno.
    int error = errno;
    close(skfd);
    // An accepted request yields a word that matches no error text, so a comparison with the
    // console's refusal fails visibly.
    return result < 0 ? std::strerror(error) : "accepted";
}

TEST(WextConsole, LoopbackIsNotWireless) {
    // The device exists, so the answer depends on its lack of wireless support and not on an
    // unknown name.
    wext_console console("lo");
    CaptureStdout();
    EXPECT_FALSE(console.checkIntf());
    EXPECT_EQ("lo is NOT an wireless interface\n", GetCapturedStdout());
    EXPECT_FALSE(console.isAssociated());
}

TEST(WextConsole, RefusedRequestsWriteTheTwoErrorLines) {
    const char* const kDevice = "wcnone0";  // no such interface
    wext_console console(kDevice);
    char ssid[] = "cafe";
    char key[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d";

    CaptureStderr();
    CaptureStdout();
    EXPECT_EQ(-5, console.setssid(ssid));
    EXPECT_EQ(-5, console.setwepkey(key));
    EXPECT_EQ(-5, console.setwepkey(key, 13));
    EXPECT_EQ(-5, console.setkeyoff());
    EXPECT_EQ(-5, console.setmode(wext_console::MODE_ADHOC));
    EXPECT_EQ(-5, console.setauthalg(wext_console::AUTH_EITHER));
    // A failed isAssociated() prints nothing on either stream, so the expected stderr below holds
    // the refusals of the setters alone.
    EXPECT_FALSE(console.isAssociated());
    EXPECT_EQ("", GetCapturedStdout());
    const std::string essidReason = refusalReason(kDevice, SIOCSIWESSID);
    const std::string encodeReason = refusalReason(kDevice, SIOCSIWENCODE);
    const std::string modeReason = refusalReason(kDevice, SIOCSIWMODE);
    const std::string authReason = refusalReason(kDevice, SIOCSIWAUTH);
    // "Set Encode" appears three times because both key calls and setkeyoff() use the same
    // request.
    EXPECT_EQ(setFailure("Set ESSID", "8B1A", kDevice, essidReason.c_str()) +
                  setFailure("Set Encode", "8B2A", kDevice, encodeReason.c_str()) +
                  setFailure("Set Encode", "8B2A", kDevice, encodeReason.c_str()) +
                  setFailure("Set Encode", "8B2A", kDevice, encodeReason.c_str()) +
                  setFailure("Set Mode", "8B06", kDevice, modeReason.c_str()) +
                  setFailure("Set Auth", "8B32", kDevice, authReason.c_str()),
              GetCapturedStderr());
}

// The reason is whatever the kernel said, on lo too.
TEST(WextConsole, RefusalReasonIsTheKernelsErrno) {
    wext_console console("lo");
    char ssid[] = "";
    CaptureStderr();
    EXPECT_EQ(-5, console.setssid(ssid));
    EXPECT_EQ(setFailure("Set ESSID", "8B1A", "lo", refusalReason("lo", SIOCSIWESSID).c_str()),
              GetCapturedStderr());
}

TEST(WextConsole, NullOrOversizedArgumentsAreRefusedWithoutARequest) {
    wext_console console("wcnone0");
    char key[] = "12345";
    CaptureStderr();
    EXPECT_EQ(-5, console.setssid(nullptr));
    EXPECT_EQ(-5, console.setwepkey(nullptr));
    EXPECT_EQ(-5, console.setwepkey(key, -1));
    // One more than the largest key the kernel interface takes. The array holds only 6 bytes, so
    // the length has to be refused before any key byte is read.
    EXPECT_EQ(-5, console.setwepkey(key, IW_ENCODING_TOKEN_MAX + 1));
    const std::string errors = GetCapturedStderr();
    // The reason is EINVAL, whereas the kernel would answer ENODEV or ENOTTY for this device. The
    // text therefore shows that the refusal came from the console's own check, before a request
    // went out.
    const std::string reason = std::strerror(EINVAL);
    EXPECT_EQ(setFailure("Set ESSID", "8B1A", "wcnone0", reason.c_str()) +
                  setFailure("Set Encode", "8B2A", "wcnone0", reason.c_str()) +
                  setFailure("Set Encode", "8B2A", "wcnone0", reason.c_str()) +
                  setFailure("Set Encode", "8B2A", "wcnone0", reason.c_str()),
              errors);
}

// Requests carry 16 characters of the name; the probe line names it whole,
// the error line its first 16 characters.
TEST(WextConsole, LongInterfaceNames) {
    // The first name is exactly 16 characters and fills the request field without a NUL; the
    // second is 36 characters long and must be cut.
    for (const std::string& name :
         {std::string("abcdefghijklmnop"), std::string("abcdefghijklmnopqrstuvwxyz0123456789")}) {
        wext_console console(name.c_str());
        char ssid[] = "x";
        CaptureStdout();
        CaptureStderr();
        EXPECT_FALSE(console.checkIntf());
        EXPECT_EQ(-5, console.setssid(ssid));
        EXPECT_FALSE(console.isAssociated());
        const std::string errors = GetCapturedStderr();
        EXPECT_EQ(name + " is NOT an wireless interface\n", GetCapturedStdout());
        EXPECT_NE(std::string::npos, errors.find("    SET failed on device abcdefghijklmnop ; ")) << errors;
        // The q would be the 17th character, so finding it would mean that the error line went
        // past the cut.
        EXPECT_EQ(std::string::npos, errors.find("abcdefghijklmnopq")) << errors;
    }
}

TEST(WextConsole, BasicConfigOfANonWirelessInterface) {
    int skfd = iw_sockets_open();
    ASSERT_GE(skfd, 0);
    wireless_config info;
    std::memset(&info, 0x5a, sizeof info);
    // The free function reports failure as -1, unlike the console's setters with their -5.
    EXPECT_EQ(-1, iw_get_basic_config_modified(skfd, "lo", &info));
    const wireless_config zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &info, sizeof info)) << "the record is cleared first";
    iw_sockets_close(skfd);
}

// With every descriptor in use the socket cannot be opened; construction still
// completes and every request fails the documented way.
TEST(WextConsole, WithoutASocket) {
    // open() returns the lowest free descriptor, so every number below probe is in use. The number
    // itself becomes the limit used below.
    int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    rlimit tight = saved;
    // Descriptors must be below the soft limit. If 0 to 4 are in use, probe is 5 and a limit of 5
    // leaves no number to hand out. The hard limit keeps its value, so the soft one can be raised
    // again.
    tight.rlim_cur = static_cast<rlim_t>(probe);

    CaptureStderr();  // opens its own descriptors, so first
    CaptureStdout();
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &tight));
    wext_console* console = new wext_console("eth1");
    // Restored right after construction, which is when the socket is opened. The later calls thus
    // fail for want of a socket and not because the limit is still tight.
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
    char ssid[] = "cafe";
    char key[] = "12345";
    EXPECT_FALSE(console->checkIntf());
    EXPECT_EQ(-5, console->setssid(ssid));
    EXPECT_EQ(-5, console->setwepkey(key));
    EXPECT_FALSE(console->isAssociated());
    delete console;
    const std::string out = GetCapturedStdout();
    const std::string errors = GetCapturedStderr();

    EXPECT_EQ("eth1 is NOT an wireless interface\n", out);
    // EBADF is the kernel's answer to a request on an invalid descriptor.
    const std::string reason = std::strerror(EBADF);
    const std::string refusals = setFailure("Set ESSID", "8B1A", "eth1", reason.c_str()) +
                                 setFailure("Set Encode", "8B2A", "eth1", reason.c_str());
    // The library tries several address families; the reason is the last one's.
    ASSERT_GT(errors.size(), refusals.size());
    // The refusals are compared from the end, because the socket message before them has a reason
    // that varies. The size check above keeps the unsigned subtraction from wrapping.
    EXPECT_EQ(refusals, errors.substr(errors.size() - refusals.size()));
    const std::string socketLine = errors.substr(0, errors.size() - refusals.size());
    EXPECT_EQ(0u, socketLine.find("socket: ")) << errors;
    // The first newline is also the last character, so the text before the refusals is exactly one
    // line.
    EXPECT_EQ(socketLine.size() - 1, socketLine.find('\n')) << errors;
    // "socket: " and the newline make 9 characters, so a size above 10 means that a reason is
    // present.
    EXPECT_GT(socketLine.size(), 10u) << errors;
}

}  // namespace
