#pragma once
// The VISA library as macrorun uses it beside macroext.dll: opening a
// resource by name and describing statuses. The library is the one that
// macroext.dll binds ("ztvisa32.dll", else "visa32.dll", found the same way
// and never in the current folder or PATH; one the process has loaded
// already is used), so that the session opened here is one that the DLL's
// calls understand.

#include <windows.h>

#include <cstdint>
#include <string>

#include "macro/visa_functions.h"

class VisaLibrary {
public:
    VisaLibrary();
    ~VisaLibrary();
    VisaLibrary(const VisaLibrary&) = delete;
    VisaLibrary& operator=(const VisaLibrary&) = delete;

    bool loaded() const { return module_ != nullptr; }
    // "ztvisa32.dll" or "visa32.dll"; empty when none loaded.
    const std::string& fileName() const { return fileName_; }
    // Whether the library can open resources (viOpenDefaultRM, viOpen, viClose).
    bool canOpen() const { return openDefaultRM_ != nullptr && open_ != nullptr && close_ != nullptr; }

    ViStatus OpenDefaultRM(ViSession* manager) const { return openDefaultRM_(manager); }
    ViStatus Open(ViSession manager, const char* name, ViSession* session) const;
    ViStatus Close(ViObject object) const { return close_(object); }
    // The library's text for a status; empty when it has none.
    std::string Describe(ViObject object, ViStatus status) const;
    // viGetAttribute; VI_ERROR_NSUP_OPER when the library has none.
    ViStatus GetAttribute(ViSession session, ViAttr attribute, void* value) const;

private:
    HMODULE module_ = nullptr;
    std::string fileName_;
    ViOpenDefaultRMFunction openDefaultRM_ = nullptr;
    ViOpenFunction open_ = nullptr;
    ViCloseFunction close_ = nullptr;
    ViStatusDescFunction statusDesc_ = nullptr;
    ViGetAttributeFunction getAttribute_ = nullptr;
};

// An open VISA object (a resource manager or a session), closed with it.
class VisaObject {
public:
    explicit VisaObject(const VisaLibrary& library) : library_(library) {}
    ~VisaObject() {
        if (object_ != 0) {
            library_.Close(object_);
        }
    }
    VisaObject(const VisaObject&) = delete;
    VisaObject& operator=(const VisaObject&) = delete;

    ViSession* Receive() { return &object_; }
    ViSession get() const { return object_; }

private:
    const VisaLibrary& library_;
    ViSession object_ = 0;
};
