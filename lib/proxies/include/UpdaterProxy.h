// How the engine reaches its configuration updater.
#ifndef UPDATERPROXY_H
#define UPDATERPROXY_H

#include "Platform.h"
#include "xmlstructure.h"

// Abstract interface through which the engine drives an updater without depending on its class.
// Its methods match those of Updater by name and signature, except BreakUpdating, which has no
// namesake there. Settings, progress reports and result queries all pass through this one object.
class UpdaterProxy {
public:
    virtual ~UpdaterProxy() {}

    virtual void UpdateNow(BOOL isResetConfiguration) = 0;
    virtual void StartResetConfiguration() = 0;
    virtual void StopResetConfiguration() = 0;
    virtual void BreakUpdating() = 0;
    virtual BOOL IsNoUpdates() = 0;
    virtual BOOL GetIsFirstUpdate() = 0;
    virtual BOOL IsUpdating() = 0;
    virtual BOOL IsHiddenUpdate() = 0;
    virtual void RequestResult(UINT16 result, UINT32 fileSize) = 0;
    virtual void DownloadResult(UINT16 result) = 0;
    // The size is 16 bits wide, so one call can report at most 65535, while RequestResult takes a
    // 32-bit file size.
    virtual void Downloading(UINT16 size) = 0;
    virtual void DownloadFinished() = 0;
    virtual void CancelDownload(BOOL isConnectLost) = 0;
    virtual void CancelUpdate() = 0;
    virtual void ApplyConfigurations() = 0;
    virtual void CheckConfigValid() = 0;
    // Both results come back through the arguments. Updater keeps ownership of the URL, so a
    // caller must not free it.
    virtual BOOL GetAutoUpdate(UINT32& nInterval, CHAR** pURL) = 0;
    virtual UINT32 GetVersion() = 0;
    virtual CHAR* GetSerialNumber() = 0;
    virtual void SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL) = 0;
    virtual UINT32 GetRemainAutoUpdateInterval() = 0;
    virtual BOOL IsMinRetryPeriodPassed() = 0;
    // Updater takes this as seconds since the epoch and widens it to time_t.
    virtual void SetLastTry(UINT32 lastTry) = 0;
    virtual XMLFunction* GetFunction(XML_FNID fnID) = 0;
    virtual XMLError* GetError() = 0;
    virtual void Save(const CHAR* pFilename) = 0;
    virtual void Load(const CHAR* pFilename) = 0;
};

#endif
