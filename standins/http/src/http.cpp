/*
 * Stores the given application pointer and leaves it alone on destruction.
 */
#include "http.h"

Http::Http(MainApp* pApp) : m_pMainApp(pApp) {}

Http::~Http() {}
