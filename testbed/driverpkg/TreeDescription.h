#pragma once
// Reads the description of the common-UI stand-in's settings tree, a text
// file beside the component, one node a line:
//
//   <path> <type> [<value>] [@<attribute>=<type>:<value>]... [<flag>]...
//
// The path is absolute ("\PrivateDevmode\Watermarks\NextId"); the nodes on
// its way that no line gave are made without a value. Types: "-" (no value,
// nor a value field), "ulong", "long", "short", "bool" (0 or 1, kept as the
// first value byte of an unsigned 32-bit value), "string", "bytes" (hex
// digits) and "node" (a path, from the node itself when relative, resolved
// once the whole file is read). Flags: "protected" (the node takes its
// value object's setters only in write mode), "protected=<attribute>" (the
// same for one of its attributes), "choices=<path>" (the node shows the
// children of that node as choices after its own), "get=<code>" and
// "fill=<code>" (the request the component makes for the node when its
// sheets open). Fields
// are separated by blanks; double quotes keep blanks in a field and "" is
// an empty one. Lines starting with "#" are comments.
#include <string>

#include "SettingsTree.h"

class CTreeDescription
{
public:
    // The description in text, added to the tree; FALSE at the first line
    // that does not read, whose number and fault the error text gives.
    BOOL Parse(const std::string& text, CSettingsTree& tree);
    // The same from the file of that host path.
    BOOL Load(const std::string& hostPath, CSettingsTree& tree);
    const std::string& GetLastErrorText() const { return m_lastError; }

private:
    BOOL ParseLine(const std::string& line, CSettingsTree& tree);
    BOOL ReadValue(CTreeNode& node, const std::string& type, const std::string& text, bool hasText);
    BOOL Fail(const std::string& fault);

    // A node value or the choices a node shows, known once every line is read.
    struct TPendingNode {
        CTreeNode* node;
        std::u16string path;
        int line;
        bool choices;
    };
    std::vector<TPendingNode> m_pending;
    std::unordered_set<const CTreeNode*> m_described;
    int m_line = 0;
    std::string m_lastError;
};
