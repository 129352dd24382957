// suitecfg gpib [BOARD...]: what the suite's GPIB-32 probe finds: the
// installed library's copyright text and whether boards are present.

#include <cstring>

#include "config/suite_settings.h"
#include "gpib/gpib32_probe.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_table.h"

int RunGpib(const Request& request) {
    // Each query loads the library afresh, so the text is copied at once.
    const std::string copyright = GetGpib32CopyrightText();
    const bool installed = copyright != GPIB32_NOT_INSTALLED_TEXT;

    TextTable table;
    table.AddRow({"Gpib32Status", std::to_string(GetGpib32Status())});
    if (!installed) {
        table.AddRow({"GPIB-32 library", "not installed"});
        Write(Stream::kOut, table.Render());
        // The probe's own words, without the line break it starts with.
        Complain("gpib: " + DisplayText(std::strchr(GPIB32_NOT_INSTALLED_TEXT, '<')));
        return kExitRefused;
    }
    table.AddRow({"GPIB-32 library", "installed"});
    table.AddRow({"Copyright text", copyright.empty() ? "(none exported)" : DisplayText(copyright)});

    const bool asked = !request.boards.empty();
    const std::vector<int32_t> boards = asked ? request.boards : std::vector<int32_t>{0, 1, 2, 3};
    bool allPresent = true;
    for (int32_t board : boards) {
        const bool present = IsGpib32BoardPresent(board) != 0;
        allPresent = allPresent && present;
        table.AddRow({"GPIB" + std::to_string(board), present ? "present" : "absent"});
    }
    Write(Stream::kOut, table.Render());
    // Boards asked for by number are expected to be there.
    return asked && !allPresent ? kExitRefused : kExitDone;
}
