// dep.dll: a helper library that a vendor's VISA or GPIB-32 library imports,
// as vendors install theirs in a folder of their own on PATH. Its one
// function is called through the import, so the importing library loads
// only where the loader finds this file.

#include "tests/doubles/dep/dep_double.h"

extern "C" int depdbl_Answer(void) {
    return kDepDoubleAnswer;
}
