// Finding the file's instruments by expression, and parsing resource names
// and aliases, on a resource manager session.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/instrument_file_identity.h"
#include "sim/resource_expression.h"
#include "sim/session_attributes.h"
#include "sim/simulator.h"
#include "sim/trace_line.h"
#include "sim/visa_locks.h"
#include "visa/visa.h"

namespace {

// The standard's buffers for a name and a class hold 256 bytes, terminator included.
constexpr size_t kNameBytes = VI_FIND_BUFLEN;

void CopyText(ViChar* out, const std::string& text) {
    if (out != nullptr) {
        std::snprintf(out, kNameBytes, "%s", text.c_str());
    }
}

bool IsManager(ViSession vi) {
    const std::shared_ptr<SimSession> session = SimSessionOf(vi);
    return session != nullptr && session->kind == SimObjectKind::Manager;
}

// Opens a find list of `names`, the first already handed out, from `manager`.
ViStatus OpenFindList(ViSession manager, std::vector<std::string> names, ViFindList* list) {
    auto object = std::make_shared<SimSession>();
    object->kind = SimObjectKind::FindList;
    object->parent = manager;
    object->found.names = std::move(names);
    object->found.next = 1;
    *list = SimAddObject(std::move(object));
    if (*list == 0) {
        return IsManager(manager) ? VI_ERROR_ALLOC : VI_ERROR_INV_OBJECT;
    }
    return VI_SUCCESS;
}

// The list's next name; VI_ERROR_RSRC_NFOUND past its end.
ViStatus NextFound(ViFindList list, std::string& name) {
    const std::shared_ptr<SimSession> object = SimSessionOf(list);
    if (object == nullptr || object->kind != SimObjectKind::FindList) {
        return VI_ERROR_INV_OBJECT;
    }
    FoundNames& found = object->found;
    AcquireSRWLockExclusive(&found.lock);
    const bool more = found.next < found.names.size();
    if (more) {
        name = found.names[found.next++];
    }
    ReleaseSRWLockExclusive(&found.lock);
    return more ? VI_SUCCESS : VI_ERROR_RSRC_NFOUND;
}

// An instrument's attributes as a find's condition compares them: those its
// sessions open with. `rows` are the rows of the expression's names, looked
// up once for the whole find.
class InstrumentAttributes : public AttributeSource {
public:
    InstrumentAttributes(SimInstrument& instrument, const std::vector<const AttributeRow*>& rows)
        : instrument_(instrument), rows_(rows) {
        context_.definition = &instrument.definition;
        context_.name = &instrument.definition.identity.name;
    }

    bool Value(const std::string&, size_t index, ExpressionValue& value) const override {
        const AttributeRow& row = *rows_[index];
        AttributeContext context = context_;
        if (row.id == VI_ATTR_RSRC_LOCK_STATE) {
            context.lockState = SimLockState(instrument_);
        }
        AttributeValue read;
        if (!ReadAttribute(row, context, read)) {
            return false;
        }
        value.isText = row.type == AttributeType::String;
        value.text = value.isText && read.text != nullptr ? read.text : "";
        value.number = static_cast<int64_t>(read.number);
        return true;
    }

private:
    SimInstrument& instrument_;
    const std::vector<const AttributeRow*>& rows_;
    AttributeContext context_;
};

// The canonical names of the file's instruments that `expression` matches, in the file's order.
std::vector<std::string> Matching(const ResourceExpression& expression, const std::vector<const AttributeRow*>& rows) {
    std::vector<std::string> names;
    for (const auto& instrument : SimInstruments()) {
        const std::string& name = instrument->definition.identity.name.canonical;
        if (expression.MatchesName(name) && expression.HoldsFor(InstrumentAttributes(*instrument, rows))) {
            names.push_back(name);
        }
    }
    return names;
}

// The instrument a name or alias means; null when none of the file's.
SimInstrument* InstrumentNamed(const std::string& name, const ResourceName* parsed) {
    for (const auto& instrument : SimInstruments()) {
        if (IdentityAnswersTo(instrument->definition.identity, name, parsed)) {
            return instrument.get();
        }
    }
    return nullptr;
}

// The trace's line of a find: the expression as the program gave it, and
// how many instruments it found, or why it found none.
void TraceFind(const char* expression, uint32_t found, ViStatus status) {
    SimTrace& trace = SimTraceOf();
    if (!trace.enabled()) {
        return;
    }
    const std::string quoted = nlohmann::json(expression != nullptr ? expression : "")
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    TraceLine line(SimClockOf().TenthsOfMicroseconds());
    line.Json("resource", "null").Text("op", "viFindRsrc").Json("expression", quoted.c_str()).Number("count", found);
    if (status == VI_ERROR_INV_EXPR) {
        line.Text("error", "malformed expression");
    }
    trace.Write(line);
}

ViStatus FindResources(ViSession sesn, ViConstString expr, ViPFindList list, ViPUInt32 count, ViChar desc[]) {
    if (list != nullptr) {
        *list = VI_NULL;
    }
    if (count != nullptr) {
        *count = 0;
    }
    CopyText(desc, "");
    if (!IsManager(sesn)) {
        return VI_ERROR_INV_OBJECT;
    }
    ResourceExpression expression;
    bool wellFormed = expr != nullptr && expression.Parse(expr);
    std::vector<const AttributeRow*> rows;
    for (size_t i = 0; wellFormed && i < expression.AttributeNames().size(); ++i) {
        const AttributeRow* row = FindAttributeNamed(expression.AttributeNames()[i]);
        wellFormed = row != nullptr;  // no attribute of that name
        rows.push_back(row);
    }
    if (!wellFormed) {
        TraceFind(expr, 0, VI_ERROR_INV_EXPR);
        return VI_ERROR_INV_EXPR;
    }
    std::vector<std::string> names = Matching(expression, rows);
    TraceFind(expr, static_cast<uint32_t>(names.size()), VI_SUCCESS);
    if (names.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    const uint32_t found = static_cast<uint32_t>(names.size());
    const std::string first = names.front();
    // A caller that passes no list pointer gets the first name and the count only.
    if (list != nullptr) {
        const ViStatus opened = OpenFindList(sesn, std::move(names), list);
        if (opened != VI_SUCCESS) {
            return opened;
        }
    }
    if (count != nullptr) {
        *count = found;
    }
    CopyText(desc, first);
    return VI_SUCCESS;
}

// The trace's line of a parse: the name as the program gave it, and what
// it expanded to or the status that refused it.
void TraceParse(const char* op, const char* name, const std::string& expanded, ViStatus status) {
    SimTrace& trace = SimTraceOf();
    if (!trace.enabled()) {
        return;
    }
    auto quote = [](const std::string& text) {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    const std::string quotedName = quote(name != nullptr ? name : "");
    TraceLine line(SimClockOf().TenthsOfMicroseconds());
    line.Json("resource", "null").Text("op", op).Json("name", quotedName.c_str());
    if (status == VI_SUCCESS) {
        line.Json("expanded", quote(expanded).c_str());
    } else {
        line.Hex("status", static_cast<ViUInt32>(status));
    }
    trace.Write(line);
}

ViStatus ParseResourceName(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum,
                           ViChar rsrcClass[], ViChar expanded[], ViChar aliasIfExists[], std::string& canonical) {
    if (!IsManager(rmSesn)) {
        return VI_ERROR_INV_OBJECT;
    }
    if (rsrcName == nullptr) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    const std::string text = rsrcName;
    ResourceName parsed;
    const bool isName = ParseResourceName(text, parsed);
    const SimInstrument* instrument = InstrumentNamed(text, isName ? &parsed : nullptr);
    if (!isName) {
        if (instrument == nullptr) {
            // A text with the separators of a name is a malformed one; any other, an unknown alias.
            return text.find("::") != std::string::npos ? VI_ERROR_INV_RSRC_NAME : VI_ERROR_RSRC_NFOUND;
        }
        parsed = instrument->definition.identity.name;
    }
    if (intfType != nullptr) {
        *intfType = parsed.interfaceType;
    }
    if (intfNum != nullptr) {
        *intfNum = parsed.interfaceNumber;
    }
    CopyText(rsrcClass, parsed.resourceClass);
    CopyText(expanded, parsed.canonical);
    canonical = parsed.canonical;
    CopyText(aliasIfExists, instrument != nullptr ? instrument->definition.identity.alias : std::string());
    return VI_SUCCESS;
}

ViStatus ParseResource(const char* op, ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                       ViPUInt16 intfNum, ViChar rsrcClass[], ViChar expanded[], ViChar aliasIfExists[]) {
    std::string canonical;
    const ViStatus status =
        ParseResourceName(rmSesn, rsrcName, intfType, intfNum, rsrcClass, expanded, aliasIfExists, canonical);
    if (status != VI_ERROR_INV_OBJECT) {
        TraceParse(op, rsrcName, canonical, status);
    }
    return status;
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                             ViChar _VI_FAR desc[]) {
    try {
        return FindResources(sesn, expr, vi, retCnt, desc);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viFindNext(ViFindList vi, ViChar _VI_FAR desc[]) {
    try {
        std::string name;
        const ViStatus status = NextFound(vi, name);
        CopyText(desc, status == VI_SUCCESS ? name : std::string());
        return status;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum) {
    try {
        return ParseResource("viParseRsrc", rmSesn, rsrcName, intfType, intfNum, nullptr, nullptr, nullptr);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum,
                                ViChar _VI_FAR rsrcClass[], ViChar _VI_FAR expandedUnaliasedName[],
                                ViChar _VI_FAR aliasIfExists[]) {
    try {
        return ParseResource("viParseRsrcEx", rmSesn, rsrcName, intfType, intfNum, rsrcClass, expandedUnaliasedName,
                             aliasIfExists);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

}  // extern "C"
