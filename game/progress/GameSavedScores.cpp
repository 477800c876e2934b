/*
 * Judges finished scores against the stored bests, keeps those worth posting in files with their
 * replays, and sends them to the server later. ProccessQueuedHIghScoreAndReplay judges a score and
 * saves it; only a score that was not saved goes straight to PostHighScore. The slots in
 * aSavedScores stand for files in the current account's folder and are refilled from it by
 * LoadSavedScoreAndReplays. UpdateSavedScoreAndReplays, meant to be called repeatedly, starts one
 * post at a time and deletes a file after the server's post is done. The flags passed along mean:
 * 1 post now, 2 report to the game service, 256 put in the delayed ring.
 */
#include "game/frame/Game.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/frame/OptionsFile.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/GameSavedScores.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "media/FilePaths.h"
#include "online/GameCenterManager.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"

// When set, this hook replaces the whole handling of a queued score, including the update of the
// bests.
void (*Game::s_pfnProcessQueuedHighScore)(QueuedHighScoreAndReplay& entry) = nullptr;

namespace
{
// Seconds an unposted score waits before the next attempt: long in play, where a post would
// compete with the run, shorter in the menus.
constexpr int32_t k_nRetrySecondsInPlay = 900;
constexpr int32_t k_nRetrySecondsInMenus = 120;

bool ValidWorld(int nWorld)
{
	return nWorld >= 0 && nWorld < k_nNumWorlds;
}

int32_t CurrentUserId()
{
	// Slots and files store the user id in 32 bits, so comparisons with them must use the id
	// narrowed in the same way.
	return static_cast<int32_t>(VlServer_nUserId);
}

int32_t HeaderScore(const void* pReplay)
{
	// Copied byte by byte because the block is raw memory that need not be aligned for the header
	// type.
	int32_t nScore = 0;
	std::memcpy(&nScore, static_cast<const uint8_t*>(pReplay) + offsetof(ReplayCompressedHeader, nScore),
		sizeof(nScore));
	return nScore;
}

const char* ServerTableName(int nTable)
{
	static const char* const k_apszNames[] = {"LEADERBOARD", "LEADERBOARD_1", "LEADERBOARD_2", "LEADERBOARD_3",
		"LEADERBOARD_4", "LEADERBOARD_5"};
	return nTable >= 0 && nTable < 6 ? k_apszNames[nTable] : "";
}

void ReportToGameService(int nWorld, int nLevel, int nScore)
{
	GameCenterManager* pManager = GameCenterManager::isGameCenterAvailable() ? GameCenterManager_GetManager() : nullptr;
	// The world and level are checked before they index the leaderboard ids; a leaderboard with a
	// null or empty id is not reported.
	if (pManager == nullptr || !ValidWorld(nWorld) || nLevel < 0 || nLevel >= eLeaderboardCount)
		return;
	const char* szCategory = g_pWorldInfo[nWorld].pszLeaderboardIds[nLevel];
	if (szCategory != nullptr && szCategory[0] != '\0')
		pManager->reportScoreQuietly(nScore, szCategory);
}

void EmptySlot(Game::SavedScoreAndReplay& slot)
{
	slot = Game::SavedScoreAndReplay();
}

bool SlotUsed(const Game::SavedScoreAndReplay& slot)
{
	// The time doubles as the mark of a used slot and as the start of the retry wait, so filling a
	// slot must give it a non-zero time.
	return slot.nTime != 0;
}

bool SlotFileName(const Game::SavedScoreAndReplay& slot, char* szName, size_t nSize)
{
	return SavedScoreFile_RelativeName(VlServer_nUserId, slot.nWorld, slot.nLevel, slot.nVariant, szName, nSize);
}

// The names of the account folder's saved-score files, in name order so that every scan fills the
// slots alike. Anything else in the folder is not the game's to touch.
std::vector<std::string> ListSavedScoreFiles(const char* szFolderPath)
{
	std::vector<std::string> names;
	std::error_code error;
	// The error code forms keep file system errors from being thrown: a folder that cannot be
	// opened gives an empty list.
	for (std::filesystem::directory_iterator it(szFolderPath, error), end; !error && it != end; it.increment(error))
	{
		const std::string sName = it->path().filename().string();
		if (it->is_regular_file(error) && SavedScoreFile_IsFileName(sName.c_str()))
			names.push_back(sName);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// The replay block's stored length when the block may be saved at all; 0 when it may not.
uint64_t SavableLength(const Game& game, const void* pReplay)
{
	if (pReplay == nullptr || !game.bCrashCam || g_bCheatGlitches)
		return 0;
	// The length comes from the block itself, so it must cover at least a header and at most a
	// full replay block before anything relies on it.
	const uint64_t nLength = Replay_GetStoredLength(static_cast<const ReplayCompressedHeader*>(pReplay));
	return nLength < sizeof(ReplayCompressedHeader) || nLength > k_nReplayBlockBytes ? 0 : nLength;
}

SavedScoreFileContent FileContent(int64_t nUserId, int nWorld, int nLevel, int nVariant, int nMode, int nScore,
	const void* pReplay, uint64_t nLength)
{
	SavedScoreFileContent content;
	content.nWorld = nWorld;
	content.nLevel = nLevel;
	content.nMode = nMode;
	content.nScore = nScore;
	content.nTime = SavedScoreFile_Now();
	content.nUserId = static_cast<int32_t>(nUserId);
	content.nLeaderboard = k_nSavedScoreTable;
	content.nVariant = nVariant;
	content.nReplayLength = static_cast<int32_t>(nLength);
	// The content borrows the caller's block instead of copying it, so the block must outlive the
	// write. This differs from a read with the replay, where the receiver frees the buffer.
	content.pReplay = static_cast<uint8_t*>(const_cast<void*>(pReplay));
	return content;
}
}   // namespace

void Game::ProccessQueuedHIghScoreAndReplay(QueuedHighScoreAndReplay& entry)
{
	if (s_pfnProcessQueuedHighScore)
	{
		s_pfnProcessQueuedHighScore(entry);
		return;
	}
	if (!bCrashCam || g_bCheatGlitches || (entry.eLeaderboard != 0 && entry.eLeaderboard != 1) ||
		!ValidWorld(g_eCurrentWorld))
		return;

	const int nWorld = g_eCurrentWorld;
	const int nMode = entry.eMode;
	// Records exist for modes 0 and 1 alone. Other modes are judged with null pointers, which read
	// as a best of 0 and store nothing.
	const bool bModeKept = nMode >= 0 && nMode <= 1;
	Stats::LeaderboardRecord& record = g_stats.aWorld[nWorld].aLeaderboard[entry.eLeaderboard];
	int nFlags = JudgeAgainstBests(bModeKept ? &record.anBest[nMode] : nullptr,
		bModeKept ? &record.anToday[nMode] : nullptr, entry.nScore);

	if (GameCenterStats_PlayerSignedIn() && bModeKept)
	{
		// The mirror of the service is judged apart from the local bests. With a local best of
		// 800, 750 today and 600 in the mirror, a score of 700 sets flag 2 alone and is still
		// saved.
		int32_t& nServiceBest = g_gameCenterStats.aWorld[nWorld].aLeaderboard[entry.eLeaderboard].anBest[nMode];
		if (entry.nScore > nServiceBest)
		{
			nServiceBest = entry.nScore;
			nFlags |= 2;
		}
	}

	// The judging has already changed the bests in memory; this writes them to disk before the
	// slower compression starts.
	if (nFlags & 1)
		g_stats.SaveToNextRevision();
	if (nFlags & 2)
		g_gameCenterStats.Save();
	if (nFlags == 0)
		return;

	const int nFrames = nPlayTick - entry.nStartTick;
	ReplayCompressedHeader* pBlock = nullptr;
	// Flag 256 on its own means neither a local best nor a service best, so no file is made.
	// Together with flag 2 the value is 258 and a save is tried.
	if (nFlags != 256)
	{
		pBlock = Replay::Compress(nFrames, 0);
		if (pBlock != nullptr)
			pBlock->nScore = entry.nScore;
		// The entry's mode is passed as the variant and -1 as the mode. After a successful save
		// nothing is posted here: UpdateSavedScoreAndReplays picks the slot up, and the game
		// service is told when the post is made.
		if (SaveScoreAndReplay(entry.eLeaderboard, nMode, -1, entry.nScore, pBlock))
			return;
	}
	// A refused save leaves its block as it was, and the recording has not moved since: compressing
	// again would make the same bytes, at the cost of a second compression inside the play step.
	if (pBlock == nullptr)
	{
		pBlock = Replay::Compress(nFrames, 0);
		if (pBlock != nullptr)
			pBlock->nScore = entry.nScore;
	}
	const int nLength = pBlock != nullptr ? static_cast<int>(Replay_GetStoredLength(pBlock)) : 0;
	PostHighScore(nWorld, entry.eLeaderboard, nMode, entry.nScore, pBlock, nLength, nFlags, true);
}

int Game::JudgeAgainstBests(int32_t* pnBest, int32_t* pnToday, int32_t nScore)
{
	// With a best of 500 and 300 today, a score of 400 raises today's value and returns 1, while
	// 200 returns 0. With a best of 500 and 0 today, 400 returns 256 and changes nothing, and 600
	// sets both values and returns 1.
	const int32_t nBest = pnBest != nullptr ? *pnBest : 0;
	const int32_t nToday = pnToday != nullptr ? *pnToday : 0;
	const bool bNewBest = nScore > nBest;
	if (bNewBest && pnBest != nullptr)
		*pnBest = nScore;
	// Nothing to compare with today: whether it places is the server's call.
	if (!bNewBest && nToday == 0)
		return 256;
	if (nScore > nToday)
	{
		if (pnToday != nullptr)
			*pnToday = nScore;
		return 1;
	}
	// Reached when the score does not beat today's value; it still counts if it beat a stored best
	// that was lower than today's.
	return bNewBest ? 1 : 0;
}

bool Game::SaveScoreAndReplay(int nLevel, int nVariant, int nMode, int nScore, const void* pReplay)
{
	return GameSavedScores_Save(*this, g_eCurrentWorld, nLevel, nVariant, nMode, nScore, pReplay);
}

bool GameSavedScores_Save(Game& game, int nWorld, int nLevel, int nVariant, int nMode, int nScore, const void* pReplay)
{
	using SavedScoreAndReplay = Game::SavedScoreAndReplay;
	const uint64_t nLength = SavableLength(game, pReplay);
	if (nLength == 0)
		return false;

	int nChosen = -1;
	int nEmpty = -1;
	// The search goes on past free slots, since a match may sit behind them; the first free one is
	// remembered in case none does.
	for (int i = 0; i < Game::k_nSavedScoreSlots; ++i)
	{
		const SavedScoreAndReplay& slot = game.aSavedScores[i];
		if (!SlotUsed(slot))
		{
			if (nEmpty < 0)
				nEmpty = i;
			continue;
		}
		if (slot.nWorld == nWorld && slot.nLevel == nLevel && slot.nVariant == nVariant)
		{
			// True means the score is dealt with, so the caller does not post it: a higher score
			// for the same world, level and variant is already waiting. An equal score replaces
			// the kept one.
			if (slot.nScore > nScore)
				return true;
			nChosen = i;
			break;
		}
	}
	if (nChosen < 0)
		nChosen = nEmpty;

	const SavedScoreFileContent content =
		FileContent(VlServer_nUserId, nWorld, nLevel, nVariant, nMode, nScore, pReplay, nLength);
	// The slot is only taken for a file that is really there, so a slot never names a file that
	// was not written.
	if (!SavedScoreFile_Write(VlServer_nUserId, content))
		return false;

	if (nChosen < 0)
	{
		// The file waits in the folder for a scan once the slots have been posted.
		game.bSavedScoresAllLoaded = 0;
		return true;
	}
	SavedScoreAndReplay& slot = game.aSavedScores[nChosen];
	slot.nScore = nScore;
	slot.nUserId = content.nUserId;
	slot.nTime = content.nTime;
	slot.nWorld = nWorld;
	slot.nLevel = nLevel;
	slot.nMode = nMode;
	slot.nLeaderboard = k_nSavedScoreTable;
	slot.nVariant = nVariant;
	// If the older score of this slot is being posted right now, clearing the mark keeps the end
	// of that post from deleting the file just written.
	slot.bPosted = 0;
	return true;
}

bool GameSavedScores_SaveForAccount(Game& game, int64_t nUserId, int nWorld, int nLevel, int nVariant, int nMode,
	int nScore, const void* pReplay)
{
	// For the current account the slots must follow the file, so the normal save is used.
	if (nUserId == VlServer_nUserId)
		return GameSavedScores_Save(game, nWorld, nLevel, nVariant, nMode, nScore, pReplay);
	const uint64_t nLength = SavableLength(game, pReplay);
	if (nLength == 0)
		return false;
	// The slots hold the current account's files; the other account's folder is read when it is
	// current again, so only its file decides which score is kept.
	char szName[k_nSavedScoreNameSize];
	if (!SavedScoreFile_RelativeName(nUserId, nWorld, nLevel, nVariant, szName, sizeof(szName)))
		return false;
	SavedScoreFileContent kept;
	const SavedScoreReadResult eKept = SavedScoreFile_Read(szName, false, kept);
	// Only a readable, higher score stops the write; a missing or unreadable file, or an equal
	// score, is written over.
	if (eKept == eSavedScoreRead_Ok && kept.nScore > nScore)
		return true;
	return SavedScoreFile_Write(nUserId,
		FileContent(nUserId, nWorld, nLevel, nVariant, nMode, nScore, pReplay, nLength));
}

void GameSavedScores_GiveDelayedScores(Game& game, int64_t nFromUserId, int64_t nToUserId)
{
	// Checked first because the capacity is the divisor of the ring index and must not exceed the
	// array.
	if (game.nDelayedHighScoreCapacity < 1 || game.nDelayedHighScoreCapacity > Game::k_nDelayedHighScoreCapacity)
		return;
	for (int32_t i = 0; i < game.nDelayedHighScores && i < game.nDelayedHighScoreCapacity; ++i)
	{
		// The ring wraps: with a capacity of 4 and the first entry at 3, the entry for i = 2 is at
		// (3 + 2) % 4 = 1.
		Game::DelayedHighScorePost& entry =
			game.pDelayedHighScores[(game.nDelayedHighScoreFirst + i) % game.nDelayedHighScoreCapacity];
		if (entry.nUserId == nFromUserId)
			entry.nUserId = nToUserId;
	}
}

void Game::PostHighScore(int nWorld, int eLevel, int nMode, int nScore, const void* pReplay, int nLength,
	int nFlags, bool bNoTrack)
{
	const bool bWholeHeader = pReplay != nullptr && nLength >= static_cast<int>(sizeof(ReplayCompressedHeader));
	if (nFlags & 1)
	{
		// The block carries its own score, and both must agree before anything is sent. The world
		// sits above the low ten bits of the level: level 1 in world 2 gives 1 | 2048 = 2049.
		if (bWholeHeader && HeaderScore(pReplay) == nScore)
			VlServer_PostHighScoreForLevel(ServerTableName(k_nSavedScoreTable), nScore, eLevel | nWorld << 10, nMode,
				pReplay, nLength, true, bNoTrack ? 1 : 0);
	}
	else if ((nFlags & 256) && nDelayedHighScores < nDelayedHighScoreCapacity && bWholeHeader &&
		nDelayedHighScoreCapacity > 0 && nDelayedHighScoreCapacity <= k_nDelayedHighScoreCapacity)
	{
		// The new entry goes behind the last waiting one. A full ring takes no more, so the older
		// entries are kept and the new score is dropped.
		DelayedHighScorePost& entry =
			pDelayedHighScores[(nDelayedHighScoreFirst + nDelayedHighScores) % nDelayedHighScoreCapacity];
		// The position may still hold the replay of an entry used before; deleting a null pointer
		// does nothing.
		delete[] entry.pReplay;
		entry.nScore = nScore;
		entry.nLength = nLength;
		entry.nMode = -1;
		entry.nWorld = nWorld;
		entry.nZero = 0;
		// The entry owns a copy of its own, independent of the caller's block, and
		// ReleaseHighScoreRings frees it.
		entry.pReplay = new uint8_t[static_cast<size_t>(nLength)];
		std::memcpy(entry.pReplay, pReplay, static_cast<size_t>(nLength));
		entry.eLeaderboard = eLevel;
		entry.eMode = nMode;
		// The account is stored with the score so that GameSavedScores_GiveDelayedScores can hand
		// it over after a login.
		entry.nUserId = VlServer_nUserId;
		++nDelayedHighScores;
	}
	if (nFlags & 2)
		ReportToGameService(nWorld, eLevel, nScore);
}

void Game::PostSavedScoreAndReplay(SavedScoreAndReplay& slot, bool bForce)
{
	// A reference, not a copy: the state is read again after the request below to see whether it
	// is under way.
	const VlServerPost& post = g_postStateDataArray[eVlServerPost_PostHighScore];
	if (!bForce && post.eState == eVlServerPostState_InProgress)
		return;
	// A slot left from another login is only forgotten; its file stays on disk for that account.
	if (SlotUsed(slot) && slot.nUserId != CurrentUserId())
	{
		EmptySlot(slot);
		return;
	}
	if (!SlotUsed(slot) || slot.bPosted)
		return;

	char szName[k_nSavedScoreNameSize];
	if (!SlotFileName(slot, szName, sizeof(szName)))
		return;
	SavedScoreFileContent content;
	// Asking for the replay hands over a buffer that the paths below free with delete[].
	const SavedScoreReadResult eResult = SavedScoreFile_Read(szName, true, content);
	// A file that cannot be posted waits its turn again like a failed post: the retry loop takes
	// the first slot that is due, and one retried every frame would hold back every slot after it.
	if (eResult == eSavedScoreRead_Missing || eResult == eSavedScoreRead_Skipped)
	{
		slot.nTime = SavedScoreFile_Now();
		return;
	}
	// The slot, the file and the replay header must all name the same score. Damage is tested
	// first, so the replay of a damaged file is not looked into.
	if (eResult == eSavedScoreRead_Damaged || HeaderScore(content.pReplay) != slot.nScore ||
		HeaderScore(content.pReplay) != content.nScore)
	{
		delete[] content.pReplay;
		SavedScoreFile_Delete(szName);
		EmptySlot(slot);
		return;
	}
	// The file belongs to another user than the one logged in: it is kept, and the slot waits for
	// another turn.
	if (content.nUserId != CurrentUserId())
	{
		delete[] content.pReplay;
		slot.nTime = SavedScoreFile_Now();
		return;
	}

	const bool bStarted = VlServer_PostHighScoreForLevel(ServerTableName(content.nLeaderboard), content.nScore,
		content.nLevel | content.nWorld << 10, content.nVariant, content.pReplay, content.nReplayLength, true,
		bForce ? 1 : 0);
	delete[] content.pReplay;
	ReportToGameService(content.nWorld, content.nLevel, content.nScore);
	// Only a request that really went out may later count as taken by the server: a "done" left in
	// the post slot by an earlier score must never delete a file that was not sent.
	if (bForce && bStarted)
		EmptySlot(slot);
	else if (!bForce && bStarted && post.eState == eVlServerPostState_InProgress)
		slot.bPosted = 1;
	else
		slot.nTime = SavedScoreFile_Now();
}

void Game::LoadSavedScoreAndReplays()
{
	for (SavedScoreAndReplay& slot : aSavedScores)
		EmptySlot(slot);
	// Set before the early returns below: if the folder cannot be used, UpdateSavedScoreAndReplays
	// would otherwise scan again on every call.
	bSavedScoresAllLoaded = 1;

	char szFolder[k_nSavedScoreNameSize];
	if (!SavedScoreFile_FolderName(VlServer_nUserId, szFolder, sizeof(szFolder)))
		return;
	const char* szFolderPath = GetDocumentsPath(szFolder);
	if (szFolderPath == nullptr)
		return;
	const std::string sFolderPath = szFolderPath;
	if (!Folders_CreateAll(sFolderPath.c_str(), 0700))
		return;
	const std::vector<std::string> names = ListSavedScoreFiles(sFolderPath.c_str());
	// Exactly as many files as slots counts as not all loaded, which at worst costs one more scan
	// when the slots are empty again.
	bSavedScoresAllLoaded = names.size() < static_cast<size_t>(k_nSavedScoreSlots) ? 1 : 0;

	int nFilled = 0;
	for (const std::string& sFile : names)
	{
		if (nFilled >= k_nSavedScoreSlots)
			break;
		const std::string sName = std::string(szFolder) + "/" + sFile;
		SavedScoreFileContent content;
		const SavedScoreReadResult eResult = SavedScoreFile_Read(sName.c_str(), false, content);
		// A skipped file is left on disk and takes no slot; other failures remove the file. The
		// slots therefore fill without gaps, in name order.
		if (eResult == eSavedScoreRead_Skipped)
			continue;
		if (eResult != eSavedScoreRead_Ok)
		{
			SavedScoreFile_Delete(sName.c_str());
			continue;
		}
		SavedScoreAndReplay& slot = aSavedScores[nFilled++];
		slot.nWorld = content.nWorld;
		slot.nLevel = content.nLevel;
		slot.nMode = content.nMode;
		slot.nScore = content.nScore;
		// The time of saving is taken over from the file, so a score saved long before this start
		// is due for posting at once.
		slot.nTime = content.nTime;
		slot.nUserId = content.nUserId;
		slot.nLeaderboard = content.nLeaderboard;
		slot.nVariant = content.nVariant;
		slot.bPosted = 0;
	}
}

void Game::UpdateSavedScoreAndReplays()
{
	const int32_t nNow = SavedScoreFile_Now();
	// Read once, so that all slots in this call are judged by the same state.
	const int32_t eState = g_postStateDataArray[eVlServerPost_PostHighScore].eState;
	const bool bInProgress = eState == eVlServerPostState_InProgress;
	for (SavedScoreAndReplay& slot : aSavedScores)
	{
		// Only slots with a post under way are settled here. Done removes file and slot; any other
		// finished state puts the slot back in the queue with a new wait.
		if (!SlotUsed(slot) || !slot.bPosted)
			continue;
		if (eState == eVlServerPostState_Done)
		{
			char szName[k_nSavedScoreNameSize];
			if (SlotFileName(slot, szName, sizeof(szName)))
				SavedScoreFile_Delete(szName);
			EmptySlot(slot);
		}
		else if (!bInProgress)
		{
			slot.bPosted = 0;
			slot.nTime = nNow;
		}
	}

	if (!bInProgress)
	{
		const int32_t nWait = g_eGameMode == eGameModeMenus ? k_nRetrySecondsInMenus : k_nRetrySecondsInPlay;
		for (SavedScoreAndReplay& slot : aSavedScores)
		{
			// The difference is taken in 64 bits so that it cannot overflow. It must exceed the
			// wait: in the menus a slot stamped 1000 is due from 1121 on.
			if (SlotUsed(slot) && !slot.bPosted && int64_t(nNow) - slot.nTime > nWait)
			{
				PostSavedScoreAndReplay(slot, false);
				// One slot per call, because a single post state tracks the request.
				break;
			}
		}
	}

	// A new scan waits until every slot is empty, since loading clears them all and would lose the
	// mark of a post under way.
	const bool bAnyUsed = std::any_of(std::begin(aSavedScores), std::end(aSavedScores), SlotUsed);
	if (!bAnyUsed && !bSavedScoresAllLoaded)
		LoadSavedScoreAndReplays();
}

void Game::UpdateLocalTodayScore(int nWorld, int eLeaderboard, int eMode, int nScore, int nMission)
{
	if (!ValidWorld(nWorld))
		return;
	Stats::WorldRecord& world = g_stats.aWorld[nWorld];
	bool bSave = false;
	// Leaderboards 0 and 1 are the park's own; any other value is treated as a mission score and
	// needs a valid nMission.
	if (eLeaderboard == 0 || eLeaderboard == 1)
	{
		Stats::LeaderboardRecord& record = world.aLeaderboard[eLeaderboard];
		if (eMode >= 0 && eMode <= 1)
		{
			if (nScore > record.anBest[eMode])
			{
				record.anBest[eMode] = nScore;
				bSave = true;
			}
			// Raising today's value alone does not cause a save: with a best of 500 and 300 today,
			// a score of 400 changes memory only.
			if (nScore > record.anToday[eMode])
				record.anToday[eMode] = nScore;
		}
		else
		{
			// A mode without a record reads its best as 0.
			bSave = nScore > 0;
		}
	}
	else
	{
		if (nMission < 0 || nMission >= g_pWorldInfo[nWorld].nNumMissions || world.pMissions == nullptr)
			return;
		Stats::MissionRecord& mission = world.pMissions[nMission];
		if (nScore > mission.nScore)
		{
			mission.nScore = nScore;
			bSave = true;
		}
		if (nScore > mission.nTodayScore)
			mission.nTodayScore = nScore;
	}
	if (bSave)
		g_stats.SaveToNextRevision();
}

void Game::ReleaseHighScoreRings()
{
	for (DelayedHighScorePost& entry : pDelayedHighScores)
	{
		// The entry is reset after its replay is freed, because PostHighScore deletes whatever
		// pointer it finds in a position before reusing it.
		delete[] entry.pReplay;
		entry = DelayedHighScorePost();
	}
	nDelayedHighScores = 0;
	nDelayedHighScoreFirst = 0;
	pDelayedHighScorePost = nullptr;
	bDelayedHighScoreAsked = 0;
	nQueuedHighScores = 0;
	nQueuedHighScoreFirst = 0;
}
