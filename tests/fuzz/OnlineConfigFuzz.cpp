// The online configuration file's text, over the defaults.
#include "online/OnlineConfig.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	OnlineConfig config;
	OnlineConfig_Parse(std::string_view(reinterpret_cast<const char*>(pData), nSize), &config);
	return 0;
}
