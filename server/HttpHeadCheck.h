#pragma once
// The checks a request's head passes before any handler sees it, on libmicrohttpd's parse of it:
// fields that another reader of the stream (a proxy in front) could read otherwise are refused.
struct MHD_Connection;

// A header's name is no token, or its value holds a control byte other than a tab.
bool HttpHeadCheck_HasBadField(MHD_Connection* pMhd);
// The head holds bytes between its fields that the library dropped unseen (szMethod: the start of
// the head as the library parsed it).
bool HttpHeadCheck_HidesBytes(MHD_Connection* pMhd, const char* szMethod);
// A Content-Length or Host comes more than once; *pbNoHost tells whether Host comes at all.
bool HttpHeadCheck_RepeatsSingleField(MHD_Connection* pMhd, bool* pbNoHost);
// A decimal Content-Length; false for anything else, which the limit then refuses.
bool HttpHeadCheck_ParseLength(const char* szText, unsigned long long* pLength);
