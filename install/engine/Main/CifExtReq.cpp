/*
 * Decides whether a component's requirement lines hold by classifying each line, comparing its
 * fields as numbers, versions, text or lists, and stopping at the first requirement that fails.
 * IsExtReqSatisfied walks the lines and hands statements to evaluateStatTokens, which compares
 * through CompareTyped; both take failure texts through TakeMessage. The walk fills m_labels and
 * m_message, so GetLabels and GetMessage have something to give only after it. isValid checks form
 * and sequence separately, and the walk does not call it.
 */
#include "Main/CifExtReq.h"

#include <climits>

#include "Main/ScriptWords.h"
#include "base/DebugLog.h"
#include "base/RequirementNames.h"

namespace {

constexpr char kErrorWord[] = "Error";
constexpr char kUserFlag[] = "true";
constexpr char kPlainFlag[] = "false";
// In order: left value, comparison, right value, message with an optional flag, label.
constexpr size_t kMostFields = 5;

bool IsOneOf(const CStdStr& word, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (word.CompareNoCase(name) == 0)
            return true;
    return false;
}

bool IsOperator(const CStdStr& word)
{
    using namespace RequirementNames;
    return IsOneOf(word, {Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual, Has});
}

bool IsType(const CStdStr& word)
{
    using namespace RequirementNames;
    return IsOneOf(word, {Number, Text, VersionType, List});
}

// The text after the first ":" of an error line.
CStdStr ErrorText(const CStdStr& line)
{
    // "Error:Disk full:true" gives "Disk full:true", so the flag stays for TakeMessage to split
    // off.
    const size_t colon = line.find(':');
    return colon == CStdStr::npos ? CStdStr() : CStdStr(line.substr(colon + 1));
}

// A decimal integer from the text's beginning: an optional sign, then
// digits up to the first other character; no digits give 0. Numbers past
// the range stay at its end, as scripts never hold them on purpose.
long long ReadNumber(const CStdStr& text)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // The bound is tested before multiplying, as signed overflow is undefined; once at
        // LLONG_MAX, the value stays there for further digits.
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
    }
    // The magnitude never exceeds LLONG_MAX, so the negation cannot overflow.
    return negative ? -value : value;
}

// Fields are whole numbers, not decimals: "5.10" gives 5 and 10 and so ranks above "5.9".
std::vector<long long> ReadVersion(const CStdStr& text)
{
    std::vector<long long> fields;
    for (const CStdStr& field : SplitWords(text, '.'))
        fields.push_back(ReadNumber(field));
    return fields;
}

// Pairwise from the left; with all shared fields equal, fewer fields first.
int CompareVersionFields(const std::vector<long long>& a, const std::vector<long long>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    // "5" ranks below "5.0"; the two are not equal.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The order of two numbers or versions under an ordering operator.
bool Ordered(const CStdStr& op, int order)
{
    using namespace RequirementNames;
    if (op.CompareNoCase(Equal) == 0)
        return order == 0;
    if (op.CompareNoCase(NotEqual) == 0)
        return order != 0;
    if (op.CompareNoCase(Less) == 0)
        return order < 0;
    if (op.CompareNoCase(Greater) == 0)
        return order > 0;
    if (op.CompareNoCase(LessOrEqual) == 0)
        return order <= 0;
    if (op.CompareNoCase(GreaterOrEqual) == 0)
        return order >= 0;
    return false;
}

// Takes off all quotes at both ends, not just one pair; inner quotes stay, and a text of quotes
// alone becomes empty.
CStdStr WithoutOuterQuotes(const CStdStr& text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && text[first] == '"')
        ++first;
    while (end > first && text[end - 1] == '"')
        --end;
    return text.substr(first, end - first);
}

} // namespace

bool CompareTyped(const CStdStr& left, const CStdStr& comparison, const CStdStr& right)
{
    using namespace RequirementNames;
    const std::vector<CStdStr> parts = SplitWords(comparison, ':');
    // Needs SplitWords to give at least one part even for an empty comparison, which an Invalid
    // line can bring here from the walk.
    const CStdStr& op = parts[0];
    const CStdStr type = parts.size() == 2 ? parts[1] : CStdStr(Text);
    if (type.CompareNoCase(Number) == 0) {
        // A missing value fails each operator, NotEqual included, instead of being read as 0.
        if (left.empty() || right.empty())
            return false;
        const long long a = ReadNumber(left);
        const long long b = ReadNumber(right);
        return op.CompareNoCase(Has) != 0 && Ordered(op, a == b ? 0 : (a < b ? -1 : 1));
    }
    if (type.CompareNoCase(VersionType) == 0) {
        if (left.empty() || right.empty())
            return false;
        return op.CompareNoCase(Has) != 0 && Ordered(op, CompareVersionFields(ReadVersion(left), ReadVersion(right)));
    }
    if (type.CompareNoCase(Text) == 0) {
        // Text knows only equality, in any letter case; quotes come off the right value only, and
        // an ordering operator gives false.
        if (op.CompareNoCase(Equal) == 0)
            return left.CompareNoCase(WithoutOuterQuotes(right).c_str()) == 0;
        if (op.CompareNoCase(NotEqual) == 0)
            return left.CompareNoCase(WithoutOuterQuotes(right).c_str()) != 0;
        return false;
    }
    // The left value is the list and the right one the item sought: "a|b|c" has "B".
    if (type.CompareNoCase(List) == 0 && op.CompareNoCase(Has) == 0) {
        for (const CStdStr& item : SplitWords(left, '|'))
            if (item.CompareNoCase(right.c_str()) == 0)
                return true;
    }
    return false;
}

CifExtReq::Kind CifExtReq::classifyStatement(const CStdStr& line)
{
    // Without a ":" the whole line is the head. Only blanks on the left are dropped, so "Error :x"
    // is not an error line.
    CStdStr head = line.substr(0, line.find(':'));
    if (head.TrimLeft().CompareNoCase(kErrorWord) == 0)
        return ErrorLine;
    const std::vector<CStdStr> fields = SplitWords(line, ',');
    if (fields.size() < 2)
        return Invalid;
    // An empty fourth field leaves the statement a plain alternative, even when a fifth field
    // holds a label.
    return fields.size() >= 4 && !fields[3].empty() ? StatementWithMessage : Statement;
}

// The kind must come from classifyStatement for the same line: it guarantees that fields[1] exists
// for both statement kinds and fields[3] for a statement with a message.
const char* CifExtReq::CheckForm(const CStdStr& line, Kind kind)
{
    if (kind == Invalid)
        return "The statement is invalid.";
    // An error line is not split at commas, so a comma in its message counts as a wrong form.
    if (kind == ErrorLine)
        return line.find(',') == CStdStr::npos ? nullptr : "The statement has a wrong number of parameters.";
    const std::vector<CStdStr> fields = SplitWords(line, ',');
    if (fields.size() > kMostFields)
        return "The statement has a wrong number of parameters.";
    const std::vector<CStdStr> comparison = SplitWords(fields[1], ':');
    if (!IsOperator(comparison[0]))
        return "The NON ERROR-statement contains an invalid comparison operator.";
    if (comparison.size() == 2 && !IsType(comparison[1]))
        return "The NON ERROR-statement contains an invalid comparison type.";
    if (kind == StatementWithMessage) {
        const std::vector<CStdStr> message = SplitWords(fields[3], ':');
        if (message.size() == 2 && !IsOneOf(message[1], {kUserFlag, kPlainFlag}))
            return "The NON ERROR-statement contains an invalid error type.";
    }
    return nullptr;
}

bool CifExtReq::isValid() const
{
    bool valid = true;
    // The loop goes on after a problem, so that one call logs the first problem of each bad line.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Kind kind = classifyStatement(m_lines[i]);
        const char* problem = CheckForm(m_lines[i], kind);
        if (!problem) {
            const bool last = i + 1 == m_lines.size();
            const Kind next = last ? Invalid : classifyStatement(m_lines[i + 1]);
            // An error line has to close at least one plain statement, so it may not follow
            // another error line or a statement with its own message. A plain statement needs
            // something after it that can close its group, so it may neither come last nor stand
            // right before a statement with a message.
            if (((kind == ErrorLine || kind == StatementWithMessage) && next == ErrorLine)
                || (kind == Statement && (last || next == StatementWithMessage)))
                problem = "The statement is not in a valid sequence.";
        }
        if (problem) {
            GetDebugLog() << "CifExtReq::isValid: " << problem << " ## " << m_lines[i] << " ##" << std::endl;
            valid = false;
        }
    }
    return valid;
}

int CifExtReq::TakeMessage(const CStdStr& text)
{
    const std::vector<CStdStr> parts = SplitWords(text, ':');
    // An empty message part keeps the message taken earlier.
    if (!parts[0].empty())
        m_message = parts[0];
    return parts.size() == 2 && parts[1].CompareNoCase(kUserFlag) == 0 ? -2 : -1;
}

int CifExtReq::IsExtReqSatisfied()
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Kind kind = classifyStatement(m_lines[i]);
        // The walk lands here only when no alternative of the group held; a true one jumps past
        // its error line.
        if (kind == ErrorLine) {
            const CStdStr text = ErrorText(m_lines[i]);
            const int result = TakeMessage(text);
            GetDebugLog() << "CifExtReq::IsExtReqSatisfied: " << SplitWords(text, ':')[0] << std::endl;
            return result;
        }
        std::vector<CStdStr> fields = SplitWords(m_lines[i], ',');
        fields.resize(std::max(fields.size(), kMostFields));
        const int result = evaluateStatTokens(fields);
        if (kind == StatementWithMessage) {
            if (result != 0)
                return result;
        } else if (result == 0) {
            // Skips the rest of a group once one alternative holds. With lines A, B, Error, C and
            // A true at i = 0, the loop stops at i = 1, the extra step puts i on Error, and the
            // for loop goes on with C. B is never evaluated, so its label is not set.
            while (i + 1 < m_lines.size() && classifyStatement(m_lines[i + 1]) != ErrorLine)
                ++i;
            ++i;
        }
    }
    return 0;
}

int CifExtReq::evaluateStatTokens(const std::vector<CStdStr>& fields)
{
    std::vector<CStdStr> f;
    for (size_t i = 0; i < kMostFields; ++i)
        f.push_back(i < fields.size() ? TrimBlanks(fields[i]) : CStdStr());
    if (CompareTyped(f[0], f[1], f[2])) {
        if (!f[4].empty())
            m_labels.push_back(f[4]);
        return 0;
    }
    // Without a message the failure is not final: the walk ignores this -1 for a plain statement
    // and tries the next line.
    if (f[3].empty())
        return -1;
    const int result = TakeMessage(f[3]);
    GetDebugLog() << "CifExtReq::evaluateStatTokens: " << SplitWords(f[3], ':')[0] << std::endl;
    return result;
}

bool CifExtReq::GetLabels(std::vector<CStdStr>& words) const
{
    // Adds to the caller's words without clearing them, so GetActions can put labels beside the
    // platform names.
    words.insert(words.end(), m_labels.begin(), m_labels.end());
    return !m_labels.empty();
}

bool CifExtReq::GetMessage(CStdStr& text) const
{
    text = m_message;
    return !m_message.empty();
}
