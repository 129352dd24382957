#pragma once
// The VISA library as macrorun uses it beside macroext.dll: opening a
// resource by name and describing statuses. The library is the one that
// macroext.dll binds ("ztvisa32.dll", else "visa32.dll"), so that the session
// opened here is one that the DLL's calls understand.

#include <windows.h>

#include <cstdint>
#include <string>

#if defined(_WIN32) && !defined(_WIN64)
#define MACRORUN_VISA_CALL __stdcall
#else
#define MACRORUN_VISA_CALL
#endif

using ViSession = uint32_t;
using ViObject = uint32_t;
using ViStatus = int32_t;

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

private:
    // Declared from the published VISA standard.
    using OpenDefaultRMFunction = ViStatus(MACRORUN_VISA_CALL*)(ViSession* manager);
    using OpenFunction = ViStatus(MACRORUN_VISA_CALL*)(ViSession manager, const char* name, uint32_t accessMode,
                                                        uint32_t openTimeout, ViSession* session);
    using CloseFunction = ViStatus(MACRORUN_VISA_CALL*)(ViObject object);
    using StatusDescFunction = ViStatus(MACRORUN_VISA_CALL*)(ViObject object, ViStatus status, char description[256]);

    HMODULE module_ = nullptr;
    std::string fileName_;
    OpenDefaultRMFunction openDefaultRM_ = nullptr;
    OpenFunction open_ = nullptr;
    CloseFunction close_ = nullptr;
    StatusDescFunction statusDesc_ = nullptr;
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
