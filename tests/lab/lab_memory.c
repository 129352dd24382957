/* Register-based memory, as a lab's program meets it: a digitizer's sample
 * memory written and read back by block moves (in the bus's byte order and
 * the other one), its FIFO drained by a move at one address, a 64-bit
 * register, a window mapped on the registers, and a move that runs off the
 * memory's end. */
#include <string.h>

#include "lab.h"

#define LAB_DIGITIZER "VXI0::30::INSTR"
#define LAB_SAMPLES 0x200000
#define LAB_SAMPLE_COUNT 256

static ViUInt32 Swapped32(ViUInt32 v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

static void SampleMemory(ViSession digitizer) {
    static ViUInt32 written[LAB_SAMPLE_COUNT];
    static ViUInt32 read[LAB_SAMPLE_COUNT];
    ViUInt8 first = 0;
    ViUInt16 order = 0xFFFF;
    int i;
    for (i = 0; i < LAB_SAMPLE_COUNT; ++i) {
        written[i] = 0x01020304u + (ViUInt32)i * 0x01010101u;
    }
    LAB_STATUS(viMoveOut32(digitizer, VI_A32_SPACE, LAB_SAMPLES, LAB_SAMPLE_COUNT, written), VI_SUCCESS);
    LAB_STATUS(viMoveIn32(digitizer, VI_A32_SPACE, LAB_SAMPLES, LAB_SAMPLE_COUNT, read), VI_SUCCESS);
    LAB_CHECK(memcmp(read, written, sizeof read) == 0);
    LAB_CHECK(LabTraced("\"op\": \"moveOut32\"", "\"count\": 256", "\"increment\": 1", "\"0x1020304\"", NULL));

    /* The VXI bus is big-endian: the first byte is the most significant. */
    LAB_STATUS(viGetAttribute(digitizer, VI_ATTR_SRC_BYTE_ORDER, &order), VI_SUCCESS);
    LAB_CHECK(order == VI_BIG_ENDIAN);
    LAB_STATUS(viIn8(digitizer, VI_A32_SPACE, LAB_SAMPLES, &first), VI_SUCCESS);
    LAB_CHECK(first == 0x01);

    /* Read as little-endian, each sample has its bytes turned round. */
    LAB_STATUS(viSetAttribute(digitizer, VI_ATTR_SRC_BYTE_ORDER, VI_LITTLE_ENDIAN), VI_SUCCESS);
    LAB_STATUS(viMoveIn32(digitizer, VI_A32_SPACE, LAB_SAMPLES, LAB_SAMPLE_COUNT, read), VI_SUCCESS);
    LAB_CHECK(read[0] == Swapped32(written[0]));
    LAB_CHECK(read[LAB_SAMPLE_COUNT - 1] == Swapped32(written[LAB_SAMPLE_COUNT - 1]));
    LAB_STATUS(viSetAttribute(digitizer, VI_ATTR_SRC_BYTE_ORDER, VI_BIG_ENDIAN), VI_SUCCESS);

    /* Off the grid of the width, and past the memory's end. */
    LAB_STATUS(viMoveIn32(digitizer, VI_A32_SPACE, LAB_SAMPLES + 2, 1, read), VI_ERROR_NSUP_ALIGN_OFFSET);
    LAB_STATUS(viMoveIn32(digitizer, VI_A32_SPACE, LAB_SAMPLES + 0x1000 - 8, 4, read), VI_ERROR_BERR);
}

static void Fifo(ViSession digitizer) {
    ViUInt32 readings[6] = {0};
    ViInt32 increment = -1;
    LAB_STATUS(viSetAttribute(digitizer, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    LAB_STATUS(viGetAttribute(digitizer, VI_ATTR_SRC_INCREMENT, &increment), VI_SUCCESS);
    LAB_CHECK(increment == 0);
    LAB_STATUS(viMoveIn32(digitizer, VI_A32_SPACE, 0x10, 6, readings), VI_SUCCESS);
    LAB_CHECK(readings[0] == 11 && readings[1] == 22 && readings[2] == 33);
    LAB_CHECK(readings[3] == 44 && readings[4] == 44 && readings[5] == 44);
    LAB_CHECK(LabTraced("\"op\": \"moveIn32\"", "\"address\": \"0x10\"", "\"increment\": 0", NULL));
    LAB_STATUS(viSetAttribute(digitizer, VI_ATTR_SRC_INCREMENT, 1), VI_SUCCESS);
}

static void SixtyFourBits(ViSession digitizer) {
    ViUInt64 stamp = 0;
    LAB_STATUS(viIn64(digitizer, VI_A32_SPACE, 0x18, &stamp), VI_SUCCESS);
    LAB_CHECK(stamp == 0x0123456789ABCDEFull);
    LAB_STATUS(viOut64(digitizer, VI_A32_SPACE, 0x18, 0xFEDCBA9876543210ull), VI_SUCCESS);
    LAB_STATUS(viIn64Ex(digitizer, VI_A32_SPACE, 0x18, &stamp), VI_SUCCESS);
    LAB_CHECK(stamp == 0xFEDCBA9876543210ull);
}

static void Window(ViSession digitizer) {
    ViAddr window = VI_NULL;
    ViAddr second = VI_NULL;
    ViUInt16 access = 0;
    ViUInt16 id = 0;
    ViUInt64 stamp = 0;
    LAB_STATUS(viUnmapAddress(digitizer), VI_ERROR_WINDOW_NMAPPED);
    LAB_STATUS(viMapAddress(digitizer, VI_A32_SPACE, 0x0, 0x40, VI_FALSE, VI_NULL, &window), VI_SUCCESS);
    LAB_CHECK(window != VI_NULL);
    LAB_STATUS(viGetAttribute(digitizer, VI_ATTR_WIN_ACCESS, &access), VI_SUCCESS);
    LAB_CHECK(access == VI_USE_OPERS);
    viPeek16(digitizer, window, &id);
    LAB_CHECK(id == 0x0F1A);
    viPeek64(digitizer, (ViByte*)window + 0x18, &stamp);
    LAB_CHECK(stamp == 0xFEDCBA9876543210ull);
    LAB_STATUS(viMapAddress(digitizer, VI_A32_SPACE, 0x0, 0x40, VI_FALSE, VI_NULL, &second), VI_ERROR_WINDOW_MAPPED);
    LAB_STATUS(viUnmapAddress(digitizer), VI_SUCCESS);
    LAB_STATUS(viMapAddress(digitizer, VI_A32_SPACE, 0xFFFFFFF0u, 0x20, VI_FALSE, VI_NULL, &window), VI_ERROR_INV_SIZE);
}

void LabMemory(ViSession manager) {
    ViSession digitizer = VI_NULL;
    if (!LAB_STATUS(viOpen(manager, LAB_DIGITIZER, VI_NULL, VI_NULL, &digitizer), VI_SUCCESS)) {
        return;
    }
    SampleMemory(digitizer);
    Fifo(digitizer);
    SixtyFourBits(digitizer);
    Window(digitizer);
    LAB_STATUS(viClose(digitizer), VI_SUCCESS);
}
