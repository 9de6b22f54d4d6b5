#include "HttpResponseImp.h"

#include <stdlib.h>
#include <string.h>

HttpResponseImp::HttpResponseImp() : m_pResponseHeader(NULL) {}

HttpResponseImp::~HttpResponseImp() {
    Clear();
}

void HttpResponseImp::Clear() {
    free(m_pResponseHeader);
    free(m_pHtmlDoc);
    free(m_pHeaderValue);
    m_pResponseHeader = NULL;
    m_pHtmlDoc = NULL;
    m_pHeaderValue = NULL;
    m_StatusCode = 0;
}

BOOL HttpResponseImp::PutHtmlDoc(const CHAR* pHtml) {
    free(m_pHtmlDoc);
    m_pHtmlDoc = strdup(pHtml);
    return m_pHtmlDoc != NULL ? TRUE : FALSE;
}

BOOL HttpResponseImp::PutHeader(const CHAR* pHeaderName, const CHAR* pHeaderValue) {
    (void)pHeaderValue;
    free(m_pResponseHeader);
    m_pResponseHeader = strdup(pHeaderName);
    return m_pResponseHeader != NULL ? TRUE : FALSE;
}

const CHAR* HttpResponseImp::GetHeader(const CHAR* pHeaderName) {
    if (m_pResponseHeader == NULL || pHeaderName == NULL) {
        return NULL;
    }
    // Plain substring search: not tied to the start of a line.
    const CHAR* pName = strstr(m_pResponseHeader, pHeaderName);
    if (pName == NULL) {
        return NULL;
    }
    const CHAR* pColon = strchr(pName, ':');
    if (pColon == NULL) {
        return NULL;
    }

    // The line ends at the next line feed, or at the end of the text.
    const CHAR* pLineEnd = strchr(pColon, '\n');
    const CHAR* pValueEnd = pLineEnd;
    if (pLineEnd == NULL) {
        pLineEnd = pColon + strlen(pColon);
        pValueEnd = pLineEnd;
    } else if (pLineEnd[-1] == '\r') {
        // pLineEnd > pColon, so the character before it is ours to read.
        pValueEnd = pLineEnd - 1;
    }
    // Skip the colon and the character after it (normally a space), but
    // never past the end of the line.
    const CHAR* pValue = pColon + 1;
    if (pValue < pLineEnd) {
        pValue++;
    }
    const size_t length = pValueEnd > pValue ? static_cast<size_t>(pValueEnd - pValue) : 0;

    free(m_pHeaderValue);
    m_pHeaderValue = static_cast<CHAR*>(malloc(length + 1));
    if (m_pHeaderValue == NULL) {
        return NULL;
    }
    memcpy(m_pHeaderValue, pValue, length);
    m_pHeaderValue[length] = '\0';
    return m_pHeaderValue;
}
