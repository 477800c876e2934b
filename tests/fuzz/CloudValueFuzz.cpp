// A value of the cloud store as another device wrote it: decoded, encoded again, and that
// encoding decodes to the same bytes once more.
#include "platform/KeyValueStore.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	KeyValue value;
	if (!KeyValue_Decode(pData, nSize, &value))
		return 0;
	std::vector<uint8_t> encoded;
	KeyValue_Encode(value, &encoded);
	KeyValue again;
	if (!KeyValue_Decode(encoded.data(), encoded.size(), &again))
		std::abort();
	std::vector<uint8_t> reencoded;
	KeyValue_Encode(again, &reencoded);
	if (reencoded != encoded)
		std::abort();
	return 0;
}
