// The pseudo console came with Windows 10 1809; the headers show it from
// that version on.
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006
#endif

#include "Consoles.h"

#include <windows.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace testkit {

namespace {

// One argument as CommandLineToArgvW and the C runtime split it back.
QString quoted(const QString& arg)
{
    if (!arg.isEmpty() && !arg.contains(u' ') && !arg.contains(u'\t') && !arg.contains(u'"'))
        return arg;
    QString result = u"\""_s;
    qsizetype backslashes = 0;
    for (const QChar c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        result += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        result += c;
        backslashes = 0;
    }
    result += QString(backslashes * 2, u'\\');
    result += u'"';
    return result;
}

// The text a pseudo console sent, without the terminal's control sequences
// (cursor moves, colours, titles) that frame it.
QString screenText(const QByteArray& output)
{
    QByteArray text;
    for (qsizetype i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\x1b' && i + 1 < output.size()) {
            const char kind = output[++i];
            if (kind == '[') { // CSI: parameters up to a final byte
                while (i + 1 < output.size() && !(output[i + 1] >= 0x40 && output[i + 1] <= 0x7e))
                    ++i;
                ++i;
            } else if (kind == ']') { // OSC: up to BEL or ESC backslash
                while (i + 1 < output.size() && output[i + 1] != '\x07' && output[i + 1] != '\x1b')
                    ++i;
                ++i;
                if (i < output.size() && output[i] == '\x1b')
                    ++i;
            }
            continue;
        }
        if (c != '\r')
            text += c;
    }
    return QString::fromUtf8(text);
}

QString lastError(const char* what)
{
    return QString::fromLatin1(what) + u" failed: "_s + QString::number(::GetLastError());
}

} // namespace

TConsoleRun RunOnConsole(const QString& program, const QStringList& args, int timeoutMs)
{
    TConsoleRun run;
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!::CreatePipe(&inRead, &inWrite, nullptr, 0) || !::CreatePipe(&outRead, &outWrite, nullptr, 0)) {
        run.Error = lastError("CreatePipe");
        return run;
    }
    // Wide enough that no message wraps.
    HPCON console = nullptr;
    const HRESULT made = ::CreatePseudoConsole(COORD{400, 25}, inRead, outWrite, 0, &console);
    // The console keeps its own copies of its ends.
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    if (FAILED(made)) {
        ::CloseHandle(inWrite);
        ::CloseHandle(outRead);
        run.Error = u"CreatePseudoConsole failed: "_s + QString::number(qint64(made), 16);
        return run;
    }
    // Read all along: a console whose output nobody reads stops its writers.
    QByteArray output;
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output.append(buffer, qsizetype(got));
    });

    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    QByteArray list(qsizetype(size), '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    // The helper opens the console's own handles for the program, which the
    // pseudo console does not give it.
    QString commandLine = quoted(QStringLiteral(TELVORA_ON_CONSOLE)) + u' ' + quoted(program);
    for (const QString& arg : args)
        commandLine += u' ' + quoted(arg);
    std::wstring line = commandLine.toStdWString();
    const bool listMade = ::InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    if (!listMade ||
        !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                     sizeof console, nullptr, nullptr)) {
        run.Error = lastError("UpdateProcThreadAttribute");
    } else if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                 EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr,
                                 nullptr, &startup.StartupInfo, &process)) {
        run.Error = lastError("CreateProcessW");
    } else {
        // The program goes with its helper: none is left behind after a time-out.
        if (job)
            ::AssignProcessToJobObject(job, process.hProcess);
        ::ResumeThread(process.hThread);
        if (::WaitForSingleObject(process.hProcess, DWORD(timeoutMs)) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(process.hProcess, &code);
            run.ExitCode = int(code);
            if (code == 125)
                run.Error = u"on-console could not start "_s + program;
        } else {
            if (!job || !::TerminateJobObject(job, 1))
                ::TerminateProcess(process.hProcess, 1);
            run.Error = u"still running after "_s + QString::number(timeoutMs) + u" ms"_s;
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (listMade)
        ::DeleteProcThreadAttributeList(attributes);
    if (job)
        ::CloseHandle(job);
    // Closing the console ends its output: the reader has all of it then.
    ::ClosePseudoConsole(console);
    reader.join();
    ::CloseHandle(outRead);
    ::CloseHandle(inWrite);
    run.Text = screenText(output);
    return run;
}

} // namespace testkit
