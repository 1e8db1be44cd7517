#include "Programs.h"

#include <QFileInfo>
#include <QTest>

namespace testkit {

TRun RunProgram(const QString& program, const QStringList& args, const TRunOptions& options)
{
    TRun run;
    const QString name = QFileInfo(program).fileName();
    QProcess p;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!options.Folder.isEmpty())
            p.setWorkingDirectory(options.Folder);
        if (!options.OutputFile.isEmpty())
            p.setStandardOutputFile(options.OutputFile);
        if (options.Prepare)
            options.Prepare(p);
        p.start(program, args);
        if (p.waitForStarted(options.TimeoutMs))
            break;
    }
    if (p.state() == QProcess::NotRunning && p.error() == QProcess::FailedToStart) {
        QTest::qVerify(false, "started",
                       qPrintable(QStringLiteral("%1 did not start (%2), twice: %3")
                                      .arg(name, args.join(u' '), p.errorString())),
                       __FILE__, __LINE__);
        return run;
    }
    if (options.Started)
        options.Started(p);
    p.write(options.Input);
    p.closeWriteChannel();
    if (!p.waitForFinished(options.TimeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        run.Err = p.readAllStandardError();
        QTest::qVerify(false, "finished",
                       qPrintable(QStringLiteral("%1 (%2) was still running after %3 ms and was "
                                                 "killed; what it wrote to standard error: %4")
                                      .arg(name, args.join(u' '))
                                      .arg(options.TimeoutMs)
                                      .arg(QString::fromUtf8(run.Err))),
                       __FILE__, __LINE__);
        return run;
    }
    run.Ended = true;
    run.Crashed = p.exitStatus() != QProcess::NormalExit;
    run.ExitCode = p.exitCode();
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}

} // namespace testkit
