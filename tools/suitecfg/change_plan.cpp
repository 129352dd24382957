#include "tools/suitecfg/change_plan.h"

#include <set>
#include <utility>

#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "config/suite_settings.h"
#include "config/suite_tables.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// Room for any value the tool notes; a larger one is read at its own size.
const DWORD kFirstReadBytes = 4096;

// The journal notes and puts back values through the UTF-16 registry calls,
// so that a text another program stored with characters the ANSI code page
// cannot hold goes back exactly as it was, not as "?" or a look-alike.
struct NotedValue {
    std::string subkey;
    std::string name;
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Opens the configuration key, or its subkey, for the journal; false when
// it cannot be opened.
bool OpenSuiteKey(const std::string& subkey, RegistryKey* key) {
    std::wstring path = GetSuiteConfigKeyPathW();
    if (!subkey.empty()) {
        path += L"\\" + AnsiToWide(subkey);
    }
    return OpenKeyFull64W(HKEY_LOCAL_MACHINE, path.c_str(), key->Receive()) == ERROR_SUCCESS;
}

NotedValue ReadNoted(const std::string& subkey, const std::string& name) {
    NotedValue value;
    value.subkey = subkey;
    value.name = name;
    RegistryKey key;
    if (!OpenSuiteKey(subkey, &key)) {
        return value;
    }
    const std::wstring wideName = AnsiToWide(name);
    value.bytes.resize(kFirstReadBytes);
    DWORD size = kFirstReadBytes;
    LONG status = RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    if (status == ERROR_MORE_DATA) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    }
    value.present = status == ERROR_SUCCESS;
    value.bytes.resize(value.present ? size : 0);
    return value;
}

bool SameAs(const NotedValue& a, const NotedValue& b) {
    return a.present == b.present && (!a.present || (a.type == b.type && a.bytes == b.bytes));
}

bool PutBack(const NotedValue& noted) {
    if (SameAs(ReadNoted(noted.subkey, noted.name), noted)) {
        return true;
    }
    RegistryKey key;
    if (!OpenSuiteKey(noted.subkey, &key)) {
        return false;
    }
    const std::wstring wideName = AnsiToWide(noted.name);
    if (!noted.present) {
        const LONG status = RegDeleteValueW(key.get(), wideName.c_str());
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    return RegSetValueExW(key.get(), wideName.c_str(), 0, noted.type, noted.bytes.data(),
                          static_cast<DWORD>(noted.bytes.size())) == ERROR_SUCCESS;
}

// What a plan had before it wrote: the values it touches and the keys it
// will create.
class Journal {
public:
    void Note(const PlannedWrite& write) {
        const std::string& subkey = write.target.subkey;
        if (!subkey.empty() && write.target.createdWhenMissing && createdKeys_.count(subkey) == 0 &&
            GetSuiteKeyAccess(subkey.c_str()) == SUITE_KEY_ABSENT) {
            createdKeys_.insert(subkey);
        }
        for (const std::string& name : write.values) {
            if (noted_.insert({subkey, name}).second) {
                values_.push_back(ReadNoted(subkey, name));
            }
        }
    }

    // Puts everything back, the latest first; the values that could not be.
    std::vector<std::string> RollBack() const {
        std::vector<std::string> failed;
        for (auto value = values_.rbegin(); value != values_.rend(); ++value) {
            if (!PutBack(*value)) {
                failed.push_back((value->subkey.empty() ? "" : value->subkey + "\\") + value->name);
            }
        }
        for (const std::string& key : createdKeys_) {
            DeleteSuiteSubkey(key.c_str());
        }
        return failed;
    }

private:
    std::set<std::pair<std::string, std::string>> noted_;
    std::vector<NotedValue> values_;
    std::set<std::string> createdKeys_;
};

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + DisplayText(name);
    }
    return joined;
}

}  // namespace

std::string PreflightProblem(const std::vector<PlannedWrite>& plan, const std::string& change) {
    std::set<std::string> checked;
    for (const PlannedWrite& write : plan) {
        if (!checked.insert(write.target.subkey).second) {
            continue;
        }
        const WriteCheck check = CheckWriteTarget(write.target);
        if (check.problem != WriteProblem::kNone) {
            return WriteProblemMessage(check, change.empty() ? write.what : change);
        }
    }
    return std::string();
}

PlanOutcome CarryOut(const std::vector<PlannedWrite>& plan) {
    PlanOutcome outcome;
    Journal journal;
    for (const PlannedWrite& write : plan) {
        journal.Note(write);
        const WriteOutcome written = write.write();
        if (written.stored) {
            ++outcome.written;
            continue;
        }
        outcome.problem = WriteProblemMessage(DiagnoseFailedWrite(write.target), write.what, written.status);
        const std::vector<std::string> notRestored = journal.RollBack();
        if (outcome.written == 0 && notRestored.empty()) {
            outcome.problem += "; nothing was changed";
        } else if (notRestored.empty()) {
            outcome.problem += "; the " + std::to_string(outcome.written) + " change" +
                               (outcome.written == 1 ? "" : "s") + " made before " +
                               (outcome.written == 1 ? "was" : "were") + " put back";
        } else {
            outcome.problem += "; could not put back " + Joined(notRestored);
        }
        return outcome;
    }
    outcome.done = true;
    return outcome;
}
