// The engine's updater proxy on Linux: owns one Updater and forwards to it.
#ifndef UPDATERPROXYIMP_H
#define UPDATERPROXYIMP_H

#include "UpdaterProxy.h"

class MainApp;
class Updater;

class UpdaterProxyImp : public UpdaterProxy {
public:
    explicit UpdaterProxyImp(MainApp* pApp);
    virtual ~UpdaterProxyImp();

    virtual void UpdateNow(BOOL isResetConfiguration);
    virtual void StartResetConfiguration();
    virtual void StopResetConfiguration();
    virtual void BreakUpdating();
    virtual BOOL IsNoUpdates();
    virtual BOOL GetIsFirstUpdate();
    virtual BOOL IsUpdating();
    virtual BOOL IsHiddenUpdate();
    virtual void RequestResult(UINT16 result, UINT32 fileSize);
    virtual void DownloadResult(UINT16 result);
    virtual void Downloading(UINT16 size);
    virtual void DownloadFinished();
    virtual void CancelDownload(BOOL isConnectLost);
    virtual void CancelUpdate();
    virtual void ApplyConfigurations();
    virtual void CheckConfigValid();
    virtual BOOL GetAutoUpdate(UINT32& nInterval, CHAR** pURL);
    virtual UINT32 GetVersion();
    virtual CHAR* GetSerialNumber();
    virtual void SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL);
    virtual UINT32 GetRemainAutoUpdateInterval();
    virtual BOOL IsMinRetryPeriodPassed();
    virtual void SetLastTry(UINT32 lastTry);
    virtual XMLFunction* GetFunction(XML_FNID fnID);
    virtual XMLError* GetError();
    virtual void Save(const CHAR* pFilename);
    virtual void Load(const CHAR* pFilename);

    UpdaterProxyImp(const UpdaterProxyImp&) = delete;
    UpdaterProxyImp& operator=(const UpdaterProxyImp&) = delete;

private:
    Updater* m_pUpdater;
};

#endif
