/*
 * Serves files below a list of root folders to GET requests whose query carries a key id, an
 * expiry and a signature. Handle checks the method, path and query first, then the key id and
 * expiry, then the signature, and touches the disk only when all of them hold. OpenObject then
 * finds the file and yields an open descriptor with its size, which becomes a file body or is read
 * into memory by ReadObject. The key, secret and roots are set by Initialise and only read
 * afterwards.
 */
#include "server/StorageService.h"

#include "protocol/FormBody.h"
#include "protocol/StorageSignature.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// szCode goes into the XML unescaped, so it must hold no markup characters.
void XmlError(ServerResponse* pResponse, int nStatus, const char* szCode)
{
	pResponse->nStatus = nStatus;
	pResponse->sContentType = "application/xml";
	pResponse->sBody = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>") + szCode + "</Code></Error>\n";
}

// Every segment plain: letters, digits, '.', '_' and '-', never "." or "..". No percent-escape
// is decoded, so an escaped '/' or '.' cannot climb out of the storage roots.
bool IsSafeRemotePath(const std::string& sPath)
{
	size_t nSegments = 0;
	size_t nStart = 0;
	// The <= lets a last slash be seen as an empty segment: in "a/b/" the third pass starts at 4,
	// the size, finds nothing there and refuses. An empty path is refused the same way.
	while (nStart <= sPath.size())
	{
		size_t nEnd = sPath.find('/', nStart);
		if (nEnd == std::string::npos)
			nEnd = sPath.size();
		const std::string sSegment = sPath.substr(nStart, nEnd - nStart);
		if (sSegment.empty() || sSegment == "." || sSegment == ".." ||
			sSegment.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") != std::string::npos)
			return false;
		++nSegments;
		nStart = nEnd + 1;
	}
	// A folder and a name at least: "x/a.zip" passes, "a.zip" alone does not.
	return nSegments >= 2;
}

bool ParseExpires(const std::string& sText, int64_t* pExpires)
{
	// Eighteen digits fit an int64_t, so std::stoll cannot throw here; signs and spaces are
	// refused, which it would accept.
	if (sText.empty() || sText.size() > 18 || sText.find_first_not_of("0123456789") != std::string::npos)
		return false;
	*pExpires = std::stoll(sText);
	return true;
}

// Without following a link anywhere on the way, and without waiting on a FIFO or a device: what is
// not a regular file is refused once it is open, before a byte is read.
const int k_nObjectFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Walks the plain segments one folder at a time, for kernels without openat2.
int OpenBeneathBySegments(int nRoot, const std::string& sRemotePath)
{
	// A copy, because the loop closes each folder it leaves while nRoot stays the caller's to
	// close.
	int nFolder = dup(nRoot);
	size_t nStart = 0;
	while (nFolder >= 0)
	{
		const size_t nSlash = sRemotePath.find('/', nStart);
		const std::string sSegment = sRemotePath.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
		const bool bLast = nSlash == std::string::npos;
		// O_NOFOLLOW guards only the last part of a path, so one segment is opened at a time:
		// "a/b/c.zip" opens a, then b, then c.zip. A file in a folder's place fails on
		// O_DIRECTORY.
		const int nNext = openat(nFolder, sSegment.c_str(), bLast ? k_nObjectFlags : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		close(nFolder);
		if (bLast)
			return nNext;
		// A folder that failed to open leaves -1 here, which ends the loop and is returned as
		// failure.
		nFolder = nNext;
		nStart = nSlash + 1;
	}
	return -1;
}

// Opens sRemotePath (already checked to be plain segments) strictly inside sRoot. The root itself
// may be reached through links (a bundle often is); nothing below it may be one.
int OpenBeneath(const std::string& sRoot, const std::string& sRemotePath)
{
	const int nRoot = open(sRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (nRoot < 0)
		return -1;
	// Zeroed, because openat2 rejects a mode that is not 0 when no file is being created.
	open_how how{};
	how.flags = static_cast<uint64_t>(k_nObjectFlags);
	// The kernel itself refuses a path that leaves the root, meets a link or crosses into another
	// mount.
	how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
	int nFd = static_cast<int>(syscall(SYS_openat2, nRoot, sRemotePath.c_str(), &how, sizeof how));
	// Only a kernel without the call leads to the walk. Other errors, such as a missing file or a
	// link on the way, are final for this root.
	if (nFd < 0 && errno == ENOSYS)
		nFd = OpenBeneathBySegments(nRoot, sRemotePath);
	close(nRoot);
	return nFd;
}

bool EndsWith(const std::string& s, const char* szSuffix)
{
	const std::string sSuffix = szSuffix;
	// The size test comes first: for a shorter string the subtraction would wrap round and compare
	// would throw.
	return s.size() >= sSuffix.size() && s.compare(s.size() - sSuffix.size(), sSuffix.size(), sSuffix) == 0;
}
}

bool StorageService::Initialise(const std::string& sKeyIdIn, const std::string& sSecretIn,
	const std::vector<std::string>& rootsIn)
{
	sKeyId = sKeyIdIn;
	sSecret = sSecretIn;
	roots = rootsIn;
	return !sKeyId.empty() && !sSecret.empty();
}

// Case counts: "a.jpg" is image/jpeg, but "a.JPG" falls through to application/octet-stream.
const char* StorageService::ContentTypeOf(const std::string& sPath)
{
	if (EndsWith(sPath, ".jpg"))
		return "image/jpeg";
	if (EndsWith(sPath, ".png"))
		return "image/png";
	if (EndsWith(sPath, ".zip"))
		return "application/zip";
	return "application/octet-stream";
}

// The first root with a fitting file wins; one where it is missing, not regular or too large is
// passed over. The caller owns the descriptor, and *pBytes is set only on success.
int StorageService::OpenObject(const std::string& sRemotePath, uint64_t* pBytes) const
{
	for (const std::string& sRoot : roots)
	{
		const int nFd = OpenBeneath(sRoot, sRemotePath);
		if (nFd < 0)
			continue;
		struct stat info;
		// Asks the open descriptor, not the path, so that the file checked is the one served even
		// if the name is replaced meanwhile.
		if (fstat(nFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= k_nMaxObjectBytes)
		{
			*pBytes = static_cast<uint64_t>(info.st_size);
			return nFd;
		}
		close(nFd);
	}
	return -1;
}

bool StorageService::ReadObject(const std::string& sRemotePath, std::string* pBytes) const
{
	uint64_t nBytes = 0;
	const int nFd = OpenObject(sRemotePath, &nBytes);
	bool bOk = nFd >= 0;
	if (bOk)
	{
		pBytes->resize(static_cast<size_t>(nBytes));
		size_t nDone = 0;
		while (bOk && nDone < pBytes->size())
		{
			// One read may bring less than asked for, hence the loop. A 0 before the end means the
			// file shrank after its size was taken, and fails the whole read. An empty file needs
			// no read and succeeds.
			const ssize_t nRead = read(nFd, pBytes->data() + nDone, pBytes->size() - nDone);
			if (nRead > 0)
				nDone += static_cast<size_t>(nRead);
			else
				bOk = false;
		}
		close(nFd);
	}
	// Handle passes the response's body here, so a partly read file must not stay in it.
	if (!bOk)
		pBytes->clear();
	return bOk;
}

void StorageService::Handle(const ServerRequest& request, const std::string& sRemotePath, int64_t nNow,
	ServerResponse* pResponse)
{
	std::vector<FormField> query;
	if (request.sMethod != "GET" || !IsSafeRemotePath(sRemotePath) || !FormBody_Decode(request.sQuery, &query))
	{
		XmlError(pResponse, 403, "AccessDenied");
		return;
	}
	const FormField* pKeyId = FormBody_Find(query, "AWSAccessKeyId");
	const FormField* pSignature = FormBody_Find(query, "Signature");
	const FormField* pExpires = FormBody_Find(query, "Expires");
	int64_t nExpires = 0;
	// The order matters: the pointers are tested before use, and ParseExpires fills nExpires
	// before its range is judged.
	if (!pKeyId || !pSignature || !pExpires || pKeyId->sValue != sKeyId || !ParseExpires(pExpires->sValue, &nExpires) ||
		!StorageSignature_IsExpiryAcceptable(nExpires, nNow))
	{
		XmlError(pResponse, 403, "AccessDenied");
		return;
	}
	// Signs the expiry text as it was sent, not the parsed number: "0100" and "100" parse alike
	// but need different signatures.
	const std::string sExpected = StorageSignature_Sign(sSecret, StorageSignature_StringToSign(pExpires->sValue, sRemotePath));
	// Equal sizes are required first, as CRYPTO_memcmp reads sExpected.size() bytes from both.
	if (pSignature->sValue.size() != sExpected.size() ||
		CRYPTO_memcmp(pSignature->sValue.data(), sExpected.data(), sExpected.size()) != 0)
	{
		XmlError(pResponse, 403, "SignatureDoesNotMatch");
		return;
	}
	// The descriptor goes to ServerFileBody and is not closed here.
	if (request.bFileBodies)
	{
		uint64_t nBytes = 0;
		const int nFd = OpenObject(sRemotePath, &nBytes);
		if (nFd >= 0)
			pResponse->pFile = std::make_shared<const ServerFileBody>(nFd, nBytes);
	}
	// With file bodies a null pFile means nothing was opened; otherwise the file is read into
	// sBody here. Both ways of failing end in the same 404.
	if (request.bFileBodies ? !pResponse->pFile : !ReadObject(sRemotePath, &pResponse->sBody))
	{
		XmlError(pResponse, 404, "NoSuchKey");
		return;
	}
	pResponse->nStatus = 200;
	pResponse->sContentType = ContentTypeOf(sRemotePath);
}
