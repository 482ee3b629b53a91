#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace Lunovex::Test {

// A connection of the test's own to an SQLite file, beside the program's: to leave a file as another
// program or an older version would have, to alter one behind the program's back, or to look into one.
// Closed and dropped again when it goes out of scope; the queries made on it must end before it does.
class RawDatabase
{
public:
    explicit RawDatabase(const QString& path) : name_(QStringLiteral("raw-%1").arg(++opened()))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.open();
    }
    ~RawDatabase()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool isOpen() const { return db_.isOpen(); }
    QSqlDatabase& db() { return db_; }

    // Runs the statements in turn; false at the first that fails (or when the file did not open), with
    // a warning that names it and what SQLite said.
    bool run(const QStringList& statements)
    {
        if (!db_.isOpen()) {
            qWarning("cannot open %s: %s", qPrintable(db_.databaseName()),
                     qPrintable(db_.lastError().text()));
            return false;
        }
        QSqlQuery q(db_);
        for (const QString& statement : statements) {
            if (!q.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
                return false;
            }
        }
        return true;
    }

private:
    static int& opened()
    {
        static int count = 0;
        return count;
    }

    QString name_;
    QSqlDatabase db_;
};

// Runs the statements on the SQLite file at path through a connection of its own, closed again after.
inline bool alterDatabase(const QString& path, const QStringList& statements)
{
    RawDatabase db(path);
    return db.run(statements);
}

} // namespace Lunovex::Test
