#pragma once

#include <QString>
#include <QStringList>

// The commands of telvora-cli. Each takes the arguments after its name and
// returns the exit code; errors are thrown (Cli::UsageError for exit 2).
namespace Cli {

struct Command
{
    QString name;
    QString synopsis; // the arguments, as --help shows them
    QString summary;  // one line for the list of commands
    QString details;  // what "telvora-cli COMMAND --help" adds
    int (*run)(const QStringList& args);
};

int RunDump(const QStringList& args);
int RunSort(const QStringList& args);
int RunCheck(const QStringList& args);
int RunExport(const QStringList& args);
int RunImport(const QStringList& args);
int RunConvert(const QStringList& args);

} // namespace Cli
