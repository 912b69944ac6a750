#pragma once
// The push-notification settings: string values of HKEY_LOCAL_MACHINE
// "Software\Maltro\Quorvane\QuorvaneSvc". A value that is present is given as
// stored, also when empty. Without its value the pass phrase and the Google
// authorization id are the installation's (the pass phrase enciphered); an
// empty one is refused by the senders as not configured.
#include "platform/mfc/String.h"

// The client certificate and its key in one PEM file; without a value, the
// administrator's ApnsClientCertificateFile setting of the product key.
CString RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath();
CString RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePassword();
CString RegGetHKLMQuorvaneMobileServerGoogleAppAuthorizationId();
// The endpoints, Apple's and Google's real ones by default.
CString RegGetHKLMQuorvaneMobileServerAPNSGatewayAddress();
CString RegGetHKLMQuorvaneMobileServerGoogleSendUrl();
// A PEM file of roots trusted for the gateway besides the system's; none by
// default.
CString RegGetHKLMQuorvaneMobileServerAPNSRootCertificatePath();

// The value names, for the "not configured" texts.
extern const char kApnsCertificatePathValue[];
extern const char kApnsCertificatePasswordValue[];
extern const char kGoogleAuthorizationIdValue[];
