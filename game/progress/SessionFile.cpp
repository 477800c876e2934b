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

int64_t GetExistingSessionData(int32_t** ppValues, int* pnBytes)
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
	int32_t* pValues = new int32_t[size_t(nCount)];
	bool bOrdered = true;
	for (int i = 0; i < nCount; ++i)
	{
		pValues[i] = file.ReadS32();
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
	int32_t* pValues = nullptr;
	nBytes = 0;
	const int64_t nFirst = GetExistingSessionData(&pValues, &nBytes);
	nOldestStart = pValues != nullptr ? long(nFirst) : -1;
	return pValues;
}

bool SessionFile_Write(const int32_t* pValues, int nCount)
{
	if (pValues == nullptr || nCount < 2)
		return false;
	File file;
	if (!file.Load(k_szSessionFile, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	for (int i = 0; i < nCount; ++i)
		file.WriteS32(pValues[i]);
	file.WriteCheckSum();
	return file.Close();
}

bool SessionFile_AppendSession(uint32_t nStart, uint32_t nEnd)
{
	int32_t* pValues = nullptr;
	int nBytes = 0;
	GetExistingSessionData(&pValues, &nBytes);
	std::vector<int32_t> values;
	if (pValues)
		values.assign(pValues, pValues + nBytes / 4);
	delete[] pValues;
	// Times are kept as unsigned seconds and compared as signed ones, as the file's readers do.
	// A session that does not follow the ones kept (the clock was set back) would make the reader
	// refuse the whole file: that session alone is not recorded.
	const int32_t nStartValue = int32_t(nStart);
	const int32_t nEndValue = int32_t(nEnd);
	if (nEndValue < nStartValue || (!values.empty() && nStartValue < values.back()))
		return false;
	values.push_back(nStartValue);
	values.push_back(nEndValue);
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
