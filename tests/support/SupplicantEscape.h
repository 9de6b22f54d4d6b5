// How the supplicant writes an SSID in its text replies, for building
// realistic replies in tests and fuzz targets.
#ifndef SUPPLICANTESCAPE_H
#define SUPPLICANTESCAPE_H

#include <string>

namespace wcsupport {

// A name as the supplicant writes it in its replies: printable ASCII as it
// is, every other byte as \xNN, with \\, \", \e, \n, \r and \t.
inline std::string supplicantEscaped(const std::string& ssid) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : ssid) {
        switch (c) {
            case '\\':
            case '"':
                out += '\\';
                out += static_cast<char>(c);
                break;
            case 0x1b:
                out += "\\e";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c >= 32 && c <= 126) {
                    out += static_cast<char>(c);
                } else {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
        }
    }
    return out;
}

}  // namespace wcsupport

#endif
