#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

// A receiver on 127.0.0.1 that speaks just enough HTTP, SMTP or FTP for libcurl
// to deliver one report. It runs on a thread of its own, so the sending code
// can block; the test waits for a delivery with a timeout.
class LoopbackReceiver
{
public:
    enum class Protocol { Http, Smtp, Ftp, Raw };

    struct Delivery
    {
        QByteArray name;     // FTP: the file name
        QByteArray content;  // HTTP: the whole request; SMTP: the mail; FTP: the file;
                             // Raw: the first bytes
    };

    explicit LoopbackReceiver(Protocol protocol)
        : m_protocol(protocol)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    ~LoopbackReceiver()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_objects.clear(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

    // Waits for the next delivery; false when none came in time.
    bool waitForDelivery(int milliseconds = 10000)
    {
        return m_delivered.tryAcquire(1, milliseconds);
    }

    QList<Delivery> deliveries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_deliveries;
    }
    // Everything clients sent on the control or only connection.
    QByteArray transcript() const
    {
        QMutexLocker lock(&m_mutex);
        return m_transcript;
    }
    int connections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }

private:
    void listen()
    {
        auto server = std::make_unique<QTcpServer>();
        server->listen(QHostAddress::LocalHost, 0);
        m_port = server->serverPort();
        QTcpServer *raw = server.get();
        QObject::connect(raw, &QTcpServer::newConnection, raw, [this, raw] {
            while (QTcpSocket *socket = raw->nextPendingConnection())
                serve(socket);
        });
        m_objects.push_back(std::move(server));
    }

    void deliver(const QByteArray &name, const QByteArray &content)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_deliveries.append({name, content});
        }
        m_delivered.release();
    }

    void setAuth(const QByteArray &auth)
    {
        QMutexLocker lock(&m_mutex);
        m_auth = auth;
    }

    void record(const QByteArray &bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_transcript += bytes;
    }

    void serve(QTcpSocket *socket)
    {
        {
            QMutexLocker lock(&m_mutex);
            ++m_connections;
        }
        auto buffer = std::make_shared<QByteArray>();
        switch (m_protocol) {
        case Protocol::Http:
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                const QByteArray bytes = socket->readAll();
                record(bytes);
                *buffer += bytes;
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray &line : buffer->left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (buffer->size() < end + 4 + length)
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                deliver({}, *buffer);
                buffer->clear();
            });
            break;
        case Protocol::Raw:
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                *buffer += socket->readAll();
                if (buffer->size() >= 5) {
                    deliver({}, *buffer);
                    socket->abort();
                }
            });
            break;
        case Protocol::Smtp:
            socket->write("220 localhost ESMTP\r\n");
            serveLines(socket, buffer, [=, this](const QByteArray &line) { smtp(socket, line); });
            break;
        case Protocol::Ftp:
            socket->write("220 ready\r\n");
            serveLines(socket, buffer, [=, this](const QByteArray &line) { ftp(socket, line); });
            break;
        }
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    template<class Handler>
    void serveLines(QTcpSocket *socket, std::shared_ptr<QByteArray> buffer, Handler handler)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
            const QByteArray bytes = socket->readAll();
            record(bytes);
            *buffer += bytes;
            qsizetype end;
            while ((end = buffer->indexOf("\r\n")) >= 0) {
                const QByteArray line = buffer->left(end);
                buffer->remove(0, end + 2);
                handler(line);
            }
        });
    }

    void smtp(QTcpSocket *socket, const QByteArray &line)
    {
        if (m_inData) {
            if (line == ".") {
                m_inData = false;
                socket->write("250 queued\r\n");
                deliver({}, m_mail);
                m_mail.clear();
            } else {
                m_mail += line + "\r\n";
            }
            return;
        }
        if (m_awaitAuth) {
            m_awaitAuth = false;
            setAuth(QByteArray::fromBase64(line));
            socket->write("235 accepted\r\n");
            return;
        }
        const QByteArray verb = line.left(4).toUpper();
        if (verb == "EHLO" || verb == "HELO") {
            socket->write("250-localhost\r\n250 AUTH PLAIN\r\n");
        } else if (verb == "AUTH") {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 3) {
                setAuth(QByteArray::fromBase64(parts.at(2)));
                socket->write("235 accepted\r\n");
            } else {
                m_awaitAuth = true;
                socket->write("334 \r\n");
            }
        } else if (verb == "MAIL" || verb == "RCPT") {
            socket->write("250 ok\r\n");
        } else if (verb == "DATA") {
            m_inData = true;
            socket->write("354 go ahead\r\n");
        } else if (verb == "QUIT") {
            socket->write("221 bye\r\n");
            socket->disconnectFromHost();
        } else {
            socket->write("502 not here\r\n");
        }
    }

    void ftp(QTcpSocket *socket, const QByteArray &line)
    {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (verb == "USER") {
            socket->write("331 password please\r\n");
        } else if (verb == "PASS") {
            setAuth(argument);
            socket->write("230 logged in\r\n");
        } else if (verb == "PWD") {
            socket->write("257 \"/\"\r\n");
        } else if (verb == "CWD") {
            socket->write("250 ok\r\n");
        } else if (verb == "TYPE") {
            socket->write("200 ok\r\n");
        } else if (verb == "EPSV") {
            openDataPort(socket);
        } else if (verb == "STOR") {
            m_storName = argument;
            socket->write("150 send it\r\n");
            finishUpload(socket);
        } else if (verb == "QUIT") {
            socket->write("221 bye\r\n");
            socket->disconnectFromHost();
        } else {
            socket->write("502 not here\r\n");
        }
    }

    void openDataPort(QTcpSocket *control)
    {
        auto server = std::make_unique<QTcpServer>();
        server->listen(QHostAddress::LocalHost, 0);
        QTcpServer *raw = server.get();
        m_dataDone = false;
        m_data.clear();
        QObject::connect(raw, &QTcpServer::newConnection, raw, [this, raw, control] {
            QTcpSocket *data = raw->nextPendingConnection();
            QObject::connect(data, &QTcpSocket::readyRead, data,
                             [this, data] { m_data += data->readAll(); });
            QObject::connect(data, &QTcpSocket::disconnected, data, [this, data, control] {
                m_data += data->readAll();
                m_dataDone = true;
                finishUpload(control);
                data->deleteLater();
            });
        });
        control->write(QByteArray("229 Entering Extended Passive Mode (|||")
                       + QByteArray::number(raw->serverPort()) + "|)\r\n");
        m_objects.push_back(std::move(server));
    }

    // The file is complete once STOR came and the data connection closed.
    void finishUpload(QTcpSocket *control)
    {
        if (m_storName.isEmpty() || !m_dataDone)
            return;
        control->write("226 stored\r\n");
        deliver(m_storName, m_data);
        m_storName.clear();
        m_dataDone = false;
    }

public:
    // SMTP: the decoded AUTH PLAIN credential; FTP: the PASS argument.
    QByteArray authentication() const
    {
        QMutexLocker lock(&m_mutex);
        return m_auth;
    }

private:
    Protocol m_protocol;
    QThread m_thread;
    QObject m_context;
    std::vector<std::unique_ptr<QObject>> m_objects;
    quint16 m_port = 0;
    QSemaphore m_delivered;
    mutable QMutex m_mutex;
    QList<Delivery> m_deliveries;
    QByteArray m_transcript;
    int m_connections = 0;
    // Protocol state, touched only on the receiver's thread (m_auth under the mutex).
    bool m_inData = false;
    bool m_awaitAuth = false;
    QByteArray m_mail;
    QByteArray m_auth;
    QByteArray m_storName;
    QByteArray m_data;
    bool m_dataDone = false;
};
