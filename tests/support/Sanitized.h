#pragma once
// Whether this test program was built with AddressSanitizer: such a tree runs several times slower,
// so the heaviest tables ride a sample of their cases there, and the heap counter must be present.
// The tree says so (test_build) rather than the compiler: the tests' own code is compiled alike in
// every tree, without the sanitizers, which the product and the program's link keep.

#include "support/TestBuild.h"

inline const bool k_bSanitized = TestBuild_Sanitized();
