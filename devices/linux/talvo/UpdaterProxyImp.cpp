/*
 * Passes the engine's updater calls on to one Updater, so what a call really does is decided
 * there. Nearly every method hands its arguments to the method of the same name and returns the
 * result unchanged. BreakUpdating differs: it joins two cancelling calls into one. The proxy has
 * no state besides its pointer and takes no lock, so calls from several threads reach the Updater
 * just as they come.
 */
#include "UpdaterProxyImp.h"

#include "updater.h"

// The Updater is created together with the proxy; pApp goes straight to it and is not kept here.
UpdaterProxyImp::UpdaterProxyImp(MainApp* pApp) : m_pUpdater(new Updater(pApp)) {}

UpdaterProxyImp::~UpdaterProxyImp() {
    if (m_pUpdater != nullptr) {
        delete m_pUpdater;
        m_pUpdater = nullptr;
    }
}

void UpdaterProxyImp::UpdateNow(BOOL isResetConfiguration) {
    m_pUpdater->UpdateNow(isResetConfiguration);
}

void UpdaterProxyImp::StartResetConfiguration() {
    m_pUpdater->StartResetConfiguration();
}

void UpdaterProxyImp::StopResetConfiguration() {
    m_pUpdater->StopResetConfiguration();
}

void UpdaterProxyImp::BreakUpdating() {
    if (m_pUpdater == nullptr) {
        return;
    }
    // FALSE: the break is the user's, not a lost connection.
    m_pUpdater->CancelDownload(FALSE);
    // The download is cancelled before the update, the same as calling CancelDownload(FALSE) and
    // then CancelUpdate() on this proxy.
    m_pUpdater->CancelUpdate();
}

BOOL UpdaterProxyImp::IsNoUpdates() {
    return m_pUpdater->IsNoUpdates();
}

BOOL UpdaterProxyImp::GetIsFirstUpdate() {
    return m_pUpdater->GetIsFirstUpdate();
}

BOOL UpdaterProxyImp::IsUpdating() {
    return m_pUpdater->IsUpdating();
}

BOOL UpdaterProxyImp::IsHiddenUpdate() {
    return m_pUpdater->IsHiddenUpdate();
}

void UpdaterProxyImp::RequestResult(UINT16 result, UINT32 fileSize) {
    m_pUpdater->RequestResult(result, fileSize);
}

void UpdaterProxyImp::DownloadResult(UINT16 result) {
    m_pUpdater->DownloadResult(result);
}

// A single call can report at most 65535, the range of UINT16, while RequestResult takes the file
// size in 32 bits.
void UpdaterProxyImp::Downloading(UINT16 size) {
    m_pUpdater->Downloading(size);
}

void UpdaterProxyImp::DownloadFinished() {
    m_pUpdater->DownloadFinished();
}

void UpdaterProxyImp::CancelDownload(BOOL isConnectLost) {
    m_pUpdater->CancelDownload(isConnectLost);
}

void UpdaterProxyImp::CancelUpdate() {
    m_pUpdater->CancelUpdate();
}

void UpdaterProxyImp::ApplyConfigurations() {
    m_pUpdater->ApplyConfigurations();
}

void UpdaterProxyImp::CheckConfigValid() {
    m_pUpdater->CheckConfigValid();
}

// Has three results: the returned BOOL, nInterval and pURL. The proxy neither presets nor checks
// the two outputs.
BOOL UpdaterProxyImp::GetAutoUpdate(UINT32& nInterval, CHAR** pURL) {
    return m_pUpdater->GetAutoUpdate(nInterval, pURL);
}

UINT32 UpdaterProxyImp::GetVersion() {
    return m_pUpdater->GetVersion();
}

// The pointer is handed back as the Updater returned it; no copy is made here.
CHAR* UpdaterProxyImp::GetSerialNumber() {
    return m_pUpdater->GetSerialNumber();
}

void UpdaterProxyImp::SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL) {
    m_pUpdater->SetAutoUpdate(isAutoUpdate, interval, pURL);
}

UINT32 UpdaterProxyImp::GetRemainAutoUpdateInterval() {
    return m_pUpdater->GetRemainAutoUpdateInterval();
}

BOOL UpdaterProxyImp::IsMinRetryPeriodPassed() {
    return m_pUpdater->IsMinRetryPeriodPassed();
}

void UpdaterProxyImp::SetLastTry(UINT32 lastTry) {
    m_pUpdater->SetLastTry(lastTry);
}

XMLFunction* UpdaterProxyImp::GetFunction(XML_FNID fnID) {
    return m_pUpdater->GetFunction(fnID);
}

XMLError* UpdaterProxyImp::GetError() {
    return m_pUpdater->GetError();
}

void UpdaterProxyImp::Save(const CHAR* pFilename) {
    m_pUpdater->Save(pFilename);
}

void UpdaterProxyImp::Load(const CHAR* pFilename) {
    m_pUpdater->Load(pFilename);
}
