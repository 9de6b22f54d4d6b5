// The engine's configuration updater: fetches a new configuration, keeps the
// auto-update settings and remembers them in a settings file.
#ifndef UPDATER_H
#define UPDATER_H

#include <time.h>

#include "Platform.h"
#include "xmlstructure.h"

class MainApp;
class UpdaterFunction;
class UpdaterError;

class Updater {
public:
    explicit Updater(MainApp* pApp);
    ~Updater();

    void UpdateNow(BOOL isResetConfiguration);
    void StartResetConfiguration();
    void StopResetConfiguration();
    BOOL IsNoUpdates();
    BOOL IsUpdating();
    BOOL IsHiddenUpdate();
    void RequestResult(UINT16 result, UINT32 fileSize);
    void DownloadResult(UINT16 result);
    void Downloading(UINT16 size);
    void DownloadFinished();
    void CancelDownload(BOOL isConnectLost);
    void CancelUpdate();
    void ApplyConfigurations();
    void CheckConfigValid();
    // The URL stays owned by the updater.
    BOOL GetAutoUpdate(UINT32& nInterval, CHAR** pURL);
    UINT32 GetVersion();
    CHAR* GetSerialNumber();
    void SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL);
    UINT32 GetRemainAutoUpdateInterval();
    BOOL IsMinRetryPeriodPassed();
    XMLFunction* GetFunction(XML_FNID fnID);
    XMLError* GetError();
    void Save(const CHAR* pFilename);
    void Load(const CHAR* pFilename);

    BOOL GetIsFirstUpdate() const { return m_IsFirstUpdate; }
    void SetLastTry(UINT32 lastTry) { m_LastTry = static_cast<time_t>(lastTry); }

    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    static const UINT32 MAX_URL_LENGTH = 255;
    static const UINT32 MAX_SERIAL_LENGTH = 63;
    static const UINT32 FUNCTION_COUNT = 5;  // one per XML_FNID

    // The two fields the engine reaches through the accessors above.
    BOOL m_IsFirstUpdate;  // no configuration has been fetched yet
    time_t m_LastTry;      // seconds since the epoch of the last update attempt

private:
    void Fail(UINT32 code);

    MainApp* m_pMainApp;  // not owned
    BOOL m_isUpdating;
    BOOL m_isHiddenUpdate;
    BOOL m_isNoUpdates;
    BOOL m_isResetConfiguration;
    BOOL m_isAutoUpdate;
    UINT32 m_AutoUpdateInterval;  // seconds
    UINT32 m_Version;
    UINT32 m_DownloadSize;
    UINT32 m_Downloaded;
    CHAR m_URL[MAX_URL_LENGTH + 1];
    CHAR m_SerialNumber[MAX_SERIAL_LENGTH + 1];
    UpdaterFunction* m_pFunctions[FUNCTION_COUNT];
    UpdaterError* m_pError;
};

#endif
