#pragma once
// Writes the game server's JSON replies as the game's key finder reads them: one flat object,
// compact ("key":value, no spaces), texts between quotes with no escape sequences. The finder has
// no way to read an escaped quote, so a text holding '"' or a control byte is refused rather than
// written into a reply the game would misread.
#include <cstdint>
#include <string>
#include <string_view>

class JsonWriter
{
public:
	JsonWriter& Int(std::string_view sKey, int64_t nValue);
	JsonWriter& Text(std::string_view sKey, std::string_view sValue);

	// The finished object; false (and *pOut untouched) when a text was refused.
	bool Finish(std::string* pOut) const;

	static bool IsWritableText(std::string_view sValue);

private:
	void Key(std::string_view sKey);

	std::string sBody;
	bool bRefused = false;
};
