/*
 * Ends each write exactly once, in Commit or at scope exit.
 */
#include "server/StoreOperations.h"

StoreOperations::Write::Write(StoreOperations& storeIn) : store(storeIn)
{
	bBegan = store.BeginWrite();
}

StoreOperations::Write::~Write()
{
	if (!bEnded)
		store.EndWrite(false);
}

bool StoreOperations::Write::IsOpen() const
{
	return bBegan && store.WriteCanGoOn();
}

bool StoreOperations::Write::Commit()
{
	if (bEnded)
		return false;
	bEnded = true;
	// After a failed begin this passes false, so nothing is committed.
	return store.EndWrite(bBegan);
}
