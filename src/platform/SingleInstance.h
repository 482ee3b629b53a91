#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace Lunovex {

// One copy of the program per user: the lists and the library are used by one copy at a time.
//
// The first copy holds a lock file in the folder it keeps them in and listens on a local socket in a
// folder no other account may enter: the user's runtime folder (XDG_RUNTIME_DIR) when it is this
// account's own with mode 0700, named after the data folder; else the data folder itself, made
// 0700. A second start finds the lock held, asks the running copy over the socket to come forward
// (in either place, and only a socket of this account's), and is told when it has: it then ends,
// having touched nothing. A lock left by a copy that ended without letting go (a crash, a kill, a
// power cut) names a process that is no longer there, and is taken over at once.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Start {
        First,      // this is the only copy: the lock is held until this object goes
        HandedOver, // a running copy took the start over
        NoAnswer,   // a running copy holds the lock but did not answer (it may hang)
        Failed,     // no lock could be had (a folder that cannot be written)
    };

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // What a second start asks of the running copy besides coming forward (the command line's --add
    // and --import): a kind and its items (paths, addresses). Set before claim(); none: come forward.
    struct Request
    {
        QString kind;
        QStringList items;
    };
    void setRequest(const Request& request) { request_ = request; }

    Start claim();

    // Where the copy of a data folder listens: in the runtime folder when it is private, else in the
    // data folder ("lunovex.socket").
    static QString socketPathFor(const QString& folder);

signals:
    // Another start asked this copy to come forward.
    void anotherStart();
    // Another start handed this copy a request (after anotherStart()).
    void requested(const QString& kind, const QStringList& items);

private:
    bool listen(const QString& path);
    bool askRunningCopy(const QStringList& paths);
    bool askRunningCopyAt(const QString& path);
    void answer(QLocalSocket* socket);

    Request request_;
    QString folder_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace Lunovex
