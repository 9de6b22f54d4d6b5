// The engine services that the fuzzed adapter calls, scripted in memory so that
// one input runs in microseconds: the supplicant console answers from a queue,
// the log is formatted (so that every argument is read) and thrown away.
#ifndef SCRIPTEDSERVICES_H
#define SCRIPTEDSERVICES_H

#include <deque>
#include <string>

namespace fuzzsvc {

// Replies that "SCAN_RESULTS" gets, in order; an empty queue fails the command.
std::deque<std::string>& scanReplies();
// Whether the supplicant accepts "SCAN".
bool& scanAccepted();
// The supplicant console's bound: a reply that does not fit `size` bytes with
// its terminator is cut after its last whole line.
std::string boundReply(const std::string& reply, std::size_t size);

}  // namespace fuzzsvc

#endif
