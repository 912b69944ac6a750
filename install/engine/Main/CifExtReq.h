#pragma once
// The requirement section of a component: statements that compare two
// values, grouped as required statements and as alternatives closed by an
// error line, with the labels that true statements set for the platform
// lists of the component's action lines.
#include <vector>

#include "base/StdStr.h"

class CifExtReq
{
public:
    enum Kind
    {
        Invalid,
        ErrorLine,
        Statement,
        StatementWithMessage
    };

    explicit CifExtReq(const std::vector<CStdStr>& lines) : m_lines(lines) {}

    bool isValid() const;
    // 0 when the requirements hold, -1 when they fail, -2 when they fail on
    // a message marked for the user.
    int IsExtReqSatisfied();
    bool GetLabels(std::vector<CStdStr>& words) const;
    bool GetMessage(CStdStr& text) const;

    int evaluateStatTokens(const std::vector<CStdStr>& fields);
    static Kind classifyStatement(const CStdStr& line);

private:
    // The problem of one line for isValid, or none; the kind is the line's.
    static const char* CheckForm(const CStdStr& line, Kind kind);
    // -2 when the message carries the flag "true", else -1; the message
    // part becomes the object's message when it is not empty.
    int TakeMessage(const CStdStr& text);

    std::vector<CStdStr> m_lines;
    std::vector<CStdStr> m_labels;
    CStdStr m_message;
};

// The comparison of one statement: the comparison is an operator,
// optionally followed by ":" and a type (NUM, STR, VER or LST; STR without).
bool CompareTyped(const CStdStr& left, const CStdStr& comparison, const CStdStr& right);
