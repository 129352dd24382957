/*
 * Loads one variant of the double and steers it through exports that are looked up by name on each
 * call. A client owns one load of the module: Load takes it, a move hands it on, and Unload or the
 * destructor gives it back. The steering methods need valid() to be true.
 */
#include "tests/doubles/gpib/gpib32_double_client.h"

#include "tests/harness/test_paths.h"

std::string Gpib32DoubleFolder(const char* variant) {
    return ProgramFolder() + "\\gpib-doubles\\" + variant;
}

Gpib32DoubleClient Gpib32DoubleClient::Load(const std::string& folder, const char* fileName) {
    Gpib32DoubleClient client;
    // A failed load leaves module_ null, which valid() reports.
    client.module_ = LoadLibraryA((folder + "\\" + fileName).c_str());
    return client;
}

Gpib32DoubleClient::~Gpib32DoubleClient() {
    Unload();
}

Gpib32DoubleClient::Gpib32DoubleClient(Gpib32DoubleClient&& other) noexcept : module_(other.module_) {
    // Otherwise both destructors would free the same load.
    other.module_ = nullptr;
}

void Gpib32DoubleClient::Unload() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

std::string Gpib32DoubleClient::Variant() const {
    return Get<const char* (*)()>("gpibdbl_Variant")();
}

void Gpib32DoubleClient::Reset() const {
    Get<void (*)()>("gpibdbl_Reset")();
}

void Gpib32DoubleClient::SetFindAnswer(const char* name, int descriptor) const {
    Get<void (*)(const char*, int32_t)>("gpibdbl_SetFindAnswer")(name, descriptor);
}

void Gpib32DoubleClient::SetAskAnswer(bool writes, int value, int status) const {
    Get<void (*)(int32_t, int32_t, int32_t)>("gpibdbl_SetAskAnswer")(writes ? 1 : 0, value, status);
}

void Gpib32DoubleClient::SetCopyright(const std::string& bytes) const {
    // The length goes along because the bytes may contain zeros or lack a terminator.
    Get<void (*)(const char*, uint32_t)>("gpibdbl_SetCopyright")(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::vector<Gpib32DoubleCall> Gpib32DoubleClient::Calls() const {
    // Read once, so calls logged during the copying are left out.
    const uint32_t count = Get<uint32_t (*)()>("gpibdbl_CallCount")();
    auto getCall = Get<int (*)(uint32_t, Gpib32DoubleCall*)>("gpibdbl_GetCall");
    std::vector<Gpib32DoubleCall> calls(count);
    for (uint32_t i = 0; i < count; ++i) {
        getCall(i, &calls[i]);
    }
    return calls;
}
