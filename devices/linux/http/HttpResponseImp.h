// The response store on the C library's heap, with header lookup by name.
#ifndef HTTPRESPONSEIMP_H
#define HTTPRESPONSEIMP_H

#include "HttpResponse.h"

class HttpResponseImp : public HttpResponse {
public:
    HttpResponseImp();
    virtual ~HttpResponseImp();

    virtual void Clear() override;
    virtual BOOL PutHtmlDoc(const CHAR* pHtml) override;
    // pHeaderName carries the whole header text; pHeaderValue is not used.
    virtual BOOL PutHeader(const CHAR* pHeaderName, const CHAR* pHeaderValue) override;
    virtual const CHAR* GetHeader(const CHAR* pHeaderName) override;

private:
    CHAR* m_pResponseHeader;
};

#endif
