#include "common/one_time_init.h"
#include "platform/object_naming.h"
#include "platform/windows_version.h"

#include <cstddef>

namespace {

// DWORD arrays keep the SIDs and the ACL aligned as the system requires.
constexpr size_t kSidWords = (SECURITY_MAX_SID_SIZE + sizeof(DWORD) - 1) / sizeof(DWORD);
constexpr size_t kAceCount = 3;
// Each allowed ACE holds its SID from SidStart on, in place of that DWORD.
constexpr size_t kAclBytes =
    sizeof(ACL) + kAceCount * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + kSidWords * sizeof(DWORD));

struct SharedSecurity {
    DWORD everyoneSid[kSidWords];
    DWORD systemSid[kSidWords];
    DWORD administratorsSid[kSidWords];
    DWORD acl[(kAclBytes + sizeof(DWORD) - 1) / sizeof(DWORD)];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};

// Written only by BuildSharedSecurity under the once-lock and handed out only
// after that has succeeded; never freed, since handed-out pointers must stay
// valid until the process ends.
SharedSecurity g_shared;
OneTimeInit g_sharedOnce = ONE_TIME_INIT_STATIC;

bool MakeSid(WELL_KNOWN_SID_TYPE type, DWORD* buffer) {
    DWORD size = static_cast<DWORD>(kSidWords * sizeof(DWORD));
    return CreateWellKnownSid(type, nullptr, buffer, &size) != FALSE;
}

bool BuildSharedSecurity(void*) {
    SharedSecurity& s = g_shared;
    if (!MakeSid(WinWorldSid, s.everyoneSid) || !MakeSid(WinLocalSystemSid, s.systemSid) ||
        !MakeSid(WinBuiltinAdministratorsSid, s.administratorsSid)) {
        return false;
    }
    ACL* acl = reinterpret_cast<ACL*>(s.acl);
    if (!InitializeAcl(acl, static_cast<DWORD>(sizeof s.acl), ACL_REVISION)) {
        return false;
    }
    // Every user may open and use the object; SYSTEM and the administrators
    // may also change its security.
    if (!AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE, s.everyoneSid) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, s.systemSid) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, s.administratorsSid)) {
        return false;
    }
    if (!InitializeSecurityDescriptor(&s.descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&s.descriptor, TRUE, acl, FALSE) || !IsValidSecurityDescriptor(&s.descriptor)) {
        return false;
    }
    s.attributes.nLength = sizeof s.attributes;
    s.attributes.lpSecurityDescriptor = &s.descriptor;
    s.attributes.bInheritHandle = TRUE;
    return true;
}

}  // namespace

extern "C" SECURITY_ATTRIBUTES* GetSharedSecurityAttributes(void) {
    // Windows 9x has no object security; callers pass null attributes there.
    if (!IsWindowsNtFamily()) {
        return nullptr;
    }
    if (!RunOnce(g_sharedOnce, BuildSharedSecurity, nullptr)) {
        return nullptr;
    }
    return &g_shared.attributes;
}
