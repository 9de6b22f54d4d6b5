// The engine's updater proxy on Linux: owns one Updater and forwards to it.
#ifndef UPDATERPROXYIMP_H
#define UPDATERPROXYIMP_H

#include "UpdaterProxy.h"

// Declarations are enough here because the header only uses pointers and does not have to pull in
// updater.h.
class MainApp;
class Updater;

class UpdaterProxyImp : public UpdaterProxy {
public:
    explicit UpdaterProxyImp(MainApp* pApp);
    // Defined in the source file, where updater.h is included: deleting an Updater needs its
    // complete type.
    virtual ~UpdaterProxyImp();

    virtual void UpdateNow(BOOL isResetConfiguration) override;
    virtual void StartResetConfiguration() override;
    virtual void StopResetConfiguration() override;
    // Combines CancelDownload(FALSE) and CancelUpdate(), and does nothing when there is no
    // Updater.
    virtual void BreakUpdating() override;
    virtual BOOL IsNoUpdates() override;
    virtual BOOL GetIsFirstUpdate() override;
    virtual BOOL IsUpdating() override;
    virtual BOOL IsHiddenUpdate() override;
    virtual void RequestResult(UINT16 result, UINT32 fileSize) override;
    virtual void DownloadResult(UINT16 result) override;
    virtual void Downloading(UINT16 size) override;
    virtual void DownloadFinished() override;
    virtual void CancelDownload(BOOL isConnectLost) override;
    virtual void CancelUpdate() override;
    virtual void ApplyConfigurations() override;
    virtual void CheckConfigValid() override;
    virtual BOOL GetAutoUpdate(UINT32& nInterval, CHAR** pURL) override;
    virtual UINT32 GetVersion() override;
    virtual CHAR* GetSerialNumber() override;
    virtual void SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL) override;
    virtual UINT32 GetRemainAutoUpdateInterval() override;
    virtual BOOL IsMinRetryPeriodPassed() override;
    virtual void SetLastTry(UINT32 lastTry) override;
    virtual XMLFunction* GetFunction(XML_FNID fnID) override;
    virtual XMLError* GetError() override;
    virtual void Save(const CHAR* pFilename) override;
    virtual void Load(const CHAR* pFilename) override;

    // Copying is ruled out because two proxies with the same pointer would both delete the one
    // Updater.
    UpdaterProxyImp(const UpdaterProxyImp&) = delete;
    UpdaterProxyImp& operator=(const UpdaterProxyImp&) = delete;

private:
    // Set by the constructor and deleted by the destructor; no method in between makes it point to
    // another object.
    Updater* m_pUpdater;
};

#endif
