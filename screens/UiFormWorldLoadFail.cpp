#include "screens/UiFormWorldLoadFail.h"

int32_t UiFormWorldLoadFail::s_nParkId = 0;
