#pragma once
// What the winspool client and the spooler's host share besides the frames:
// where the host listens, which engine this process uses, and whole reads
// and writes on a stream socket.
#include <sys/uio.h>

#include <string>

#include "platform/spooler/SpoolerEngine.h"

// The host's socket in the machine folder.
extern const char kQvSpoolerSocket[];
// The host's lock in the machine folder: one host per machine.
extern const char kQvSpoolerLock[];
// The name of the spooler's service in the service table.
extern const char kQvSpoolerService[];

// A socket connected to, or bound at, a name in the machine folder, however
// long the folder's path is; -1 with errno on failure.
int QvConnectMachineSocket(const char* name);
int QvBindMachineSocket(const char* name);

bool QvSendAll(int fd, const struct iovec* parts, int count);
bool QvReceiveAll(int fd, void* data, size_t size);

// The engine linked into this process.
QvSpoolerEngine& QvLocalSpooler();
// Marks this process as the spooler's host: its engine is the local one.
void QvBecomeSpoolerHost();
