/*
 * Puts one gate in front of the cloud key-value store: reads, writes and synchronisation pass only
 * while IsICloudEnabled holds. init takes the store, starts with the player's choice off and reads
 * the identity token, so the gate stays shut until EnableICloud is called. The store's notices
 * come back through two plain functions that get the manager as their user pointer. An identity
 * notice refreshes the token and then synchronises; a change notice is recorded and may run
 * g_pfnCloudSync.
 */
#include "online/ICloudManager.h"

ICloudManager* g_pCloudManager = nullptr;
void (*g_pfnCloudSync)() = nullptr;
void (*g_pfnCloudLoginCallback)(int nAnswer) = nullptr;

namespace
{

void OnStoreChange(int nReason, const std::vector<std::string>& keys, void* pUser)
{
	static_cast<ICloudManager*>(pUser)->StoreDidChange(nReason, keys);
}

void OnIdentityChange(void* pUser)
{
	static_cast<ICloudManager*>(pUser)->AccountAvailabilityChanged();
}

}

ICloudManager::ICloudManager() = default;

ICloudManager::~ICloudManager()
{
	if (pStore)
	{
		// The observers hold this object as a raw pointer, so they are cleared before it goes.
		pStore->SetChangeObserver(nullptr, nullptr);
		pStore->SetIdentityObserver(nullptr, nullptr);
	}
}

void ICloudManager::init(std::unique_ptr<KeyValueStore> pStoreIn)
{
	pStore = std::move(pStoreIn);
	bHasToken = false;
	sCurrentUbiquityToken.clear();
	enableCloud = false;
	UpdateUbiquityToken();
	// The store's notices only ever arrive through the main queue, so listening at once is as
	// safe as listening from the next tick.
	if (pStore)
	{
		if (ubiquityIdentityAvailable)
			pStore->SetIdentityObserver(OnIdentityChange, this);
		if (deviceSupportsICloud)
			pStore->SetChangeObserver(OnStoreChange, this);
	}
}

void ICloudManager::SyncronizeCloud()
{
	if (!IsICloudEnabled())
		return;
	++nSyncCount;
	pStore->Synchronize();
}

const KeyValue* ICloudManager::GetKeyValue(const char* szKey) const
{
	if (!IsICloudEnabled() || !szKey)
		return nullptr;
	return pStore->Get(szKey);
}

bool ICloudManager::SetKeyValue(const char* szKey, const KeyValue& value)
{
	if (!IsICloudEnabled() || !szKey)
		return false;
	++nSetCount;
	pStore->Set(szKey, value);
	return true;
}

bool ICloudManager::RemoveKeyValue(const char* szKey)
{
	if (!IsICloudEnabled() || !szKey)
		return false;
	pStore->Remove(szKey);
	return true;
}

const KeyValueMap* ICloudManager::GetLocalRepresentation() const
{
	return IsICloudEnabled() ? &pStore->DictionaryRepresentation() : nullptr;
}

void ICloudManager::UpdateUbiquityToken()
{
	if (!deviceSupportsICloud)
		return;
	// No store counts as no token, which makes IsICloudEnabled false.
	SetUbiquityToken(pStore ? pStore->IdentityToken() : nullptr);
}

void ICloudManager::SetUbiquityToken(const char* szToken)
{
	if (!szToken)
	{
		bHasToken = false;
		sCurrentUbiquityToken.clear();
		return;
	}
	if (bHasToken && sCurrentUbiquityToken == szToken)
		return;
	bHasToken = true;
	sCurrentUbiquityToken = szToken;
}

void ICloudManager::AccountAvailabilityChanged()
{
	// The token is refreshed first because the synchronisation is gated on it: after a sign-out
	// nothing is synchronised.
	UpdateUbiquityToken();
	SyncronizeCloud();
}

void ICloudManager::StoreDidChange(int nReason, const std::vector<std::string>& keys)
{
	// A notice that arrives while the cloud is off is dropped whole, so the diagnostics keep the
	// previous one.
	if (!IsICloudEnabled())
		return;
	nLastChangeReason = nReason;
	lastChangedKeys = keys;
	// Both reach the game from the main queue, so the game's state never changes under its loop.
	if ((nReason == eKeyValueChange_Initial || nReason == eKeyValueChange_Server) && g_pfnCloudSync)
		g_pfnCloudSync();
}

ICloudManager* ICloudManager_Create(const char* szCloudFile, const char* szAccount)
{
	// An earlier manager is deleted first, so pointers to it kept by callers are no longer valid.
	ICloudManager_Release();
	auto pStore = std::make_unique<KeyValueStore>();
	if (szCloudFile && *szCloudFile && szAccount && *szAccount)
		pStore->Initialise(szCloudFile, szAccount);
	g_pCloudManager = new ICloudManager();
	g_pCloudManager->init(std::move(pStore));
	return g_pCloudManager;
}

void ICloudManager_Release()
{
	// Deleting null does nothing, so this may run when no manager was made.
	delete g_pCloudManager;
	g_pCloudManager = nullptr;
}
