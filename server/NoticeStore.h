#pragma once
// What the store keeps of the operator's content: news, gifts (to one player or to all) and their
// acknowledgements, the downloadable assets and the videos.
#include <cstdint>
#include <string>
#include <vector>

struct StoreNews
{
	int64_t nId = 0;
	std::string sTitle;
	std::string sDate;
	std::string sText;
};

struct StoreGift
{
	int64_t nId = 0;
	bool bGlobal = false;
	int32_t nKind = 0;
	int32_t nAmount = 0;
};

struct StoreAsset
{
	int32_t nId = 0;
	std::string sName;
	int32_t nVersion = 0;
	std::string sFile;
};

struct StoreVideo
{
	int32_t nLevel = 0;
	int32_t anThousandths[4] = {};   // x, y, z and angle, in thousandths
	std::string sTitle;
	std::string sTag;
	std::string sVideoId;
};

class NoticeStore
{
public:
	virtual ~NoticeStore() = default;

	virtual int64_t AddNews(const std::string& sTitle, const std::string& sDate, const std::string& sText) = 0;
	virtual std::vector<StoreNews> ListNews(int nMax, int64_t nBelowId) = 0;   // nBelowId 0: no bound
	virtual int64_t AddGift(int64_t nUserId, int32_t nKind, int32_t nAmount, int64_t nNow) = 0;   // user 0: global
	virtual std::vector<StoreGift> ListGifts(int64_t nUserId, int nMax) = 0;   // unacknowledged, oldest first
	virtual bool SetGiftNonce(int64_t nUserId, const std::string& sNonce) = 0;
	virtual bool GetGiftNonce(int64_t nUserId, std::string* pNonce) = 0;
	virtual bool AcknowledgeGift(int64_t nGiftId, int64_t nUserId) = 0;
	// The same, saying in *pLost when there was an acknowledgement to keep and the store did not
	// keep it (a full disk, a failed commit), rather than nothing to acknowledge.
	virtual bool AcknowledgeGift(int64_t nGiftId, int64_t nUserId, bool* pLost) = 0;
	virtual bool SetAsset(const StoreAsset& asset) = 0;
	virtual bool GetAsset(const std::string& sName, StoreAsset* pOut) = 0;
	virtual int64_t AddVideo(const StoreVideo& video) = 0;
	virtual std::vector<StoreVideo> ListVideos(int32_t nLevel, int nMax) = 0;
};
