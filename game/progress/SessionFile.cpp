#include "game/progress/SessionFile.h"

#include <cstdio>
#include <vector>

#include "media/File.h"
#include "media/FilePaths.h"

bool g_bFinishedSendingSessionData = false;

namespace
{

constexpr int k_nSessionBytes = 8;
constexpr int k_nTrailerBytes = 2;

}

int64_t GetExistingSessionData(uint32_t** ppValues, int* pnBytes)
{
	*ppValues = nullptr;
	*pnBytes = 0;
	File file;
	if (!file.Load(k_szSessionFile, File::eModeRead, File::eLocationDocuments))
		return -1;
	const int nSize = file.GetSize();
	const int nBytes = nSize - k_nTrailerBytes;
	if (nBytes < k_nSessionBytes || nBytes % k_nSessionBytes != 0)
	{
		file.Close();
		return -1;
	}
	file.bScramble = true;
	file.bCheckSum = true;
	const int nCount = nBytes / 4;
	uint32_t* pValues = new uint32_t[size_t(nCount)];
	bool bOrdered = true;
	for (int i = 0; i < nCount; ++i)
	{
		pValues[i] = file.ReadU32();
		if (i > 0 && pValues[i] < pValues[i - 1])
			bOrdered = false;
	}
	const bool bSumOk = file.ReadCheckSum() && !file.HasFailed();
	file.Close();
	if (!bOrdered || !bSumOk)
	{
		delete[] pValues;
		return -1;
	}
	*ppValues = pValues;
	*pnBytes = nBytes;
	return pValues[0];
}

int* GetExistingSessionData(int& nBytes, long& nOldestStart)
{
	uint32_t* pValues = nullptr;
	nBytes = 0;
	const int64_t nFirst = GetExistingSessionData(&pValues, &nBytes);
	nOldestStart = pValues != nullptr ? long(nFirst) : -1;
	if (pValues == nullptr)
		return nullptr;
	// The same 32-bit values for callers that keep them in ints; the oldest start comes unsigned.
	int* pInts = new int[size_t(nBytes / 4)];
	for (int i = 0; i < nBytes / 4; ++i)
		pInts[i] = int(pValues[i]);
	delete[] pValues;
	return pInts;
}

bool SessionFile_Write(const uint32_t* pValues, int nCount)
{
	if (pValues == nullptr || nCount < 2)
		return false;
	File file;
	if (!file.Load(k_szSessionFile, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	for (int i = 0; i < nCount; ++i)
		file.WriteU32(pValues[i]);
	file.WriteCheckSum();
	return file.Close();
}

bool SessionFile_AppendSession(uint32_t nStart, uint32_t nEnd)
{
	uint32_t* pValues = nullptr;
	int nBytes = 0;
	GetExistingSessionData(&pValues, &nBytes);
	std::vector<uint32_t> values;
	if (pValues)
		values.assign(pValues, pValues + nBytes / 4);
	delete[] pValues;
	// Times are unsigned seconds, compared unsigned as the reader does, so sessions keep working
	// past 2038. A session that does not follow the ones kept (the clock was set back) would make
	// the reader refuse the whole file: that session alone is not recorded.
	if (nEnd < nStart || (!values.empty() && nStart < values.back()))
		return false;
	values.push_back(nStart);
	values.push_back(nEnd);
	return SessionFile_Write(values.data(), int(values.size()));
}

void SessionFile_Delete()
{
	if (const char* szPath = GetDocumentsPath(k_szSessionFile))
		std::remove(szPath);
}

bool SessionFile_SameLocalDay(time_t nA, time_t nB)
{
	tm a = {};
	tm b = {};
	if (localtime_r(&nA, &a) == nullptr || localtime_r(&nB, &b) == nullptr)
		return false;
	return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}
