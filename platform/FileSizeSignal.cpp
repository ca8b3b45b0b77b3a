/*
 * Sets the action for SIGXFSZ through sigaction, with an empty mask and no flags: ignored for the
 * game, and the default again when restored.
 */
#include "platform/FileSizeSignal.h"

#include <signal.h>

namespace {

void SetFileSizeSignalAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

void IgnoreFileSizeSignal() {
    SetFileSizeSignalAction(SIG_IGN);
}

void RestoreFileSizeSignal() {
    SetFileSizeSignalAction(SIG_DFL);
}
