#pragma once
// A small HTTP server on 127.0.0.1 (port 0) for the network tests: each path
// answers as a test scripts it, and every request is recorded.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace kvx::testing {

class LoopbackServer : public QObject {
public:
    struct Request {
        QByteArray line;     // "GET /path HTTP/1.1"
        QByteArray headers;  // the rest of the head
        QByteArray path;
    };
    struct Answer {
        QByteArray head;     // status line and headers, without the blank line
        QByteArray body;
        int cutAfter = -1;   // close the connection after this many body bytes
        bool stall = false;  // never answer
        // A hostile server: a body that never ends, in chunks of this many
        // bytes, announced as 1 GB or not announced at all; or the body sent
        // one byte every dripMs milliseconds.
        int endlessChunk = 0;
        bool announceEndless = false;
        int dripMs = 0;
    };

    LoopbackServer() {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    QByteArray head = buffer->left(end);
                    buffer->remove(0, end + 4);
                    Respond(socket, head);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool Listening() const { return server_.isListening(); }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    quint16 Port() const { return server_.serverPort(); }

    static Answer Ok(QByteArray body, QByteArray type = "text/plain") {
        return {"HTTP/1.1 200 OK\r\nContent-Type: " + type, std::move(body)};
    }
    static Answer Status(QByteArray statusLine, QByteArray extra = {}) {
        QByteArray body = "<html><body>" + statusLine + "</body></html>";
        return {"HTTP/1.1 " + statusLine + "\r\nContent-Type: text/html" + extra, body};
    }

    // Answers path with a fixed answer, or one made from the request.
    void Route(const QByteArray& path, Answer answer) {
        routes_[path] = [answer](const Request&) { return answer; };
    }
    void Route(const QByteArray& path, std::function<Answer(const Request&)> make) { routes_[path] = std::move(make); }

    std::vector<Request> requests;

private:
    void Respond(QTcpSocket* socket, const QByteArray& head) {
        Request r;
        int eol = head.indexOf("\r\n");
        r.line = eol < 0 ? head : head.left(eol);
        r.headers = eol < 0 ? QByteArray() : head.mid(eol + 2);
        QList<QByteArray> parts = r.line.split(' ');
        r.path = parts.size() > 1 ? parts[1] : QByteArray();
        requests.push_back(r);
        auto it = routes_.find(r.path);
        Answer a = it == routes_.end() ? Status("404 Not Found") : it->second(r);
        if (a.stall) return;
        if (a.endlessChunk > 0) {
            socket->write(a.head + (a.announceEndless ? "\r\nContent-Length: 1073741824" : "\r\nConnection: close") +
                          "\r\n\r\n");
            auto chunk = std::make_shared<QByteArray>(a.endlessChunk, 'A');
            // Written as the client takes it: the server itself stays small.
            auto feed = [socket, chunk] {
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk->size())
                    socket->write(*chunk);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed);
            feed();
            return;
        }
        if (a.dripMs > 0) {
            socket->write(a.head + "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n");
            auto* timer = new QTimer(socket);
            auto at = std::make_shared<int>(0);
            const QByteArray body = a.body;
            QObject::connect(timer, &QTimer::timeout, socket, [socket, at, body] {
                if (*at < body.size()) socket->write(body.mid((*at)++, 1));
            });
            timer->start(a.dripMs);
            return;
        }
        QByteArray body = a.cutAfter >= 0 ? a.body.left(a.cutAfter) : a.body;
        socket->write(a.head + "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" + body);
        if (a.cutAfter >= 0) {
            socket->flush();
            QTimer::singleShot(50, socket, [socket] { socket->abort(); });
        }
    }

    QTcpServer server_;
    std::map<QByteArray, std::function<Answer(const Request&)>> routes_;
};

}  // namespace kvx::testing
