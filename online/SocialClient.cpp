/*
 * Reads a reply's value tree without failing: a mismatched kind gives null or empty text, and of
 * duplicate keys the first wins.
 */
#include "online/SocialClient.h"

const SocialValue* SocialValue::Find(const char* szKey) const
{
	if (eKind != Kind::Dictionary || szKey == nullptr)
		return nullptr;
	for (const SocialValueEntry& entry : entries)
	{
		if (entry.sKey == szKey)
			return &entry.value;
	}
	return nullptr;
}

std::string SocialValue::AsText() const
{
	if (eKind == Kind::Text)
		return sText;
	if (eKind == Kind::Number)
		return std::to_string(nNumber);
	return std::string();
}
