// Header texts and names through HttpResponseImp::GetHeader. Input: the header
// text, then the names to look up, separated by NUL bytes. Every value handed
// out must be a terminated piece of the header text; a lookup that finds
// nothing must leave the previous value readable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "HttpResponseImp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = splitAtNul(data, size);
    const std::string& header = parts[0];

    HttpResponseImp response;
    FUZZ_CHECK(response.GetHeader(header.c_str()) == nullptr);  // nothing stored yet
    FUZZ_CHECK(response.PutHtmlDoc(header.c_str()));
    FUZZ_CHECK(response.PutHeader("stale\r\n", nullptr));
    FUZZ_CHECK(response.PutHeader(header.c_str(), nullptr));

    const char* last = nullptr;
    std::string lastCopy;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        const char* value = response.GetHeader(name.c_str());
        const char* at = std::strstr(header.c_str(), name.c_str());
        if (at == nullptr || std::strchr(at, ':') == nullptr) {
            FUZZ_CHECK(value == nullptr);
        } else {
            FUZZ_CHECK(value != nullptr);
        }
        if (value == nullptr) {
            if (last != nullptr) {
                FUZZ_CHECK(lastCopy == last);  // still valid after a miss
            }
            continue;
        }
        // The value is a piece of the text behind the name's colon.
        const size_t length = std::strlen(value);
        FUZZ_CHECK(length <= header.size());
        FUZZ_CHECK(std::strstr(at, value) != nullptr);
        FUZZ_CHECK(std::memchr(value, '\n', length) == nullptr);
        last = value;
        lastCopy = value;
    }
    FUZZ_CHECK(std::strcmp(response.GetHtmlDoc(), header.c_str()) == 0);
    response.Clear();
    for (size_t i = 1; i < parts.size(); ++i) {
        FUZZ_CHECK(response.GetHeader(parts[i].c_str()) == nullptr);
    }
    return 0;
}
