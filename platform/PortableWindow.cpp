// The portable window services, receiving side: a window is a local server
// in the user's endpoint folder (PortableWire.h), served by the event loop of
// the thread that opened it.

#include "PortableLocal.h"
#include "PortableWire.h"
#include "WindowServices.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace WindowServices {

struct TWindow::TImpl
{
    explicit TImpl(TWindow& owner) : Owner(owner) {}

    TWindow& Owner;
    std::string ClassName;
    std::string Caption;
    QString Path;
    QLocalServer* Server = nullptr;
    int Connections = 0;

    bool Start(const std::string& caption, std::string* error);
    void Accept();
    // What one connection has sent so far.
    struct TConnection
    {
        QByteArray Bytes;
        bool Answered = false;
    };
    void Serve(QLocalSocket* socket, TConnection& connection);
    void Stop();
};

namespace {

void setError(std::string* error, const QString& text)
{
    Local::SetLastError(text);
    if (error)
        *error = text.toStdString();
}

// A server listening at Path, taking over a socket file whose owner has gone.
QLocalServer* listenAt(const QString& path, std::string* error)
{
    auto server = std::make_unique<QLocalServer>();
    server->setMaxPendingConnections(Wire::MaxConnections);
    if (server->listen(path))
        return server.release();
    if (server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            setError(error, QStringLiteral("已经有同类名、同标题的窗口在运行"));
            return nullptr;
        }
        QLocalServer::removeServer(path);
        if (server->listen(path))
            return server.release();
    }
    setError(error, path + u": " + server->errorString());
    return nullptr;
}

} // namespace

namespace Local {

std::intptr_t Serve(TWindow::TImpl& window, const Wire::TRequest& request)
{
    if (request.Kind == Wire::KindMessage)
        return window.Owner.OnMessage ? window.Owner.OnMessage(request.Message) : 0;
    if (request.Kind == Wire::KindData)
        return window.Owner.OnData
                   ? window.Owner.OnData(request.DataKind, request.Data.toStdString())
                   : 0;
    if (window.Owner.OnRestore)
        window.Owner.OnRestore();
    return 0;
}

} // namespace Local

void TWindow::TImpl::Accept()
{
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        if (Connections >= Wire::MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++Connections;
        auto connection = std::make_shared<TConnection>();
        QObject::connect(socket, &QLocalSocket::disconnected, Server, [this, socket] {
            if (Connections > 0)
                --Connections;
            socket->deleteLater();
        });
        QObject::connect(socket, &QLocalSocket::readyRead, Server,
                         [this, socket, connection] { Serve(socket, *connection); });
        // A peer that connects and never completes its request must not hold
        // a connection for ever.
        QTimer::singleShot(Wire::RequestDeadline, socket, [socket, connection] {
            if (!connection->Answered)
                socket->abort();
        });
        if (socket->bytesAvailable() > 0)
            Serve(socket, *connection);
    }
}

void TWindow::TImpl::Serve(QLocalSocket* socket, TConnection& connection)
{
    if (connection.Answered)
        return;
    QByteArray* bytes = &connection.Bytes;
    // Never more than one request's bytes plus one: enough to tell a
    // request from garbage, and nothing a peer can grow. A data request's
    // size is known once its header is in.
    for (;;) {
        const qsizetype want = Wire::RequestSize(*bytes) + 1 - bytes->size();
        if (want <= 0)
            break;
        const QByteArray more = socket->read(want);
        if (more.isEmpty())
            break;
        *bytes += more;
    }
    const Wire::TDecoded decoded = Wire::DecodeRequest(*bytes);
    if (!decoded.Complete)
        return;
    if (!decoded.Request || socket->bytesAvailable() > 0) {
        socket->abort();
        return;
    }
    connection.Answered = true;
    // The handler may close or even destroy this window (a program that
    // quits on the message); the socket then goes with the server.
    QPointer<QLocalSocket> guard(socket);
    const std::uint8_t kind = decoded.Request->Kind;
    const std::intptr_t result = Local::Serve(*this, *decoded.Request);
    if (!guard)
        return;
    socket->write(Wire::EncodeAnswer(kind, result));
    socket->flush();
    socket->disconnectFromServer();
}

void TWindow::TImpl::Stop()
{
    if (!Server)
        return;
    Local::RemoveWindow(Path);
    QObject::disconnect(Server, nullptr, nullptr, nullptr);
    Server->close(); // removes the socket file
    // Later, since a handler of this very server may be what closes it.
    Server->deleteLater();
    Server = nullptr;
    Connections = 0;
}

TWindow::TWindow(std::string className, std::string caption)
    : FImpl(std::make_unique<TImpl>(*this))
{
    FImpl->ClassName = std::move(className);
    FImpl->Caption = std::move(caption);
}

TWindow::~TWindow()
{
    Close();
}

bool TWindow::TImpl::Start(const std::string& caption, std::string* error)
{
    QString reason;
    const auto folder = Wire::EndpointFolder(&reason);
    if (!folder) {
        setError(error, reason);
        return false;
    }
    const QString path = Wire::EndpointPath(*folder, ClassName, caption);
    if (Local::WindowAt(path)) {
        setError(error, QStringLiteral("已经有同类名、同标题的窗口在运行"));
        return false;
    }
    QLocalServer* server = listenAt(path, error);
    if (!server)
        return false;
    Server = server;
    Path = path;
    Caption = caption;
    QObject::connect(server, &QLocalServer::newConnection, server, [this] { Accept(); });
    Local::AddWindow(path, this);
    return true;
}

bool TWindow::Open(std::string* error)
{
    return FImpl->Server || FImpl->Start(FImpl->Caption, error);
}

void TWindow::Close()
{
    FImpl->Stop();
}

bool TWindow::IsOpen() const
{
    return FImpl->Server != nullptr;
}

bool TWindow::SetCaption(const std::string& caption, std::string* error)
{
    if (!IsOpen() || caption == FImpl->Caption) {
        FImpl->Caption = caption;
        return true;
    }
    // The new name is taken first, so a failure leaves the window as it was.
    TImpl old(*this);
    std::swap(old.Server, FImpl->Server);
    std::swap(old.Path, FImpl->Path);
    old.Caption = FImpl->Caption;
    if (!FImpl->Start(caption, error)) {
        std::swap(old.Server, FImpl->Server);
        std::swap(old.Path, FImpl->Path);
        return false;
    }
    old.Stop();
    return true;
}

const std::string& TWindow::ClassName() const
{
    return FImpl->ClassName;
}

const std::string& TWindow::Caption() const
{
    return FImpl->Caption;
}

THandle TWindow::Handle() const
{
    return IsOpen() ? Local::HandleFor(FImpl->Path) : 0;
}

} // namespace WindowServices
