#include "HttpResponse.h"

#include <stddef.h>

HttpResponse::HttpResponse() : m_pHtmlDoc(NULL), m_pHeaderValue(NULL), m_StatusCode(0) {}

// The texts are released by the derived response, which allocated them.
HttpResponse::~HttpResponse() {}
