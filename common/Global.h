#pragma once

#include "FileSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The code of the first UTF-16 unit of Text as two bytes, high byte first
// (also when it is zero); the empty code string for an empty text. A character
// outside the Basic Multilingual Plane gives the code of its high surrogate.
QByteArray WideCharToCode(QStringView text);

// The one-unit wide string first byte * 256 + second byte of Code; the empty
// string when Code has fewer than two bytes. Further bytes are ignored.
QString CodeToWideChar(const QByteArray& code);

// ---- The program's folder and paths ----------------------------------------
// Paths are Unicode throughout; only the path splitting below keeps the
// classic rule of knowing a single separator, the platform's own.

using FileSystem::PathDelim;

// The name handed to the about box.
inline const QString ProgramName = QStringLiteral("Telvora");
// The version this build carries: what --version prints and the about box shows.
inline const QString ProgramVersion = QStringLiteral(TELVORA_VERSION);
// What the about boxes show under the program's name: the version, and the
// Qt and ICU the build used (the Qt it runs on too, when that differs).
QString VersionDetails();

// The folder of the running executable with a trailing PathDelim; every fixed
// path of the program (user/, custom/, temp/, help/, dll/) starts with it.
// Needs the application object; empty before it exists.
QString AppDir();

// The folders the program writes: user/ (schemes), custom/ (the user's own
// further schemes) and temp/ (extraction files). An installed copy (`cmake --install`, the
// .deb) carries the marker file InstallMarker beside its executables: its
// folders are each user's own under the data folder (XDG:
// ~/.local/share/telvora/), created on the first start, also for root, who
// could write the program folder (and whose files there a removal would leave
// behind). Any other copy (a build, an unpacked archive) keeps them beside
// itself, as the program always has, unless it may not write there (a file
// made there and removed says so: Program Files refuses it, whatever the
// folder's attributes say), when they go to the user's data folder too
// (Windows: %LOCALAPPDATA%\telvora\). DataRoot()
// is the one place that decides; every use of those folders goes through the
// three functions below it. Each ends with PathDelim and is fixed for the
// life of the process.
inline constexpr QStringView InstallMarker = u"installed";
QString DataRoot();
QString UserDir();
QString CustomDir();
QString TempDir();
// The custom/ folder of the program itself, where the schemes that come with
// it (the starter schemes) are: AppDir() + custom/, where Open starts. For a
// build or an unpacked archive it is CustomDir(); an installed copy reads it
// from the program's folder, which its users cannot write, while CustomDir()
// is their own.
QString StarterDir();

// The text after the last PathDelim, or all of Path when it has none.
QString ExtractNamePart(const QString& path);
// The text up to and including the last PathDelim, or "" when Path has none.
QString ExtractDirPart(const QString& path);

// The maker's web page shown by the about box: the setting TELVORA_MAKER_URL
// when it is set and not empty; otherwise none, and the box shows no address
// (the program has no page of its own to send anybody to).
QString MakerWebPage();

// ---- Files and the shell ----------------------------------------------------

class QFile;

// Hands a file or folder to the desktop's default action for its type
// (Shell()), not waited for. When nothing takes it, Failed is called with its
// name, at once or later from the event loop (TShellServices::OpenDocument).
void OpenDocument(const QString& fileName, const std::function<void(const QString&)>& failed);

// Starts Program (Shell()) with Argument as its one argument, or with none
// when Argument is empty. Program and Argument reach the program as they
// stand, spaces and quotes included: no command line is built that a shell
// or a space could split. The classic result: 31 or less means the start
// failed (StartFailed).
int RunProgram(const QString& program, const QString& argument = {});

// The full paths (Folder, a PathDelim unless Folder ends with one, the name)
// of the plain files in Folder whose names match Mask (wildcards * and ?,
// letter case ignored), in the order the file system lists them. Folders,
// "." and ".." are never listed; a missing folder lists nothing.
QStringList ListFiles(const QString& folder, const QString& mask);

// The first of Base + "_" + N + "." + Ext, N = 1, 2, 3, ..., that names
// nothing existing yet (no file, folder or link), so gaps are filled again.
QString MakeUniqueFileName(const QString& base, const QString& ext);

// Creates the file MakeUniqueFileName names, exclusively: a name that appears
// between the look and the creation is passed over, never truncated. File is
// left open for writing; the name is returned. Any other failure throws
// InOutError naming the file.
QString CreateUniqueFile(const QString& base, const QString& ext, QFile& file);

// Writes Bytes to the open File and closes it, also when a write fails; a
// failure throws InOutError naming the file, and what was written stays.
void WriteAndClose(QFile& file, const QByteArray& bytes);

// What a name stands for, asked before a file is opened for reading: opening
// a FIFO with no writer would wait for ever, and a device such as /dev/zero
// never ends. A link counts as what it leads to.
enum class TPathKind { Missing, Folder, File, Special };
TPathKind PathKindOf(const QString& path);

// How a reader names what is no plain file.
struct TFileCheck
{
    // The reason for a folder; empty: InOutError::isFolder's.
    QString Folder = {};
    // A folder reported as nothing there: no file of that name exists.
    bool FolderIsMissing = false;
    // The reason for a device, FIFO or socket; empty: they are read as a
    // stream, like a file.
    QString Special = {};
};

// The one check before a file is read: throws InOutError unless Path names a
// plain file (or a special file that Check lets through). Nothing there:
// InOutError::fileNotFound.
void RequireFile(const QString& path, const TFileCheck& check = {});

// The whole content of a file; a file that is missing, a folder, a device,
// FIFO or socket, or cannot be read throws InOutError naming it.
QByteArray ReadWholeFile(const QString& path);
