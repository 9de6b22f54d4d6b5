// The key prompt on a real pseudo-terminal: what is typed is not echoed, and
// the terminal's settings come back afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "wep_key.h"

namespace wificonnect {
namespace {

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

TEST(PromptTest, TheKeyIsReadWithoutEchoAndTheTerminalIsRestored) {
    int master = -1, slave = -1;
    ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
    struct termios before;
    ASSERT_EQ(0, tcgetattr(slave, &before));
    ASSERT_TRUE(before.c_lflag & ECHO);

    SystemKeySource source(slave, slave);
    ASSERT_TRUE(source.canPrompt());
    WepKey key;
    std::string why;
    bool ok = false;
    std::thread prompter([&] { ok = source.prompt("WEP key for \"Net\": ", key, why); });

    // Type only once echo is off, as a person would after seeing the prompt.
    bool quiet = false;
    for (int i = 0; i < 2000 && !quiet; ++i) {
        struct termios now;
        quiet = tcgetattr(slave, &now) == 0 && !(now.c_lflag & ECHO);
        if (!quiet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(quiet);
    ASSERT_EQ(15, write(master, "S3cr3tKey1234\r\n", 15));
    prompter.join();

    ASSERT_TRUE(ok) << why;
    EXPECT_EQ("S3cr3tKey1234", std::string(key.data(), key.length()));
    struct termios after;
    ASSERT_EQ(0, tcgetattr(slave, &after));
    EXPECT_EQ(before.c_lflag, after.c_lflag);

    int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    std::string screen = drain(master);
    EXPECT_NE(std::string::npos, screen.find("WEP key for \"Net\": "));
    EXPECT_EQ(std::string::npos, screen.find("S3cr3t")) << "the key was echoed";
    close(master);
    close(slave);
}

}  // namespace
}  // namespace wificonnect
