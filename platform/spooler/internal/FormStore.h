#pragma once
// The forms database: the built-in forms of the paper table and the forms
// added to the registry stand-in, in that order.
#include <string>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"

class QvFormStore
{
public:
    DWORD Enum(std::vector<QvFormState>* forms) const;
    DWORD Get(const std::string& name, QvFormState* form) const;
    DWORD Add(const QvFormState& form) const;
    DWORD Delete(const std::string& name) const;
};
