// suitecfg interfaces and suitecfg run-list: the interface keys INTF<n> and
// the run list "Run" of the suite configuration key.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <utility>
#include <vector>

#include "config/suite_settings.h"
#include "config/suite_tables.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/lossy_text.h"
#include "tools/suitecfg/run_values.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/text_encoding.h"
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
    // The buffer takes the key's name, such as "INTF7" for 7, which both reads below use.
    char key[SUITE_INTERFACE_NAME_CHARS];
    std::snprintf(key, sizeof key, "INTF%d", interface);
    const int low = ReadSuiteSubkeyInt(key, kBoardValue, -1);
    const int high = ReadSuiteSubkeyInt(key, kBoardValue, -2);
    // With nothing stored, each read returns its own default, -1 and then -2. A stored -1 gives -1
    // twice and a stored -2 gives -2 twice, so both still count as board numbers.
    if (low == -1 && high == -2) {
        return false;
    }
    *board = low;
    return true;
}

// Gives an empty string unless write rights are what is lacking, so callers append the result
// without a test. The argument completes the sentence after "the suite".
std::string Note(const char* what) {
    return CallerWriteAccess() == WriteProblem::kNoWriteRights
               ? std::string("  note: without write rights the suite ") + what + "\n"
               : std::string();
}

}  // namespace

int RunInterfaces(const Request& request) {
    std::vector<std::pair<int, std::string>> keys;  // INTF<n> and its board number, "none" when none
    // Every number is asked for, because the keys may have gaps: INTF0 and INTF5 can exist without
    // those between them.
    for (int interface = 0; interface <= kLastInterface; ++interface) {
        if (IsInterfaceKeyPresent(interface) == 0) {
            continue;
        }
        int board = 0;
        // The board is kept as text for the table; the JSON branch turns it back into a number, or
        // into null for "none". The condition runs before to_string, so board is already set when
        // it is read.
        keys.push_back({interface, BoardNumberOf(interface, &board) ? std::to_string(board) : "none"});
    }
    // One flag per board number, indexed by the number itself and zeroed at the start, so an entry
    // the call does not fill counts as unused.
    std::vector<int> used(kBoardNumbers);
    GetUsedBoardNumbers(used.data(), kBoardNumbers);
    std::vector<int> usedBoards;
    // Turns the flags into a list of numbers: flags set at 0 and 2 give {0, 2}, which both outputs
    // use.
    for (int board = 0; board < kBoardNumbers; ++board) {
        if (used[board] != 0) {
            usedBoards.push_back(board);
        }
    }
    char freeName[SUITE_INTERFACE_NAME_CHARS] = {};
    // The name is used only when this is true; otherwise the JSON holds null and the table "(none
    // free)".
    const bool hasFree = FindFreeInterfaceKey(freeName) != 0;

    if (request.json) {
        nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
        for (const auto& key : keys) {
            // std::stoi is reached only for text made by std::to_string above, since "none" takes
            // the other branch.
            interfaces.push_back({{"name", "INTF" + std::to_string(key.first)},
                                  {"board", key.second == "none" ? nlohmann::ordered_json()
                                                                 : nlohmann::ordered_json(std::stoi(key.second))}});
        }
        nlohmann::ordered_json json;
        json["interfaces"] = interfaces;
        json["usedBoardNumbers"] = usedBoards;
        json["firstFreeInterface"] = hasFree ? nlohmann::ordered_json(freeName) : nlohmann::ordered_json();
        json["writeRights"] = CallerWriteAccess() == WriteProblem::kNone;
        WriteLine(Stream::kOut, JsonText(json));
        return kExitDone;
    }

    TextTable interfaces;
    interfaces.AddRow({"INTERFACE", "BOARD"});
    for (const auto& key : keys) {
        interfaces.AddRow({"INTF" + std::to_string(key.first), key.second});
    }
    std::string usedList;
    for (int board : usedBoards) {
        // The separator goes before each number except the first, so 0 and 2 give "0 2" with no
        // blank at either end.
        usedList += (usedList.empty() ? "" : " ") + std::to_string(board);
    }
    std::string text = keys.empty() ? "No interface keys.\n" : "Interface keys\n" + interfaces.Render("  ");
    TextTable summary;
    summary.AddRow({"Used board numbers", usedList.empty() ? "(none)" : usedList});
    summary.AddRow({"First free interface", hasFree ? std::string(freeName) : "(none free)"});
    text += summary.Render();
    text += Note("cannot open the interface keys for writing and counts every one as free");
    Write(Stream::kOut, text);
    return kExitDone;
}

// The request is not looked at: the run list is printed as a table whatever was asked for.
int RunRunList(const Request&) {
    const int kNameCapacity = 16384;
    const unsigned int kDataCapacity = 65536;
    // Bounds the loop in case the enumeration never reports its end.
    const int kMaxEntries = 1000000;
    std::vector<char> name(kNameCapacity);
    std::vector<unsigned char> data(kDataCapacity);
    TextTable listing;
    listing.AddRow({"NAME", "TYPE", "DATA"});
    size_t entries = 0;
    bool lossy = false;
    for (int index = 0; index < kMaxEntries; ++index) {
        // Both lengths are passed by address along with the buffers' capacities, so they are set
        // afresh for each entry.
        int nameLength = kNameCapacity;
        unsigned int dataLength = kDataCapacity;
        DWORD type = REG_NONE;
        const int found = EnumRunEntryEx(index, name.data(), &nameLength, &type, data.data(), &dataLength);
        // Zero alone does not end the list: only zero together with an empty name length does.
        // Zero with a name length is an entry whose data could not be read, and it is still
        // listed.
        if (found == 0 && nameLength == 0) {
            break;
        }
        // A value whose data could not be read has no type to show either.
        std::string typeName = "?";
        std::string shown = "(data cannot be read: larger than " + std::to_string(kDataCapacity) + " bytes)";
        const EntryLoss loss = CheckStoredEntry(L"Run", name.data());
        // The text is chosen in steps, each replacing the one before: too large by default, then
        // the lost name, and finally the data itself if the call delivered it.
        if (loss.name) {
            // The data is read by the name, which lost characters.
            shown = "(data cannot be read by this name)";
        }
        if (found != 0) {
            typeName = RegistryTypeName(type);
            shown = ShowRunData(type, data.data(), dataLength) + (loss.text ? kLossyMark : "");
        }
        // A loss in the data counts only when the data was shown, so the note below always refers
        // to something in the listing.
        lossy = lossy || loss.name || (found != 0 && loss.text);
        listing.AddRow({name[0] == '\0' ? "(default)" : TableText(AnsiToUtf8(name.data()), loss.name), typeName,
                        shown});
        ++entries;
    }
    // Rows are counted separately because the listing holds its header row even when there are no
    // entries.
    std::string text = entries == 0 ? "The run list is empty.\n" : listing.Render();
    if (lossy) {
        text += LossyNote() + "\n";
    }
    text += Note("cannot open the run list and sees it empty");
    Write(Stream::kOut, text);
    return kExitDone;
}
