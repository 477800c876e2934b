#pragma once

#include <cstdint>

namespace VL
{

// The one buffer every empty string points at: a single zero byte that is never freed, so an empty
// string costs no allocation and its data is never null.
extern char* const pnZeroChars;

// The engine's byte string: a length and a zero-terminated buffer from the counted allocation.
class String
{
public:
	String() = default;
	String(char const* sz) { *this = sz; }
	String(String const& o) { *this = o; }
	~String();

	// Both forms reuse the current buffer when the length does not change. A null pointer gives the
	// empty string.
	String& operator=(String const& o);
	String& operator=(char const* sz);

	int32_t GetLength() const { return nLength; }
	char const* GetData() const { return pData; }
	bool IsEmpty() const { return nLength == 0; }

	bool operator==(String const& o) const;
	bool operator==(char const* sz) const;
	bool operator!=(String const& o) const { return !(*this == o); }
	bool operator!=(char const* sz) const { return !(*this == sz); }

	static String const EMPTY;

private:
	void Assign(char const* pChars, int32_t nNewLength);

	int32_t nLength = 0;
	char* pData = pnZeroChars;
};

extern String const k_strEmptyString;

} // namespace VL
