/*
 * Checks that UpdaterProxyImp passes its operations to the one Updater it creates, and that
 * results come back unchanged. The recording updater is linked in, so a test sets answers in
 * g_Recording, calls the proxy, then compares the recorded text and the returned value. Most of
 * the operations go through one table that runs under two different sets of answers. Construction,
 * failure, out-parameters, BreakUpdating and direct field access have tests of their own, since
 * one recorded line and one result cannot describe them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingUpdater.h"
#include "UpdaterProxyImp.h"

namespace {

// The tests compare only the address of this object; the overrides exist because an abstract class
// cannot be instantiated.
class FakeFunction : public XMLFunction {
public:
    XML_FNID GetID() const override { return FNID_WIFI_FUNCTIONS; }
    BOOL IsEnabled() const override { return TRUE; }
};

class FakeError : public XMLError {
public:
    UINT32 GetCode() const override { return 0; }
    const CHAR* GetText() const override { return ""; }
};

// An invented address that points at no object. The recording updater merely stores and prints it,
// so it must never be dereferenced.
MainApp* const APP = reinterpret_cast<MainApp*>(0x5a5a00);
const CHAR URL[] = "http://config.example/update.xml";
const CHAR FILENAME[] = "settings.cfg";

class UpdaterProxyTest : public testing::Test {
protected:
    // The recording is reset before the proxy is built, because building it sets pLive. The
    // constructor's own entry is then cleared, so that each test sees only the calls it makes.
    void SetUp() override {
        g_Recording = UpdaterRecording();
        m_pProxy = new UpdaterProxyImp(APP);
        ASSERT_NE(g_Recording.pLive, nullptr);
        g_Recording.calls.clear();
    }
    // GoogleTest runs this even after a failed assertion in SetUp or in the test body, so the
    // proxy is released on those paths too.
    void TearDown() override { delete m_pProxy; }

    UpdaterProxy& proxy() { return *m_pProxy; }

    UpdaterProxy* m_pProxy = nullptr;
};

// Does without the fixture, because SetUp would already have created a proxy and wiped the
// constructor's entry that is checked here.
TEST(UpdaterProxyLife, OwnsOneUpdaterForItsLife) {
    g_Recording = UpdaterRecording();
    UpdaterProxy* proxy = new UpdaterProxyImp(APP);
    EXPECT_EQ(g_Recording.calls, std::vector<std::string>{"Updater(" + recordedPointer(APP) + ")"});
    EXPECT_NE(g_Recording.pLive, nullptr);
    // The delete goes through the interface pointer, so the "~Updater" entry also shows that the
    // implementation's destructor is reached.
    delete proxy;
    EXPECT_EQ(g_Recording.calls.back(), "~Updater");
    EXPECT_EQ(g_Recording.calls.size(), 2u);
    EXPECT_EQ(g_Recording.pLive, nullptr);
}

// The updater's failure leaves the proxy's constructor; nothing leaks.
TEST(UpdaterProxyLife, UpdaterThatThrowsIsNotKept) {
    g_Recording = UpdaterRecording();
    g_Recording.throwOnCreate = true;
    EXPECT_THROW(UpdaterProxyImp proxy(APP), std::runtime_error);
    // An empty list means that neither a finished construction nor a destructor call was recorded.
    EXPECT_TRUE(g_Recording.calls.empty());
}

// Tells which field of the current answer row a case must return. NO_ANSWER marks the void
// operations, whose expected result is the empty string.
enum Answer { NO_ANSWER, BOOL_ANSWER, NUMBER_ANSWER, TEXT_ANSWER, FUNCTION_ANSWER, ERROR_ANSWER };

// Folds any nonzero BOOL into "TRUE", so the comparison is about truth and not about the exact
// number.
std::string asText(BOOL b) {
    return b ? "TRUE" : "FALSE";
}

// Each operation once, under two sets of answers, so that a result that does
// not come from the updater shows.
TEST_F(UpdaterProxyTest, ForwardsEachOperationOnce) {
    // Gives operations of different return types one signature. For the void ones the lambda uses
    // the comma operator: the call runs first, then "" is the result.
    typedef std::function<std::string(UpdaterProxy&)> Call;
    // Some arguments sit at the edge of their type so that a narrowed or sign-extended copy would
    // show: 65535 is the largest UINT16, and 0xDEADBEEF needs all 32 bits and must arrive as
    // 3735928559.
    struct {
        Call call;
        std::string expectedCall;
        Answer answer;
    } cases[] = {
        {[](UpdaterProxy& p) { return p.UpdateNow(TRUE), ""; }, "UpdateNow(1)", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.StartResetConfiguration(), ""; }, "StartResetConfiguration()",
         NO_ANSWER},
        {[](UpdaterProxy& p) { return p.StopResetConfiguration(), ""; }, "StopResetConfiguration()",
         NO_ANSWER},
        {[](UpdaterProxy& p) { return asText(p.IsNoUpdates()); }, "IsNoUpdates()", BOOL_ANSWER},
        {[](UpdaterProxy& p) { return asText(p.IsUpdating()); }, "IsUpdating()", BOOL_ANSWER},
        {[](UpdaterProxy& p) { return asText(p.IsHiddenUpdate()); }, "IsHiddenUpdate()", BOOL_ANSWER},
        {[](UpdaterProxy& p) { return p.RequestResult(404, 0xDEADBEEF), ""; },
         "RequestResult(404,3735928559)", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.DownloadResult(65535), ""; }, "DownloadResult(65535)", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.Downloading(1460), ""; }, "Downloading(1460)", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.DownloadFinished(), ""; }, "DownloadFinished()", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.CancelDownload(TRUE), ""; }, "CancelDownload(1)", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.CancelUpdate(), ""; }, "CancelUpdate()", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.ApplyConfigurations(), ""; }, "ApplyConfigurations()", NO_ANSWER},
        {[](UpdaterProxy& p) { return p.CheckConfigValid(), ""; }, "CheckConfigValid()", NO_ANSWER},
        {[](UpdaterProxy& p) { return std::to_string(p.GetVersion()); }, "GetVersion()", NUMBER_ANSWER},
        {[](UpdaterProxy& p) { return recordedPointer(p.GetSerialNumber()); }, "GetSerialNumber()",
         TEXT_ANSWER},
        {[](UpdaterProxy& p) { return p.SetAutoUpdate(TRUE, 86400, URL), ""; },
         "SetAutoUpdate(1,86400," + recordedPointer(URL) + ")", NO_ANSWER},
        {[](UpdaterProxy& p) { return std::to_string(p.GetRemainAutoUpdateInterval()); },
         "GetRemainAutoUpdateInterval()", NUMBER_ANSWER},
        {[](UpdaterProxy& p) { return asText(p.IsMinRetryPeriodPassed()); }, "IsMinRetryPeriodPassed()",
         BOOL_ANSWER},
        {[](UpdaterProxy& p) { return recordedPointer(p.GetFunction(FNID_SWCONFIG_UPDATE_AUTO)); },
         "GetFunction(4)", FUNCTION_ANSWER},
        {[](UpdaterProxy& p) { return recordedPointer(p.GetError()); }, "GetError()", ERROR_ANSWER},
        {[](UpdaterProxy& p) { return p.Save(FILENAME), ""; }, "Save(" + recordedPointer(FILENAME) + ")",
         NO_ANSWER},
        {[](UpdaterProxy& p) { return p.Load(FILENAME), ""; }, "Load(" + recordedPointer(FILENAME) + ")",
         NO_ANSWER},
    };

    CHAR serialA[] = "SN-A";
    CHAR serialB[] = "SN-B";
    FakeFunction functionA, functionB;
    FakeError errorA, errorB;
    // The rows differ in every field, so a constant returned by the proxy can match one row at
    // most. 0xC0FFEE01 has its top bit set: it must read 3237998081, where a trip through a signed
    // 32-bit type would give a negative number.
    struct {
        BOOL b;
        UINT32 number;
        CHAR* text;
        XMLFunction* function;
        XMLError* error;
    } answers[] = {
        {TRUE, 0xC0FFEE01, serialA, &functionA, &errorA},
        {FALSE, 7, serialB, &functionB, &errorB},
    };
    for (const auto& a : answers) {
        g_Recording.boolResult = a.b;
        g_Recording.u32Result = a.number;
        g_Recording.pTextResult = a.text;
        g_Recording.pFunctionResult = a.function;
        g_Recording.pErrorResult = a.error;
        for (const auto& c : cases) {
            // Cleared for each case, so the comparison with a one-element list fails on a missing
            // call, a second call or a wrong argument alike.
            g_Recording.calls.clear();
            const std::string result = c.call(proxy());
            EXPECT_EQ(g_Recording.calls, std::vector<std::string>{c.expectedCall});
            std::string expected;
            switch (c.answer) {
                case NO_ANSWER:
                    break;
                case BOOL_ANSWER:
                    expected = asText(a.b);
                    break;
                case NUMBER_ANSWER:
                    expected = std::to_string(a.number);
                    break;
                case TEXT_ANSWER:
                    expected = recordedPointer(a.text);
                    break;
                case FUNCTION_ANSWER:
                    expected = recordedPointer(a.function);
                    break;
                case ERROR_ANSWER:
                    expected = recordedPointer(a.error);
                    break;
            }
            // Pointer results are compared as addresses, so a copy of the text or object would
            // fail even with equal contents.
            EXPECT_EQ(result, expected) << c.expectedCall;
        }
    }
}

// The out-parameters are the caller's own, filled by the updater.
TEST_F(UpdaterProxyTest, GetAutoUpdateHandsOverWhatTheUpdaterWrote) {
    CHAR recordedUrl[] = "http://recorded.example/";
    g_Recording.boolResult = TRUE;
    g_Recording.intervalOut = 3600;
    g_Recording.pTextResult = recordedUrl;
    // Both variables start with values that differ from the prepared answers, so one left
    // unwritten is noticed.
    UINT32 interval = 1;
    CHAR* url = nullptr;
    EXPECT_TRUE(proxy().GetAutoUpdate(interval, &url));
    // The recorded addresses must be those of interval and url themselves; a proxy that used
    // temporaries and copied them back would fail here.
    EXPECT_EQ(g_Recording.calls, std::vector<std::string>{"GetAutoUpdate(" + recordedPointer(&interval) +
                                                          "," + recordedPointer(&url) + ")"});
    EXPECT_EQ(interval, 3600u);
    EXPECT_EQ(url, recordedUrl);
}

// The list comparison fixes the order as well as the calls. The 0 is isConnectLost as FALSE: the
// break is not reported as a lost connection.
TEST_F(UpdaterProxyTest, BreakUpdatingCancelsDownloadThenUpdate) {
    proxy().BreakUpdating();
    EXPECT_EQ(g_Recording.calls, (std::vector<std::string>{"CancelDownload(0)", "CancelUpdate()"}));
}

TEST_F(UpdaterProxyTest, FieldAccessors) {
    // These accessors are checked against the updater's fields directly, through pLive, and not
    // against the call list. FALSE comes first because the constructor starts m_IsFirstUpdate at
    // TRUE, so an accessor that ignored the field would fail at once.
    Updater* updater = g_Recording.pLive;
    updater->m_IsFirstUpdate = FALSE;
    EXPECT_FALSE(proxy().GetIsFirstUpdate());
    updater->m_IsFirstUpdate = TRUE;
    EXPECT_TRUE(proxy().GetIsFirstUpdate());

    proxy().SetLastTry(1700000123u);
    EXPECT_EQ(updater->m_LastTry, static_cast<time_t>(1700000123));
    // Writing 0 over a nonzero time shows that zero is stored like any other value.
    proxy().SetLastTry(0);
    EXPECT_EQ(updater->m_LastTry, static_cast<time_t>(0));
}

}  // namespace
