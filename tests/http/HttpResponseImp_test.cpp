/*
 * Exercises HttpResponseImp as a store for one header text and one document: PutHeader and
 * PutHtmlDoc copy text in, GetHeader cuts a value out of the header text, and Clear empties the
 * object for reuse. A lookup is a plain text search rather than a parse of header lines, and the
 * table pins its odd results. The other tests cover how long a returned pointer stays valid and
 * that stored text does not depend on the caller's arrays.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HttpResponseImp.h"

namespace {

const char* const RESPONSE =
    "HTTP/1.1 200 OK\r\n"
    "Content-Length: 123\r\n"
    "Content-Type: text/html\r\n"
    "\r\n";

// Makes null printable and keeps it apart from an empty value: null gives <null> without quotes,
// an empty value gives a pair of quotes. Building a std::string from null would be undefined.
std::string show(const CHAR* value) {
    return value == nullptr ? "<null>" : "\"" + std::string(value) + "\"";
}

// The value starts two characters after the first colon behind the match and runs to the line
// feed, without the carriage return. So "HTTP" matches in the status line, the next colon is the
// one after Content-Length, and the answer is "123".
TEST(HttpResponseImp, HeaderLookup) {
    struct {
        const char* header;
        const char* name;
        const char* expected;  // nullptr: not found
    } cases[] = {
        {RESPONSE, "Content-Length", "123"},
        {RESPONSE, "Content-Type", "text/html"},
        {RESPONSE, "content-length", nullptr},  // case-sensitive
        {RESPONSE, "Length", "123"},            // any substring
        {RESPONSE, "HTTP", "123"},              // up to the next colon, wherever it is
        {RESPONSE, "Server", nullptr},
        {"HTTP/1.1 200 OK\r\nX-Empty: \r\n\r\n", "X-Empty", ""},
        {"HTTP/1.1 200 OK\nX-Answer: 42\n\n", "X-Answer", "42"},  // bare line feed
        {"X-Tight:42\r\n", "X-Tight", "2"},                       // the character after the colon is skipped
        {"X-Bare:\n", "X-Bare", ""},
        {"X-Cr:\r\n", "X-Cr", ""},
        {"X-Last: tail", "X-Last", "tail"},  // no line feed: the rest of the text
        {"X-End:", "X-End", ""},             // colon at the very end
        {"X-End:7", "X-End", ""},            // colon and one character at the end
        {"X-NoColon", "X-NoColon", nullptr},
        {"", "X", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh object per row, so a value found for one row cannot answer for the next.
        HttpResponseImp response;
        ASSERT_TRUE(response.PutHeader(c.header, nullptr));
        EXPECT_EQ(show(response.GetHeader(c.name)), show(c.expected))
            << "GetHeader(" << c.name << ") in " << testing::PrintToString(std::string(c.header));
    }
}

TEST(HttpResponseImp, NothingStored) {
    HttpResponseImp response;
    EXPECT_EQ(response.GetHeader("Content-Length"), nullptr);
    EXPECT_EQ(response.GetHtmlDoc(), nullptr);
}

// The value buffer belongs to the response: a miss leaves it valid, a hit
// replaces it, Clear and destruction release it.
TEST(HttpResponseImp, OwnsTheReturnedValue) {
    HttpResponseImp response;
    ASSERT_TRUE(response.PutHeader(RESPONSE, "ignored"));
    const CHAR* length = response.GetHeader("Content-Length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(response.GetHeader("Server"), nullptr);
    EXPECT_STREQ(length, "123");
    // This hit replaces the buffer, so length must not be read from here on.
    EXPECT_STREQ(response.GetHeader("Content-Type"), "text/html");

    ASSERT_TRUE(response.PutHeader("X-Only: one\r\n", nullptr));
    EXPECT_EQ(response.GetHeader("Content-Length"), nullptr) << "the second header text replaces the first";
    EXPECT_STREQ(response.GetHeader("X-Only"), "one");
}

TEST(HttpResponseImp, KeepsItsOwnCopies) {
    char html[] = "<html>hello</html>";
    char header[] = "X-Copy: yes\r\n";
    HttpResponseImp response;
    ASSERT_TRUE(response.PutHtmlDoc(html));
    ASSERT_TRUE(response.PutHeader(header, nullptr));
    // Overwrites the text but not the terminators: a response that had kept the pointers would now
    // return only '#' characters.
    memset(html, '#', strlen(html));
    memset(header, '#', strlen(header));
    EXPECT_STREQ(response.GetHtmlDoc(), "<html>hello</html>");
    EXPECT_STREQ(response.GetHeader("X-Copy"), "yes");
    ASSERT_TRUE(response.PutHtmlDoc("second"));
    EXPECT_STREQ(response.GetHtmlDoc(), "second");
}

TEST(HttpResponseImp, ClearForgetsEverything) {
    HttpResponseImp response;
    ASSERT_TRUE(response.PutHtmlDoc("<html/>"));
    ASSERT_TRUE(response.PutHeader(RESPONSE, nullptr));
    response.SetStatusCode(200);
    // The hit makes the response hold a value buffer, so Clear meets all three: document, header
    // text and value.
    ASSERT_NE(response.GetHeader("Content-Type"), nullptr);

    response.Clear();
    EXPECT_EQ(response.GetHtmlDoc(), nullptr);
    EXPECT_EQ(response.GetStatusCode(), 0u);
    for (const char* name : {"Content-Length", "Content-Type", "HTTP", ""}) {
        EXPECT_EQ(response.GetHeader(name), nullptr) << name;
    }
    // Usable again afterwards.
    ASSERT_TRUE(response.PutHeader(RESPONSE, nullptr));
    EXPECT_STREQ(response.GetHeader("Content-Length"), "123");
}

}  // namespace
