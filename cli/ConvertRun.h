#pragma once

// What telvora-cli convert shares between its files: the inputs a run
// takes (names on the command line, from a list, folders walked), where
// each output goes under --out-dir, and the batch that converts them.

#include "TextConverter.h"

#include <QString>
#include <QStringList>

#include <vector>

class TConversionTable;

namespace Cli {

class TStatusLine;

// One input and, under --out-dir, its output.
struct TJob
{
    QString In;
    QString Out;
};

// The names a list holds (--files-from): one a line, or each ended by a NUL
// byte (Nul, for find -print0); empty names are no names. From a file or
// standard input ("-").
QStringList namesFrom(const QString& list, bool nul);

// Inputs as the command line gives them: folders walked when Recursive
// (their hidden entries, our own temporaries and schemes left out as Ostrel's
// 添加文件夹… leaves them, the output folder never entered, symbolic links
// followed only to files within the folder; each link left out is said).
// Roots gets, for each input, the folder its output's path is relative to
// (the walked folder; empty for a file named itself). A name found that is
// not valid UTF-8 is said and Worst raised to ExitTrouble.
QStringList walkInputs(const QStringList& inputs, bool recursive, const QString& outDir,
                       QStringList& roots, TStatusLine& status, int& worst);

// Where In's output goes in OutDir: its path relative to Base (--base) or
// to Root (the folder it was found in), else its name alone. Throws
// InOutError for an input outside Base.
QString outputIn(const QString& outDir, const QString& in, const QString& base, const QString& root);

// The checks each input gets before anything is written for it: never over
// itself (under any name), nor over the scheme, nor into standard output when
// that is the input. Throws InOutError naming what is refused.
void checkInput(const QString& in, const QString& out, const QString& scheme);

// Converts In (a file, or standard input "-") into Output, which the caller
// commits; the warning line for what it lost, empty when nothing was. The
// one place where every mode reads each text: what decides on a text by
// its content (a refusal for that text alone) belongs here: DetectFor, the
// scheme's file name, has a text refused whose encoding is not the one the
// scheme reads (none under --no-detect).
QString convertText(const TConversionTable& table, const TConvertOptions& options,
                    const QString& in, TAtomicFile& output, bool toStandardOutput,
                    const QString& detectFor, TStatusLine& status);

struct TBatchSettings
{
    QString Scheme;    // its path, never to be written over
    QString DetectFor; // the scheme's file name, when texts are detected first (convertText)
    bool Update = false; // an output not older than its input is left as it is
    bool MakeFolders = false; // the output's folders are made as needed (a tree)
};

// Converts each job into its output, several texts at once, the outputs
// committed together (TCommitGroup); one that fails does not stop the
// others. Messages come in the jobs' order. Returns the worst exit code.
int convertBatch(const TConversionTable& table, const TConvertOptions& options,
                 const std::vector<TJob>& jobs, const TBatchSettings& settings,
                 TStatusLine& status);

// The status line's measure of a run: the inputs' bytes, files that can be
// looked at (standard input counts as nothing).
qint64 inputBytes(const QStringList& inputs);

} // namespace Cli
