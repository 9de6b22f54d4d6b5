// The adapters' command state: the command whose Send succeeded and whose
// Recv has not ended it yet. One runs at a time: a Send is taken only while
// none is pending, and a Recv only for the pending command.
#ifndef COMMANDSTATE_H
#define COMMANDSTATE_H

#include "Platform.h"
#include "WiFiEngineTypes.h"

class CommandState {
public:
    ExecutingOperation pending() const { return m_operation; }
    BOOL isPending(ExecutingOperation operation) const { return m_operation == operation; }

    // Whether a Send of `operation` may start: WIFICMD_SUCCESS when no command
    // is pending; WIFICMD_ALREADY_RUNNING when it is the one pending; else WIFICMD_FAILED.
    WiFiCmdResult admit(ExecutingOperation operation) const {
        if (m_operation == Executing_ReceiveIdle) {
            return WIFICMD_SUCCESS;
        }
        return m_operation == operation ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }

    void start(ExecutingOperation operation) { m_operation = operation; }
    void end() { m_operation = Executing_ReceiveIdle; }

    // A Send's result: a success makes its command pending.
    WiFiCmdResult afterSend(ExecutingOperation operation, WiFiCmdResult result) {
        if (result == WIFICMD_SUCCESS) {
            start(operation);
        }
        return result;
    }
    // A Recv's result: a success ends the command, and so does a failure
    // unless the pair keeps it pending after one.
    WiFiCmdResult afterRecv(WiFiCmdResult result, BOOL isPendingAfterFailure) {
        if (result == WIFICMD_SUCCESS || (result == WIFICMD_FAILED && !isPendingAfterFailure)) {
            end();
        }
        return result;
    }

private:
    ExecutingOperation m_operation = Executing_ReceiveIdle;
};

#endif
