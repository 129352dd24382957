// The fixed table of five numbers handed out to clients.

#include "config/suite_tables.h"

namespace {

// Writable on purpose: clients receive its address, and nothing in the
// library reads or changes it.
int g_numberTable[5] = {14, 15, 17, 18, 199};

}  // namespace

int* GetNumberTable(void) {
    return g_numberTable;
}
