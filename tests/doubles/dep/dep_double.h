#pragma once
// The helper library that the doubles built WITH_DEP import (dep.dll).

constexpr int kDepDoubleAnswer = 42;

// Imported by the doubles built WITH_DEP; dep.dll itself exports it.
#ifdef DEP_DOUBLE_BUILDING
#define DEP_DOUBLE_API __declspec(dllexport)
#else
#define DEP_DOUBLE_API __declspec(dllimport)
#endif
extern "C" DEP_DOUBLE_API int depdbl_Answer(void);
