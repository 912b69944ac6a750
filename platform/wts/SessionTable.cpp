// The text form of the session table; see internal/SessionTable.h.
#include "platform/wts/internal/SessionTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Converts between session records and a line-based text: a format line, then one line per session
// of tab-separated key=value items. The id and state are handled by hand, while the other fields
// go through one table of keys and member pointers that writer and reader share. Values are
// escaped on writing and unescaped after splitting, so tabs and line breaks inside them cannot
// break the layout. Reading is lenient: unknown keys are skipped, and missing or unusable values
// leave the record's defaults. A separate helper parses dotted IPv4 text.
const char kFormatLine[] = "quorvane-sessions 1";

// The backslash itself must be escaped too: C:\tmp is written as C:\\tmp, since otherwise its \t
// would be read back as a tab. An equals sign needs no escape because the reader splits at the
// first one only.
std::string Escape(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Consumes both characters at once, so an escaped backslash followed by t stays a
        // backslash and a t.
        char next = value[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Decimal text of at most 32 bits; false for anything else.
bool ParseNumber(const std::string& text, DWORD* value)
{
    // Ten digits are enough for 4294967295 and keep strtoull from overflowing. 4294967296 passes
    // this test and is caught by the range check below. Signs and spaces are refused; leading
    // zeros count towards the ten.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    if (n > 0xFFFFFFFFull)
        return false;
    *value = (DWORD)n;
    return true;
}

// The fields of a record, by key: one table for writing and reading.
struct Field {
    const char* key;
    // Exactly one of the four member pointers is set in each row, and it decides how the value is
    // converted.
    std::string TQvSession::*text;
    DWORD TQvSession::*dword;
    ULONG TQvSession::*ulong;
    USHORT TQvSession::*ushort;
};

// A new member of TQvSession is saved only once it has a row here. The keys are part of the stored
// format: after a rename, values stored under the old key are ignored.
const Field kFields[] = {
    {"user", &TQvSession::user, nullptr, nullptr, nullptr},
    {"domain", &TQvSession::domain, nullptr, nullptr, nullptr},
    {"winstation", &TQvSession::winStation, nullptr, nullptr, nullptr},
    {"protocol", nullptr, nullptr, nullptr, &TQvSession::protocolType},
    {"vmware", nullptr, nullptr, nullptr, &TQvSession::vmwareProtocol},
    {"clientname", &TQvSession::clientName, nullptr, nullptr, nullptr},
    {"clientdir", &TQvSession::clientDirectory, nullptr, nullptr, nullptr},
    {"clientaddr", &TQvSession::clientAddress, nullptr, nullptr, nullptr},
    {"product", nullptr, nullptr, nullptr, &TQvSession::clientProductId},
    {"hardware", nullptr, nullptr, &TQvSession::clientHardwareId, nullptr},
    {"build", nullptr, nullptr, &TQvSession::clientBuildNumber, nullptr},
    {"oem", &TQvSession::oemId, nullptr, nullptr, nullptr},
    {"hres", nullptr, &TQvSession::horizontalResolution, nullptr, nullptr},
    {"vres", nullptr, &TQvSession::verticalResolution, nullptr, nullptr},
    {"depth", nullptr, &TQvSession::colorDepth, nullptr, nullptr},
    {"drives", &TQvSession::clientFixedDrives, nullptr, nullptr, nullptr},
    {"latency", nullptr, &TQvSession::channelLatency, nullptr, nullptr},
};

bool ParseLine(const std::string& line, TQvSession* session)
{
    bool haveId = false;
    size_t start = 0;
    // The last item sets start to one past the size, which ends the loop.
    while (start <= line.size()) {
        size_t end = line.find('\t', start);
        if (end == std::string::npos)
            end = line.size();
        std::string item = line.substr(start, end - start);
        start = end + 1;
        size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = item.substr(0, equals);
        std::string value = Unescape(item.substr(equals + 1));
        DWORD number = 0;
        if (key == "id") {
            // A line whose id is missing, malformed or WTS_CURRENT_SESSION makes the function
            // return false, and the caller drops that record.
            haveId = ParseNumber(value, &number) && number != WTS_CURRENT_SESSION;
            session->id = number;
        } else if (key == "state") {
            if (ParseNumber(value, &number) && number <= WTSInit)
                session->state = (WTS_CONNECTSTATE_CLASS)number;
        } else {
            for (const Field& field : kFields) {
                if (key != field.key)
                    continue;
                if (field.text)
                    session->*field.text = value;
                else if (ParseNumber(value, &number)) {
                    // The width is checked for the 16-bit members: protocol=65536 is ignored and
                    // the default stays, rather than being cut to 0.
                    if (field.dword)
                        session->*field.dword = number;
                    else if (field.ulong)
                        session->*field.ulong = number;
                    else if (number <= 0xFFFF)
                        session->*field.ushort = (USHORT)number;
                }
            }
        }
    }
    return haveId;
}

} // namespace

std::string QvFormatSessionTable(const std::vector<TQvSession>& sessions)
{
    std::string text = std::string(kFormatLine) + "\n";
    for (const TQvSession& s : sessions) {
        text += "id=" + std::to_string(s.id) + "\tstate=" + std::to_string((int)s.state);
        for (const Field& field : kFields) {
            std::string value = field.text     ? s.*field.text
                                : field.dword  ? std::to_string(s.*field.dword)
                                : field.ulong  ? std::to_string(s.*field.ulong)
                                               : std::to_string(s.*field.ushort);
            text += std::string("\t") + field.key + "=" + Escape(value);
        }
        text += "\n";
    }
    return text;
}

bool QvParseSessionTable(const std::string& text, std::vector<TQvSession>* sessions)
{
    // Cleared first, so the list is empty rather than stale when the format line does not match.
    sessions->clear();
    size_t end = text.find('\n');
    if (text.substr(0, end) != kFormatLine)
        return false;
    while (end != std::string::npos) {
        size_t start = end + 1;
        end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TQvSession session;
        // The newline that ends the last record leaves one empty line, skipped here. Since end has
        // already moved on, continue still advances.
        if (line.empty() || !ParseLine(line, &session))
            continue;
        // The first record with an id wins; later ones are dropped.
        bool duplicate = false;
        for (const TQvSession& known : *sessions)
            duplicate = duplicate || known.id == session.id;
        if (!duplicate)
            sessions->push_back(session);
    }
    return true;
}

bool QvParseIpv4(const std::string& text, BYTE address[4])
{
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = text.find('.', start);
        // A dot must follow each of the first three parts and none the fourth: 10.0.0 fails at the
        // third part, 10.0.0.1.5 at the fourth.
        if ((i < 3) != (end != std::string::npos))
            return false;
        DWORD part = 0;
        if (!ParseNumber(text.substr(start, end == std::string::npos ? std::string::npos : end - start), &part)
            || part > 255)
            return false;
        address[i] = (BYTE)part;
        start = end + 1;
    }
    return true;
}
