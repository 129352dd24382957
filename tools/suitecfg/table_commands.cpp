// suitecfg interfaces and suitecfg run-list: the interface keys INTF<n> and
// the run list "Run" of the suite configuration key.

#include <cstdio>
#include <vector>

#include "config/suite_settings.h"
#include "config/suite_tables.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_table.h"
#include "tools/suitecfg/write_access.h"

namespace {

// INTF0 to INTF300: every interface key the suite hands out or counts.
const int kLastInterface = 300;
// Board numbers the listing of used numbers covers.
const int kBoardNumbers = 1024;

const char kBoardValue[] = "Zantrel488BoardNumber";

// The board number of INTF<n>, read as the suite reads it; false when none
// is stored. Asked with two defaults, so that no stored number is mistaken
// for "none".
bool BoardNumberOf(int interface, int* board) {
    char key[SUITE_INTERFACE_NAME_CHARS];
    std::snprintf(key, sizeof key, "INTF%d", interface);
    const int low = ReadSuiteSubkeyInt(key, kBoardValue, -1);
    const int high = ReadSuiteSubkeyInt(key, kBoardValue, -2);
    if (low == -1 && high == -2) {
        return false;
    }
    *board = low;
    return true;
}

std::string Note(const char* what) {
    return CallerWriteAccess() == WriteProblem::kNoWriteRights
               ? std::string("  note: without write rights the suite ") + what + "\n"
               : std::string();
}

// What a run list value holds: one terminated text is shown as text, with
// control characters escaped; anything else as hex, the first 64 bytes.
void DescribeData(const unsigned char* data, unsigned int size, std::string* form, std::string* shown) {
    const size_t kHexShown = 64;
    bool text = size > 0 && data[size - 1] == 0;
    for (unsigned int i = 0; text && i + 1 < size; ++i) {
        text = data[i] != 0;
    }
    if (text) {
        *form = "text";
        *shown = DisplayText(std::string(reinterpret_cast<const char*>(data), size - 1));
        return;
    }
    *form = "bytes";
    *shown = size == 0 ? "(empty)" : HexBytes(data, size < kHexShown ? size : kHexShown);
    if (size > kHexShown) {
        *shown += " ... (" + std::to_string(size) + " bytes)";
    }
}

}  // namespace

int RunInterfaces(const Request&) {
    TextTable interfaces;
    interfaces.AddRow({"INTERFACE", "BOARD"});
    size_t listed = 0;
    for (int interface = 0; interface <= kLastInterface; ++interface) {
        int board = 0;
        if (BoardNumberOf(interface, &board)) {
            interfaces.AddRow({"INTF" + std::to_string(interface), std::to_string(board)});
            ++listed;
        }
    }
    std::vector<int> used(kBoardNumbers);
    GetUsedBoardNumbers(used.data(), kBoardNumbers);
    std::string usedList;
    for (int board = 0; board < kBoardNumbers; ++board) {
        if (used[board] != 0) {
            usedList += (usedList.empty() ? "" : " ") + std::to_string(board);
        }
    }
    char freeName[SUITE_INTERFACE_NAME_CHARS] = {};
    const bool hasFree = FindFreeInterfaceKey(freeName) != 0;

    std::string text = listed == 0 ? "No interface key holds a board number.\n"
                                   : "Interface keys with a board number\n" + interfaces.Render("  ");
    TextTable summary;
    summary.AddRow({"Used board numbers", usedList.empty() ? "(none)" : usedList});
    summary.AddRow({"First free interface", hasFree ? std::string(freeName) : "(none free)"});
    text += summary.Render();
    text += Note("cannot open the interface keys for writing and counts every one as free");
    Write(Stream::kOut, text);
    return kExitDone;
}

int RunRunList(const Request&) {
    const int kNameCapacity = 16384;
    const unsigned int kDataCapacity = 65536;
    const int kMaxEntries = 1000000;
    std::vector<char> name(kNameCapacity);
    std::vector<unsigned char> data(kDataCapacity);
    TextTable listing;
    listing.AddRow({"NAME", "FORM", "DATA"});
    size_t entries = 0;
    for (int index = 0; index < kMaxEntries; ++index) {
        int nameLength = kNameCapacity;
        unsigned int dataLength = kDataCapacity;
        const int found = EnumRunEntry(index, name.data(), &nameLength, data.data(), &dataLength);
        if (found == 0 && nameLength == 0) {
            break;
        }
        std::string form = "?";
        std::string shown = "(data cannot be read: larger than " + std::to_string(kDataCapacity) + " bytes)";
        if (found != 0) {
            DescribeData(data.data(), dataLength, &form, &shown);
        }
        listing.AddRow({name[0] == '\0' ? "(default)" : DisplayText(name.data()), form, shown});
        ++entries;
    }
    std::string text = entries == 0 ? "The run list is empty.\n" : listing.Render();
    text += Note("cannot open the run list and sees it empty");
    Write(Stream::kOut, text);
    return kExitDone;
}
