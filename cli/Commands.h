#pragma once

#include "OptionParser.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

// The commands of telvora-cli. Each takes its parsed options and arguments
// and returns the exit code; errors are thrown (UsageError for wrong usage).
namespace Cli {

struct Command
{
    QString name;
    QString synopsis; // the arguments, as the list of commands shows them
    QString summary;  // one line for the list of commands
    QString details;  // what "telvora-cli COMMAND --help" adds
    // The command's own options; -h/--help and -V/--version come with every
    // command.
    QList<QCommandLineOption> options;
    int (*run)(const TParsedOptions& args);
};

// Every command, in the order --help lists them.
const QList<Command>& Commands();

int RunDump(const TParsedOptions& args);
int RunDiff(const TParsedOptions& args);
int RunSort(const TParsedOptions& args);
int RunCheck(const TParsedOptions& args);
int RunExport(const TParsedOptions& args);
int RunImport(const TParsedOptions& args);
int RunConvert(const TParsedOptions& args);
int RunCheckText(const TParsedOptions& args);

} // namespace Cli
