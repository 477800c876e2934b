#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

// The cloud key-value store, stood in for by one SQLite file that every instance naming it shares,
// so two instances on one file behave as two devices signed in to one account. Rows are kept per
// account (key, value, revision, writer); an instance without an account is signed out and has no
// identity token. Each instance keeps a local copy: reads and writes use the copy, and
// Synchronize pushes the keys changed here (the last writer wins, per key) and pulls the keys
// another writer changed. The platform's limits hold: 1 MB of keys and values in all and 1,024
// keys per account; a push beyond them drops that write. Main thread only; the observers are
// called from the main queue, never from inside a store call.

// A dictionary entry: a number or a text.
using KeyValueEntry = std::variant<int64_t, double, bool, std::string>;
using KeyValueDictionary = std::map<std::string, KeyValueEntry>;
// A stored value: a number, a text, a block of bytes or a dictionary.
using KeyValue = std::variant<int64_t, double, bool, std::string, std::vector<uint8_t>, KeyValueDictionary>;
using KeyValueMap = std::map<std::string, KeyValue>;

// Why the store changed under its owner.
enum KeyValueChangeReason
{
	eKeyValueChange_Server = 0,    // another writer changed the keys
	eKeyValueChange_Initial = 1,   // the first synchronisation: the keys present
	eKeyValueChange_Quota = 2,     // the keys' writes were dropped: over the limits
	eKeyValueChange_Account = 3,   // the account changed: the local copy was emptied
};

constexpr int64_t k_nKeyValueStoreMaxBytes = 1024 * 1024;
constexpr int k_nKeyValueStoreMaxKeys = 1024;

// Numbers of any kind read as a number: integers, reals and booleans.
bool KeyValue_IsNumber(const KeyValue& value);
bool KeyValue_IsNumber(const KeyValueEntry& entry);
double KeyValue_AsDouble(const KeyValue& value);
double KeyValue_AsDouble(const KeyValueEntry& entry);
int64_t KeyValue_AsInteger(const KeyValue& value);
int64_t KeyValue_AsInteger(const KeyValueEntry& entry);

// The stored form of a value, and back; false for bytes that are not a value (a damaged row).
void KeyValue_Encode(const KeyValue& value, std::vector<uint8_t>* pOut);
bool KeyValue_Decode(const uint8_t* pData, size_t nSize, KeyValue* pValue);

class KeyValueStore
{
public:
	using ChangeObserver = void (*)(int nReason, const std::vector<std::string>& keys, void* pUser);
	using IdentityObserver = void (*)(void* pUser);

	KeyValueStore();
	~KeyValueStore();
	KeyValueStore(const KeyValueStore&) = delete;
	KeyValueStore& operator=(const KeyValueStore&) = delete;

	// Opens (creating, private to the user) the shared file; szAccount null or empty signs out.
	// False, with one diagnostic line, when the file cannot be opened: the store then stays
	// signed out.
	bool Initialise(const char* szCloudFile, const char* szAccount);
	void Finalise();

	// The account's identity; null while signed out.
	const char* IdentityToken() const;
	// Switches the account (null or empty: signs out). The local copy is emptied, the next
	// Synchronize counts as the first, and both observers hear of it.
	void SetAccount(const char* szAccount);

	// The local copy's value; null when the key holds nothing.
	const KeyValue* Get(const std::string& sKey) const;
	void Set(const std::string& sKey, KeyValue value);
	void Remove(const std::string& sKey);
	const KeyValueMap& DictionaryRepresentation() const { return local; }

	// Pushes the local changes and pulls the others'. False while signed out or when the file
	// cannot be written (the changes then wait for the next call).
	bool Synchronize();

	void SetChangeObserver(ChangeObserver pfn, void* pUser);
	void SetIdentityObserver(IdentityObserver pfn, void* pUser);

	// Diagnostics: this instance's writer id.
	const std::string& WriterId() const { return sWriter; }

	// The observers, called by the main queue's delivery of a notice.
	ChangeObserver pfnChange = nullptr;
	void* pChangeUser = nullptr;
	IdentityObserver pfnIdentity = nullptr;
	void* pIdentityUser = nullptr;

private:
	bool Push(std::vector<std::string>* pDropped);
	bool Pull(std::vector<std::string>* pChanged);
	void RestoreFromAccount(const std::string& sKey);
	void PostChange(int nReason, std::vector<std::string> keys);
	void PostIdentity();

	sqlite3* pDb = nullptr;
	std::string sAccount;
	std::string sWriter;
	uint64_t nSerial = 0;              // tells a notice's store from a later one at the same address
	bool bSynchronised = false;        // the first Synchronize has run for this account
	KeyValueMap local;
	std::map<std::string, bool> dirty; // key -> removed (true) or set (false) since the last push
	std::map<std::string, int64_t> seenRevision;
};
