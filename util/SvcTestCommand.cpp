// The test of a print server's services in one sequence that stops at the
// first failure: its version, the user's printers, a generated file put to
// the server and got back, then the server's copy, delete and move of it.
#include <cstdlib>
#include <memory>

#include "PrinterInfos.h"
#include "SvcConnection.h"
#include "SvcRequestCommand.h"
#include "UtilCommands.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "logging/LogIf.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "printconfig/PrintSvcClient.h"

namespace {

const DWORD kDefaultTestFileKBytes = 10000;
// One block is one KByte, so a size in KBytes is also the number of blocks to write: the default
// 10000 gives 10,240,000 bytes.
const DWORD kBlockSize = 1024;

// A test file is created only where no name is, in the run's own folder, so
// that nothing else (a link, another's file) is written through it.
TFileHandle CreateTestFile(LPCTSTR path)
{
    // CREATE_NEW makes the open fail when the name already exists, and share mode 0 keeps others
    // from opening the file until this handle is closed.
    return OpenFile(path, GENERIC_WRITE, 0, CREATE_NEW);
}

// The test file: one block of pseudo-random bytes written kBytes times.
BOOL GenerateTestFile(LPCTSTR path, DWORD kBytes)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Generating test file '%s' (%u KBytes)...", path, (unsigned)kBytes);
    TFileHandle file = CreateTestFile(path);
    if (!file) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to create file '%s' (%s)", path, GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    BYTE block[kBlockSize];
    // Only this block is random, so std::rand runs 1024 times whatever size is asked for.
    for (BYTE& byte : block)
        byte = (BYTE)(std::rand() & 0xFF);
    // A count of 0 skips the loop and leaves an empty file, which still counts as generated.
    for (DWORD i = 0; i < kBytes; ++i) {
        DWORD written = 0;
        if (!WriteFile(file.get(), block, kBlockSize, &written, NULL) || written != kBlockSize) {
            // A short test file would be put and compared as if whole.
            QV_LOG(UtilLog(), LogLevelError, "Unable to write file '%s' (%s)", path, GetSystemErrorText(GetLastError()));
            return FALSE;
        }
    }
    // The size is read back from the file for the log line only; it does not decide the result.
    LARGE_INTEGER size{};
    GetFileSizeEx(file.get(), &size);
    QV_LOG(UtilLog(), LogLevelInfo, "File size generated: %u KBytes", (unsigned)(size.QuadPart / 1024));
    return TRUE;
}

// Compares sizes first, then contents block by block. It logs the cause of a FALSE itself, and a
// file that cannot be opened gives FALSE just as a difference does.
BOOL CompareFiles(LPCTSTR first, LPCTSTR second)
{
    TFileHandle files[2];
    LPCTSTR paths[2] = {first, second};
    LARGE_INTEGER sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        files[i] = OpenFile(paths[i], GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (!files[i]) {
            QV_LOG(UtilLog(), LogLevelError, "Unable to open file '%s' (%s)", paths[i], GetSystemErrorText(GetLastError()));
            return FALSE;
        }
        GetFileSizeEx(files[i].get(), &sizes[i]);
    }
    // With equal sizes settled here, the loop below can let the first file alone decide how much
    // to read and when to stop.
    if (sizes[0].QuadPart != sizes[1].QuadPart) {
        QV_LOG(UtilLog(), LogLevelError, "file's sizes are not identical %u != %u", (unsigned)sizes[0].LowPart, (unsigned)sizes[1].LowPart);
        return FALSE;
    }
    BYTE blocks[2][kBlockSize];
    for (;;) {
        DWORD read = 0, readSecond = 0;
        // The second file is asked for exactly the bytes the first one gave, so both blocks cover
        // the same offsets. A shorter answer counts as a difference.
        if (!ReadFile(files[0].get(), blocks[0], kBlockSize, &read, NULL)
            || !ReadFile(files[1].get(), blocks[1], read, &readSecond, NULL) || readSecond != read) {
            UtilLog().Error("Files' content comparison failed");
            return FALSE;
        }
        // At end of file ReadFile succeeds with 0 bytes. The default file takes 10,000 full reads,
        // and the next one ends the loop.
        if (read == 0)
            break;
        // Only the bytes just read are compared, because after a short read the rest of each block
        // still holds older data.
        for (DWORD i = 0; i < read; ++i) {
            if (blocks[0][i] != blocks[1][i]) {
                UtilLog().Error("Files' content comparison failed");
                return FALSE;
            }
        }
    }
    UtilLog().Debug("Files comparison OK.");
    return TRUE;
}

} // namespace

// Runs the sequence over a single client and connection, with its own flow instead of
// RunSvcRequestCommand, since it makes many requests and each has its own failure line. A failing
// step returns 1 at once, because the later steps work on the files that the earlier ones left.
int SvcTest(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kSvcHostParameter.name, kSvcHostParameter.description);
    // The returned options are kept because ReadUserPrintersQuery needs them to find the values
    // once the command line is parsed.
    const TUserPrintersOptions userOptions = AddUserPrintersOptions(parser);
    CString sizeDescription;
    sizeDescription.Format("Set test file size (Default is %u KBytes)", (unsigned)kDefaultTestFileKBytes);
    const int sizeOption = parser.AddOption("TestFileSize", sizeDescription, TRUE, FALSE, "tfs");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    const CString argument = parser.GetParameterValue(kSvcHostParameter.name);
    const TUserPrintersQuery query = ReadUserPrintersQuery(parser, userOptions);
    DWORD kBytes = kDefaultTestFileKBytes;
    // The value is read only when the option was given; otherwise kBytes keeps its default. Text
    // that ParseCount refuses ends the command before any connection is made.
    if (parser.GetOption(sizeOption).m_set && !ParseCount(parser.GetOption(sizeOption).m_values[0], 0xFFFFFFFF, kBytes)) {
        QV_LOG(UtilLog(), LogLevelError, "Invalid test file size '%s'", (LPCTSTR)parser.GetOption(sizeOption).m_values[0]);
        return 1;
    }

    // The local files live in the run's own work directory; the remote names
    // keep %TEMP% for the server to resolve in its own environment.
    const CString workDir = GetEnvironmentValue("MyQuorvaneWorkDir");
    // These paths are built even when the work directory is empty, as the check further down names
    // local1 in its error line.
    const CString local1 = MakeFilePath(workDir, "QuorvaneUtil-test1.local");
    const CString local2 = MakeFilePath(workDir, "QuorvaneUtil-test2.local");
    const CString remote1 = MakeFilePath("%TEMP%", "QuorvaneUtil-test1.remote");
    const CString remote2 = MakeFilePath("%TEMP%", "QuorvaneUtil-test2.remote");

    QV_LOG(UtilLog(), LogLevelInfo, "Testing all QuorvaneD services on '%s'...", (LPCTSTR)argument);
    CPrintSvcClient client;
    // The whole test uses one connection, so its number is fixed here.
    client.SetConnectionNumber(1);
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;

    CString version;
    if (!DescribeServiceVersion(client, version)) {
        QV_LOG(UtilLog(), LogLevelError, "error while getting version on %s:%s (%s)", (LPCTSTR)host, (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Remote Service - %s", (LPCTSTR)version);

    LogUserPrintersQuery(argument, query);
    TPrinterArray printers;
    if (!GetUserPrinters(client, query, printers)) {
        QV_LOG(UtilLog(), LogLevelError, "error while getting printers on %s (%s)", (LPCTSTR)argument, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    // The list is shown counted from 1 while the array counts from 0.
    for (int i = 0; i < (int)printers.GetSize(); ++i)
        DisplayPrinterInfos((DWORD)i + 1, printers[i], FALSE);
    QV_LOG(UtilLog(), LogLevelInfo, "%u printers", (unsigned)printers.GetSize());

    // Checked only now because the version and printer steps need no local file, so they still run
    // and report without a work directory.
    if (workDir.IsEmpty()) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to create file '%s' (%s)", (LPCTSTR)local1, "the run has no work directory");
        return 1;
    }
    if (!GenerateTestFile(local1, kBytes))
        return 1;

    QV_LOG(UtilLog(), LogLevelInfo, "Putting file '%s' to '%s:%s'...", (LPCTSTR)local1, (LPCTSTR)argument, (LPCTSTR)remote1);
    // Taken after the connection is up, so the reported time covers the transfer alone, unlike
    // TSvcCall's startTick, which is read before connecting.
    DWORD start = GetTickCount();
    // Both transfers fill these two counters, so the put has to be reported before the get
    // overwrites them.
    DWORD bytesRead = 0, wireBytes = 0;
    if (!client.PutFile(local1, remote1, &bytesRead, &wireBytes)) {
        QV_LOG(UtilLog(), LogLevelError, "error while putting file on %s (%s)", (LPCTSTR)argument, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    // The report is given the start tick and not a duration, so it has to follow the transfer
    // directly to keep other work out of the time.
    LogTransferReport(client,
                      "File '%s' put to '%s' successfully. %u bytes (compressed:%u bytes) in %u ms "
                      "(Compression:%0.2lf%% [Level:%d], Speed:%0.3lf KB/s)",
                      local1, remote1, start, bytesRead, wireBytes);

    QV_LOG(UtilLog(), LogLevelInfo, "Getting file '%s' from '%s:%s'...", (LPCTSTR)local2, (LPCTSTR)argument, (LPCTSTR)remote1);
    start = GetTickCount();
    // The client writes into the file this run has just made its own.
    if (!CreateTestFile(local2)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to create file '%s' (%s)", (LPCTSTR)local2, GetSystemErrorText(GetLastError()));
        return 1;
    }
    // The handle from CreateTestFile was a temporary that closed at the end of its condition. Held
    // any longer, its share mode of 0 would keep the client from opening local2.
    if (!client.GetFile(local2, remote1, &bytesRead, &wireBytes)) {
        QV_LOG(UtilLog(), LogLevelError, "error while getting file on %s (%s)", (LPCTSTR)argument, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    LogTransferReport(client,
                      "File '%s' got from '%s' successfully. %u bytes (compressed:%u bytes) in %u ms "
                      "(Compression:%0.2lf%% [Level:%d], Speed:%0.3lf KB/s)",
                      local2, remote1, start, bytesRead, wireBytes);

    QV_LOG(UtilLog(), LogLevelInfo, "Comparing '%s' to '%s'...", (LPCTSTR)local1, (LPCTSTR)local2);
    // The file has gone to the server and come back, so equal contents vouch for the put and the
    // get together. CompareFiles has already logged the cause when it fails.
    if (!CompareFiles(local1, local2)) {
        UtilLog().Error("error while comparing put and got file. They are not identical");
        return 1;
    }

    QV_LOG(UtilLog(), LogLevelInfo, "Copying remote file '%s' to '%s'...", (LPCTSTR)remote1, (LPCTSTR)remote2);
    // From here the server's files go from remote1 alone to both names, to remote2 after the
    // delete, back to remote1 after the move, and to neither after the last delete.
    if (!client.CopyFile(remote1, remote2)) {
        QV_LOG(UtilLog(), LogLevelError, "error while copying remote file '%s' to '%s' (%s)", (LPCTSTR)remote1, (LPCTSTR)remote2, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    // Used twice on the same name: first to free remote1 for the move, then to remove what the
    // move put there. It logs its own failure, so the callers only return.
    auto deleteRemote = [&]() {
        QV_LOG(UtilLog(), LogLevelInfo, "Deleting remote file '%s'...", (LPCTSTR)remote1);
        if (client.DeleteFile(remote1))
            return TRUE;
        QV_LOG(UtilLog(), LogLevelError, "error while deleting remote file '%s' (%s)", (LPCTSTR)remote1, (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    };
    if (!deleteRemote())
        return 1;
    QV_LOG(UtilLog(), LogLevelInfo, "Moving remote file '%s' to '%s'...", (LPCTSTR)remote2, (LPCTSTR)remote1);
    // Moving back to the name just deleted needs both earlier steps: the copy supplies the source
    // and the delete clears the target.
    if (!client.MoveFile(remote2, remote1)) {
        QV_LOG(UtilLog(), LogLevelError, "error while moveing remote file '%s' to '%s' (%s)", (LPCTSTR)remote2, (LPCTSTR)remote1, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    if (!deleteRemote())
        return 1;

    // The local files are removed only at the end of a full run, since the put and the comparison
    // read them. DeleteFileA acts on this computer, while client.DeleteFile acts on the server.
    DeleteFileA(local1);
    DeleteFileA(local2);
    client.Close();
    return 0;
}
