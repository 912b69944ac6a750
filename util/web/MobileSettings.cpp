#include "MobileSettings.h"

#include "foundation/Registry.h"
#include "foundation/ValueEncryption.h"
#include "settings/QuorvaneSettings.h"

const char kApnsCertificatePathValue[] = "QuorvaneMobileServerAPNSClientCertificatePath";
const char kApnsCertificatePasswordValue[] = "QuorvaneMobileServerAPNSClientCertificatePassword";
const char kGoogleAuthorizationIdValue[] = "QuorvaneMobileServerGoogleAppAuthorizationId";

namespace {

// The installation's values, which a site replaces with its own.
const char kShippedApnsPassPhrase[] = "Quapo417";
const char kShippedGoogleAuthorizationId[] = "Kq7vRt2mWx9pLb4nZs8cFd3hJy6gTe1uNo5aMwQ";

const char kApnsGatewayValue[] = "QuorvaneMobileServerAPNSGatewayAddress";
const char kGoogleSendUrlValue[] = "QuorvaneMobileServerGoogleSendUrl";
const char kApnsRootCertificateValue[] = "QuorvaneMobileServerAPNSRootCertificatePath";

// FALSE when the key or the value cannot be read.
BOOL ReadSvcValue(LPCTSTR name, CString& value, BOOL secret = FALSE)
{
    CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Svc, NULL, KEY_READ);
    key.SetSecretValues(secret);
    return key.Open() && key.QueryValue(name, value);
}

CString SvcValue(LPCTSTR name, LPCTSTR fallback, BOOL secret = FALSE)
{
    CString value;
    return ReadSvcValue(name, value, secret) ? value : CString(fallback);
}

} // namespace

CString RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath()
{
    CString value;
    return ReadSvcValue(kApnsCertificatePathValue, value) ? value
                                                          : CQuorvaneCommon::RegGetHKLMQuorvaneApnsClientCertificateFile();
}

CString RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePassword()
{
    CString value;
    if (ReadSvcValue(kApnsCertificatePasswordValue, value, TRUE))
        return value;
    // The installation's pass phrase, in the enciphered form a stored one has.
    CString enciphered;
    EncryptValue(kShippedApnsPassPhrase, enciphered);
    return enciphered;
}

CString RegGetHKLMQuorvaneMobileServerGoogleAppAuthorizationId()
{
    return SvcValue(kGoogleAuthorizationIdValue, kShippedGoogleAuthorizationId, TRUE);
}

CString RegGetHKLMQuorvaneMobileServerAPNSGatewayAddress()
{
    return SvcValue(kApnsGatewayValue, "gateway.push.apple.com:2195");
}

CString RegGetHKLMQuorvaneMobileServerGoogleSendUrl()
{
    return SvcValue(kGoogleSendUrlValue, "https://fcm.googleapis.com/fcm/send");
}

CString RegGetHKLMQuorvaneMobileServerAPNSRootCertificatePath()
{
    return SvcValue(kApnsRootCertificateValue, "");
}
