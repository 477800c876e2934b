/*
 * Keeps a local copy of one account's keys and values and exchanges it with a SQLite table that
 * other stores may share. Set and Remove change only the copy and mark the key in dirty;
 * Synchronize writes the marked keys (Push), then reads the rows newer than those seen (Pull), in
 * one transaction. Revisions, counted up per account, tell Pull what is new, and a removed key
 * stays as a row with a null value. Observers are called later from the main queue, and only while
 * their store is alive. Synchronize needs a successful Initialise and a non-empty account.
 */
#include "platform/KeyValueStore.h"

#include "platform/MainQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The first byte of a stored value, and of each value inside a dictionary. Rows already on disk
// carry these numbers, so renumbering would make them decode as another type or fail.
enum : uint8_t
{
	k_nTagInteger = 1,
	k_nTagReal = 2,
	k_nTagBool = 3,
	k_nTagText = 4,
	k_nTagBytes = 5,
	k_nTagDictionary = 6,
};

// A notice may wait in the main queue after its store is gone: it names the store by address and
// serial, and only a store still alive under both hears it.
std::mutex s_liveMutex;
std::set<std::pair<const KeyValueStore*, uint64_t>> s_live;
// A new store may be built at the address of a destroyed one; the serial tells the two apart.
std::atomic<uint64_t> s_nNextSerial{1};

// bIdentity chooses the observer; nReason and keys matter only to the change observer.
struct Notice
{
	const KeyValueStore* pStore;
	uint64_t nSerial;
	bool bIdentity;
	int nReason;
	std::vector<std::string> keys;
};

bool IsLive(const KeyValueStore* pStore, uint64_t nSerial)
{
	std::lock_guard<std::mutex> lock(s_liveMutex);
	return s_live.count({pStore, nSerial}) != 0;
}

// Notices wait here, in posting order, each with one call posted to the main queue: what is still
// waiting when the program ends is released with the module.
std::deque<Notice>& PendingNotices()
{
	static std::deque<Notice> s_pending;
	return s_pending;
}

void DeliverNotice(void*)
{
	if (PendingNotices().empty())
		return;
	// Taken off the queue before the observer runs, so an observer that posts further notices
	// cannot disturb this one. IsLive has let go of its mutex by then, so an observer may also
	// create or destroy stores without a deadlock.
	const Notice notice = std::move(PendingNotices().front());
	PendingNotices().pop_front();
	const Notice* pNotice = &notice;
	if (IsLive(pNotice->pStore, pNotice->nSerial))
	{
		const KeyValueStore& store = *pNotice->pStore;
		if (pNotice->bIdentity && store.pfnIdentity)
			store.pfnIdentity(store.pIdentityUser);
		else if (!pNotice->bIdentity && store.pfnChange)
			store.pfnChange(pNotice->nReason, pNotice->keys, store.pChangeUser);
	}
}

// Low byte first whatever the machine: 258 is written as 2, 1, 0, 0.
void PutU32(std::vector<uint8_t>* pOut, uint32_t n)
{
	for (int i = 0; i < 4; ++i)
		pOut->push_back(uint8_t(n >> (8 * i)));
}

void PutU64(std::vector<uint8_t>* pOut, uint64_t n)
{
	for (int i = 0; i < 8; ++i)
		pOut->push_back(uint8_t(n >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>* pOut, const void* pData, size_t nSize)
{
	PutU32(pOut, uint32_t(nSize));
	const uint8_t* p = static_cast<const uint8_t*>(pData);
	pOut->insert(pOut->end(), p, p + nSize);
}

void EncodeEntry(const KeyValueEntry& entry, std::vector<uint8_t>* pOut)
{
	if (const int64_t* pn = std::get_if<int64_t>(&entry))
	{
		pOut->push_back(k_nTagInteger);
		PutU64(pOut, uint64_t(*pn));
	}
	else if (const double* pf = std::get_if<double>(&entry))
	{
		// The bits are copied, not converted, so a real comes back exactly as it was stored.
		uint64_t nBits = 0;
		std::memcpy(&nBits, pf, sizeof(nBits));
		pOut->push_back(k_nTagReal);
		PutU64(pOut, nBits);
	}
	else if (const bool* pb = std::get_if<bool>(&entry))
	{
		pOut->push_back(k_nTagBool);
		pOut->push_back(*pb ? 1 : 0);
	}
	else
	{
		const std::string& s = std::get<std::string>(entry);
		pOut->push_back(k_nTagText);
		PutBytes(pOut, s.data(), s.size());
	}
}

// Reads over a byte range; every read checks what is left, so a damaged row fails cleanly.
struct Reader
{
	const uint8_t* p;
	size_t nLeft;

	bool U8(uint8_t* pn)
	{
		if (nLeft < 1)
			return false;
		*pn = *p++;
		--nLeft;
		return true;
	}
	bool U32(uint32_t* pn)
	{
		if (nLeft < 4)
			return false;
		*pn = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
		p += 4;
		nLeft -= 4;
		return true;
	}
	bool U64(uint64_t* pn)
	{
		if (nLeft < 8)
			return false;
		*pn = 0;
		for (int i = 0; i < 8; ++i)
			*pn |= uint64_t(p[i]) << (8 * i);
		p += 8;
		nLeft -= 8;
		return true;
	}
	// Hands out a pointer into the row itself, so it is good only as long as the row's bytes are.
	bool Bytes(const uint8_t** ppData, uint32_t* pnSize)
	{
		if (!U32(pnSize) || *pnSize > nLeft)
			return false;
		*ppData = p;
		p += *pnSize;
		nLeft -= *pnSize;
		return true;
	}
};

// Reads what EncodeEntry wrote after the tag. Byte and dictionary tags fall to the default and
// fail, so dictionaries cannot nest.
bool DecodeScalar(uint8_t nTag, Reader& reader, KeyValueEntry* pEntry)
{
	switch (nTag)
	{
	case k_nTagInteger:
	{
		uint64_t n = 0;
		if (!reader.U64(&n))
			return false;
		*pEntry = int64_t(n);
		return true;
	}
	case k_nTagReal:
	{
		uint64_t nBits = 0;
		if (!reader.U64(&nBits))
			return false;
		double f = 0.0;
		std::memcpy(&f, &nBits, sizeof(f));
		*pEntry = f;
		return true;
	}
	case k_nTagBool:
	{
		uint8_t n = 0;
		if (!reader.U8(&n) || n > 1)
			return false;
		*pEntry = n != 0;
		return true;
	}
	case k_nTagText:
	{
		const uint8_t* pData = nullptr;
		uint32_t nSize = 0;
		if (!reader.Bytes(&pData, &nSize))
			return false;
		*pEntry = std::string(reinterpret_cast<const char*>(pData), nSize);
		return true;
	}
	default:
		return false;
	}
}

std::string NewWriterId()
{
	// The process id separates running programs, the count separates stores within one, and the
	// random part covers a process id used again later.
	static std::atomic<uint32_t> s_nCount{0};
	char sz[64];
	// SQLite's own well-seeded source: a writer id only has to differ between instances.
	unsigned long long nRandom = 0;
	sqlite3_randomness(sizeof(nRandom), &nRandom);
	std::snprintf(sz, sizeof(sz), "%d-%u-%llx", int(getpid()), unsigned(s_nCount++), nRandom);
	return sz;
}

// The file is made private before SQLite opens it: it holds whatever the game stores in the cloud.
bool MakePrivateFile(const char* szPath)
{
	const std::string_view sPath(szPath);
	const size_t nSlash = sPath.rfind('/');
	if (nSlash != std::string_view::npos && nSlash > 0)
	{
		// Only the last folder is made: for "/a/b/store" that is "/a/b", and the call fails if
		// "/a" does not exist.
		const std::string sFolder(sPath.substr(0, nSlash));
		struct stat info;
		if (stat(sFolder.c_str(), &info) != 0 && mkdir(sFolder.c_str(), 0700) != 0)
			return false;
	}
	const int fd = open(szPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	// The mode given to open counts only for a file it creates; this also narrows one that was
	// already there.
	fchmod(fd, 0600);
	close(fd);
	return true;
}

// Finalises the statement when it goes out of scope. SQLite will not close a database with
// statements still open, so none may outlive the connection. A failed prepare leaves p null, which
// callers test before binding and sqlite3_finalize accepts.
struct Statement
{
	sqlite3_stmt* p = nullptr;
	Statement(sqlite3* pDb, const char* szSql) { sqlite3_prepare_v2(pDb, szSql, -1, &p, nullptr); }
	~Statement() { sqlite3_finalize(p); }
	explicit operator bool() const { return p != nullptr; }
};

bool Exec(sqlite3* pDb, const char* szSql)
{
	return sqlite3_exec(pDb, szSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}   // namespace

bool KeyValue_IsNumber(const KeyValue& value)
{
	return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value)
		|| std::holds_alternative<bool>(value);
}

bool KeyValue_IsNumber(const KeyValueEntry& entry)
{
	return !std::holds_alternative<std::string>(entry);
}

double KeyValue_AsDouble(const KeyValue& value)
{
	if (const int64_t* pn = std::get_if<int64_t>(&value))
		return double(*pn);
	if (const double* pf = std::get_if<double>(&value))
		return *pf;
	if (const bool* pb = std::get_if<bool>(&value))
		return *pb ? 1.0 : 0.0;
	return 0.0;
}

double KeyValue_AsDouble(const KeyValueEntry& entry)
{
	if (const int64_t* pn = std::get_if<int64_t>(&entry))
		return double(*pn);
	if (const double* pf = std::get_if<double>(&entry))
		return *pf;
	if (const bool* pb = std::get_if<bool>(&entry))
		return *pb ? 1.0 : 0.0;
	return 0.0;
}

namespace
{
// A real read as an integer truncates, as the platform's number objects do; out-of-range and
// NaN values read as 0 rather than overflow.
int64_t TruncateToInteger(double f)
{
	// Written as a negated range so that NaN, for which both comparisons are false, also gives 0.
	// The bound lies just inside the int64_t range of about 9.22e18; -2.7 becomes -2 and 1e19
	// becomes 0.
	if (!(f > -9.2e18 && f < 9.2e18))
		return 0;
	return int64_t(f);
}
}

int64_t KeyValue_AsInteger(const KeyValue& value)
{
	// Integers skip the trip through double, which cannot hold them all beyond 2^53:
	// 9007199254740993 would come back as 9007199254740992.
	if (const int64_t* pn = std::get_if<int64_t>(&value))
		return *pn;
	return TruncateToInteger(KeyValue_AsDouble(value));
}

int64_t KeyValue_AsInteger(const KeyValueEntry& entry)
{
	if (const int64_t* pn = std::get_if<int64_t>(&entry))
		return *pn;
	return TruncateToInteger(KeyValue_AsDouble(entry));
}

// Writes a tag, then the content. The text "ab" takes 7 bytes: the tag 4, the length 2, 0, 0, 0,
// and the two letters. A dictionary has its entry count after the tag, then a length-prefixed key
// and a tagged value for each entry.
void KeyValue_Encode(const KeyValue& value, std::vector<uint8_t>* pOut)
{
	pOut->clear();
	if (const std::vector<uint8_t>* pBytes = std::get_if<std::vector<uint8_t>>(&value))
	{
		pOut->push_back(k_nTagBytes);
		PutBytes(pOut, pBytes->data(), pBytes->size());
	}
	else if (const KeyValueDictionary* pDictionary = std::get_if<KeyValueDictionary>(&value))
	{
		pOut->push_back(k_nTagDictionary);
		PutU32(pOut, uint32_t(pDictionary->size()));
		for (const auto& [sKey, entry] : *pDictionary)
		{
			PutBytes(pOut, sKey.data(), sKey.size());
			EncodeEntry(entry, pOut);
		}
	}
	else
	{
		KeyValueEntry entry;
		if (const int64_t* pn = std::get_if<int64_t>(&value))
			entry = *pn;
		else if (const double* pf = std::get_if<double>(&value))
			entry = *pf;
		else if (const bool* pb = std::get_if<bool>(&value))
			entry = *pb;
		else
			entry = std::get<std::string>(value);
		EncodeEntry(entry, pOut);
	}
}

// Succeeds only when the value uses up the row exactly; bytes left over count as damage. *pValue
// is assigned only on success, so a caller's value survives a failed decode.
bool KeyValue_Decode(const uint8_t* pData, size_t nSize, KeyValue* pValue)
{
	Reader reader{pData, nSize};
	uint8_t nTag = 0;
	if (!reader.U8(&nTag))
		return false;
	if (nTag == k_nTagBytes)
	{
		const uint8_t* pBytes = nullptr;
		uint32_t nBytes = 0;
		if (!reader.Bytes(&pBytes, &nBytes) || reader.nLeft != 0)
			return false;
		*pValue = std::vector<uint8_t>(pBytes, pBytes + nBytes);
		return true;
	}
	if (nTag == k_nTagDictionary)
	{
		// The smallest entry is an empty key with a bool: 4 bytes of length, 1 of tag, 1 of value.
		uint32_t nCount = 0;
		// Each entry takes at least 6 bytes: a bigger count is a damaged row, not a huge one.
		if (!reader.U32(&nCount) || nCount > reader.nLeft / 6)
			return false;
		KeyValueDictionary dictionary;
		for (uint32_t i = 0; i < nCount; ++i)
		{
			const uint8_t* pKey = nullptr;
			uint32_t nKey = 0;
			uint8_t nEntryTag = 0;
			KeyValueEntry entry;
			if (!reader.Bytes(&pKey, &nKey) || !reader.U8(&nEntryTag) || !DecodeScalar(nEntryTag, reader, &entry))
				return false;
			dictionary[std::string(reinterpret_cast<const char*>(pKey), nKey)] = std::move(entry);
		}
		if (reader.nLeft != 0)
			return false;
		*pValue = std::move(dictionary);
		return true;
	}
	KeyValueEntry entry;
	if (!DecodeScalar(nTag, reader, &entry) || reader.nLeft != 0)
		return false;
	// The two variants are different types, so the scalar is copied over by whichever type the
	// entry holds.
	std::visit([pValue](auto&& v) { *pValue = v; }, entry);
	return true;
}

KeyValueStore::KeyValueStore()
	: nSerial(s_nNextSerial++)
{
	std::lock_guard<std::mutex> lock(s_liveMutex);
	s_live.insert({this, nSerial});
}

KeyValueStore::~KeyValueStore()
{
	Finalise();
	std::lock_guard<std::mutex> lock(s_liveMutex);
	s_live.erase({this, nSerial});
}

// On failure pDb stays null: IdentityToken returns null and Synchronize returns false, while Get
// and Set go on working on the local copy. The account is set without posting a notice, unlike in
// SetAccount.
bool KeyValueStore::Initialise(const char* szCloudFile, const char* szAccount)
{
	Finalise();
	sWriter = NewWriterId();
	if (!szCloudFile || !*szCloudFile || !MakePrivateFile(szCloudFile))
	{
		std::fprintf(stderr, "cloud: the store file cannot be made; signed out\n");
		return false;
	}
	if (sqlite3_open_v2(szCloudFile, &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
		!= SQLITE_OK)
	{
		std::fprintf(stderr, "cloud: the store file cannot be opened; signed out\n");
		// SQLite usually hands back a connection even when opening fails, and it has to be closed.
		sqlite3_close(pDb);
		pDb = nullptr;
		return false;
	}
	// Two devices on one file take turns; a turn is short.
	sqlite3_busy_timeout(pDb, 2000);
	if (!Exec(pDb,
			"CREATE TABLE IF NOT EXISTS kv (account TEXT NOT NULL, key TEXT NOT NULL, value BLOB, "
			"revision INTEGER NOT NULL, writer TEXT NOT NULL, PRIMARY KEY (account, key))"))
	{
		std::fprintf(stderr, "cloud: the store file is not a store; signed out\n");
		Finalise();
		return false;
	}
	sAccount = szAccount ? szAccount : "";
	return true;
}

void KeyValueStore::Finalise()
{
	if (pDb)
		sqlite3_close(pDb);
	pDb = nullptr;
	sAccount.clear();
	bSynchronised = false;
	local.clear();
	dirty.clear();
	seenRevision.clear();
}

const char* KeyValueStore::IdentityToken() const
{
	return pDb && !sAccount.empty() ? sAccount.c_str() : nullptr;
}

void KeyValueStore::SetAccount(const char* szAccount)
{
	const std::string sNew = szAccount ? szAccount : "";
	if (sNew == sAccount)
		return;
	// Unsent writes are dropped with the copy, since they belong to the old account and must not
	// be pushed into the new one.
	sAccount = sNew;
	bSynchronised = false;
	local.clear();
	dirty.clear();
	seenRevision.clear();
	PostIdentity();
	PostChange(eKeyValueChange_Account, {});
}

// The pointer leads into the local copy; removing the key, changing the account or synchronising
// can end its life.
const KeyValue* KeyValueStore::Get(const std::string& sKey) const
{
	const auto it = local.find(sKey);
	return it == local.end() ? nullptr : &it->second;
}

void KeyValueStore::Set(const std::string& sKey, KeyValue value)
{
	local[sKey] = std::move(value);
	// False marks a write and true a removal. A key has one mark, so a Set followed by a Remove
	// before the next Synchronize sends only the removal.
	dirty[sKey] = false;
}

void KeyValueStore::Remove(const std::string& sKey)
{
	// A key neither held nor marked is left alone, so no removal row is written for it.
	if (local.erase(sKey) != 0 || dirty.count(sKey) != 0)
		dirty[sKey] = true;
}

void KeyValueStore::SetChangeObserver(ChangeObserver pfn, void* pUser)
{
	pfnChange = pfn;
	pChangeUser = pUser;
}

void KeyValueStore::SetIdentityObserver(IdentityObserver pfn, void* pUser)
{
	pfnIdentity = pfn;
	pIdentityUser = pUser;
}

void KeyValueStore::PostChange(int nReason, std::vector<std::string> keys)
{
	PendingNotices().push_back({this, nSerial, false, nReason, std::move(keys)});
	MainQueue_Post(DeliverNotice, nullptr);
}

void KeyValueStore::PostIdentity()
{
	PendingNotices().push_back({this, nSerial, true, 0, {}});
	MainQueue_Post(DeliverNotice, nullptr);
}

bool KeyValueStore::Push(std::vector<std::string>* pDropped)
{
	if (dirty.empty())
		return true;
	// What the account holds now, per key, to keep the limits as each write goes in.
	std::map<std::string, int64_t> sizes;
	int64_t nMaxRevision = 0;
	{
		// A removed key's row has a null value, so its size is null too: it takes no room in the
		// limits, but its revision still counts towards the maximum.
		Statement select(pDb, "SELECT key, length(key) + length(value), revision FROM kv WHERE account = ?1");
		if (!select)
			return false;
		sqlite3_bind_text(select.p, 1, sAccount.c_str(), -1, SQLITE_TRANSIENT);
		while (sqlite3_step(select.p) == SQLITE_ROW)
		{
			const char* szKey = reinterpret_cast<const char*>(sqlite3_column_text(select.p, 0));
			if (sqlite3_column_type(select.p, 1) != SQLITE_NULL)
				sizes[szKey ? szKey : ""] = sqlite3_column_int64(select.p, 1);
			nMaxRevision = std::max<int64_t>(nMaxRevision, sqlite3_column_int64(select.p, 2));
		}
	}
	int64_t nBytes = 0;
	for (const auto& [sKey, nSize] : sizes)
		nBytes += nSize;
	int nKeys = int(sizes.size());

	Statement upsert(pDb,
		"INSERT INTO kv (account, key, value, revision, writer) VALUES (?1, ?2, ?3, ?4, ?5) "
		"ON CONFLICT (account, key) DO UPDATE SET value = excluded.value, revision = excluded.revision, "
		"writer = excluded.writer");
	if (!upsert)
		return false;
	std::vector<uint8_t> encoded;
	for (const auto& [sKey, bRemoved] : dirty)
	{
		const auto itLocal = local.find(sKey);
		const bool bRemove = bRemoved || itLocal == local.end();
		const auto itSize = sizes.find(sKey);
		const int64_t nOld = itSize == sizes.end() ? 0 : itSize->second;
		int64_t nNew = 0;
		if (!bRemove)
		{
			KeyValue_Encode(itLocal->second, &encoded);
			nNew = int64_t(sKey.size() + encoded.size());
			// The old size is taken off before the new one is added: with 100 bytes stored,
			// replacing 30 by 45 is judged as 115. A key whose row is only a removal counts as a
			// new key. One refused write does not stop the loop, so a smaller one may still fit.
			const int nNewKeys = nKeys + (itSize == sizes.end() ? 1 : 0);
			if (nBytes - nOld + nNew > k_nKeyValueStoreMaxBytes || nNewKeys > k_nKeyValueStoreMaxKeys)
			{
				pDropped->push_back(sKey);
				continue;
			}
		}
		sqlite3_reset(upsert.p);
		sqlite3_bind_text(upsert.p, 1, sAccount.c_str(), -1, SQLITE_TRANSIENT);
		sqlite3_bind_text(upsert.p, 2, sKey.c_str(), int(sKey.size()), SQLITE_TRANSIENT);
		if (bRemove)
			sqlite3_bind_null(upsert.p, 3);
		else
			sqlite3_bind_blob(upsert.p, 3, encoded.data(), int(encoded.size()), SQLITE_TRANSIENT);
		// Every write gets a revision above all others in the account: after rows at 3 and 7, two
		// writes get 8 and 9, and other stores see both as new.
		sqlite3_bind_int64(upsert.p, 4, ++nMaxRevision);
		sqlite3_bind_text(upsert.p, 5, sWriter.c_str(), -1, SQLITE_TRANSIENT);
		if (sqlite3_step(upsert.p) != SQLITE_DONE)
			return false;
		// Makes the Pull that follows pass over the row just written.
		seenRevision[sKey] = nMaxRevision;
		nBytes += nNew - nOld;
		// A removal gives its room back at once, for keys later in this loop.
		if (bRemove && itSize != sizes.end())
		{
			sizes.erase(itSize);
			--nKeys;
		}
		else if (!bRemove)
		{
			if (itSize == sizes.end())
				++nKeys;
			sizes[sKey] = nNew;
		}
	}
	return true;
}

bool KeyValueStore::Pull(std::vector<std::string>* pChanged)
{
	Statement select(pDb, "SELECT key, value, revision, writer FROM kv WHERE account = ?1");
	if (!select)
		return false;
	sqlite3_bind_text(select.p, 1, sAccount.c_str(), -1, SQLITE_TRANSIENT);
	while (sqlite3_step(select.p) == SQLITE_ROW)
	{
		const char* szKey = reinterpret_cast<const char*>(sqlite3_column_text(select.p, 0));
		const std::string sKey = szKey ? szKey : "";
		const int64_t nRevision = sqlite3_column_int64(select.p, 2);
		const auto itSeen = seenRevision.find(sKey);
		if (itSeen != seenRevision.end() && itSeen->second >= nRevision)
			continue;
		// Recorded before the value is decoded, so a damaged row is reported once per revision
		// instead of at each synchronise.
		seenRevision[sKey] = nRevision;
		const char* szWriter = reinterpret_cast<const char*>(sqlite3_column_text(select.p, 3));
		if (szWriter && sWriter == szWriter)
			continue;
		KeyValue value;
		const uint8_t* pBlob = static_cast<const uint8_t*>(sqlite3_column_blob(select.p, 1));
		const int nBlob = sqlite3_column_bytes(select.p, 1);
		// The column type tells a removal; the pointer cannot, as SQLite returns null for an empty
		// blob too.
		const bool bPresent = sqlite3_column_type(select.p, 1) != SQLITE_NULL;
		if (bPresent && !KeyValue_Decode(pBlob, size_t(nBlob), &value))
		{
			std::fprintf(stderr, "cloud: a damaged value was skipped\n");
			continue;
		}
		if (bPresent)
			local[sKey] = std::move(value);
		else if (local.erase(sKey) == 0)
			continue;
		pChanged->push_back(sKey);
	}
	return true;
}

void KeyValueStore::RestoreFromAccount(const std::string& sKey)
{
	// Erased first, so a key that the account lacks, has removed or holds damaged ends up absent
	// here.
	local.erase(sKey);
	Statement select(pDb, "SELECT value FROM kv WHERE account = ?1 AND key = ?2");
	if (!select)
		return;
	sqlite3_bind_text(select.p, 1, sAccount.c_str(), -1, SQLITE_TRANSIENT);
	sqlite3_bind_text(select.p, 2, sKey.c_str(), int(sKey.size()), SQLITE_TRANSIENT);
	if (sqlite3_step(select.p) != SQLITE_ROW || sqlite3_column_type(select.p, 0) == SQLITE_NULL)
		return;
	KeyValue value;
	const uint8_t* pBlob = static_cast<const uint8_t*>(sqlite3_column_blob(select.p, 0));
	if (KeyValue_Decode(pBlob, size_t(sqlite3_column_bytes(select.p, 0)), &value))
		local[sKey] = std::move(value);
}

bool KeyValueStore::Synchronize()
{
	if (!IdentityToken())
		return false;
	// Takes the write lock before anything is read, so the sizes and highest revision Push works
	// from cannot be changed by another writer before the commit.
	if (!Exec(pDb, "BEGIN IMMEDIATE"))
		return false;
	std::vector<std::string> dropped;
	std::vector<std::string> changed;
	// Push goes first, so a local write that fits wins over another device's value for the same
	// key. On failure dirty is kept, and the next call tries those writes again.
	if (!Push(&dropped) || !Pull(&changed) || !Exec(pDb, "COMMIT"))
	{
		Exec(pDb, "ROLLBACK");
		return false;
	}
	// A dropped write is gone: the copy goes back to what the account holds.
	for (const std::string& sKey : dropped)
		RestoreFromAccount(sKey);
	dirty.clear();
	if (!dropped.empty())
		PostChange(eKeyValueChange_Quota, dropped);
	if (!bSynchronised)
	{
		bSynchronised = true;
		// The first synchronise for an account reports every key now held, not just those Pull
		// changed; later ones report changes only, and nothing when there are none.
		std::vector<std::string> present;
		for (const auto& [sKey, value] : local)
			present.push_back(sKey);
		PostChange(eKeyValueChange_Initial, std::move(present));
	}
	else if (!changed.empty())
		PostChange(eKeyValueChange_Server, std::move(changed));
	return true;
}
