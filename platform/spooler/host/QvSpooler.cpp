// The spooler's host program, which the "Spooler" service runs.
#include "platform/spooler/SpoolerHost.h"

int main()
{
    return QvRunSpoolerHost();
}
