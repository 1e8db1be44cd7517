#pragma once

// The portable window services' one description of where windows live and
// what they say to each other. WindowServicesPortable.cpp (the senders) and
// PortableWindow.cpp (the receivers) both use it and nothing else.
//
// WHERE
//   Every window of one user lives in that user's endpoint folder:
//     $XDG_RUNTIME_DIR/telvora-windows        when XDG_RUNTIME_DIR is set,
//     <temp>/telvora-windows-<uid>             otherwise, and when that one
//                                              is refused (another user may
//                                              have made it first):
//     <cache>/telvora-windows                  ($XDG_CACHE_HOME or ~/.cache).
//   XDG_RUNTIME_DIR itself must be a folder owned by the user that neither
//   group nor others can write. The endpoint folder is created with mode
//   0700; it is used only while it is a real folder (no symbolic link) owned
//   by the user with no permission for group or others, and short enough for
//   a local socket's address. Anything else is refused, and no window is
//   found or opened: another user could otherwise plant or read endpoints.
//
//   Windows are told apart by the graphical session they show on, as the
//   system's own windows are by their desktop: an Ostrel open on another
//   display of the same user is not this display's. The session S is
//     "wayland:<WAYLAND_DISPLAY>"             when WAYLAND_DISPLAY is set,
//     "x11:<host>:<display number>"          else when DISPLAY is set (the
//                                            screen number left out, "unix:"
//                                            taken for the local host),
//     "session:<XDG_SESSION_ID>"             else when that is set,
//     ""                                     otherwise;
//   X comes first when QT_QPA_PLATFORM asks for xcb. A window of class C
//   and caption T in session S is the local socket
//     <folder>/w<first 32 hex digits of SHA-256(S, 0, C, 0, T)>
//   (0 a zero byte), so every byte of session, class and caption counts,
//   and the path stays short.
//   A socket file whose owner has gone (a killed program) refuses
//   connections at once: it counts as no window, and the next window of
//   that name removes it.
//
//   Atom N (0xC000 to 0xFFFF) is the file <folder>/atoms/aNNNN (four hex
//   digits) holding the atom's text, 1 to 255 bytes without a zero byte.
//   A text's first candidate number comes from its SHA-256, further ones by
//   counting on; a file is created whole (written aside, then linked in
//   under its number), so a reader never sees half a text.
//
// WHAT (version 1; integers little-endian)
//   One request per connection, sender to window:
//     byte 0   version, 1
//     byte 1   kind: 1 = message, 2 = restore, 3 = data
//     message: bytes 2-5 the message number, 6-13 wParam, 14-21 lParam
//              (22 bytes in all); restore: nothing more (2 bytes);
//     data:    bytes 2-5 the data's kind, 6-9 its size N (at most
//              MaxWindowData), then the N bytes (10 + N bytes in all).
//   The window handles the request and answers, then closes:
//     byte 0   version, 1
//     byte 1   the request's kind + 0x80
//     bytes 2-9 the result (the message handler's; 0 for restore)
//   A window reads at most one request's bytes and drops, unanswered, a
//   connection that sends another version, an unknown kind, more bytes than
//   its request, or does not complete it within RequestDeadline. A sender
//   reads exactly the answer's 10 bytes and takes anything else as no answer.

#include "WindowServices.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace WindowServices::Wire {

inline constexpr std::uint8_t Version = 1;
inline constexpr std::uint8_t KindMessage = 1;
inline constexpr std::uint8_t KindRestore = 2;
inline constexpr std::uint8_t KindData = 3;
inline constexpr std::uint8_t AnswerFlag = 0x80;

inline constexpr int MessageRequestSize = 22;
inline constexpr int RestoreRequestSize = 2;
inline constexpr int DataHeaderSize = 10;
inline constexpr int AnswerSize = 10;

inline constexpr TAtom FirstAtom = 0xC000;
inline constexpr int AtomCount = 0x4000;
inline constexpr int MaxAtomText = 255;

// A connection must deliver its whole request within this time.
inline constexpr std::chrono::milliseconds RequestDeadline{2000};
// At most this many connections are served at once by one window.
inline constexpr int MaxConnections = 16;

struct TRequest
{
    std::uint8_t Kind = 0;
    TMessage Message;           // for KindMessage
    std::uint32_t DataKind = 0; // for KindData
    QByteArray Data;
};

QByteArray EncodeRequest(const TRequest& request);
// How long the request that Bytes begin is, as far as Bytes tell: its whole
// size once its kind (and a data request's size) is there, before that the
// bytes needed to learn more. A reader never takes more than this and one
// byte, which is enough to tell a request from garbage.
qsizetype RequestSize(const QByteArray& bytes);
// Bytes read so far of one request: the request once complete; nothing while
// more may come (Complete false) or when they can never be one (Complete
// true, the connection is to be dropped).
struct TDecoded
{
    bool Complete = false;
    std::optional<TRequest> Request;
};
TDecoded DecodeRequest(const QByteArray& bytes);

QByteArray EncodeAnswer(std::uint8_t kind, std::intptr_t result);
// The result when Bytes are exactly a version-1 answer to Kind.
std::optional<std::intptr_t> DecodeAnswer(std::uint8_t kind, const QByteArray& bytes);

// The user's endpoint folder, created when missing and checked as above;
// nothing, with the reason in Error, when it is refused.
std::optional<QString> EndpointFolder(QString* error);
// Checks an existing folder: owned by this user, no permission for group or
// others (StrictMode) or none for their writing (otherwise), no symbolic link.
bool FolderIsPrivate(const QString& folder, bool strictMode, QString* error);

// The graphical session of these settings, as above (QtPlatform is the value
// of QT_QPA_PLATFORM), and of this process's environment, read afresh on
// every call.
QString SessionName(const QString& waylandDisplay, const QString& xDisplay,
                    const QString& sessionId, const QString& qtPlatform);
QString GraphicalSession();

// The socket file of a window in Folder, in Session or in this process's own.
QString EndpointPath(const QString& folder, const QString& session, const std::string& className,
                     const std::string& caption);
QString EndpointPath(const QString& folder, const std::string& className,
                     const std::string& caption);

} // namespace WindowServices::Wire
