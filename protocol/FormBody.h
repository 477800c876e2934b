#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Form-encoded request bodies ("key=value&key=value"). Keys are the program's own and are written
// as they are; every value is percent-encoded byte by byte, so a name holding "&" or "=" cannot
// change a request's fields. Values are bytes as the game holds them (Latin-1): no conversion.
class FormBody
{
public:
	FormBody& Add(std::string_view sKey, std::string_view sValue);
	FormBody& Add(std::string_view sKey, int64_t nValue);   // decimal, as "%lld" writes it

	const std::string& Text() const { return sText; }
	size_t Size() const { return sText.size(); }

private:
	void AddKey(std::string_view sKey);

	std::string sText;
};

// Appends sValue to *pOut with every byte outside A-Z a-z 0-9 - . _ ~ written as "%XX" (upper case).
void FormBody_PercentEncode(std::string* pOut, std::string_view sValue);

struct FormField
{
	std::string sKey;
	std::string sValue;
};

// The server side: splits a body into its fields in order, decoding "+" as a space and "%XX" as
// its byte. Empty pieces (a leading "&", "&&") are skipped; a piece without "=" is a key with an
// empty value. Returns false, with *pFields emptied, when a "%" is not followed by two hex digits.
bool FormBody_Decode(std::string_view sBody, std::vector<FormField>* pFields);

// The first field named sKey, or null.
const FormField* FormBody_Find(const std::vector<FormField>& fields, std::string_view sKey);
