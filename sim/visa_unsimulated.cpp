// The operations that the simulator does not simulate: USB control
// transfers, shared memory of the controller, asynchronous I/O, trigger
// lines and utility signals, GPIB bus control and VXI word-serial queries.
// Each one answers VI_ERROR_NSUP_OPER, as the standard lets a resource answer
// an operation it does not support, and leaves a trace line that says so; a
// session that is not open is VI_ERROR_INV_OBJECT first. None of them writes
// to the caller's buffers.

#include "sim/simulator.h"
#include "visa/visa.h"

extern "C" {

ViStatus _VI_FUNC viUsbControlOut(ViSession vi, ViInt16 /*bmRequestType*/, ViInt16 /*bRequest*/,
                                  ViUInt16 /*wValue*/, ViUInt16 /*wIndex*/, ViUInt16 /*wLength*/,
                                  ViConstBuf /*buf*/) {
    return SimNotSimulated(vi, "viUsbControlOut");
}

ViStatus _VI_FUNC viUsbControlIn(ViSession vi, ViInt16 /*bmRequestType*/, ViInt16 /*bRequest*/, ViUInt16 /*wValue*/,
                                 ViUInt16 /*wIndex*/, ViUInt16 /*wLength*/, ViPBuf /*buf*/, ViPUInt16 /*retCnt*/) {
    return SimNotSimulated(vi, "viUsbControlIn");
}

ViStatus _VI_FUNC viMemAlloc(ViSession vi, ViBusSize /*size*/, ViPBusAddress /*offset*/) {
    return SimNotSimulated(vi, "viMemAlloc");
}

ViStatus _VI_FUNC viMemFree(ViSession vi, ViBusAddress /*offset*/) {
    return SimNotSimulated(vi, "viMemFree");
}

ViStatus _VI_FUNC viMemAllocEx(ViSession vi, ViBusSize /*size*/, ViPBusAddress64 /*offset*/) {
    return SimNotSimulated(vi, "viMemAllocEx");
}

ViStatus _VI_FUNC viMemFreeEx(ViSession vi, ViBusAddress64 /*offset*/) {
    return SimNotSimulated(vi, "viMemFreeEx");
}

ViStatus _VI_FUNC viReadAsync(ViSession vi, ViPBuf /*buf*/, ViUInt32 /*cnt*/, ViPJobId /*jobId*/) {
    return SimNotSimulated(vi, "viReadAsync");
}

ViStatus _VI_FUNC viWriteAsync(ViSession vi, ViConstBuf /*buf*/, ViUInt32 /*cnt*/, ViPJobId /*jobId*/) {
    return SimNotSimulated(vi, "viWriteAsync");
}

ViStatus _VI_FUNC viMoveAsync(ViSession vi, ViUInt16 /*srcSpace*/, ViBusAddress /*srcOffset*/,
                              ViUInt16 /*srcWidth*/, ViUInt16 /*destSpace*/, ViBusAddress /*destOffset*/,
                              ViUInt16 /*destWidth*/, ViBusSize /*srcLength*/, ViPJobId /*jobId*/) {
    return SimNotSimulated(vi, "viMoveAsync");
}

ViStatus _VI_FUNC viMoveAsyncEx(ViSession vi, ViUInt16 /*srcSpace*/, ViBusAddress64 /*srcOffset*/,
                                ViUInt16 /*srcWidth*/, ViUInt16 /*destSpace*/, ViBusAddress64 /*destOffset*/,
                                ViUInt16 /*destWidth*/, ViBusSize /*srcLength*/, ViPJobId /*jobId*/) {
    return SimNotSimulated(vi, "viMoveAsyncEx");
}

ViStatus _VI_FUNC viMapTrigger(ViSession vi, ViInt16 /*trigSrc*/, ViInt16 /*trigDest*/, ViUInt16 /*mode*/) {
    return SimNotSimulated(vi, "viMapTrigger");
}

ViStatus _VI_FUNC viUnmapTrigger(ViSession vi, ViInt16 /*trigSrc*/, ViInt16 /*trigDest*/) {
    return SimNotSimulated(vi, "viUnmapTrigger");
}

ViStatus _VI_FUNC viAssertUtilSignal(ViSession vi, ViUInt16 /*line*/) {
    return SimNotSimulated(vi, "viAssertUtilSignal");
}

ViStatus _VI_FUNC viAssertIntrSignal(ViSession vi, ViInt16 /*mode*/, ViUInt32 /*statusID*/) {
    return SimNotSimulated(vi, "viAssertIntrSignal");
}

ViStatus _VI_FUNC viGpibControlREN(ViSession vi, ViUInt16 /*mode*/) {
    return SimNotSimulated(vi, "viGpibControlREN");
}

ViStatus _VI_FUNC viGpibControlATN(ViSession vi, ViUInt16 /*mode*/) {
    return SimNotSimulated(vi, "viGpibControlATN");
}

ViStatus _VI_FUNC viGpibSendIFC(ViSession vi) {
    return SimNotSimulated(vi, "viGpibSendIFC");
}

ViStatus _VI_FUNC viGpibCommand(ViSession vi, ViConstBuf /*cmd*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return SimNotSimulated(vi, "viGpibCommand");
}

ViStatus _VI_FUNC viGpibPassControl(ViSession vi, ViUInt16 /*primAddr*/, ViUInt16 /*secAddr*/) {
    return SimNotSimulated(vi, "viGpibPassControl");
}

ViStatus _VI_FUNC viVxiCommandQuery(ViSession vi, ViUInt16 /*mode*/, ViUInt32 /*cmd*/, ViPUInt32 /*response*/) {
    return SimNotSimulated(vi, "viVxiCommandQuery");
}

}  // extern "C"
