// Stands in for the resources of modules: a text file beside the module
// instead of resource sections inside it (the format is in Resource.h).
#include "platform/ui/Resource.h"

#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/internal/PlainFile.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

// The records behind image handles: HICON and HBITMAP name these types.
struct QvIcon {
    QvImageInfo info;
};
// What was found for a bitmap's name. Callers get a GDI bitmap instead of this record, a new one
// for each load.
struct QvBitmap {
    QvImageInfo info;
};

namespace {

struct Flag {
    const char* name;
    DWORD value;
};

// The constant's own name becomes the text to compare with, so the two cannot differ.
#define QV_FLAG(name) {#name, DWORD(name)}
// Searched from the front without regard to case. Names whose value is zero, such as ES_LEFT, set
// no bits but still count as a flag given.
const Flag kFlags[] = {
    QV_FLAG(WS_OVERLAPPED), QV_FLAG(WS_POPUP), QV_FLAG(WS_CHILD), QV_FLAG(WS_MINIMIZE), QV_FLAG(WS_VISIBLE),
    QV_FLAG(WS_DISABLED), QV_FLAG(WS_CLIPSIBLINGS), QV_FLAG(WS_CLIPCHILDREN), QV_FLAG(WS_MAXIMIZE),
    QV_FLAG(WS_CAPTION), QV_FLAG(WS_BORDER), QV_FLAG(WS_DLGFRAME), QV_FLAG(WS_VSCROLL), QV_FLAG(WS_HSCROLL),
    QV_FLAG(WS_SYSMENU), QV_FLAG(WS_THICKFRAME), QV_FLAG(WS_GROUP), QV_FLAG(WS_TABSTOP), QV_FLAG(WS_MINIMIZEBOX),
    QV_FLAG(WS_MAXIMIZEBOX), QV_FLAG(WS_OVERLAPPEDWINDOW), QV_FLAG(WS_POPUPWINDOW),
    QV_FLAG(WS_EX_DLGMODALFRAME), QV_FLAG(WS_EX_NOPARENTNOTIFY), QV_FLAG(WS_EX_TOPMOST), QV_FLAG(WS_EX_TRANSPARENT),
    QV_FLAG(WS_EX_TOOLWINDOW), QV_FLAG(WS_EX_CLIENTEDGE), QV_FLAG(WS_EX_CONTROLPARENT), QV_FLAG(WS_EX_STATICEDGE),
    QV_FLAG(DS_ABSALIGN), QV_FLAG(DS_SYSMODAL), QV_FLAG(DS_3DLOOK), QV_FLAG(DS_FIXEDSYS), QV_FLAG(DS_NOFAILCREATE),
    QV_FLAG(DS_LOCALEDIT), QV_FLAG(DS_SETFONT), QV_FLAG(DS_MODALFRAME), QV_FLAG(DS_NOIDLEMSG),
    QV_FLAG(DS_SETFOREGROUND), QV_FLAG(DS_CONTROL), QV_FLAG(DS_CENTER), QV_FLAG(DS_CENTERMOUSE),
    QV_FLAG(DS_CONTEXTHELP), QV_FLAG(DS_SHELLFONT),
    QV_FLAG(ES_LEFT), QV_FLAG(ES_CENTER), QV_FLAG(ES_RIGHT), QV_FLAG(ES_MULTILINE), QV_FLAG(ES_UPPERCASE),
    QV_FLAG(ES_LOWERCASE), QV_FLAG(ES_PASSWORD), QV_FLAG(ES_AUTOVSCROLL), QV_FLAG(ES_AUTOHSCROLL),
    QV_FLAG(ES_NOHIDESEL), QV_FLAG(ES_READONLY), QV_FLAG(ES_WANTRETURN), QV_FLAG(ES_NUMBER),
    QV_FLAG(BS_PUSHBUTTON), QV_FLAG(BS_DEFPUSHBUTTON), QV_FLAG(BS_CHECKBOX), QV_FLAG(BS_AUTOCHECKBOX),
    QV_FLAG(BS_RADIOBUTTON), QV_FLAG(BS_3STATE), QV_FLAG(BS_AUTO3STATE), QV_FLAG(BS_GROUPBOX),
    QV_FLAG(BS_AUTORADIOBUTTON), QV_FLAG(BS_OWNERDRAW), QV_FLAG(BS_LEFTTEXT), QV_FLAG(BS_ICON), QV_FLAG(BS_BITMAP),
    QV_FLAG(BS_MULTILINE), QV_FLAG(BS_NOTIFY),
    QV_FLAG(SS_LEFT), QV_FLAG(SS_CENTER), QV_FLAG(SS_RIGHT), QV_FLAG(SS_ICON), QV_FLAG(SS_BLACKRECT),
    QV_FLAG(SS_ETCHEDHORZ), QV_FLAG(SS_LEFTNOWORDWRAP), QV_FLAG(SS_OWNERDRAW), QV_FLAG(SS_BITMAP),
    QV_FLAG(SS_NOPREFIX), QV_FLAG(SS_NOTIFY), QV_FLAG(SS_CENTERIMAGE), QV_FLAG(SS_SUNKEN),
    QV_FLAG(LBS_NOTIFY), QV_FLAG(LBS_SORT), QV_FLAG(LBS_NOREDRAW), QV_FLAG(LBS_OWNERDRAWFIXED),
    QV_FLAG(LBS_OWNERDRAWVARIABLE), QV_FLAG(LBS_HASSTRINGS), QV_FLAG(LBS_USETABSTOPS),
    QV_FLAG(LBS_NOINTEGRALHEIGHT), QV_FLAG(LBS_WANTKEYBOARDINPUT), QV_FLAG(LBS_STANDARD),
    QV_FLAG(CBS_SIMPLE), QV_FLAG(CBS_DROPDOWN), QV_FLAG(CBS_DROPDOWNLIST), QV_FLAG(CBS_OWNERDRAWFIXED),
    QV_FLAG(CBS_OWNERDRAWVARIABLE), QV_FLAG(CBS_AUTOHSCROLL), QV_FLAG(CBS_SORT), QV_FLAG(CBS_HASSTRINGS),
    QV_FLAG(CBS_NOINTEGRALHEIGHT),
    QV_FLAG(TVS_HASBUTTONS), QV_FLAG(TVS_HASLINES), QV_FLAG(TVS_LINESATROOT), QV_FLAG(TVS_EDITLABELS),
    QV_FLAG(TVS_DISABLEDRAGDROP), QV_FLAG(TVS_SHOWSELALWAYS), QV_FLAG(TVS_NOTOOLTIPS), QV_FLAG(TVS_TRACKSELECT),
    QV_FLAG(TVS_SINGLEEXPAND), QV_FLAG(TVS_FULLROWSELECT),
    QV_FLAG(TCS_TABS), QV_FLAG(TCS_BUTTONS), QV_FLAG(TCS_MULTILINE), QV_FLAG(TCS_FOCUSNEVER),
    QV_FLAG(LVS_ICON), QV_FLAG(LVS_REPORT), QV_FLAG(LVS_SMALLICON), QV_FLAG(LVS_LIST), QV_FLAG(LVS_SINGLESEL),
    QV_FLAG(LVS_SHOWSELALWAYS), QV_FLAG(LVS_NOCOLUMNHEADER), QV_FLAG(LVS_NOSORTHEADER),
    QV_FLAG(LBS_MULTIPLESEL), QV_FLAG(LBS_EXTENDEDSEL), QV_FLAG(UDS_WRAP), QV_FLAG(UDS_SETBUDDYINT),
    QV_FLAG(UDS_ALIGNRIGHT), QV_FLAG(UDS_ALIGNLEFT), QV_FLAG(UDS_AUTOBUDDY), QV_FLAG(UDS_ARROWKEYS), QV_FLAG(UDS_HORZ),
    QV_FLAG(UDS_NOTHOUSANDS),
};
#undef QV_FLAG

// One line cut into tokens: words, numbers, quoted texts and "|".
struct Token {
    // Text is kept apart from Word so that a quoted "END" or "EXSTYLE" is not taken for a keyword.
    enum Kind { Word, Text, Bar } kind;
    std::string value;
};

// Cuts one line, without its newline, into tokens. On failure error says why, and tokens holds
// what was read up to there.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error)
{
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        // Commas separate like blanks, so "1, 2" and "1 2" give the same tokens.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++at;
        } else if (c == '|') {
            tokens.push_back(Token{Token::Bar, "|"});
            ++at;
        } else if (c == '"') {
            std::string text;
            // Starts after the opening quote and runs to the closing one. A bar, comma or blank
            // inside is ordinary text.
            for (++at;; ++at) {
                if (at >= line.size()) {
                    error = "text without its closing quote";
                    return false;
                }
                char t = line[at];
                if (t == '"')
                    break;
                if (t == '\\') {
                    // Steps onto the character after the backslash, so an escaped quote does not
                    // end the text.
                    if (++at >= line.size()) {
                        error = "text without its closing quote";
                        return false;
                    }
                    switch (line[at]) {
                    case 'n': t = '\n'; break;
                    case 'r': t = '\r'; break;
                    case 't': t = '\t'; break;
                    case '\\': t = '\\'; break;
                    case '"': t = '"'; break;
                    default: error = std::string("unknown escape \\") + line[at]; return false;
                    }
                }
                text += t;
            }
            // Past the closing quote. An empty pair of quotes still gives a token, with an empty
            // value.
            ++at;
            tokens.push_back(Token{Token::Text, text});
        } else if (c == '\0') {
            error = "a zero byte in the text";
            return false;
        } else {
            // The first character is known to be no separator, so a word has at least one
            // character; Statement::Id looks at word[0] on that ground.
            const size_t start = at;
            while (at < line.size() && line[at] != '\0' && !std::strchr(" \t\r,|\"", line[at]))
                ++at;
            tokens.push_back(Token{Token::Word, line.substr(start, at - start)});
        }
    }
    return true;
}

// Numbers within [low, high], decimal or 0x hexadecimal, with a sign for decimals.
bool Number(const std::string& word, long long low, long long high, long long& value)
{
    if (word.empty())
        return false;
    // "0x" alone is too short to be hexadecimal and then fails as a decimal because of its x.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const size_t first = hex ? 2 : (word[0] == '-' ? 1 : 0);
    // At most ten digits, which cannot overflow a long long; a lone "-" is refused here too.
    if (first >= word.size() || word.size() - first > 10)
        return false;
    for (size_t i = first; i < word.size(); ++i)
        if (!(hex ? std::isxdigit((unsigned char)word[i]) : std::isdigit((unsigned char)word[i])))
            return false;
    // The base is given outright, so "010" is ten and not octal eight. value is written even when
    // the range test below fails.
    value = std::strtoll(word.c_str(), nullptr, hex ? 16 : 10);
    return value >= low && value <= high;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// The statement's tokens, read from the front.
class Statement
{
public:
    explicit Statement(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool AtEnd() const { return m_next >= m_tokens.size(); }
    // The pointer is into m_tokens; nullptr at the end.
    const Token* Peek() const { return AtEnd() ? nullptr : &m_tokens[m_next]; }

    // Takes the next token if it is an unquoted word. On failure the token stays, and the text of
    // what goes into the message.
    bool Word(const char* what, std::string& word, std::string& error)
    {
        if (AtEnd() || m_tokens[m_next].kind != Token::Word) {
            error = std::string("expected ") + what;
            return false;
        }
        word = m_tokens[m_next++].value;
        return true;
    }

    bool Text(const char* what, std::string& text, std::string& error)
    {
        if (AtEnd() || m_tokens[m_next].kind != Token::Text) {
            error = std::string("expected ") + what + " in double quotes";
            return false;
        }
        text = m_tokens[m_next++].value;
        return true;
    }

    // Reads a word and converts it. Both limits are inclusive, and the error quotes the word as it
    // was written.
    bool Int(const char* what, long long low, long long high, long long& value, std::string& error)
    {
        std::string word;
        if (!Word(what, word, error))
            return false;
        if (!Number(word, low, high, value)) {
            error = std::string("bad ") + what + " '" + word + "'";
            return false;
        }
        return true;
    }

    // An id: a number of 1 to 65535 gives "#n", a name its upper case.
    bool Id(std::string& key, std::string& error)
    {
        std::string word;
        if (!Peek()) {
            error = "expected an id";
            return false;
        }
        // A quoted id is a name even when it looks like a number: "12" in quotes gives the key 12,
        // while a bare 12 gives #12.
        if (Peek()->kind == Token::Text) {
            Text("an id", word, error);
            key = Upper(word);
            return !key.empty() || (error = "empty name", false);
        }
        Word("an id", word, error);
        long long number = 0;
        // A word that starts with a digit must be a number throughout, so 12abc is an error; a
        // name like that has to be quoted.
        if (std::isdigit((unsigned char)word[0]) || word[0] == '-') {
            if (!Number(word, 0, 65535, number)) {
                error = "bad id '" + word + "'";
                return false;
            }
            key = "#" + std::to_string(number);
            return true;
        }
        key = Upper(word);
        return true;
    }

    // Reads x, y, width and height but stores edges: 10, 20, 100, 50 becomes left 10, top 20,
    // right 110, bottom 70. Positions may be negative, sizes may not.
    bool Rect(RECT& rect, std::string& error)
    {
        long long v[4];
        const char* names[] = {"x", "y", "width", "height"};
        for (int i = 0; i < 4; ++i)
            if (!Int(names[i], i < 2 ? -32768 : 0, 32767, v[i], error))
                return false;
        rect = RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
        return true;
    }

    // Flags joined by "|", "NOT FLAG" removing one, up to the word stop or the end.
    bool Style(DWORD& style, const char* stop, std::string& error)
    {
        bool first = true;
        while (!AtEnd()) {
            // The stop word is left unread for the caller.
            if (stop && m_tokens[m_next].kind == Token::Word && ::strcasecmp(m_tokens[m_next].value.c_str(), stop) == 0)
                break;
            if (!first) {
                if (m_tokens[m_next].kind != Token::Bar) {
                    error = "expected '|' between flags";
                    return false;
                }
                ++m_next;
            }
            first = false;
            std::string word;
            if (!Word("a flag", word, error))
                return false;
            // NOT applies to the one flag after it; the next round starts afresh.
            bool remove = false;
            if (::strcasecmp(word.c_str(), "NOT") == 0) {
                remove = true;
                if (!Word("a flag after NOT", word, error))
                    return false;
            }
            DWORD value = 0;
            if (!Flag(word, value, error))
                return false;
            // Works on the value passed in, so flags add to the caller's defaults and NOT can take
            // one away: a control starting as WS_CHILD | WS_VISIBLE with "NOT WS_VISIBLE" keeps
            // WS_CHILD.
            style = remove ? (style & ~value) : (style | value);
        }
        // Nothing was read: the statement ended, or the stop word came first.
        if (first) {
            error = "expected a flag";
            return false;
        }
        return true;
    }

private:
    static bool Flag(const std::string& word, DWORD& value, std::string& error)
    {
        long long number = 0;
        // A number is tried before the names, so bits without a name in the table can be given as
        // they are, for example 0x10.
        if (Number(word, 0, 0xFFFFFFFFLL, number)) {
            value = DWORD(number);
            return true;
        }
        for (const auto& flag : kFlags)
            if (::strcasecmp(flag.name, word.c_str()) == 0) {
                value = flag.value;
                return true;
            }
        error = "unknown flag '" + word + "'";
        return false;
    }

    std::vector<Token> m_tokens;
    // Index of the next unread token; it moves forward only.
    size_t m_next = 0;
};

// Without a slash, backslash or colon the name cannot lead to another folder or drive when it is
// joined to the module's folder.
bool PlainName(const std::string& file)
{
    return !file.empty() && file != "." && file != ".." && file.find_first_of("\\/:") == std::string::npos;
}

// Reads the text a line at a time. DIALOG and VERSIONINFO open a block by setting m_dialog or
// m_version, and the lines up to END then go to that block. Blocks do not nest, so at most one of
// the two pointers is set.
class Parser
{
public:
    bool Parse(const std::string& text, QvResources& out, std::string& error)
    {
        size_t start = 0;
        int line = 0;
        // With <=, the piece after a final newline is run as well; it is empty and Line skips it.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            m_line = ++line;
            std::string reason;
            if (!Line(text.substr(start, end - start), out, reason)) {
                error = "line " + std::to_string(line) + ": " + reason;
                // The caller gets an empty result on failure, not the statements read before the
                // bad line.
                out = QvResources();
                return false;
            }
            start = end + 1;
        }
        // The text ended inside a block. The line reported is where the block began, since the end
        // of the file would say little.
        if (m_dialog || m_version) {
            error = "line " + std::to_string(m_dialogLine) + (m_dialog ? ": DIALOG" : ": VERSIONINFO") + " without END";
            out = QvResources();
            return false;
        }
        return true;
    }

private:
    bool Line(const std::string& line, QvResources& out, std::string& error)
    {
        // Comments take whole lines. Further on, '#' is an ordinary character of a word, and "//"
        // is not special.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#' || line.compare(first, 2, "//") == 0)
            return true;
        std::vector<Token> tokens;
        if (!Tokenize(line, tokens, error))
            return false;
        Statement statement(std::move(tokens));
        std::string keyword;
        if (!statement.Word("a keyword", keyword, error))
            return false;
        keyword = Upper(keyword);
        bool ok;
        // An open block comes first, so a statement such as ICON inside a dialog is reported as an
        // unknown dialog statement.
        if (m_dialog)
            ok = DialogLine(keyword, statement, out, error);
        else if (m_version)
            ok = VersionLine(keyword, statement, error);
        else if (keyword == "STRING")
            ok = String(statement, out, error);
        else if (keyword == "ICON" || keyword == "BITMAP" || keyword == "CURSOR")
            ok = Image(keyword, statement, out, error);
        else if (keyword == "DIALOG")
            ok = Dialog(statement, out, error);
        else if (keyword == "RCDATA")
            ok = Data(10, statement, out, error);
        else if (keyword == "RESOURCE")
            ok = CustomData(statement, out, error);
        else if (keyword == "VERSIONINFO")
            ok = Version(statement, out, error);
        else
            return (error = "unknown statement '" + keyword + "'", false);
        // The handlers read just the operands they know; whatever they leave over is an error
        // here, for all statements alike.
        if (ok && !statement.AtEnd())
            return (error = "unexpected '" + statement.Peek()->value + "' at the end", false);
        return ok;
    }

    bool String(Statement& s, QvResources& out, std::string& error)
    {
        long long id = 0;
        std::string text;
        if (!s.Int("string id", 0, 65535, id, error) || !s.Text("the string", text, error))
            return false;
        // emplace keeps the first entry and reports false for a second one with the same id.
        if (!out.strings.emplace(UINT(id), text).second)
            return (error = "string " + std::to_string(id) + " given twice", false);
        return true;
    }

    bool Image(const std::string& keyword, Statement& s, QvResources& out, std::string& error)
    {
        QvImageResource image;
        image.type = keyword == "ICON" ? IMAGE_ICON : keyword == "CURSOR" ? IMAGE_CURSOR : IMAGE_BITMAP;
        std::string key;
        long long width = 0, height = 0;
        if (!s.Id(key, error) || !s.Text("the file name", image.file, error) ||
            !s.Int("width", 1, 4096, width, error) || !s.Int("height", 1, 4096, height, error))
            return false;
        image.width = int(width);
        image.height = int(height);
        // A bitmap's pixels come from the module's own folder, never from elsewhere.
        if (image.type == IMAGE_BITMAP && !PlainName(image.file))
            return (error = "bitmap file '" + image.file + "' is not a plain name", false);
        // Keys are kept per type, so an icon and a bitmap may share an id.
        if (!out.images[image.type].emplace(key, image).second)
            return (error = keyword + " " + key + " given twice", false);
        return true;
    }

    bool Dialog(Statement& s, QvResources& out, std::string& error)
    {
        std::string key;
        QvDialogTemplate dialog;
        if (!s.Id(key, error) || !s.Rect(dialog.rect, error))
            return false;
        // Checked before the insertion, so a second block cannot add to the first one.
        if (out.dialogs.count(key))
            return (error = "DIALOG " + key + " given twice", false);
        // Holds when the block has no STYLE line.
        dialog.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        // The lines that follow fill in this entry directly. No other dialog is added until END
        // resets the pointer.
        m_dialog = &out.dialogs.emplace(key, dialog).first->second;
        m_dialogLine = m_line;
        return true;
    }

    bool DialogLine(const std::string& keyword, Statement& s, QvResources&, std::string& error)
    {
        if (keyword == "END") {
            m_dialog = nullptr;
            return true;
        }
        if (keyword == "STYLE") {
            // STYLE replaces the default instead of adding to it, and a second STYLE line replaces
            // the first.
            m_dialog->style = 0;
            return s.Style(m_dialog->style, nullptr, error);
        }
        if (keyword == "EXSTYLE") {
            m_dialog->exStyle = 0;
            return s.Style(m_dialog->exStyle, nullptr, error);
        }
        if (keyword == "CAPTION")
            return s.Text("the caption", m_dialog->caption, error);
        if (keyword == "FONT") {
            long long size = 0;
            if (!s.Int("font size", 1, 72, size, error) || !s.Text("the font name", m_dialog->fontFace, error))
                return false;
            m_dialog->fontSize = int(size);
            return true;
        }
        if (keyword == "CONTROL")
            return Control(s, error);
        return (error = "unknown dialog statement '" + keyword + "'", false);
    }

    // One control of the open dialog: id, class, text and rectangle, then optional flags, then
    // optional EXSTYLE with its own flags. The id may be -1, for controls that need none.
    bool Control(Statement& s, std::string& error)
    {
        QvDialogItemTemplate item;
        long long id = 0;
        if (!s.Int("control id", -1, 65535, id, error) || !s.Word("a class name", item.className, error) ||
            !s.Text("the control text", item.text, error) || !s.Rect(item.rect, error))
            return false;
        item.id = int(id);
        // Defaults that the flags below add to or, with NOT, take from.
        item.style = WS_CHILD | WS_VISIBLE;
        // EXSTYLE may follow the rectangle at once; the default style then stays.
        if (!s.AtEnd() && !(s.Peek()->kind == Token::Word && ::strcasecmp(s.Peek()->value.c_str(), "EXSTYLE") == 0))
            if (!s.Style(item.style, "EXSTYLE", error))
                return false;
        if (!s.AtEnd()) {
            std::string word;
            // Whatever is left must start with EXSTYLE, since Style stops at that word or at the
            // end. The call is made to step over it.
            s.Word("EXSTYLE", word, error);
            if (!s.Style(item.exStyle, nullptr, error))
                return false;
        }
        // The items keep the order of the text.
        m_dialog->items.push_back(item);
        return true;
    }

    // Records the file's name under its type and key; ReadData fills in the bytes after the whole
    // text has parsed. RCDATA comes here with type 10, RESOURCE with its own number.
    bool Data(UINT type, Statement& s, QvResources& out, std::string& error)
    {
        std::string key;
        QvDataResource data;
        if (!s.Id(key, error) || !s.Text("the file name", data.file, error))
            return false;
        // The bytes come from the module's own folder, never from elsewhere.
        if (!PlainName(data.file))
            return (error = "data file '" + data.file + "' is not a plain name", false);
        if (!out.data.emplace(std::make_pair(type, key), data).second)
            return (error = "resource " + std::to_string(type) + " " + key + " given twice", false);
        return true;
    }

    bool CustomData(Statement& s, QvResources& out, std::string& error)
    {
        long long type = 0;
        // Types below 256 are Windows' own.
        if (!s.Int("resource type", 256, 65535, type, error))
            return false;
        return Data(UINT(type), s, out, error);
    }

    bool Version(Statement& s, QvResources& out, std::string& error)
    {
        std::string key;
        if (!s.Id(key, error))
            return false;
        if (out.versions.count(key))
            return (error = "VERSIONINFO " + key + " given twice", false);
        // Creates the entry, which the lines up to END then fill.
        m_version = &out.versions[key];
        m_versionKey = key;
        // Shared with dialogs: the starting line of whichever block is open.
        m_dialogLine = m_line;
        return true;
    }

    bool VersionLine(const std::string& keyword, Statement& s, std::string& error)
    {
        QvVersionResource& v = *m_version;
        if (keyword == "END") {
            // The image is built here just to test its size, so the error names this block;
            // ReadData builds it again to keep it.
            if (QvVersionImage(v).empty())
                return (error = "VERSIONINFO " + m_versionKey + " larger than 64 KiB", false);
            m_version = nullptr;
            return true;
        }
        if (keyword == "FILEVERSION" || keyword == "PRODUCTVERSION") {
            DWORD* halves = keyword == "FILEVERSION" ? v.fileVersion : v.productVersion;
            long long part[4];
            for (long long& p : part)
                if (!s.Int("version number", 0, 65535, p, error))
                    return false;
            halves[0] = DWORD(part[0] << 16 | part[1]);
            halves[1] = DWORD(part[2] << 16 | part[3]);
            return true;
        }
        // Pairs each keyword with the member it sets, so one loop serves the five plain numbers.
        const struct {
            const char* name;
            DWORD QvVersionResource::*field;
        } kFields[] = {{"FILEFLAGSMASK", &QvVersionResource::fileFlagsMask},
                       {"FILEFLAGS", &QvVersionResource::fileFlags},
                       {"FILEOS", &QvVersionResource::fileOs},
                       {"FILETYPE", &QvVersionResource::fileType},
                       {"FILESUBTYPE", &QvVersionResource::fileSubtype}};
        for (const auto& field : kFields) {
            if (keyword == field.name) {
                long long value = 0;
                if (!s.Int("number", 0, 0xFFFFFFFFLL, value, error))
                    return false;
                v.*field.field = DWORD(value);
                return true;
            }
        }
        if (keyword == "BLOCK") {
            QvVersionTable table;
            if (!s.Text("the table's key", table.key, error))
                return false;
            if (table.key.empty())
                return (error = "empty table key", false);
            // A table has no END of its own: the next BLOCK starts another, and END closes the
            // whole VERSIONINFO.
            v.tables.push_back(table);
            return true;
        }
        if (keyword == "VALUE") {
            if (v.tables.empty())
                return (error = "VALUE before its BLOCK", false);
            std::string name, value;
            if (!s.Text("the value's name", name, error) || !s.Text("the value", value, error))
                return false;
            if (name.empty())
                return (error = "empty value name", false);
            // Goes to the table of the latest BLOCK.
            v.tables.back().strings.emplace_back(name, value);
            return true;
        }
        if (keyword == "TRANSLATION") {
            long long language = 0, codePage = 0;
            if (!s.Int("language", 0, 65535, language, error) || !s.Int("code page", 0, 65535, codePage, error))
                return false;
            // The language is written first but lands in the low half: 0x409 and 1200 give
            // 0x04B00409.
            v.translations.push_back(DWORD(codePage << 16 | language));
            return true;
        }
        return (error = "unknown version statement '" + keyword + "'", false);
    }

    // Points into the QvResources being filled; nullptr outside a VERSIONINFO block.
    QvVersionResource* m_version = nullptr;
    std::string m_versionKey;
    QvDialogTemplate* m_dialog = nullptr;
    int m_line = 0;
    int m_dialogLine = 0;
};

// ---- modules' files -----------------------------------------------------

struct Loaded {
    // Null when the file could not be read or did not parse. Shared, so a caller's copy outlives
    // the entry in the table.
    std::shared_ptr<const QvResources> resources;
    // Set when the file was read but something in it failed; a file that cannot be read at all
    // leaves it empty.
    std::string error;
    std::string file;   // the resource file they were read from
};

struct ResourceTable {
    // Guards all the maps below. The helpers that take a ResourceTable expect the caller to hold
    // it and do not lock it themselves.
    std::mutex lock;
    std::map<HMODULE, Loaded> modules;
    // The address of a record is the icon or cursor handle given out, so records are not removed.
    std::map<std::string, std::unique_ptr<QvIcon>> icons;       // by module, type and key
    std::map<std::string, std::unique_ptr<QvBitmap>> bitmaps;
    std::map<HANDLE, QvImageInfo> loadedBitmaps;   // GDI bitmaps made from resources
};

ResourceTable& Table()
{
    // Not freed, so the table still works when modules are unloaded late in the process's exit.
    static ResourceTable* table = new ResourceTable;
    return *table;
}

// Puts the resource file beside the module: C:\App\tool.exe gives C:\App\tool.rc.txt. An empty
// name means the handle is no module's.
std::string ResourceFileOf(HMODULE module)
{
    std::string file = QvModuleFile(module);
    if (file.empty())
        return std::string();
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.rfind('.');
    // The dot must come after the last separator, or a folder such as my.dll would be cut. Other
    // extensions stay: name.so.1 gives name.so.1.rc.txt.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string extension = Upper(file.substr(dot));
        if (extension == ".SO" || extension == ".DLL" || extension == ".EXE")
            file.resize(dot);
    }
    return file + ".rc.txt";
}

bool ReadWhole(const std::string& file, std::string& text)
{
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    char buffer[16384];
    DWORD read = 0;
    bool ok = true;
    // A read of zero bytes that succeeds is the end of the file; a failed read leaves ok false.
    while ((ok = ReadFile(handle, buffer, sizeof buffer, &read, NULL) != FALSE) && read > 0)
        text.append(buffer, read);
    CloseHandle(handle);
    return ok;
}

// The largest data file a resource names: the module's resources are read
// whole into memory.
constexpr off_t kMaxDataFile = 16 << 20;

// A data file of the module's folder, read without following a link out of it.
bool ReadDataFile(const std::string& folder, const std::string& name, std::vector<BYTE>& bytes, std::string& error)
{
    // A file refused for its kind or size gets its own message, since the remedy differs from that
    // for one that cannot be read.
    switch (QvReadPlainFile(QvHostPath((folder + "\\" + name).c_str()), kMaxDataFile, bytes)) {
    case QvPlainFileRead::Read: return true;
    case QvPlainFileRead::NotPlainOrTooLarge:
        error = "data file '" + name + "' is no plain file of at most 16 MiB";
        return false;
    case QvPlainFileRead::Unreadable: break;
    }
    error = "cannot read data file '" + name + "'";
    return false;
}

// The string table in the blocks of sixteen that FindResource of RT_STRING
// gives on Windows, block n holding the ids (n - 1) * 16 to n * 16 - 1: for
// each id its length in UTF-16 units and its units, a length 0 for a gap.
void AddStringBlocks(QvResources& resources)
{
    for (const auto& [id, text] : resources.strings) {
        // Id 17 falls in block 2, which holds the ids 16 to 31.
        const UINT block = id / 16 + 1;
        std::vector<BYTE>& bytes = resources.data[{6, "#" + std::to_string(block)}].bytes;
        // The first id met in a block writes all sixteen entries, so the others find it filled.
        // Even a block of empty strings has 32 bytes, two for each length.
        if (!bytes.empty())
            continue;
        for (UINT entry = (block - 1) * 16; entry < block * 16; ++entry) {
            const auto found = resources.strings.find(entry);
            const std::u16string units =
                found == resources.strings.end() ? std::u16string() : QvUtf16(found->second.c_str());
            // The length is stored in 16 bits, so a longer text is cut to fit.
            const size_t length = std::min<size_t>(units.size(), 0xFFFF);
            // Low byte first, for lengths and units alike: "Hi" becomes 02 00 48 00 69 00.
            bytes.push_back(BYTE(length & 0xFF));
            bytes.push_back(BYTE(length >> 8));
            for (size_t i = 0; i < length; ++i) {
                bytes.push_back(BYTE(units[i] & 0xFF));
                bytes.push_back(BYTE(units[i] >> 8));
            }
        }
    }
}


std::string FolderOf(const std::string& resourceFile)
{
    const size_t slash = resourceFile.find_last_of("\\/");
    return slash == std::string::npos ? "." : resourceFile.substr(0, slash);
}

// Fills in the bytes of the data resources, the images of the version
// blocks and the string blocks, for a text that parsed.
bool ReadData(const std::string& resourceFile, QvResources& resources, std::string& error)
{
    const std::string folder = FolderOf(resourceFile);
    // Must come before the steps below: they add data entries of their own, and those of versions
    // and strings have no file to read.
    for (auto& [key, data] : resources.data)
        if (!ReadDataFile(folder, data.file, data.bytes, error))
            return false;
    // Keyed by type 16, so a version block is found like other data.
    for (const auto& [key, version] : resources.versions)
        resources.data[{16, key}].bytes = QvVersionImage(version);
    AddStringBlocks(resources);
    for (auto& [key, image] : resources.images[IMAGE_BITMAP]) {
        struct stat st;
        // A missing bitmap file is no error: present stays false, and LoadBitmapPicture makes a
        // blank bitmap of the declared size.
        image.present = ::stat(QvHostPath((folder + "\\" + image.file).c_str()).c_str(), &st) == 0;
        std::vector<BYTE> file;
        std::string ignored;
        // A file that exists but cannot be read leaves dib empty without failing the module; the
        // error appears when that bitmap is loaded.
        if (image.present && ReadDataFile(folder, image.file, file, ignored) && QvPackedDibOfBmpFile(file, image.dib))
            resources.data[{2, key}] = QvDataResource{image.file, image.dib};
    }
    return true;
}

// Gives the module's resources, reading them on the first request. The caller holds table.lock,
// and must not keep the reference past it, as the entry can be erased.
const Loaded& LoadedOf(ResourceTable& table, HMODULE module)
{
    // A handle is another module's once its module is gone, whatever was
    // asked of it meanwhile (a module asking for its own resources while it
    // unloads, after they were forgotten): what is kept must be of the file
    // the handle names now. A handle of no module answers nothing and is not
    // kept.
    static const Loaded none;
    const std::string file = ResourceFileOf(module);
    if (file.empty())
        return none;
    auto found = table.modules.find(module);
    if (found != table.modules.end()) {
        if (found->second.file == file)
            return found->second;
        // The handle now names another file, so the old entry goes and the new file is read below.
        table.modules.erase(found);
    }
    Loaded loaded;
    loaded.file = file;
    std::string text;
    if (ReadWhole(file, text)) {
        auto parsed = std::make_shared<QvResources>();
        // ReadData runs on a text that parsed; resources is set once both have succeeded, so no
        // half-filled set is given out.
        if (QvParseResources(text, *parsed, loaded.error) && ReadData(file, *parsed, loaded.error))
            loaded.resources = parsed;
        else
            loaded.error = file + ": " + loaded.error;
    }
    // Failures are kept as well, so a missing or faulty file is not read again on each request.
    return table.modules.emplace(module, std::move(loaded)).first->second;
}

// A module unloaded takes its resources with it: loaded again, it is read
// afresh. Its icons and bitmaps stay, as their handles are shared.
void ForgetModule(HMODULE module)
{
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Drops the table's share; a caller that still holds the resources can go on using them.
    table.modules.erase(module);
}

// Its constructor registers the hook while the static objects of this module are set up.
struct ForgetOnUnload {
    ForgetOnUnload() { QvAddModuleUnloadHook(&ForgetModule); }
} g_forgetOnUnload;

// NULL stands for the program itself.
HMODULE Resolve(HMODULE module)
{
    return module ? module : GetModuleHandleA(NULL);
}

// The record of a module's image, or of a system one for a NULL module.
template <class Record>
Record* FindImage(std::map<std::string, std::unique_ptr<Record>>& records, ResourceTable& table, HMODULE module,
                  LPCSTR name, UINT type, int cx, int cy, bool fromFile)
{
    // A file's name is kept as given, while a resource's name is brought to the form the parser
    // stores.
    const std::string key = fromFile ? std::string(name ? name : "") : QvResourceKey(name);
    QvImageInfo info{type, key, std::string(), cx, cy, std::string()};
    std::string recordKey;
    if (fromFile) {
        info.file = key;
        // The prefixes "file:" and "system:" keep these records apart from one another and from
        // those of modules, whose keys begin with the handle's number.
        recordKey = "file:" + key;
    } else if (!module) {
        // Only the system's own icons and cursors (IDI_, IDC_) exist without a module.
        long long number = 0;
        // The key must be a number in this range; names are refused.
        if (key.size() < 2 || key[0] != '#' || !Number(key.substr(1), 32512, 32767, number))
            return nullptr;
        info.file = "system";
        // When no width is asked for, both sides get the default.
        if (!info.width)
            info.width = info.height = type == IMAGE_BITMAP ? 16 : 32;
        recordKey = "system:" + key;
    } else {
        const Loaded& loaded = LoadedOf(table, module);
        if (!loaded.resources)
            return nullptr;
        // type is used as an index; LoadImageRecord has already refused values above IMAGE_CURSOR.
        const auto& images = loaded.resources->images[type];
        auto found = images.find(key);
        if (found == images.end())
            return nullptr;
        info.file = found->second.file;
        info.folder = FolderOf(ResourceFileOf(module));
        // Without a width asked for, the size declared in the resource text is used for both
        // sides.
        if (!info.width) {
            info.width = found->second.width;
            info.height = found->second.height;
        }
        recordKey = std::to_string(reinterpret_cast<UINT_PTR>(module)) + ":" + key;
    }
    // The size is part of the key: one icon asked for at 16x16 and at 32x32 gives two records and
    // so two handles, while the same request again gives the same handle.
    recordKey += ":" + std::to_string(type) + ":" + std::to_string(info.width) + "x" + std::to_string(info.height);
    auto& record = records[recordKey];
    if (!record) {
        record = std::make_unique<Record>();
        record->info = info;
    }
    return record.get();
}

// The bitmap at the size asked for, the one given deleted; NULL when GDI
// could not make it.
HBITMAP Stretched(HBITMAP bitmap, int cx, int cy)
{
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || ((!cx || cx == info.bmWidth) && (!cy || cy == info.bmHeight)))
        return bitmap;
    cx = cx ? cx : info.bmWidth;
    cy = cy ? cy : info.bmHeight;
    HBITMAP sized = CreateBitmap(cx, cy, 1, 32, nullptr);
    HDC from = CreateCompatibleDC(NULL), to = CreateCompatibleDC(NULL);
    HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, sized);
    // COLORONCOLOR drops or repeats pixels instead of mixing their colours.
    SetStretchBltMode(to, COLORONCOLOR);
    const bool done = sized && StretchBlt(to, 0, 0, cx, cy, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // A bitmap must be out of its device context before it can be deleted, so the old objects go
    // back first.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    // Deleted whether or not the stretching worked; on failure the new bitmap goes as well and
    // NULL is returned.
    DeleteObject(bitmap);
    if (!done && sized)
        DeleteObject(sized);
    return done ? sized : NULL;
}

// A new GDI bitmap of the module's resource or of a BMP file.
HANDLE LoadBitmapPicture(ResourceTable& table, HINSTANCE module, LPCSTR name, int cx, int cy, bool fromFile)
{
    // The record gives the name, the file and the size; the pixels are found below. The caller
    // holds table.lock.
    QvBitmap* record = FindImage(table.bitmaps, table, module, name, IMAGE_BITMAP, cx, cy, fromFile);
    if (!record) {
        SetLastError(fromFile ? ERROR_FILE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
        return NULL;
    }
    // A copy, because the real size is written into it below and the shared record must keep its
    // own.
    QvImageInfo info = record->info;
    std::vector<BYTE> dib;
    // Stays true for a bitmap without a module, which has a size but no pixels here.
    bool blank = true;
    if (fromFile) {
        std::string text;
        std::vector<BYTE> file;
        if (!ReadWhole(info.file, text)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return NULL;
        }
        file.assign(text.begin(), text.end());
        if (file.size() > size_t(kMaxDataFile) || !QvPackedDibOfBmpFile(file, dib)) {
            SetLastError(ERROR_INVALID_DATA);
            return NULL;
        }
        blank = false;
    } else if (module) {
        // FindImage has just found this name in the same resources, so they are not null and at()
        // finds the key.
        const QvImageResource& image = LoadedOf(table, module).resources->images[IMAGE_BITMAP].at(QvResourceKey(name));
        // The file was there when the module's resources were read, but gave no usable picture.
        if (image.present && image.dib.empty()) {
            SetLastError(ERROR_INVALID_DATA);
            return NULL;
        }
        dib = image.dib;
        blank = !image.present;
    }
    HBITMAP bitmap = blank ? CreateBitmap(info.width, info.height, 1, 32, nullptr)
                           : QvCreateBitmapFromPackedDib(dib.data(), dib.size());
    bitmap = Stretched(bitmap, cx, cy);
    if (!bitmap)
        return NULL;
    BITMAP size{};
    // Measured from the bitmap itself, as a BMP file may differ in size from what the resource
    // text declares.
    GetObjectA(bitmap, sizeof size, &size);
    info.width = size.bmWidth;
    info.height = size.bmHeight;
    // Assignment, not insertion: a new bitmap may get the handle value of a deleted one, whose
    // entry is then replaced.
    table.loadedBitmaps[bitmap] = info;
    return bitmap;
}

// The common path of the A and W loaders. A NULL module is passed on as it is and means the
// system's images, unlike in LoadStringA, where it means the program.
HANDLE LoadImageRecord(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    // The type test also protects the array of images, which is indexed by it.
    if (type > IMAGE_CURSOR || (!name && !(flags & LR_LOADFROMFILE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    const bool fromFile = (flags & LR_LOADFROMFILE) != 0;
    // Bitmaps are made anew for each call, as the caller deletes them; icons and cursors are
    // shared records.
    if (type == IMAGE_BITMAP)
        return LoadBitmapPicture(table, module, name, cx, cy, fromFile);
    HANDLE image = HANDLE(FindImage(table.icons, table, module, name, type, cx, cy, fromFile));
    if (!image)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return image;
}

// The A form's spelling of a W form's name: a number stays one.
HANDLE LoadImageWide(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    // Must live until the call below returns, since its characters are passed by pointer. A number
    // needs no conversion: the pointer's value is the id.
    const std::string narrow = IS_INTRESOURCE(name) || !name ? std::string() : QvUtf8(name);
    return LoadImageRecord(module, IS_INTRESOURCE(name) ? reinterpret_cast<LPCSTR>(name) : narrow.c_str(), type, cx,
                           cy, flags);
}

} // namespace

// Brings a name to the form used as a map key. The number 101, the text "#101" and a bare 101 in
// the resource text all give "#101"; other names become upper case, which makes the lookup ignore
// case.
std::string QvResourceKey(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(UINT(reinterpret_cast<ULONG_PTR>(name)));
    std::string text = name;
    if (text.size() > 1 && text[0] == '#') {
        long long number = 0;
        // "#abc" is no number and falls through to be treated as a name.
        if (Number(text.substr(1), 0, 65535, number))
            return "#" + std::to_string(number);
    }
    return Upper(text);
}

bool QvParseResources(const std::string& text, QvResources& out, std::string& error)
{
    // Cleared first, so nothing of an earlier parse is mixed in.
    out = QvResources();
    return Parser().Parse(text, out, error);
}

// The returned pointer shares ownership, so the resources stay valid for the caller even after the
// module is unloaded.
std::shared_ptr<const QvResources> QvModuleResources(HMODULE module)
{
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return LoadedOf(table, Resolve(module)).resources;
}

std::string QvModuleResourceError(HMODULE module)
{
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return LoadedOf(table, Resolve(module)).error;
}

BOOL QvGetImageInfo(HANDLE image, QvImageInfo* info)
{
    if (!image || !info)
        return FALSE;
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Handles are compared by value and not followed, so an unknown handle is simply not found.
    for (const auto& [key, record] : table.icons)
        if (HANDLE(record.get()) == image) {
            *info = record->info;
            return TRUE;
        }
    auto found = table.loadedBitmaps.find(image);
    // Entries stay after a bitmap is deleted, so GDI is asked whether the handle still names a
    // bitmap.
    if (found != table.loadedBitmaps.end() && GetObjectType(image) == OBJ_BITMAP) {
        *info = found->second;
        return TRUE;
    }
    return FALSE;
}

extern "C" int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Emptied before the lookup, so the caller has a valid empty string on failure too.
    buffer[0] = '\0';
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    // Without resources there is no map to search; the empty iterator just fills the place, and
    // the test below looks at resources first.
    auto found = resources ? resources->strings.find(id) : decltype(resources->strings.end()){};
    if (!resources || found == resources->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Counted in bytes, leaving room for the terminator: "Hello" into a buffer of 4 gives "Hel"
    // and returns 3.
    const size_t copied = std::min(found->second.size(), size_t(size) - 1);
    std::memcpy(buffer, found->second.data(), copied);
    buffer[copied] = '\0';
    return int(copied);
}

extern "C" HICON WINAPI LoadIconA(HINSTANCE module, LPCSTR name)
{
    // Zero for both sides asks for the size declared in the resource text, or the default of a
    // system icon.
    return HICON(LoadImageRecord(module, name, IMAGE_ICON, 0, 0, 0));
}

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE module, LPCSTR name)
{
    return HCURSOR(LoadImageRecord(module, name, IMAGE_CURSOR, 0, 0, 0));
}

extern "C" HBITMAP WINAPI LoadBitmapA(HINSTANCE module, LPCSTR name)
{
    return HBITMAP(LoadImageRecord(module, name, IMAGE_BITMAP, 0, 0, 0));
}

extern "C" HANDLE WINAPI LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    return LoadImageRecord(module, name, type, cx, cy, flags);
}

extern "C" HBITMAP WINAPI LoadBitmapW(HINSTANCE module, LPCWSTR name)
{
    return HBITMAP(LoadImageWide(module, name, IMAGE_BITMAP, 0, 0, 0));
}

extern "C" HANDLE WINAPI LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    return LoadImageWide(module, name, type, cx, cy, flags);
}

extern "C" BOOL WINAPI DestroyIcon(HICON icon)
{
    // Nothing is freed: the handle is a shared record, and other callers may hold the same one.
    return icon ? TRUE : FALSE;
}

extern "C" BOOL WINAPI DestroyCursor(HCURSOR cursor)
{
    return cursor ? TRUE : FALSE;
}

extern "C" HICON WINAPI CopyIcon(HICON icon)
{
    // The same handle serves as the copy, which works because DestroyIcon frees nothing.
    return icon;
}

namespace {

std::atomic<HCURSOR>& Cursor()
{
    // Set to the arrow on first use. There is one cursor for the process, shared by its threads.
    static std::atomic<HCURSOR> cursor{LoadCursorA(NULL, IDC_ARROW)};
    return cursor;
}

} // namespace

extern "C" HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    // One atomic step, so two threads setting the cursor at once each get the one they replaced.
    return Cursor().exchange(cursor);
}

extern "C" HCURSOR WINAPI GetCursor(void)
{
    return Cursor().load();
}
