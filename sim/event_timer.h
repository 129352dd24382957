#pragma once
// The thread that raises events when they come due, whether or not the
// program touches the instrument meanwhile: it sleeps until shortly before
// the earliest due time and then yields until the clock reaches it, since a
// sleep alone wakes a millisecond late or more. At each due time it calls
// `fire` with the instrument, which raises what is due and asks for its next
// time, which the thread keeps itself (so a thread told to stop never
// starts another). It starts with the first time asked for and ends when
// stopped.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "sim/due_times.h"

struct SimInstrument;

class EventTimer {
public:
    // Raises what is due; true with `nextDueUs` when another event is pending.
    using Fire = bool (*)(SimInstrument* instrument, uint64_t& nextDueUs);
    using Now = uint64_t (*)();  // microseconds on the simulator's clock

    EventTimer(Fire fire, Now now) : fire_(fire), now_(now) {}
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    // `instrument` has an event due at `dueUs`. False when no thread could be started.
    bool Schedule(SimInstrument* instrument, uint64_t dueUs);
    // Ends the thread and forgets every time; waits for it unless called on it.
    void Stop();

private:
    struct Run {
        SRWLOCK lock = SRWLOCK_INIT;
        CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
        DueTimes<SimInstrument*> times;
        bool stop = false;
        Fire fire;
        Now now;
    };
    static void Body(void* context);

    Fire fire_;
    Now now_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::shared_ptr<Run> run_;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};
