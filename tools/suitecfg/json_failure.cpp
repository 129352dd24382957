#include "tools/suitecfg/json_failure.h"

#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/setting_json.h"

const char* FailureKind(int exitCode) {
    switch (exitCode) {
    case kExitUsage: return "usage";
    case kExitInterrupted: return "interrupted";
    default: return "refused";
    }
}

int FailWithJson(nlohmann::ordered_json json, int exitCode, const std::string& message) {
    return FailWithJson(std::move(json), exitCode, FailureKind(exitCode), message);
}

int FailWithJson(nlohmann::ordered_json json, int exitCode, const char* kind, const std::string& message) {
    if (!json.is_object()) {
        json = nlohmann::ordered_json::object();
    }
    json["error"] = {{"kind", kind}, {"message", message}};
    WriteLine(Stream::kOut, JsonText(json));
    Complain(message);
    return exitCode;
}
