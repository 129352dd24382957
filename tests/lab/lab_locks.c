/* Two sessions of one program sharing an instrument under locks. */
#include <string.h>

#include "lab.h"

/* The two sessions open one instrument by its alias and by its full name, so the lock must belong
   to the instrument and not to the name used. */
static void AnExclusiveLockKeepsTheOtherSessionOut(ViSession manager) {
    ViSession mine = VI_NULL;
    ViSession theirs = VI_NULL;
    ViUInt16 id = 0;
    ViAccessMode state = VI_NO_LOCK;
    LAB_STATUS(viOpen(manager, "LAB_DMM", VI_NULL, VI_NULL, &mine), VI_SUCCESS);
    LAB_STATUS(viOpen(manager, "VXI0::8::INSTR", VI_NULL, VI_NULL, &theirs), VI_SUCCESS);
    LAB_STATUS(viLock(mine, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE, VI_NULL, VI_NULL), VI_SUCCESS);
    /* The same session may lock again. The locks nest, so this one needs an unlock of its own. */
    LAB_STATUS(viLock(mine, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE, VI_NULL, VI_NULL), VI_SUCCESS_NESTED_EXCLUSIVE);
    LAB_STATUS(viIn16(mine, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_STATUS(viIn16(theirs, VI_A16_SPACE, 0x00, &id), VI_ERROR_RSRC_LOCKED);
    /* The lock state is read through the session that is shut out: attributes stay readable while
       register access is refused. */
    LAB_STATUS(viGetAttribute(theirs, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    LAB_CHECK(state == VI_EXCLUSIVE_LOCK);
    /* Nothing else runs to release the lock during the 100 ms, so the wait must end in a time-out. */
    LAB_STATUS(viLock(theirs, VI_EXCLUSIVE_LOCK, 100, VI_NULL, VI_NULL), VI_ERROR_TMO);
    /* The first unlock undoes only the nested lock, and its status says an exclusive lock is still
       held. The second frees the instrument and a third finds nothing to release. */
    LAB_STATUS(viUnlock(mine), VI_SUCCESS_NESTED_EXCLUSIVE);
    LAB_STATUS(viUnlock(mine), VI_SUCCESS);
    LAB_STATUS(viUnlock(mine), VI_ERROR_SESN_NLOCKED);
    LAB_STATUS(viIn16(theirs, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_CHECK(LabTraced("\"op\": \"viLock\"", "\"lock\": \"exclusive\"", "\"result\": \"granted\"", NULL));
    LAB_CHECK(LabTraced("\"op\": \"in16\"", "locked by another session", NULL));
    /* Closing a session lets its locks go. */
    LAB_STATUS(viLock(mine, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE, VI_NULL, VI_NULL), VI_SUCCESS);
    LAB_STATUS(viClose(mine), VI_SUCCESS);
    /* No unlock came before the close, so this read succeeds only if the close released the lock. */
    LAB_STATUS(viIn16(theirs, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_STATUS(viClose(theirs), VI_SUCCESS);
}

static void ASharedLockAdmitsTheSessionsWithItsKey(ViSession manager) {
    ViSession first = VI_NULL;
    ViSession second = VI_NULL;
    ViSession outsider = VI_NULL;
    ViChar key[256];
    ViChar joined[256];
    ViUInt16 id = 0;
    LAB_STATUS(viOpen(manager, "LAB_DMM", VI_NULL, VI_NULL, &first), VI_SUCCESS);
    LAB_STATUS(viOpen(manager, "LAB_DMM", VI_NULL, VI_NULL, &second), VI_SUCCESS);
    LAB_STATUS(viOpen(manager, "LAB_DMM", VI_NULL, VI_NULL, &outsider), VI_SUCCESS);
    /* The caller proposes the key and gets the one in force back in its buffer. The second session
       joins by passing that on. */
    LAB_STATUS(viLock(first, VI_SHARED_LOCK, VI_TMO_IMMEDIATE, "bench-7", key), VI_SUCCESS);
    LAB_CHECK(strcmp(key, "bench-7") == 0);
    LAB_STATUS(viLock(second, VI_SHARED_LOCK, VI_TMO_IMMEDIATE, key, joined), VI_SUCCESS);
    LAB_CHECK(strcmp(joined, key) == 0);
    LAB_STATUS(viIn16(second, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_STATUS(viIn16(outsider, VI_A16_SPACE, 0x00, &id), VI_ERROR_RSRC_LOCKED);
    /* With no time to wait, a wrong key gives the locked status at once, not the time-out seen
       above for a wait of 100 ms. */
    LAB_STATUS(viLock(outsider, VI_SHARED_LOCK, VI_TMO_IMMEDIATE, "guess", joined), VI_ERROR_RSRC_LOCKED);
    LAB_STATUS(viUnlock(first), VI_SUCCESS);
    LAB_STATUS(viUnlock(second), VI_SUCCESS);
    /* The outsider gets in once both holders have unlocked. */
    LAB_STATUS(viIn16(outsider, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_STATUS(viClose(first), VI_SUCCESS);
    LAB_STATUS(viClose(second), VI_SUCCESS);
    LAB_STATUS(viClose(outsider), VI_SUCCESS);
}

void LabLocks(ViSession manager) {
    AnExclusiveLockKeepsTheOtherSessionOut(manager);
    ASharedLockAdmitsTheSessionsWithItsKey(manager);
}
