/*
 * Keeps copies of what register accesses need of a session in one static array of atomics, indexed
 * by session number. Open fills a record and then publishes its number, Sync and SetWindow refresh
 * it while that number still stands, and Close puts 0 back. Read accepts what it loaded only if
 * the number matched both before and after.
 */
#include "sim/access_records.h"

#include "sim/session_table.h"

// Records are picked by number modulo kSlots, so numbers 1 and 4097 share one. A smaller count
// than the table's could put two open sessions on the same record.
static_assert(AccessRecords::kSlots == SessionTable<int>::kSlots, "a record for each slot of the session table");

namespace {

AccessRecords g_records;

}  // namespace

AccessRecords& SimAccessRecords() {
    return g_records;
}

// Each field is copied by itself: a reader running meanwhile may see new values beside old ones.
// Increments become plain flags, any nonzero setting counting as true.
void AccessRecords::Copy(Record& record, const SessionSettings& settings) {
    record.srcByteOrder.store(settings.srcByteOrder.load(std::memory_order_relaxed), std::memory_order_relaxed);
    record.destByteOrder.store(settings.destByteOrder.load(std::memory_order_relaxed), std::memory_order_relaxed);
    record.winByteOrder.store(settings.winByteOrder.load(std::memory_order_relaxed), std::memory_order_relaxed);
    record.srcIncrement.store(settings.srcIncrement.load(std::memory_order_relaxed) != 0, std::memory_order_relaxed);
    record.destIncrement.store(settings.destIncrement.load(std::memory_order_relaxed) != 0,
                               std::memory_order_relaxed);
}

void AccessRecords::Open(uint32_t number, const SessionSettings& settings) {
    Record& record = RecordOf(number);
    Copy(record, settings);
    // Base, size and space may still be those of the slot's last session; they mean nothing until
    // SetWindow marks a window mapped.
    record.mapped.store(false, std::memory_order_relaxed);
    // Published last: a reader that sees the number sees the rest.
    record.number.store(number, std::memory_order_release);
}

void AccessRecords::Close(uint32_t number) {
    // Only its own: the slot may hold a newer session already.
    uint32_t expected = number;
    // With 4097 in the record, a late Close(1) fails the comparison and leaves it alone.
    RecordOf(number).number.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void AccessRecords::Sync(uint32_t number, const SessionSettings& settings) {
    Record& record = RecordOf(number);
    if (record.number.load(std::memory_order_acquire) == number) {
        Copy(record, settings);
    }
}

void AccessRecords::SetWindow(uint32_t number, const SessionWindow& window) {
    Record& record = RecordOf(number);
    if (record.number.load(std::memory_order_acquire) != number) {
        return;
    }
    record.mapped.store(false, std::memory_order_release);
    record.windowSpace.store(window.space, std::memory_order_relaxed);
    record.windowBase.store(window.base, std::memory_order_relaxed);
    record.windowSize.store(window.size, std::memory_order_relaxed);
    // Stored last with release, so that a reader who loads this true also finds the base, size and
    // space stored before it.
    record.mapped.store(window.mapped, std::memory_order_release);
}

bool AccessRecords::Read(uint32_t number, bool withWindow, AccessRecordView& view) const {
    const Record& record = RecordOf(number);
    if (record.number.load(std::memory_order_acquire) != number) {
        return false;
    }
    view.srcByteOrder = record.srcByteOrder.load(std::memory_order_relaxed);
    view.destByteOrder = record.destByteOrder.load(std::memory_order_relaxed);
    view.winByteOrder = record.winByteOrder.load(std::memory_order_relaxed);
    view.srcIncrement = record.srcIncrement.load(std::memory_order_relaxed);
    view.destIncrement = record.destIncrement.load(std::memory_order_relaxed);
    if (withWindow) {
        view.window.mapped = record.mapped.load(std::memory_order_acquire);
        view.window.space = record.windowSpace.load(std::memory_order_relaxed);
        view.window.base = record.windowBase.load(std::memory_order_relaxed);
        view.window.size = record.windowSize.load(std::memory_order_relaxed);
    }
    // The fields are read before the number is read again.
    std::atomic_thread_fence(std::memory_order_acquire);
    // A false here comes after view was filled, so its contents count only when the result is
    // true.
    return record.number.load(std::memory_order_relaxed) == number;
}
