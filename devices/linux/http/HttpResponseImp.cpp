#include "HttpResponseImp.h"

#include <cstdlib>
#include <cstring>

HttpResponseImp::HttpResponseImp() : m_pResponseHeader(nullptr) {}

HttpResponseImp::~HttpResponseImp() {
    Clear();
}

void HttpResponseImp::Clear() {
    free(m_pResponseHeader);
    free(m_pHtmlDoc);
    free(m_pHeaderValue);
    m_pResponseHeader = nullptr;
    m_pHtmlDoc = nullptr;
    m_pHeaderValue = nullptr;
    m_StatusCode = 0;
}

BOOL HttpResponseImp::PutHtmlDoc(const CHAR* pHtml) {
    free(m_pHtmlDoc);
    m_pHtmlDoc = strdup(pHtml);
    return m_pHtmlDoc != nullptr ? TRUE : FALSE;
}

BOOL HttpResponseImp::PutHeader(const CHAR* pHeaderName, const CHAR* pHeaderValue) {
    (void)pHeaderValue;
    free(m_pResponseHeader);
    m_pResponseHeader = strdup(pHeaderName);
    return m_pResponseHeader != nullptr ? TRUE : FALSE;
}

const CHAR* HttpResponseImp::GetHeader(const CHAR* pHeaderName) {
    if (m_pResponseHeader == nullptr || pHeaderName == nullptr) {
        return nullptr;
    }
    // Plain substring search: not tied to the start of a line.
    const CHAR* pName = strstr(m_pResponseHeader, pHeaderName);
    if (pName == nullptr) {
        return nullptr;
    }
    const CHAR* pColon = strchr(pName, ':');
    if (pColon == nullptr) {
        return nullptr;
    }

    // The line ends at the next line feed, or at the end of the text.
    const CHAR* pLineEnd = strchr(pColon, '\n');
    const CHAR* pValueEnd = pLineEnd;
    if (pLineEnd == nullptr) {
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
    if (m_pHeaderValue == nullptr) {
        return nullptr;
    }
    memcpy(m_pHeaderValue, pValue, length);
    m_pHeaderValue[length] = '\0';
    return m_pHeaderValue;
}
