#pragma once

// `Ostrel [--scheme FILE.dtt] [FILE…]`: Ostrel started with those texts
// listed and that scheme added and chosen; and what a second start hands to
// the Ostrel already running, through the window services. No widgets.

#include "Console.h"
#include "OptionParser.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

// Texts and schemes to take in, as full paths. The scheme chosen is the last
// of Schemes (the --scheme one, when given).
struct TOpenRequest
{
    QStringList Schemes;
    QStringList Files;

    bool IsEmpty() const { return Schemes.isEmpty() && Files.isEmpty(); }
    friend bool operator==(const TOpenRequest&, const TOpenRequest&) = default;
};

struct TOstrelCommandLine
{
    using TAction = TStartAction;
    TAction Action = TAction::Run;
    TOpenRequest Open;
    QString Problem; // with Usage: what was wrong
    // Arguments that are not valid UTF-8 and are left out (each would name
    // another file once decoded): what the window's status line says of
    // them, empty when every argument is fine.
    QString Refused;
};

// Args without the program's name; relative names are taken against
// CurrentFolder. A FILE named *.dtt is a scheme, as one dropped on the
// window is. Qt's own options (-platform, -style, ...) pass.
TOstrelCommandLine ParseOstrelCommandLine(const QStringList& args, const QString& currentFolder);
// The same for the arguments as the system gives them (Console::Arguments).
TOstrelCommandLine ParseOstrelCommandLine(const Console::TArguments& args,
                                          const QString& currentFolder);

// Help, version and usage errors, answered before any window exists. The
// exit code: 0, or 2 for a usage error.
int AnswerOstrelCommandLine(const TOstrelCommandLine& commandLine);

// The kind of the data a second start hands over (SendWindowData).
inline constexpr std::uint32_t OpenRequestKind = 1;
// What the running Ostrel answers when it took the request; anything else
// (0, no answer) is a refusal.
inline constexpr std::intptr_t OpenRequestTaken = 1;

// The request as bytes: a first word naming the format, then one word per
// path, 's' or 'f' and the path in UTF-8, the words ended by zero bytes.
std::string EncodeOpenRequest(const TOpenRequest& request);
// The request those bytes hold; nothing when they are not exactly one (a
// peer of this user sent them, but a fault there must not open anything
// half): the wrong first word, a word of another kind, a path that is not
// UTF-8 or not a full path, more than MaxOpenPaths paths.
std::optional<TOpenRequest> DecodeOpenRequest(const std::string& bytes);
inline constexpr int MaxOpenPaths = 100000;
