// Header texts a server could send that the response store's own tests do not
// try: huge texts and values, and texts made of separators only. Each row is
// one text, one name and the value (or nothing) expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpResponseImp.h"

namespace {

struct HeaderCase {
    const char* name;
    std::string header;
    std::string lookup;
    bool isFound;
    std::string value;
};

std::vector<HeaderCase> cases() {
    const std::string filler = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    std::string huge = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 1024; i++) {
        huge += filler;
    }
    return {
        {"the wanted line after a megabyte", huge + "Content-Length: 9\r\n\r\n", "Content-Length", true, "9"},
        {"a value of 64 KiB", "X-Big: " + std::string(65536, 'v') + "\r\n", "X-Big", true,
         std::string(65536, 'v')},
        {"a value of 64 KiB without line feed", "X-Big: " + std::string(65536, 'v'), "X-Big", true,
         std::string(65536, 'v')},
        {"a name longer than the text", "X: 1\r\n", "X: 1\r\nX: 1\r\n", false, ""},
        {"the whole text as the name", "X: 1\r\n", "X: 1\r\n", true, "1"},
        {"a name of 64 KiB", "X: 1\r\n", std::string(65536, 'X'), false, ""},
        {"only a colon", ":", ":", true, ""},
        {"only a line feed", "\n", "\n", false, ""},
        {"only CR LF", "\r\n", "\r", false, ""},
        {"colon and carriage return, no line feed", "X:\r", "X", true, ""},
        {"carriage returns only", "A: 1\rB: 2\r", "A", true, "1\rB: 2\r"},
        {"a name that is the empty text", "X: 1\r\n", "", true, "1"},
    };
}

TEST(HttpHeaderHardening, OddAndHugeTexts) {
    for (const HeaderCase& row : cases()) {
        SCOPED_TRACE(row.name);
        HttpResponseImp response;
        ASSERT_TRUE(response.PutHeader(row.header.c_str(), nullptr));
        const CHAR* value = response.GetHeader(row.lookup.c_str());
        if (!row.isFound) {
            EXPECT_EQ(nullptr, value);
            continue;
        }
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(row.value.size(), std::string(value).size());
        EXPECT_TRUE(row.value == value) << "value differs";  // not printed: it may be 64 KiB
    }
}

}  // namespace
