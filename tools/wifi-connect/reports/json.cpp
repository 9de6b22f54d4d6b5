/*
 * Builds a JSON document as text in one pass, with no tree behind it. Keys, values and opening
 * brackets pass through separate(), which decides on the comma from a stack with one entry per
 * open object or array and a flag set by key(). Strings are decoded one code point at a time and
 * escaped. Begin and end calls must pair, and key() must come right before its value.
 */
#include "reports/json.h"

#include <cstdio>

namespace wificonnect {

namespace {

const char kHex[] = "0123456789abcdef";

void appendU16(std::string& out, unsigned unit) {
    out += "\\u";
    out += kHex[(unit >> 12) & 0xf];
    out += kHex[(unit >> 8) & 0xf];
    out += kHex[(unit >> 4) & 0xf];
    out += kHex[unit & 0xf];
}

// Length of the well-formed UTF-8 sequence at `p` (at most `left` bytes) and its
// code point; 0 when the bytes there are not one (overlong forms, surrogates and
// values past U+10FFFF included).
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, unsigned& codePoint) {
    unsigned char b0 = p[0];
    std::size_t length;
    unsigned minimum;
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    } else if (b0 >= 0xc2 && b0 <= 0xdf) {
        // 0xc0 and 0xc1 are no valid lead bytes: they could only start overlong forms of values
        // below 0x80.
        length = 2;
        codePoint = b0 & 0x1f;
        minimum = 0x80;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        length = 3;
        codePoint = b0 & 0x0f;
        minimum = 0x800;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        length = 4;
        codePoint = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a string cut in
    // mid-sequence.
    if (left < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: c3 a9 starts as 3, then (3 << 6) | 0x29 gives
        // 0xe9.
        codePoint = (codePoint << 6) | (p[i] & 0x3f);
    }
    // The minimum catches overlong forms the lead byte lets through: e0 80 80 decodes to 0, below
    // 0x800. The upper limit catches f4 90 80 80, which is 0x110000.
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        unsigned codePoint = 0;
        std::size_t length = decodeUtf8(p, left, codePoint);
        if (length == 0) {
            appendU16(out, 0xfffd);
            length = 1;
        } else if (codePoint == '"') {
            out += "\\\"";
        } else if (codePoint == '\\') {
            out += "\\\\";
        } else if (codePoint >= 0x20 && codePoint < 0x7f) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x10000) {
            appendU16(out, codePoint);
        } else {
            unsigned v = codePoint - 0x10000;
            appendU16(out, 0xd800 + (v >> 10));
            appendU16(out, 0xdc00 + (v & 0x3ff));
        }
        p += length;
        left -= length;
    }
    out += "\"";
    return out;
}

JsonWriter& JsonWriter::beginObject() {
    return open('{');
}

JsonWriter& JsonWriter::endObject() {
    return close('}');
}

JsonWriter& JsonWriter::beginArray() {
    return open('[');
}

JsonWriter& JsonWriter::endArray() {
    return close(']');
}

JsonWriter& JsonWriter::key(const char* name) {
    separate();
    m_text += jsonString(name);
    m_text += ':';
    m_isAfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
    return raw(jsonString(text));
}

JsonWriter& JsonWriter::value(bool truth) {
    return raw(truth ? "true" : "false");
}

JsonWriter& JsonWriter::value(Fixed number) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", number.decimals, number.value);
    return raw(text);
}

JsonWriter& JsonWriter::raw(const std::string& token) {
    separate();
    m_text += token;
    return *this;
}

JsonWriter& JsonWriter::open(char bracket) {
    separate();
    m_text += bracket;
    // Pushed after separate(), which has to mark the new item in the enclosing level, not in this
    // one.
    m_hasItems.push_back(false);
    return *this;
}

// A closing bracket is no item, so separate() is not called. A level must be open, since
// pop_back() on an empty vector is undefined.
JsonWriter& JsonWriter::close(char bracket) {
    m_text += bracket;
    m_hasItems.pop_back();
    return *this;
}

// A comma before every item but the first of its object or array; none between a key and its value.
void JsonWriter::separate() {
    if (m_isAfterKey) {
        m_isAfterKey = false;
        return;
    }
    // At the top level the stack is empty and no comma is written. In an array the first value
    // finds false and sets it to true, the second finds true, which gives [1,2].
    if (!m_hasItems.empty()) {
        if (m_hasItems.back()) {
            m_text += ',';
        }
        m_hasItems.back() = true;
    }
}

}  // namespace wificonnect
