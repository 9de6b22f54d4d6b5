// The tool's body of the engine's DevicePrint, linked in place of the one
// that writes to standard output.
#include "device/device_output.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "DevicePrint.h"
#include "runner/progress.h"

namespace wificonnect {

namespace {

std::mutex g_mutex;
Progress* g_pProgress = nullptr;

}  // namespace

DeviceOutputTo::DeviceOutputTo(Progress& progress) {
    std::lock_guard<std::mutex> lock(g_mutex);
    m_pBefore = g_pProgress;
    g_pProgress = &progress;
}

DeviceOutputTo::~DeviceOutputTo() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pProgress = m_pBefore;
}

}  // namespace wificonnect

void DevicePrint::Print(Stream, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(&text[0], text.size() + 1, fmt, again);
    }
    va_end(again);
    std::lock_guard<std::mutex> lock(wificonnect::g_mutex);
    if (wificonnect::g_pProgress != nullptr) {
        wificonnect::g_pProgress->deviceOutput(text);
    } else {
        // Never on standard output: that carries the results.
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}
