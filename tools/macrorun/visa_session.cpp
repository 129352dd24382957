#include "tools/macrorun/visa_session.h"

#include "common/installed_library.h"

namespace {

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

VisaLibrary::VisaLibrary() {
    for (const char* name : {"ztvisa32.dll", "visa32.dll"}) {
        module_ = LoadInstalledLibrary(name);
        if (module_ != nullptr) {
            fileName_ = name;
            break;
        }
    }
    if (module_ == nullptr) {
        return;
    }
    openDefaultRM_ = Resolve<ViOpenDefaultRMFunction>(module_, "viOpenDefaultRM");
    open_ = Resolve<ViOpenFunction>(module_, "viOpen");
    close_ = Resolve<ViCloseFunction>(module_, "viClose");
    statusDesc_ = Resolve<ViStatusDescFunction>(module_, "viStatusDesc");
    getAttribute_ = Resolve<ViGetAttributeFunction>(module_, "viGetAttribute");
}

VisaLibrary::~VisaLibrary() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

ViStatus VisaLibrary::Open(ViSession manager, const char* name, ViSession* session) const {
    constexpr uint32_t kNoLock = 0;          // VI_NO_LOCK
    constexpr uint32_t kImmediately = 0;     // VI_TMO_IMMEDIATE: do not wait for a locked resource
    return open_(manager, name, kNoLock, kImmediately, session);
}

std::string VisaLibrary::Describe(ViObject object, ViStatus status) const {
    if (statusDesc_ == nullptr) {
        return "";
    }
    // viStatusDesc is told no buffer length; VISA requires room for at least 256 characters.
    char description[256] = {};
    if (statusDesc_(object, status, description) < 0) {
        return "";
    }
    description[sizeof description - 1] = '\0';
    return description;
}

ViStatus VisaLibrary::GetAttribute(ViSession session, ViAttr attribute, void* value) const {
    constexpr ViStatus kNotSupported = static_cast<ViStatus>(0xBFFF0067);  // VI_ERROR_NSUP_OPER
    return getAttribute_ != nullptr ? getAttribute_(session, attribute, value) : kNotSupported;
}
