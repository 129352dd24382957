#include "tools/suitecfg/console_interrupts.h"

namespace {

// One hold at a time; the handler finds it here.
std::atomic<bool> interrupted{false};
std::atomic<HANDLE> settledEvent{nullptr};
// Handlers still inside their wait: the hold's event is closed only after
// they have left it.
std::atomic<int> handlersWaiting{0};

bool EndsTheProcess(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace

BOOL WINAPI HeldConsoleControl(DWORD event) {
    interrupted.store(true);
    if (EndsTheProcess(event)) {
        ++handlersWaiting;
        const HANDLE settled = settledEvent.load();
        if (settled != nullptr) {
            WaitForSingleObject(settled, INFINITE);
        }
        --handlersWaiting;
    }
    return TRUE;
}

InterruptHold::InterruptHold() : settled_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    interrupted.store(false);
    settledEvent.store(settled_.get());
    SetConsoleCtrlHandler(HeldConsoleControl, TRUE);
}

InterruptHold::~InterruptHold() {
    SetConsoleCtrlHandler(HeldConsoleControl, FALSE);
    settledEvent.store(nullptr);
    if (settled_.IsOpen()) {
        SetEvent(settled_.get());
    }
    while (handlersWaiting.load() != 0) {
        Sleep(1);
    }
}

bool InterruptHold::Interrupted() const {
    return interrupted.load();
}
