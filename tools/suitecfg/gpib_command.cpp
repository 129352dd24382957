// suitecfg gpib [BOARD...]: what the suite's GPIB-32 probe finds: the
// installed library's copyright text and whether boards are present.

#include <nlohmann/json.hpp>

#include <cstring>
#include <utility>
#include <vector>

#include "config/suite_settings.h"
#include "gpib/gpib32_probe.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/json_failure.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/text_table.h"

namespace {

struct GpibFindings {
    int status = 0;  // the Gpib32Status setting
    bool installed = false;
    std::string copyright;
    std::vector<std::pair<int32_t, bool>> boards;  // board number, present
};

GpibFindings Probe(const std::vector<int32_t>& asked) {
    GpibFindings findings;
    findings.status = GetGpib32Status();
    // Each query loads the library afresh, so the text is copied at once.
    findings.copyright = GetGpib32CopyrightText();
    findings.installed = findings.copyright != GPIB32_NOT_INSTALLED_TEXT;
    if (!findings.installed) {
        return findings;
    }
    const std::vector<int32_t> boards = asked.empty() ? std::vector<int32_t>{0, 1, 2, 3} : asked;
    for (int32_t board : boards) {
        findings.boards.push_back({board, IsGpib32BoardPresent(board) != 0});
    }
    return findings;
}

nlohmann::ordered_json FindingsJson(const GpibFindings& findings) {
    nlohmann::ordered_json boards = nlohmann::ordered_json::object();
    for (const auto& board : findings.boards) {
        boards["GPIB" + std::to_string(board.first)] = board.second;
    }
    nlohmann::ordered_json json;
    json["gpib32Status"] = findings.status;
    json["installed"] = findings.installed;
    json["copyrightText"] = findings.installed ? nlohmann::ordered_json(AnsiToUtf8(findings.copyright)) : nlohmann::ordered_json();
    json["boards"] = boards;
    return json;
}

// The probe's own words, without the line break and the angle brackets
// around them: "A non-Zantrel 488 library is not installed."
std::string NotInstalledText() {
    std::string text = GPIB32_NOT_INSTALLED_TEXT;
    const size_t open = text.find('<');
    const size_t close = text.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        text = text.substr(open + 1, close - open - 1);
    }
    return DisplayText(text);
}

// What is wrong with the findings, empty when nothing is: no library, or
// boards asked for by number that are not there.
std::string Problem(const GpibFindings& findings, const Request& request) {
    if (!findings.installed) {
        return NotInstalledText();
    }
    if (request.boards.empty()) {
        return std::string();
    }
    std::string absent;
    size_t count = 0;
    for (const auto& board : findings.boards) {
        if (!board.second) {
            absent += (absent.empty() ? "GPIB" : ", GPIB") + std::to_string(board.first);
            ++count;
        }
    }
    if (count == 0) {
        return std::string();
    }
    return absent + (count == 1 ? " is" : " are") + " not present";
}

void PrintTable(const GpibFindings& findings) {
    TextTable table;
    table.AddRow({"Gpib32Status", std::to_string(findings.status)});
    table.AddRow({"GPIB-32 library", findings.installed ? "installed" : "not installed"});
    if (findings.installed) {
        table.AddRow({"Copyright text", findings.copyright.empty() ? "(none exported)" : DisplayText(findings.copyright)});
    }
    for (const auto& board : findings.boards) {
        table.AddRow({"GPIB" + std::to_string(board.first), board.second ? "present" : "absent"});
    }
    Write(Stream::kOut, table.Render());
}

}  // namespace

int RunGpib(const Request& request) {
    const GpibFindings findings = Probe(request.boards);
    const std::string problem = Problem(findings, request);
    if (request.json) {
        if (!problem.empty()) {
            return FailWithJson(FindingsJson(findings), kExitRefused, "gpib: " + problem);
        }
        WriteLine(Stream::kOut, JsonText(FindingsJson(findings)));
        return kExitDone;
    }
    PrintTable(findings);
    if (!problem.empty()) {
        // Boards asked for by number are expected to be there.
        Complain("gpib: " + problem);
        return kExitRefused;
    }
    return kExitDone;
}
