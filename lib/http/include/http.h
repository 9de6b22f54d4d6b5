// The engine's HTTP front. The platform supplies only the stop of a running request.
#ifndef HTTP_H
#define HTTP_H

#include "Platform.h"

class MainApp;

class Http {
public:
    explicit Http(MainApp* pApp);
    virtual ~Http();

    // Stops the request that is running.
    virtual BOOL TerminateRequest() = 0;

    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

protected:
    MainApp* m_pMainApp;  // not owned
};

#endif
