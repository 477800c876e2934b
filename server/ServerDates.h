#pragma once
// Dates as the scripts' clients read them: server-local time, "YYYY-MM-DD HH:MM[:SS]".
#include <cstdint>
#include <string>

std::string ServerDates_Format(int64_t nTime, bool bSeconds);
