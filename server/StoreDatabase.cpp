#include "server/StoreDatabase.h"

// The last error a step met on this thread, and how many: a write ended without its commit was
// either refused by its handler, which answered so, or stopped by a failed step, which the
// operator is told of. A connection's steps all run on the thread that has it.
StoreThreadCounts& StoreDatabase_ThreadCounts()
{
	thread_local StoreThreadCounts counts;
	return counts;
}
