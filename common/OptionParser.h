#pragma once

// The options of a command line as users of getopt_long know them, on Qt's
// QCommandLineParser: "-o FILE", "-oFILE", "--output FILE", "--output=FILE",
// short flags together ("-fq"), options before and after the arguments, a
// lone "-" an argument like any name (standard input or output), and "--" the
// end of the options, so that "-- --help" names a file. Stricter than the
// parser alone: an option given twice is refused rather than the last one
// winning, and every refusal is one Chinese sentence naming the option as it
// was typed.
//
// An option table is a list of QCommandLineOption: names without dashes, the
// description that --help shows, a value name for an option that takes a
// value. Adding an option to a program is one line in its table.

#include "Errors.h"

#include <QCommandLineOption>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The command line itself is at fault; the programs exit with status 2.
class UsageError : public TelvoraError
{
public:
    using TelvoraError::TelvoraError;
};

// How a word after one dash is read: short options together ("-fq" is -f -q,
// "-oFILE" is -o FILE), or one long option ("-platform", the way Qt's own
// options are written).
enum class TSingleDashWord { ShortOptions, LongOption };

class TParsedOptions
{
public:
    // Name: any of the option's names, without dashes.
    bool isSet(const QString& name) const { return m_given.contains(name); }
    // The value of an option that takes one; empty when it was not given.
    QString value(const QString& name) const { return m_given.value(name); }
    // The arguments that are not options, in order.
    const QStringList& positional() const { return m_positional; }

private:
    friend TParsedOptions ParseOptions(const QList<QCommandLineOption>&, const QStringList&,
                                       TSingleDashWord);
    QHash<QString, QString> m_given; // each name of every option given, to its value
    QStringList m_positional;
};

// Args without the program's name. Throws UsageError for an unknown option,
// an option without its value or with a value it does not take, and an option
// given more than once (under any of its names).
TParsedOptions ParseOptions(const QList<QCommandLineOption>& options, const QStringList& args,
                            TSingleDashWord singleDash = TSingleDashWord::ShortOptions);

// Qt's own options of a GUI program, which QApplication takes out of the
// arguments itself (those that take a value, as the next argument or after
// '='; then flags): for a program's table, so that they pass, hidden from
// --help. They are words after one dash: parse with TSingleDashWord::LongOption.
QList<QCommandLineOption> QtApplicationOptions();

// The options as a --help text lists them, one a line (a description of
// several lines indented below), those hidden from help left out:
// "  -o, --output FILE  description".
// With EndOfOptions, a last line says what "--" does, in the same columns.
// A description longer than the room left of 80 columns goes on below.
QString OptionsHelp(const QList<QCommandLineOption>& options, bool endOfOptions = false);

// The width of a help text: a terminal's 80 columns.
constexpr int HelpColumns = 80;
// Columns that Text takes on a terminal: two for a wide (East Asian)
// character, one for any other.
int TerminalColumns(const QString& text);
// Text with each of its lines longer than HelpColumns cut into lines that
// fit (between two Chinese characters or at a space); the line breaks it
// has stay, and a cut line keeps the indent of the line it came from.
QString WrappedHelp(const QString& text);

// What a windowed program (the editor, Ostrel) is asked for by its command
// line: its window, or an answer on the console instead.
enum class TStartAction { Run, Help, Version, Usage };

// Answers Action on the console before any window exists, so that it works
// without a display, the same way for every windowed program: Help prints
// Synopsis, "选项：", the options of Options not hidden from help, "--" and a
// line on Qt's own options; Version prints "Program VERSION"; Usage prints
// "Program: Problem（用法见 Program --help）" on standard error. The exit code:
// 0, or 2 for a usage error and for help or a version that could not be
// written, which is said on standard error (Run prints nothing and gives 0).
int AnswerStartAction(TStartAction action, const QString& program, const QString& synopsis,
                      const QList<QCommandLineOption>& options, const QString& problem);
