#pragma once
// The pool of shared ports of the product's monitor, QuorvanePortShare001 to
// QuorvanePortShare100, whose keys are made when the product is set up. A
// port is free while its "Leased" value is absent or 0. Two processes that
// lease at the same moment may take the same port: nothing serialises them.
#include "PortTypes.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Takes the first free shared port and writes its configuration. FALSE with
// ERROR_NO_MORE_ITEMS when none is free, or with the registry's error when a
// value cannot be written.
BOOL LeaseSharedPort(CString& portName, PortType portType, LPCTSTR description, int noCompression,
                     LPCTSTR remoteHost, LPCTSTR remotePrinter);
// Marks the shared port free again; FALSE when its key does not open or a
// value cannot be written.
BOOL ReleaseSharedPort(LPCTSTR portName);
