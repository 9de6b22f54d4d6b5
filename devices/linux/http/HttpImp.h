// The HTTP front on Linux: requests run asynchronously, so stopping one
// means cancelling the request in progress.
#ifndef HTTPIMP_H
#define HTTPIMP_H

#include "http.h"

class HttpImp : public Http {
public:
    explicit HttpImp(MainApp* pApp);
    virtual ~HttpImp();

    virtual BOOL TerminateRequest() override;
};

#endif
