#pragma once
// The list of the print-server site choice: one entry per entry of the
// server list, shown by its label.
#include "QuorvaneSServer.h"
#include "platform/mfc/Controls.h"

class CComboBoxQuorvaneSServers : public CComboBox
{
public:
    // The index of the new entry (CB_ERR when the list refused it); in a
    // sorted list later entries may move it on.
    int AddEntry(const TQuorvaneSServer& server);
};
