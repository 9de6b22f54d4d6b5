// The tool's JSON documents, written one field after the other: strings in
// plain ASCII (jsonString), numbers as the caller formats them, null where a
// value is not known.
#ifndef WIFI_CONNECT_JSON_H
#define WIFI_CONNECT_JSON_H

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace wificonnect {

// A JSON string literal in plain ASCII: valid UTF-8 comes out as \uXXXX escapes,
// every byte that is not part of valid UTF-8 as \ufffd.
std::string jsonString(const std::string& bytes);

// A number with a fixed count of decimals ("1.250").
struct Fixed {
    double value;
    int decimals;
};

// `value` where `has`, else null.
template <typename T>
std::optional<T> knownIf(bool has, T value) {
    return has ? std::optional<T>(std::move(value)) : std::nullopt;
}

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next value, inside an object.
    JsonWriter& key(const char* name);

    JsonWriter& value(const std::string& text);
    JsonWriter& value(const char* text) { return value(std::string(text)); }
    JsonWriter& value(bool truth);
    JsonWriter& value(Fixed number);
    template <typename Integer, typename = std::enable_if_t<std::is_integral<Integer>::value &&
                                                            !std::is_same<Integer, bool>::value>>
    JsonWriter& value(Integer number) {
        return raw(std::to_string(number));
    }
    template <typename T>
    JsonWriter& value(const std::optional<T>& maybe) {
        return maybe ? value(*maybe) : raw("null");
    }
    JsonWriter& null() { return raw("null"); }

    template <typename T>
    JsonWriter& field(const char* name, const T& v) {
        return key(name).value(v);
    }

    // The document so far.
    const std::string& text() const { return m_text; }

private:
    JsonWriter& raw(const std::string& token);
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void separate();

    std::string m_text;
    std::vector<bool> m_hasItems;  // per open object or array
    bool m_isAfterKey = false;
};

}  // namespace wificonnect

#endif
