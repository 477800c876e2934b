#include "server/HttpHeadCheck.h"

#include <microhttpd.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
// How often the fields a head may hold once at most come.
struct SingleFields
{
	int nLengths = 0;
	int nHosts = 0;
};

MHD_Result CountSingleFields(void* pCounts, MHD_ValueKind, const char* szKey, const char*)
{
	auto* pFields = static_cast<SingleFields*>(pCounts);
	if (szKey && strcasecmp(szKey, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0)
		++pFields->nLengths;
	else if (szKey && strcasecmp(szKey, MHD_HTTP_HEADER_HOST) == 0)
		++pFields->nHosts;
	return MHD_YES;
}

// A header's name is a token and its value holds no control byte but a tab: a name with a space
// before its colon, or a value cut short by a NUL or split by a bare CR, is read one way here and
// another by whatever else reads the stream (a proxy in front), which could then take the body it
// announces, or its missing length, for a second request.
MHD_Result CheckField(void* pBad, MHD_ValueKind, const char* szKey, size_t nKey, const char* szValue, size_t nValue)
{
	const std::string_view sKey(szKey ? szKey : "", szKey ? nKey : 0);
	const std::string_view sValue(szValue ? szValue : "", szValue ? nValue : 0);
	const bool bToken = !sKey.empty() && sKey.find_first_not_of("!#$%&'*+-.^_`|~0123456789"
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
	const bool bPlain = std::none_of(sValue.begin(), sValue.end(),
		[](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; });
	if (bToken && bPlain)
		return MHD_YES;
	*static_cast<bool*>(pBad) = true;
	return MHD_NO;
}

// The library keeps a field's value as far as its first NUL and drops the rest unseen, so
// CheckField never meets it: "X-Note: a\0Content-Length: 5" is a plain note here and may be a
// length to a reader in front. The library parses the head in place, each name and value left where
// it arrived and the colons and line ends between them written over with NULs, so the bytes between
// the fields show what it dropped: white space and those NULs only, one for a colon and two at most
// for a line's end (four after the last field, which ends the head too). A head whose fields do not
// lie inside it in order (a folded line the library moved, another version of it) is held to the
// first rule alone.
struct HeadField
{
	std::string_view sKey;
	std::string_view sValue;
};

MHD_Result CollectField(void* pFields, MHD_ValueKind, const char* szKey, size_t nKey, const char* szValue, size_t nValue)
{
	static_cast<std::vector<HeadField>*>(pFields)->push_back({std::string_view(szKey ? szKey : "", szKey ? nKey : 0),
		std::string_view(szValue ? szValue : "", szValue ? nValue : 0)});
	return MHD_YES;
}

// True when [pFrom, pTo) holds anything but white space, colons and at most nNuls NULs (-1: any number).
bool HidesBytes(const char* pFrom, const char* pTo, int nNuls)
{
	for (const char* p = pFrom; p < pTo; ++p)
	{
		if (*p == '\0' && nNuls != 0)
			nNuls -= nNuls > 0 ? 1 : 0;
		else if (*p != ' ' && *p != '\t' && *p != ':')
			return true;
	}
	return false;
}

bool HidesBytesInFields(MHD_Connection* pMhd, const char* szMethod)
{
	const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(pMhd, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
	const size_t nHead = pInfo ? pInfo->header_size : 0;
	std::vector<HeadField> fields;
	MHD_get_connection_values_n(pMhd, MHD_HEADER_KIND, CollectField, &fields);
	if (!szMethod || nHead == 0 || fields.empty())
		return false;
	const char* const pEnd = szMethod + nHead;
	std::vector<std::string_view> spans;
	bool bInOrder = true;
	for (const HeadField& field : fields)
	{
		for (const std::string_view span : {field.sKey, field.sValue})
		{
			if (span.empty())
				continue;
			const bool bInside = span.data() >= szMethod && span.data() + span.size() <= pEnd;
			bInOrder = bInOrder && bInside && (spans.empty() || spans.back().data() + spans.back().size() <= span.data());
			if (bInside)
				spans.push_back(span);
		}
	}
	if (!bInOrder)
	{
		std::sort(spans.begin(), spans.end(), [](std::string_view a, std::string_view b) { return a.data() < b.data(); });
		for (size_t i = 0; i < spans.size(); ++i)
		{
			const char* pNext = i + 1 < spans.size() ? spans[i + 1].data() : pEnd;
			if (HidesBytes(spans[i].data() + spans[i].size(), pNext, -1))
				return true;
		}
		return false;
	}
	for (size_t i = 0; i < fields.size(); ++i)
	{
		const HeadField& field = fields[i];
		const char* pNextKey = i + 1 < fields.size() ? fields[i + 1].sKey.data() : pEnd;
		const int nLineEnds = i + 1 < fields.size() ? 1 : 2;
		const char* pKeyEnd = field.sKey.data() + field.sKey.size();
		if (field.sValue.empty())
		{
			if (HidesBytes(pKeyEnd, pNextKey, 1 + 2 * nLineEnds))
				return true;
			continue;
		}
		if (HidesBytes(pKeyEnd, field.sValue.data(), 1) ||
			HidesBytes(field.sValue.data() + field.sValue.size(), pNextKey, 2 * nLineEnds))
			return true;
	}
	return false;
}
}

bool HttpHeadCheck_HasBadField(MHD_Connection* pMhd)
{
	bool bBadField = false;
	MHD_get_connection_values_n(pMhd, MHD_HEADER_KIND, CheckField, &bBadField);
	return bBadField;
}

bool HttpHeadCheck_HidesBytes(MHD_Connection* pMhd, const char* szMethod)
{
	return HidesBytesInFields(pMhd, szMethod);
}

bool HttpHeadCheck_RepeatsSingleField(MHD_Connection* pMhd, bool* pbNoHost)
{
	SingleFields single;
	MHD_get_connection_values(pMhd, MHD_HEADER_KIND, CountSingleFields, &single);
	*pbNoHost = single.nHosts == 0;
	return single.nLengths > 1 || single.nHosts > 1;
}

bool HttpHeadCheck_ParseLength(const char* szText, unsigned long long* pLength)
{
	if (!szText || !*szText || std::strspn(szText, "0123456789") != std::strlen(szText) || std::strlen(szText) > 18)
		return false;
	*pLength = std::strtoull(szText, nullptr, 10);
	return true;
}
