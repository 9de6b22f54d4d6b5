/*
 * Stands in for the updating engine: its member functions do no work, they only write down that
 * they were called and with what. Each call becomes one line of text in g_Recording.calls, in call
 * order, with numbers in decimal and pointers through recordedPointer. Results come from the same
 * global, so a test sets the answer fields first, makes the call, then reads the list. The
 * constructor and destructor also keep g_Recording.pLive up to date, which gives tests the
 * instance another object created.
 */
#include "RecordingUpdater.h"

#include <cstdio>
#include <stdexcept>

// One instance serves every Updater and outlives them, so calls and answers carry over until a
// test assigns a fresh UpdaterRecording.
UpdaterRecording g_Recording;

// The look of %p depends on the platform, so expected texts must be built with this function too,
// not written as literals.
std::string recordedPointer(const void* p) {
    char text[32];
    snprintf(text, sizeof(text), "%p", p);
    return text;
}

namespace {

// Arguments are widened to an unsigned type: a BOOL of TRUE reads "1", and the UINT32 0xDEADBEEF
// reads "3735928559".
std::string num(unsigned long long n) {
    return std::to_string(n);
}

void record(const std::string& call) {
    g_Recording.calls.push_back(call);
}

}  // namespace

// The throw comes before anything is recorded or pLive is set, so a refused construction leaves
// both untouched. No destructor runs for it either, hence no "~Updater" entry.
Updater::Updater(MainApp* pApp) : m_IsFirstUpdate(TRUE), m_LastTry(0), m_pMainApp(pApp) {
    if (g_Recording.throwOnCreate) {
        throw std::runtime_error("updater refused");
    }
    record("Updater(" + recordedPointer(pApp) + ")");
    g_Recording.pLive = this;
}

Updater::~Updater() {
    record("~Updater");
    g_Recording.pLive = nullptr;
}

void Updater::UpdateNow(BOOL isResetConfiguration) {
    record("UpdateNow(" + num(isResetConfiguration) + ")");
}

void Updater::StartResetConfiguration() {
    record("StartResetConfiguration()");
}

void Updater::StopResetConfiguration() {
    record("StopResetConfiguration()");
}

BOOL Updater::IsNoUpdates() {
    record("IsNoUpdates()");
    return g_Recording.boolResult;
}

BOOL Updater::IsUpdating() {
    record("IsUpdating()");
    return g_Recording.boolResult;
}

BOOL Updater::IsHiddenUpdate() {
    record("IsHiddenUpdate()");
    return g_Recording.boolResult;
}

void Updater::RequestResult(UINT16 result, UINT32 fileSize) {
    record("RequestResult(" + num(result) + "," + num(fileSize) + ")");
}

void Updater::DownloadResult(UINT16 result) {
    record("DownloadResult(" + num(result) + ")");
}

void Updater::Downloading(UINT16 size) {
    record("Downloading(" + num(size) + ")");
}

void Updater::DownloadFinished() {
    record("DownloadFinished()");
}

void Updater::CancelDownload(BOOL isConnectLost) {
    record("CancelDownload(" + num(isConnectLost) + ")");
}

void Updater::CancelUpdate() {
    record("CancelUpdate()");
}

void Updater::ApplyConfigurations() {
    record("ApplyConfigurations()");
}

void Updater::CheckConfigValid() {
    record("CheckConfigValid()");
}

// Records the addresses of the caller's variables, not their contents, so a test can tell that its
// own were passed on. Both are written even when the answer is FALSE, and pURL must not be null.
BOOL Updater::GetAutoUpdate(UINT32& nInterval, CHAR** pURL) {
    record("GetAutoUpdate(" + recordedPointer(&nInterval) + "," + recordedPointer(pURL) + ")");
    nInterval = g_Recording.intervalOut;
    *pURL = g_Recording.pTextResult;
    return g_Recording.boolResult;
}

UINT32 Updater::GetVersion() {
    record("GetVersion()");
    return g_Recording.u32Result;
}

// The text pointer is the one GetAutoUpdate hands out as the URL; the test owns the buffer and
// must keep it alive.
CHAR* Updater::GetSerialNumber() {
    record("GetSerialNumber()");
    return g_Recording.pTextResult;
}

void Updater::SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL) {
    record("SetAutoUpdate(" + num(isAutoUpdate) + "," + num(interval) + "," + recordedPointer(pURL) + ")");
}

UINT32 Updater::GetRemainAutoUpdateInterval() {
    record("GetRemainAutoUpdateInterval()");
    return g_Recording.u32Result;
}

BOOL Updater::IsMinRetryPeriodPassed() {
    record("IsMinRetryPeriodPassed()");
    return g_Recording.boolResult;
}

XMLFunction* Updater::GetFunction(XML_FNID fnID) {
    record("GetFunction(" + num(fnID) + ")");
    return g_Recording.pFunctionResult;
}

XMLError* Updater::GetError() {
    record("GetError()");
    return g_Recording.pErrorResult;
}

void Updater::Save(const CHAR* pFilename) {
    record("Save(" + recordedPointer(pFilename) + ")");
}

void Updater::Load(const CHAR* pFilename) {
    record("Load(" + recordedPointer(pFilename) + ")");
}
