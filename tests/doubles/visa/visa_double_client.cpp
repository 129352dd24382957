/*
 * Steers a VISA double DLL through its visadbl_ exports, each looked up by name at the moment of
 * the call instead of being linked. Attach or Load comes first and stores the module handle, the
 * only state, so copies of a client steer the same double. A failed attach or load leaves that
 * handle null, so callers check valid() before using the other methods.
 */
#include "tests/doubles/visa/visa_double_client.h"

VisaDoubleClient VisaDoubleClient::Attach(const char* fileName) {
    VisaDoubleClient client;
    // Takes no reference on the module, so the client does not keep the double loaded.
    client.module_ = GetModuleHandleA(fileName);
    return client;
}

VisaDoubleClient VisaDoubleClient::Load(const std::string& folder, const char* fileName) {
    VisaDoubleClient client;
    // Unlike Attach, this adds a reference to the module.
    client.module_ = LoadLibraryA((folder + "\\" + fileName).c_str());
    return client;
}

std::string VisaDoubleClient::Variant() const {
    return Get<const char* (*)()>("visadbl_Variant")();
}

void VisaDoubleClient::Reset() const {
    Get<void (*)()>("visadbl_Reset")();
}

void VisaDoubleClient::SetLogging(bool enabled) const {
    Get<void (*)(int)>("visadbl_SetLogging")(enabled ? 1 : 0);
}

void VisaDoubleClient::SetRegister(uint64_t address, uint32_t value) const {
    Get<void (*)(uint64_t, uint32_t)>("visadbl_SetRegister")(address, value);
}

uint32_t VisaDoubleClient::GetRegister(uint64_t address) const {
    return Get<uint32_t (*)(uint64_t)>("visadbl_GetRegister")(address);
}

void VisaDoubleClient::SetRegisterAfterReads(uint64_t address, uint32_t reads, uint32_t value) const {
    Get<void (*)(uint64_t, uint32_t, uint32_t)>("visadbl_SetRegisterAfterReads")(address, reads, value);
}

void VisaDoubleClient::SetAttribute(uint32_t attribute, int32_t status, uint32_t value) const {
    Get<void (*)(uint32_t, int32_t, uint32_t)>("visadbl_SetAttribute")(attribute, status, value);
}

void VisaDoubleClient::SetMacroStatus(int32_t status) const {
    Get<void (*)(int32_t)>("visadbl_SetMacroStatus")(status);
}

uint32_t VisaDoubleClient::CallCount() const {
    return Get<uint32_t (*)()>("visadbl_CallCount")();
}

std::vector<VisaDoubleCall> VisaDoubleClient::Calls() const {
    auto count = Get<uint32_t (*)()>("visadbl_CallCount")();
    auto getCall = Get<int (*)(uint32_t, VisaDoubleCall*)>("visadbl_GetCall");
    // Sized from the count read above, so calls logged after that are not in the result.
    std::vector<VisaDoubleCall> calls(count);
    for (uint32_t i = 0; i < count; ++i) {
        getCall(i, &calls[i]);
    }
    return calls;
}

std::vector<VisaDoubleCall> VisaDoubleClient::Calls(VisaDoubleOp op) const {
    std::vector<VisaDoubleCall> selected;
    // Filters a fresh copy of the log, so the order of the calls is kept.
    for (const VisaDoubleCall& call : Calls()) {
        if (call.op == op) {
            selected.push_back(call);
        }
    }
    return selected;
}
