// The send-to program behind the shell's send-to entry of each session.
#include "QuorvaneSendToApp.h"

CQuorvaneSendToApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
