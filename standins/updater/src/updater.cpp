/*
 * Tracks one update attempt at a time and keeps the update settings in a text file of name=value
 * lines; the transfer itself is driven by the caller. UpdateNow opens an attempt, RequestResult
 * takes the server's answer and the file size, Downloading adds up the received bytes, and
 * DownloadFinished closes the attempt and raises the version. Failures end in Fail, whose code is
 * read through GetError. The start time stored by UpdateNow drives both the automatic interval and
 * the minimum retry period.
 */
#include "updater.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const UINT16 HTTP_OK = 200;
const UINT16 HTTP_NOT_MODIFIED = 304;
// Fail stores these codes in the same field as HTTP statuses; 1 and 2 lie below the three-digit
// statuses, so the two kinds stay distinct.
const UINT32 ERROR_NONE = 0;
const UINT32 ERROR_CONNECTION_LOST = 1;
const UINT32 ERROR_INCOMPLETE = 2;
const UINT32 DEFAULT_INTERVAL = 24 * 60 * 60;
const time_t MIN_RETRY_PERIOD = 5 * 60;
const size_t MAX_LINE = 512;

// Copies at most `size - 1` bytes of `pSource` up to its first line break,
// so that a value always stays on its own line of the settings file.
void copyValue(CHAR* pTarget, size_t size, const CHAR* pSource) {
    size_t n = 0;
    if (pSource != NULL) {
        while (n + 1 < size && pSource[n] != '\0' && pSource[n] != '\r' && pSource[n] != '\n') {
            pTarget[n] = pSource[n];
            n++;
        }
    }
    pTarget[n] = '\0';
}

// A whole decimal number that fits `max`, or FALSE.
BOOL parseNumber(const CHAR* pText, unsigned long long max, unsigned long long& value) {
    // strtoull would accept leading blanks and a sign, and would wrap "-1" to a huge value, so the
    // first character has to be a digit. This also rejects empty text.
    if (*pText < '0' || *pText > '9') {
        return FALSE;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    CHAR* pEnd = NULL;
    value = strtoull(pText, &pEnd, 10);
    return errno == 0 && *pEnd == '\0' && value <= max ? TRUE : FALSE;
}

}  // namespace

class UpdaterFunction : public XMLFunction {
public:
    explicit UpdaterFunction(XML_FNID id) : m_ID(id) {}
    XML_FNID GetID() const override { return m_ID; }
    BOOL IsEnabled() const override { return TRUE; }

private:
    XML_FNID m_ID;
};

// One object lives as long as its Updater and its code is overwritten in place, so a pointer from
// GetError shows the current error. HTTP statuses such as 404 fall to the default text.
class UpdaterError : public XMLError {
public:
    UINT32 GetCode() const override { return m_Code; }
    const CHAR* GetText() const override {
        switch (m_Code) {
            case ERROR_NONE:
                return "no error";
            case ERROR_CONNECTION_LOST:
                return "connection lost";
            case ERROR_INCOMPLETE:
                return "download incomplete";
            default:
                return "server error";
        }
    }
    UINT32 m_Code = ERROR_NONE;
};

Updater::Updater(MainApp* pApp)
    : m_IsFirstUpdate(TRUE),
      m_LastTry(0),
      m_pMainApp(pApp),
      m_isUpdating(FALSE),
      m_isHiddenUpdate(FALSE),
      m_isNoUpdates(FALSE),
      m_isResetConfiguration(FALSE),
      m_isAutoUpdate(FALSE),
      m_AutoUpdateInterval(DEFAULT_INTERVAL),
      m_Version(0),
      m_DownloadSize(0),
      m_Downloaded(0),
      m_pFunctions(),
      m_pError(NULL) {
    m_URL[0] = '\0';
    m_SerialNumber[0] = '\0';
    // Slots before the first function stay null from the initialiser, so the destructor can delete
    // from index 0.
    for (UINT32 i = FNID_WIFI_FUNCTIONS; i < FUNCTION_COUNT; i++) {
        m_pFunctions[i] = new UpdaterFunction(static_cast<XML_FNID>(i));
    }
    m_pError = new UpdaterError();
}

Updater::~Updater() {
    for (UINT32 i = 0; i < FUNCTION_COUNT; i++) {
        delete m_pFunctions[i];
    }
    delete m_pError;
}

void Updater::Fail(UINT32 code) {
    m_pError->m_Code = code;
    m_isUpdating = FALSE;
}

void Updater::UpdateNow(BOOL isResetConfiguration) {
    // A call during a running attempt changes nothing, so its reset argument is dropped too.
    if (m_isUpdating) {
        return;
    }
    m_isUpdating = TRUE;
    m_isHiddenUpdate = FALSE;
    m_isNoUpdates = FALSE;
    m_isResetConfiguration = isResetConfiguration;
    m_DownloadSize = 0;
    m_Downloaded = 0;
    m_pError->m_Code = ERROR_NONE;
    // Stamped at the start, so attempts that fail also count towards the retry period.
    m_LastTry = time(NULL);
}

void Updater::StartResetConfiguration() {
    m_isResetConfiguration = TRUE;
}

void Updater::StopResetConfiguration() {
    m_isResetConfiguration = FALSE;
}

BOOL Updater::IsNoUpdates() {
    return m_isNoUpdates;
}

BOOL Updater::IsUpdating() {
    return m_isUpdating;
}

BOOL Updater::IsHiddenUpdate() {
    return m_isHiddenUpdate;
}

void Updater::RequestResult(UINT16 result, UINT32 fileSize) {
    // A 200 with an empty file means the same as 304: there is nothing to fetch, and the attempt
    // ends without an error.
    if (result == HTTP_NOT_MODIFIED || (result == HTTP_OK && fileSize == 0)) {
        m_isNoUpdates = TRUE;
        m_isUpdating = FALSE;
    } else if (result == HTTP_OK) {
        // The attempt stays open here; DownloadFinished or a failure closes it.
        m_DownloadSize = fileSize;
        m_Downloaded = 0;
    } else {
        Fail(result);
    }
}

void Updater::DownloadResult(UINT16 result) {
    if (result != HTTP_OK) {
        Fail(result);
    }
}

void Updater::Downloading(UINT16 size) {
    // Comparing with the remainder caps the total without overflowing a sum: at 900 of 1000 bytes,
    // a block of 200 gives 1000. The total thus never passes the size, which keeps the next
    // subtraction from going below zero.
    m_Downloaded = size > m_DownloadSize - m_Downloaded ? m_DownloadSize : m_Downloaded + size;
}

void Updater::DownloadFinished() {
    if (m_Downloaded < m_DownloadSize) {
        Fail(ERROR_INCOMPLETE);
        return;
    }
    m_Version++;
    m_IsFirstUpdate = FALSE;
    m_isUpdating = FALSE;
}

// Drops the progress but leaves the updating flag alone; CancelUpdate clears that one.
void Updater::CancelDownload(BOOL isConnectLost) {
    m_DownloadSize = 0;
    m_Downloaded = 0;
    if (isConnectLost) {
        m_pError->m_Code = ERROR_CONNECTION_LOST;
    }
}

void Updater::CancelUpdate() {
    m_isUpdating = FALSE;
}

void Updater::ApplyConfigurations() {
    m_isResetConfiguration = FALSE;
}

// Needed because SetAutoUpdate and Load both accept an empty URL. The interval is kept.
void Updater::CheckConfigValid() {
    // Auto-update without a place to update from cannot run.
    if (m_URL[0] == '\0') {
        m_isAutoUpdate = FALSE;
    }
}

// The URL handed out is the member buffer itself, so a later SetAutoUpdate or Load changes the
// text behind the pointer.
BOOL Updater::GetAutoUpdate(UINT32& nInterval, CHAR** pURL) {
    nInterval = m_AutoUpdateInterval;
    if (pURL != NULL) {
        *pURL = m_URL;
    }
    return m_isAutoUpdate;
}

UINT32 Updater::GetVersion() {
    return m_Version;
}

CHAR* Updater::GetSerialNumber() {
    return m_SerialNumber;
}

void Updater::SetAutoUpdate(BOOL isAutoUpdate, UINT32 interval, const CHAR* pURL) {
    m_isAutoUpdate = isAutoUpdate;
    m_AutoUpdateInterval = interval;
    copyValue(m_URL, sizeof(m_URL), pURL);
}

UINT32 Updater::GetRemainAutoUpdateInterval() {
    const time_t now = time(NULL);
    if (now < m_LastTry) {
        // The clock went back: count the interval afresh.
        return m_AutoUpdateInterval;
    }
    const time_t elapsed = now - m_LastTry;
    // Compared before narrowing, so a long absence gives 0 and cannot wrap. With an interval of
    // 86400 and 3600 seconds elapsed, 82800 remain.
    return elapsed >= static_cast<time_t>(m_AutoUpdateInterval)
               ? 0
               : m_AutoUpdateInterval - static_cast<UINT32>(elapsed);
}

BOOL Updater::IsMinRetryPeriodPassed() {
    const time_t now = time(NULL);
    // A clock that went back counts as passed, so it cannot block retries: 299 seconds give FALSE,
    // 300 give TRUE.
    return now < m_LastTry || now - m_LastTry >= MIN_RETRY_PERIOD ? TRUE : FALSE;
}

XMLFunction* Updater::GetFunction(XML_FNID fnID) {
    if (fnID <= FNID_UNKNOWN || static_cast<UINT32>(fnID) >= FUNCTION_COUNT) {
        return NULL;
    }
    return m_pFunctions[fnID];
}

XMLError* Updater::GetError() {
    return m_pError;
}

void Updater::Save(const CHAR* pFilename) {
    if (pFilename == NULL) {
        return;
    }
    FILE* pFile = fopen(pFilename, "wb");
    if (pFile == NULL) {
        return;
    }
    fprintf(pFile, "first_update=%d\n", m_IsFirstUpdate ? 1 : 0);
    // A negative time is written as 0 because Load rejects a minus sign.
    fprintf(pFile, "last_try=%lld\n", static_cast<long long>(m_LastTry < 0 ? 0 : m_LastTry));
    fprintf(pFile, "auto_update=%d\n", m_isAutoUpdate ? 1 : 0);
    fprintf(pFile, "interval=%lu\n", static_cast<unsigned long>(m_AutoUpdateInterval));
    fprintf(pFile, "url=%s\n", m_URL);
    fprintf(pFile, "version=%lu\n", static_cast<unsigned long>(m_Version));
    fprintf(pFile, "serial=%s\n", m_SerialNumber);
    fclose(pFile);
}

// Settings missing from the file keep their current values, as do all of them when the file cannot
// be opened. Unknown names are ignored.
void Updater::Load(const CHAR* pFilename) {
    if (pFilename == NULL) {
        return;
    }
    FILE* pFile = fopen(pFilename, "rb");
    if (pFile == NULL) {
        return;
    }
    CHAR line[MAX_LINE];
    while (fgets(line, sizeof(line), pFile) != NULL) {
        // fgets keeps the newline if the line fitted: up to 510 characters before it in this
        // buffer. A last line without a newline is recognised by the end of file and still used.
        size_t length = strlen(line);
        if (length > 0 && line[length - 1] == '\n') {
            line[--length] = '\0';
        } else if (!feof(pFile)) {
            // Longer than any setting: skip the rest of it, keep nothing of it.
            int c;
            while ((c = fgetc(pFile)) != EOF && c != '\n') {
            }
            continue;
        }
        // Files are opened in binary mode, so a CR before the newline has to be removed here, or
        // it would make numbers fail to parse.
        if (length > 0 && line[length - 1] == '\r') {
            line[--length] = '\0';
        }
        CHAR* pValue = strchr(line, '=');
        if (pValue == NULL) {
            continue;
        }
        *pValue++ = '\0';
        unsigned long long number = 0;
        // The two text settings are matched before the number check, which would otherwise discard
        // them; the numeric ones below share that single check.
        if (strcmp(line, "url") == 0) {
            copyValue(m_URL, sizeof(m_URL), pValue);
        } else if (strcmp(line, "serial") == 0) {
            copyValue(m_SerialNumber, sizeof(m_SerialNumber), pValue);
        } else if (!parseNumber(pValue, 0xFFFFFFFFull, number)) {
            // A number that does not parse leaves the setting as it was.
        } else if (strcmp(line, "first_update") == 0) {
            m_IsFirstUpdate = number != 0;
        } else if (strcmp(line, "last_try") == 0) {
            m_LastTry = static_cast<time_t>(number);
        } else if (strcmp(line, "auto_update") == 0) {
            m_isAutoUpdate = number != 0;
        } else if (strcmp(line, "interval") == 0) {
            m_AutoUpdateInterval = static_cast<UINT32>(number);
        } else if (strcmp(line, "version") == 0) {
            m_Version = static_cast<UINT32>(number);
        }
    }
    fclose(pFile);
}
