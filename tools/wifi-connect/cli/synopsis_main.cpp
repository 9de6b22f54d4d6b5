// wifi-connect-synopsis: the synopsis as the command table makes it, for the
// manual page (roff) or the README (text); docs.sh puts it in their sections.
#include <cstring>
#include <iostream>

#include "cli/usage.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "man") == 0) {
        wificonnect::printManSynopsis(std::cout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "readme") == 0) {
        wificonnect::printSynopsis(std::cout, "");
        return 0;
    }
    std::cerr << "usage: wifi-connect-synopsis man|readme\n";
    return 2;
}
