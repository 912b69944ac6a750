#pragma once
// The print servers the agent asks for the user's printers: the entries of
// the server list, each one or more addresses under a label, and the sites
// table that ties a label to the client subnets it serves.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

struct TQuorvaneSServer {
    // "host[:port]" addresses separated by ",", or "{CLIENTHOST}" or
    // "{CLIENTCHANNEL}".
    CString Servers;
    CString Label;
};

typedef CArray<TQuorvaneSServer> TQuorvaneSServerArray;
