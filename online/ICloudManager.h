#pragma once

#include "platform/KeyValueStore.h"

#include <memory>
#include <string>
#include <vector>

// The glue to the cloud key-value store: whether the store may be used at all (a signed-in cloud
// account and the player's choice), the identity token, key reads and writes, and the store's
// notices turned into calls of the game's cloud handler. One instance, made by the application
// delegate's launch. Main thread only.
class ICloudManager
{
public:
	ICloudManager();
	~ICloudManager();
	ICloudManager(const ICloudManager&) = delete;
	ICloudManager& operator=(const ICloudManager&) = delete;

	// Takes the store (null: no store, never available), reads its identity and listens to it.
	void init(std::unique_ptr<KeyValueStore> pStore);

	// A cloud account is signed in (the token is present).
	bool IsICloudAvailable() const { return bHasToken; }
	// The store may be used: supported, chosen by the player and available.
	bool IsICloudEnabled() const { return deviceSupportsICloud && enableCloud && IsICloudAvailable(); }
	void EnableICloud(bool bEnable) { enableCloud = bEnable; }
	// Synchronises the store, only while enabled.
	void SyncronizeCloud();

	// Null while not enabled or when the key holds nothing.
	const KeyValue* GetKeyValue(const char* szKey) const;
	// False, and nothing stored, while not enabled.
	bool SetKeyValue(const char* szKey, const KeyValue& value);
	// Removes the key; false while not enabled.
	bool RemoveKeyValue(const char* szKey);
	// The store's whole dictionary; null while not enabled.
	const KeyValueMap* GetLocalRepresentation() const;

	void UpdateUbiquityToken();
	// Null when no cloud account is signed in.
	const char* GetUbiquityToken() const { return bHasToken ? sCurrentUbiquityToken.c_str() : nullptr; }
	void SetUbiquityToken(const char* szToken);

	// The store's notices: the identity changed; the store changed under us.
	void AccountAvailabilityChanged();
	void StoreDidChange(int nReason, const std::vector<std::string>& keys);

	KeyValueStore* GetStore() { return pStore.get(); }

	bool enableCloud = false;
	// This platform always answers the identity query and always has a store.
	bool ubiquityIdentityAvailable = true;
	bool deviceSupportsICloud = true;

	// Diagnostics: writes and synchronisations asked of the store, and the last notice heard.
	int nSetCount = 0;
	int nSyncCount = 0;
	int nLastChangeReason = -1;
	std::vector<std::string> lastChangedKeys;

private:
	std::unique_ptr<KeyValueStore> pStore;
	std::string sCurrentUbiquityToken;
	bool bHasToken = false;
};

// The application's manager; null until the application delegate's launch made it.
extern ICloudManager* g_pCloudManager;

// The game's cloud handler, run on the main thread when the store reports its first
// synchronisation or another device's change; null means nobody listens.
extern void (*g_pfnCloudSync)();

// The game's answer to the cloud-use question (1 use the cloud, 2 do not); null until the game's
// start-up registers its handler.
extern void (*g_pfnCloudLoginCallback)(int nAnswer);

// Makes the application's manager on a store of the file and account (an empty account: signed
// out), or releases it (ICloudManager_Release). The manager is made even when the file cannot be
// opened: it is then never available.
ICloudManager* ICloudManager_Create(const char* szCloudFile, const char* szAccount);
void ICloudManager_Release();
