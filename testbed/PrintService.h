#pragma once
// The pieces of the print service stand-in: what a request handler answers,
// what one connection has open, and the handlers of each kind of request.
#include <cstdio>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

// A handler's answer: none for the data frames, which are not acknowledged;
// a text with its terminating zero, or data as they are (a file's piece).
struct TAnswer {
    bool reply = true;
    bool ok = true;
    std::string data;
    bool binary = false;
};

inline TAnswer Ok(const std::string& text = "") { return {true, true, text, false}; }
inline TAnswer Ko(const std::string& text) { return {true, false, text, false}; }
inline TAnswer NoReply() { return {false, false, "", false}; }
inline TAnswer OkData(const std::string& data) { return {true, true, data, true}; }

// What one connection has open on the service's side.
struct TSession {
    int number = 0;
    std::string printer;
    bool docStarted = false;
    FILE* document = nullptr;
    long long documentBytes = 0;
    std::string documentPath;
    // The work file of the file requests: written after 10, read after 11.
    FILE* file = nullptr;
    bool writing = false;
    bool writeFailed = false;
    std::string filePath;
};

// The protocol's limit on one frame's data.
const size_t kMaxFrameData = 0x40000;

// The text cut at each separator; one empty field for an empty text.
std::vector<std::string> SplitFields(const std::string& text, char separator);

// PrintServiceFiles.cpp: paths of the form "%QUORVANESVCWORKDIR%\a\b" (the
// variable's case does not matter) name <dir>/work/a/b; any other path, and
// any ".." in one, names nothing.
extern const char kOutsideWorkDir[];
std::string WorkReference(const std::string& name);
bool MapWorkPath(const std::string& servicePath, std::string& hostPath);
bool WriteHostFile(const std::string& path, const std::string& content);
void CloseWorkFile(TSession& session);
TAnswer CreateWorkFile(TSession& session, const std::string& text);
TAnswer OpenWorkFile(TSession& session, const std::string& text);
TAnswer CloseWorkFileRequest(TSession& session, const std::string& text);
TAnswer WriteWorkFile(TSession& session, const std::string& data);
TAnswer ReadWorkFile(TSession& session, const std::string& text);
TAnswer MoveWorkFile(TSession& session, const std::string& text);
TAnswer DeleteWorkFile(TSession& session, const std::string& text);
TAnswer CopyWorkFile(TSession& session, const std::string& text);

// PrintServiceUsers.cpp: user printers, the archive and PDF prints, on the
// service's state.
TAnswer CreateUserPrinter(TSession& session, const std::string& text);
TAnswer DestroyUserPrinters(TSession& session, const std::string& text);
TAnswer DestroyUserPrinter(TSession& session, const std::string& text);
TAnswer GetArchiveFileName(TSession& session, const std::string& text);
TAnswer SaveArchiveFileInfos(TSession& session, const std::string& text);
TAnswer GetArchivedFile(TSession& session, const std::string& text);
TAnswer GetArchivedFiles(TSession& session, const std::string& text);
TAnswer DeleteArchivedFile(TSession& session, const std::string& text);
TAnswer PrintPdfFile(TSession& session, const std::string& text);

// PrintServiceJson.cpp: the reply object of one administration request,
// served on the service's state; the caller owns it.
cJSON* AnswerJsonCommand(const std::string& command, const cJSON* request);
