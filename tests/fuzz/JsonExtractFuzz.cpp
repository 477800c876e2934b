// The key finder over a server reply's text, asked for the keys the replies carry.
#include "online/JsonExtract.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	std::vector<char> text(pData, pData + nSize);
	text.push_back(0);
	JsonItem items[] = {{"userId", 0, 0, nullptr, 0}, {"userSuh", 1, 0, nullptr, 0}, {"displayName", 1, 0, nullptr, 0},
		{"rank", 0, 0, nullptr, 0}, {"data", 1, 0, nullptr, 0}};
	JsonExtract(items, int(sizeof(items) / sizeof(items[0])), text.data());
	for (const JsonItem& item : items)
	{
		if (item.szValue != nullptr)
			JsonExtract_ReadInteger(item.szValue);
	}
	return 0;
}
