/*
 * Shows a server in a combo box by its label alone.
 */
#include "ComboBoxQuorvaneSServers.h"

int CComboBoxQuorvaneSServers::AddEntry(const TQuorvaneSServer& server)
{
    return AddString(server.Label);
}
