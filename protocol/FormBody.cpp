/*
 * Builds form-encoded text by appending to one string, and splits such text back into fields.
 * Splitting comes before decoding, so an encoded "&" or "=" inside a value cannot be taken for a
 * separator. Both directions work on plain bytes.
 */
#include "protocol/FormBody.h"

namespace
{
bool IsUnreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
		c == '_' || c == '~';
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
	{
		return c - '0';
	}
	if (c >= 'A' && c <= 'F')
	{
		return c - 'A' + 10;
	}
	if (c >= 'a' && c <= 'f')
	{
		return c - 'a' + 10;
	}
	return -1;
}

bool Decode(std::string_view sText, std::string* pOut)
{
	pOut->clear();
	pOut->reserve(sText.size());
	for (size_t i = 0; i < sText.size(); i++)
	{
		const char c = sText[i];
		if (c == '+')
		{
			*pOut += ' ';
		}
		else if (c == '%')
		{
			// Both digits must lie inside the text: "%4" at the end fails here, before sText[i +
			// 2] is read.
			if (i + 2 >= sText.size())
			{
				return false;
			}
			const int nHigh = HexValue(sText[i + 1]);
			const int nLow = HexValue(sText[i + 2]);
			if (nHigh < 0 || nLow < 0)
			{
				return false;
			}
			*pOut += static_cast<char>(nHigh * 16 + nLow);
			i += 2;
		}
		else
		{
			*pOut += c;
		}
	}
	return true;
}
}   // namespace

void FormBody_PercentEncode(std::string* pOut, std::string_view sValue)
{
	static const char k_szHex[] = "0123456789ABCDEF";
	for (const char c : sValue)
	{
		// Unsigned, so that b >> 4 stays within 0 to 15 for bytes above 0x7F: 0xE9 becomes "%E9".
		const unsigned char b = static_cast<unsigned char>(c);
		if (IsUnreserved(b))
		{
			*pOut += c;
		}
		else
		{
			*pOut += '%';
			*pOut += k_szHex[b >> 4];
			*pOut += k_szHex[b & 15];
		}
	}
}

void FormBody::AddKey(std::string_view sKey)
{
	if (!sText.empty())
	{
		sText += '&';
	}
	sText += sKey;
	sText += '=';
}

FormBody& FormBody::Add(std::string_view sKey, std::string_view sValue)
{
	// The key goes first, since AddKey also writes the separator between fields.
	AddKey(sKey);
	FormBody_PercentEncode(&sText, sValue);
	return *this;
}

FormBody& FormBody::Add(std::string_view sKey, int64_t nValue)
{
	AddKey(sKey);
	sText += std::to_string(nValue);
	return *this;
}

bool FormBody_Decode(std::string_view sBody, std::vector<FormField>* pFields)
{
	pFields->clear();
	size_t nStart = 0;
	// Equality is allowed: an empty body or one ending in "&" yields a last empty piece, which is
	// skipped, and nEnd + 1 then ends the loop.
	while (nStart <= sBody.size())
	{
		size_t nEnd = sBody.find('&', nStart);
		if (nEnd == std::string_view::npos)
		{
			nEnd = sBody.size();
		}
		const std::string_view sPiece = sBody.substr(nStart, nEnd - nStart);
		if (!sPiece.empty())
		{
			// The first "=" splits the piece, so "a=b=c" is key "a" with value "b=c". Without one,
			// substr takes the whole piece as the key.
			const size_t nEquals = sPiece.find('=');
			FormField field;
			const bool bKey = Decode(sPiece.substr(0, nEquals), &field.sKey);
			const bool bValue = nEquals == std::string_view::npos || Decode(sPiece.substr(nEquals + 1), &field.sValue);
			if (!bKey || !bValue)
			{
				pFields->clear();
				return false;
			}
			pFields->push_back(std::move(field));
		}
		nStart = nEnd + 1;
	}
	return true;
}

const FormField* FormBody_Find(const std::vector<FormField>& fields, std::string_view sKey)
{
	for (const FormField& field : fields)
	{
		if (field.sKey == sKey)
		{
			// Points into the caller's vector, so it lasts only until that vector reallocates or
			// drops the field.
			return &field;
		}
	}
	return nullptr;
}
