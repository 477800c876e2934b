#pragma once
// The operations the server's scripts run on their store, by concern: accounts and logins,
// leaderboards and their replays, challenges, the operator's content, session reports, and the
// store's size with its reclaim; and the all-or-nothing writes they are grouped in. The scripts
// know the store only through this: ServerStore is the one written over SQLite and PostgreSQL.
#include "server/AccountStore.h"
#include "server/ChallengeStore.h"
#include "server/NoticeStore.h"
#include "server/QuotaStore.h"
#include "server/ScoreStore.h"
#include "server/SessionStore.h"

class StoreOperations : public AccountStore,
	public ScoreStore,
	public ChallengeStore,
	public NoticeStore,
	public SessionStore,
	public QuotaStore
{
public:
	// One all-or-nothing write. Writes opened while another is open join it: the outermost one
	// commits, and a failed step anywhere rolls the whole of it back.
	class Write
	{
	public:
		explicit Write(StoreOperations& store);
		~Write();   // rolls back unless Commit was called
		Write(const Write&) = delete;
		Write& operator=(const Write&) = delete;

		// False once any step of the whole write failed: nothing more should run.
		bool IsOpen() const;
		// True only when every step so far succeeded and, for the outermost write, the commit
		// reached the database; false means everything of the whole write is gone.
		bool Commit();

	private:
		StoreOperations& store;
		bool bBegan = false;
		bool bEnded = false;
	};

protected:
	// A Write's steps: begins (or joins) the write, ends it (committing the outermost only when
	// bCommit), and says whether it can still take steps.
	virtual bool BeginWrite() = 0;
	virtual bool EndWrite(bool bCommit) = 0;
	virtual bool WriteCanGoOn() const = 0;
};
