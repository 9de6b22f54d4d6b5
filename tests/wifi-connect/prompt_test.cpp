// The key prompt, and a key file "-" on a terminal, on a real pseudo-terminal:
// what is typed is not echoed, and the terminal's settings come back afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "secrets/wep_key.h"

namespace wificonnect {
namespace {

// Plays the person at the keyboard: a thread reads a secret from the slave end of a
// pseudo-terminal while the test watches the echo flag, types on the master end and afterwards
// collects what the screen showed. The same steps run for the prompt and for both kinds of key
// file, each wrapped as a SecretRead. This helper gathers bytes until a read returns nothing or
// fails, so the descriptor must be non-blocking or have its other end closed.
std::string drain(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Reads a secret from `source` into `typed`.
using SecretRead = std::function<bool(SystemKeySource& source, std::string& typed, std::string& why)>;

// The secret's type is the only difference between the two key-file rows, and the text shown on
// the terminal follows from it: "WEP key: " for WepKey, "WPA passphrase: " for Passphrase.
template <typename Secret>
SecretRead fromStandardInput() {
    return [](SystemKeySource& source, std::string& typed, std::string& why) {
        Secret secret;
        bool ok = source.fromFile("-", secret, why);
        // Copies the characters out, because the secret ends with this call and the test compares
        // them later.
        typed.assign(secret.data(), secret.length());
        return ok;
    };
}

TEST(PromptTest, WhatIsTypedIsNotEchoedAndTheTerminalIsRestored) {
    const struct {
        const char* name;
        SecretRead read;
        const char* shown;
    } cases[] = {
        {"the WEP key prompt",
         [](SystemKeySource& source, std::string& typed, std::string& why) {
             WepKey key;
             bool ok = source.prompt("WEP key for \"Net\": ", key, why);
             typed.assign(key.data(), key.length());
             return ok;
         },
         "WEP key for \"Net\": "},
        {"--wep-key-file -", fromStandardInput<WepKey>(), "WEP key: "},
        {"--psk-file -", fromStandardInput<Passphrase>(), "WPA passphrase: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int master = -1, slave = -1;
        ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
        struct termios before;
        ASSERT_EQ(0, tcgetattr(slave, &before));
        ASSERT_TRUE(before.c_lflag & ECHO);

        SystemKeySource source(slave, slave);
        ASSERT_TRUE(source.canPrompt());
        std::string typed;
        std::string why;
        bool ok = false;
        // The read blocks until a line is typed, so it needs a thread of its own. The thread
        // writes to ok, typed and why by reference; they may be looked at only after the join.
        std::thread reader([&] { ok = c.read(source, typed, why); });

        // Type only once echo is off, as a person would after seeing the prompt.
        bool quiet = false;
        // Gives up after 2000 waits of 5 ms, about 10 s. Anything typed while echo was still on
        // would appear on the screen and spoil the check below.
        for (int i = 0; i < 2000 && !quiet; ++i) {
            struct termios now;
            quiet = tcgetattr(slave, &now) == 0 && !(now.c_lflag & ECHO);
            if (!quiet) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        EXPECT_TRUE(quiet) << "echo stayed on";
        // Sends 13 characters of key and two of line ending, 15 in all; the secret must come back
        // without the carriage return and the newline.
        ASSERT_EQ(15, write(master, "S3cr3tKey1234\r\n", 15));
        reader.join();

        ASSERT_TRUE(ok) << why;
        EXPECT_EQ("S3cr3tKey1234", typed);
        struct termios after;
        ASSERT_EQ(0, tcgetattr(slave, &after));
        EXPECT_EQ(before.c_lflag, after.c_lflag);

        // The slave is still open, so a blocking read on the master would wait forever once the
        // screen's text was used up. Non-blocking, it fails instead and ends drain.
        int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        std::string screen = drain(master);
        EXPECT_NE(std::string::npos, screen.find(c.shown)) << screen;
        EXPECT_EQ(std::string::npos, screen.find("S3cr3t")) << "the key was echoed";
        close(master);
        close(slave);
    }
}

}  // namespace
}  // namespace wificonnect
