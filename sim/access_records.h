#pragma once
// What every register access of an instrument session reads of it, kept per
// slot of the session table for the process's life, so that an access reads
// it with neither a lock nor a reference: a copy of the session's byte
// orders and increments (made when it opens and each time one of them is
// set) and of its window (made at each map and unmap). A record is valid
// while it holds its session's number, which is read before and after the
// rest: a record read while its session closed (and its slot was perhaps
// taken again) shows another number the second time.

#include <atomic>
#include <cstdint>

#include "sim/session_access.h"
#include "sim/session_attributes.h"

struct AccessRecordView {
    uint16_t srcByteOrder = VI_BIG_ENDIAN;
    uint16_t destByteOrder = VI_BIG_ENDIAN;
    uint16_t winByteOrder = VI_BIG_ENDIAN;
    bool srcIncrement = true;
    bool destIncrement = true;
    SessionWindow window;  // only when asked for
};

class AccessRecords {
public:
    static constexpr uint32_t kSlots = 4096;  // the session table's

    // Session `number` opens with `settings` and no window; closes.
    void Open(uint32_t number, const SessionSettings& settings);
    void Close(uint32_t number);
    // Its settings changed.
    void Sync(uint32_t number, const SessionSettings& settings);
    // Its window, mapped or not.
    void SetWindow(uint32_t number, const SessionWindow& window);

    // False when `number` is not an open session's.
    bool Read(uint32_t number, bool withWindow, AccessRecordView& view) const;

private:
    struct Record {
        std::atomic<uint32_t> number{0};
        std::atomic<uint16_t> srcByteOrder{VI_BIG_ENDIAN};
        std::atomic<uint16_t> destByteOrder{VI_BIG_ENDIAN};
        std::atomic<uint16_t> winByteOrder{VI_BIG_ENDIAN};
        std::atomic<bool> srcIncrement{true};
        std::atomic<bool> destIncrement{true};
        std::atomic<bool> mapped{false};
        std::atomic<uint64_t> windowBase{0};
        std::atomic<uint64_t> windowSize{0};
        std::atomic<uint16_t> windowSpace{0};
    };

    static void Copy(Record& record, const SessionSettings& settings);
    Record& RecordOf(uint32_t number) { return records_[number % kSlots]; }
    const Record& RecordOf(uint32_t number) const { return records_[number % kSlots]; }

    Record records_[kSlots];
};

// The process's records, in static storage.
AccessRecords& SimAccessRecords();
