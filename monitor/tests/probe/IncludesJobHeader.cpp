// Compiled with the port monitor's own flags: the job header it shares with
// the user agent is within reach.
#include "usrheader/UsrHeaderInfos.h"
