// The engine's store of one HTTP response: the document and the raw header text.
#ifndef HTTPRESPONSE_H
#define HTTPRESPONSE_H

#include "Platform.h"

class HttpResponse {
public:
    HttpResponse();
    virtual ~HttpResponse();

    virtual void Clear() = 0;
    virtual BOOL PutHtmlDoc(const CHAR* pHtml) = 0;
    virtual BOOL PutHeader(const CHAR* pHeaderName, const CHAR* pHeaderValue) = 0;
    // The value belongs to the response; valid until the next lookup that finds one.
    virtual const CHAR* GetHeader(const CHAR* pHeaderName) = 0;

    const CHAR* GetHtmlDoc() const { return m_pHtmlDoc; }
    UINT32 GetStatusCode() const { return m_StatusCode; }
    void SetStatusCode(UINT32 statusCode) { m_StatusCode = statusCode; }

    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

protected:
    // Owned by the derived response, which allocates them with malloc/strdup
    // and frees them in Clear.
    CHAR* m_pHtmlDoc;
    CHAR* m_pHeaderValue;
    UINT32 m_StatusCode;  // HTTP status of the response; 0 when none
};

#endif
