// suitecfg show: everything the support layer says about this machine's
// configuration, as an aligned table or as one JSON object.

#include <nlohmann/json.hpp>

#include "config/suite_paths.h"
#include "config/suite_registry.h"
#include "config/suite_settings.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/lossy_text.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/stored_type.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/text_table.h"
#include "version.h"

namespace {

// One row of lookups whose answer is a path: the label goes into the table, the key into the JSON,
// and both outputs call the same function, so a new row reaches both at once.
struct PathLookup {
    const char* label;
    const char* jsonKey;
    const char* (*get)();
};

// The order here is the order of the table rows and of the JSON members, since ordered_json keeps
// insertion order. Each key must be unique, or a later entry would replace an earlier one in the
// JSON. The key is also put unescaped into a JSON pointer, so it must not hold "/" or "~".
const PathLookup kPaths[] = {
    {"VXIplug&play path", "vxipnpPath", GetVxipnpPath},
    {"VXIplug&play path (32-bit view)", "vxipnpPath32", GetVxipnpPath32},
    {"VXIplug&play long path", "longVxipnpPath", GetLongVxipnpPath},
    {"Framework path", "frameworkPath", GetFrameworkPath},
    {"Framework long path", "longFrameworkPath", GetLongFrameworkPath},
    {"IVI standard root", "iviStandardRootDir", GetIviStandardRootDir},
    {"IVI standard root (32-bit view)", "iviStandardRootDir32", GetIviStandardRootDir32},
    {"Common files", "commonFilesDir", GetCommonFilesDir},
    {"Suite base directory", "suiteBaseDir", GetSuiteBaseDir},
    {"Suite base directory (32-bit view)", "suiteBaseDir32", GetSuiteBaseDir32},
    {"Suite long base directory", "suiteLongBaseDir", GetSuiteLongBaseDir},
    {"Suite long base directory (32-bit view)", "suiteLongBaseDir32", GetSuiteLongBaseDir32},
    {"Shared VXI data folder", "sharedVxiDataDir", GetSharedVxiDataDir},
    {"BEXL.INI", "bexlIniPath", GetBexlIniPath},
};

// Shaped like PathLookup but kept apart, because an empty answer means "(not installed)" here and
// "(none)" there, and the JSON puts these under their own object.
struct VendorLookup {
    const char* label;
    const char* jsonKey;
    const char* (*get)();
};

const VendorLookup kVendors[] = {
    {"NI-VXI", "niVxiPath", GetNiVxiPath},
    {"T&M Explorer", "tmExplorerDir", GetTmExplorerDir},
};

// The identity names, in UTF-8: read in UTF-16, they are whole whatever the
// ANSI code page holds.
struct Identity {
    std::string mfgName;
    std::string keyName;
    // ERROR_SUCCESS is read in two ways below: the identity is stored, and the caller may write.
    // Any other status still comes with names that are shown.
    LONG status = 0;
};

// The buffers start zeroed, so a name the call leaves unwritten becomes an empty string. The
// status is handed on instead of ending the command: both outputs report it beside the names.
Identity ResolveIdentity() {
    wchar_t mfgName[SUITE_NAME_CHARS] = {};
    wchar_t keyName[SUITE_NAME_CHARS] = {};
    Identity identity;
    identity.status = GetSuiteIdentityW(mfgName, keyName);
    identity.mfgName = WideToUtf8(mfgName);
    identity.keyName = WideToUtf8(keyName);
    return identity;
}

std::string ConfigKeyPath() {
    return WideToUtf8(GetSuiteConfigKeyPathW());
}

// A text only a narrow reader gives, for the table: marked when the ANSI
// code page changed it.
std::string NarrowCell(const char* ansi, bool* lossy) {
    // Tested on the narrow text itself, before the conversion to UTF-8. The caller's flag is only
    // raised here and never cleared, so one flag can be passed through a whole series of cells.
    const bool changed = HoldsReplacement(ansi);
    *lossy = *lossy || changed;
    return TableText(AnsiToUtf8(ansi), changed);
}

// Success and missing write rights get words of their own; another status keeps its number, so 87
// gives "in force, not stored (registry status 87)".
std::string IdentityStatusText(LONG status) {
    if (status == ERROR_SUCCESS) {
        return "stored";
    }
    if (status == ERROR_ACCESS_DENIED) {
        return "in force, not stored: no write rights";
    }
    return "in force, not stored (registry status " + std::to_string(status) + ")";
}

// Null is tested before the first character is read, and both null and empty text give the
// placeholder. The placeholder does not go through NarrowCell, so it leaves the lossy flag alone.
std::string ShownText(const char* ansi, const char* whenEmpty, bool* lossy) {
    return ansi == nullptr || ansi[0] == '\0' ? whenEmpty : NarrowCell(ansi, lossy);
}

int ShowTable() {
    // The identity comes first because its status decides mayWrite, which every ReadSettingState
    // call below takes.
    const Identity identity = ResolveIdentity();
    const bool mayWrite = identity.status == ERROR_SUCCESS;
    const char* legacy = GetLegacyConfigKeyPath();

    bool lossy = false;
    TextTable overview;
    overview.AddRow({"Suite identity", EscapeControls(identity.mfgName) + " / " + EscapeControls(identity.keyName) +
                                           " (" + IdentityStatusText(identity.status) + ")"});
    overview.AddRow({"Configuration key", "HKLM\\" + EscapeControls(ConfigKeyPath())});
    // Only null counts as "no legacy key" here, and this text does not feed the lossy flag.
    overview.AddRow({"Legacy configuration key", legacy == nullptr ? "(none)" : "HKLM\\" + DisplayText(legacy)});
    overview.AddRow({"Suite version", ShownText(GetSuiteVersionText(), "(not installed)", &lossy)});
    std::string text = overview.Render();

    TextTable settings;
    settings.AddRow({"SETTING", "VALUE", "SOURCE", "SETTER", "KEY"});
    bool unreadable = false;
    for (const NamedSetting& setting : NamedSettings()) {
        const SettingState state = ReadSettingState(setting, mayWrite);
        // Remembers that at least one row was unreadable, so the explanation is printed once below
        // the table instead of in every such row.
        unreadable = unreadable || state.source == SettingSource::kUnreadable;
        // A value stored with another type than its form's is read as the
        // suite reads it, which is not what the stored data says.
        const std::string storedType = StoredTypeMismatch(setting);
        // A 32-bit setting that is stored as text, for example, gets " (stored as REG_SZ)" after
        // its value; a matching type adds nothing.
        settings.AddRow({setting.name,
                         FormatSettingValue(setting.form, state.value) +
                             (storedType.empty() ? "" : " (stored as " + storedType + ")"),
                         SettingSourceName(state.source),
                         setting.set != nullptr ? "yes" : "none",
                         setting.key == SettingKey::kVisaInfo ? "VISAInfo" : "."});
    }
    text += "\nNamed settings\n" + settings.Render("  ");
    if (unreadable) {
        text += "  unreadable: the suite reads these with full access, so without write rights it gets the default\n";
    }

    TextTable paths;
    for (const PathLookup& path : kPaths) {
        paths.AddRow({path.label, ShownText(path.get(), "(none)", &lossy)});
    }
    text += "\nInstallation paths\n" + paths.Render("  ");

    TextTable vendors;
    for (const VendorLookup& vendor : kVendors) {
        vendors.AddRow({vendor.label, ShownText(vendor.get(), "(not installed)", &lossy)});
    }
    // This lookup answers yes or no instead of giving a path, so it cannot be a row of kVendors
    // and is added by hand; ShowJson does the same.
    vendors.AddRow({"NI-VISA", IsNiVisaInstalled() ? "installed" : "(not installed)"});
    text += "\nOther vendors\n" + vendors.Render("  ");
    // This has to follow the last ShownText call, since any cell from the suite version to the
    // vendors may have raised the flag.
    if (lossy) {
        text += "\n" + LossyNote() + "\n";
    }

    Write(Stream::kOut, text);
    return kExitDone;
}

int ShowJson() {
    const Identity identity = ResolveIdentity();
    const bool mayWrite = identity.status == ERROR_SUCCESS;
    const char* legacy = GetLegacyConfigKeyPath();

    // JSON pointers of the texts that lost characters in the ANSI code page.
    nlohmann::ordered_json lossyTexts = nlohmann::ordered_json::array();
    // Converts a text and records where it sits in the JSON if it lost characters. The list is
    // captured by reference and grows with each call, so the pointers stand in the order of the
    // calls.
    auto narrow = [&lossyTexts](const char* ansi, const std::string& pointer) {
        if (HoldsReplacement(ansi)) {
            lossyTexts.push_back(pointer);
        }
        return AnsiToUtf8(ansi);
    };

    nlohmann::ordered_json show;
    show["suitecfgVersion"] = MACROEXT_VERSION_TEXT;
    // A list of pairs that each start with a string becomes a JSON object, not an array.
    show["identity"] = {{"mfgName", identity.mfgName},
                        {"keyName", identity.keyName},
                        {"status", identity.status},
                        {"stored", identity.status == ERROR_SUCCESS}};
    show["configKeyPath"] = ConfigKeyPath();
    // A default-constructed value is JSON null, so the member is present even without a legacy
    // key. The text is converted directly, so it never appears in lossyTexts.
    show["legacyConfigKeyPath"] =
        legacy == nullptr ? nlohmann::ordered_json() : nlohmann::ordered_json(AnsiToUtf8(legacy));
    show["suiteVersion"] = narrow(GetSuiteVersionText(), "/suiteVersion");
    show["writeRights"] = mayWrite;

    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const NamedSetting& setting : NamedSettings()) {
        settings[setting.name] = NamedSettingJson(setting, ReadSettingState(setting, mayWrite));
    }
    show["settings"] = settings;

    nlohmann::ordered_json paths = nlohmann::ordered_json::object();
    for (const PathLookup& path : kPaths) {
        // The pointer must match the place where the value ends up: "bexlIniPath" is stored under
        // "paths" and recorded as "/paths/bexlIniPath".
        paths[path.jsonKey] = narrow(path.get(), std::string("/paths/") + path.jsonKey);
    }
    show["paths"] = paths;

    nlohmann::ordered_json vendors = nlohmann::ordered_json::object();
    for (const VendorLookup& vendor : kVendors) {
        vendors[vendor.jsonKey] = narrow(vendor.get(), std::string("/otherVendors/") + vendor.jsonKey);
    }
    // The comparison turns the integer answer into a JSON true or false instead of a number.
    vendors["niVisaInstalled"] = IsNiVisaInstalled() != 0;
    show["otherVendors"] = vendors;
    // The assignment copies the list, so it must come after the last narrow call; earlier, it
    // would miss the texts converted later.
    show["lossyTexts"] = lossyTexts;

    WriteLine(Stream::kOut, JsonText(show));
    return kExitDone;
}

}  // namespace

int RunShow(const Request& request) {
    return request.json ? ShowJson() : ShowTable();
}
