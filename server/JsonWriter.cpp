/*
 * Builds one flat JSON object in a string as keys and values are added; a refused text only sets a
 * flag, which makes Finish return false.
 */
#include "server/JsonWriter.h"

bool JsonWriter::IsWritableText(std::string_view sValue)
{
	for (char c : sValue)
	{
		if (c == '"' || static_cast<unsigned char>(c) < 0x20)
			return false;
	}
	return true;
}

void JsonWriter::Key(std::string_view sKey)
{
	if (!IsWritableText(sKey))
		bRefused = true;
	// An empty body means this is the first key, which opens the object.
	sBody += sBody.empty() ? "{\"" : ",\"";
	sBody += sKey;
	sBody += "\":";
}

JsonWriter& JsonWriter::Int(std::string_view sKey, int64_t nValue)
{
	Key(sKey);
	sBody += std::to_string(nValue);
	return *this;
}

JsonWriter& JsonWriter::Text(std::string_view sKey, std::string_view sValue)
{
	if (!IsWritableText(sValue))
		bRefused = true;
	Key(sKey);
	sBody += '"';
	sBody += sValue;
	sBody += '"';
	return *this;
}

bool JsonWriter::Finish(std::string* pOut) const
{
	if (bRefused)
		return false;
	*pOut = sBody.empty() ? "{}" : sBody + "}";
	return true;
}
