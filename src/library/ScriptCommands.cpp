/*
 * Runs the library's command-line actions without a window. It checks the query words and that the
 * library file exists, opens a LibraryStore, and then either prints the text hits of a search
 * straight away or, for an export, waits for the store's listed signal before writing the
 * references. Messages go to standard error with a prefix, results to standard output in UTF-8.
 * Once the store has been opened, each path ends through end, which closes the store before done
 * receives the exit status.
 */
#include "library/ScriptCommands.h"

#include "app/CommandLine.h"
#include "library/LibraryReferences.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "store/TextQuery.h"
#include "util/CslJson.h"
#include "util/ReferenceFormats.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace Lunovex {

namespace {

// Gives the messages below tr() under the ScriptCommands translation context.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ScriptCommands)
};

// A search prints at most this many hits; an export takes every article a search finds.
constexpr int kMostPrinted = 1000;
// High enough that an export in practice keeps every key the search returns.
constexpr int kMostExported = 1'000'000;

void say(const QString& text)
{
    // Standard error only, so standard output carries nothing but results.
    QTextStream(stderr) << QStringLiteral("lunovex: ") << text << Qt::endl;
}

void print(const QString& text)
{
    QTextStream out(stdout);
    // Written as UTF-8 whatever the console's locale.
    out.setEncoding(QStringConverter::Utf8);
    out << text;
}

// A snippet on one line, the marks around the words found taken out.
QString plainSnippet(QString snippet)
{
    snippet.remove(kFoundStart);
    snippet.remove(kFoundEnd);
    return snippet.simplified();
}

QString exportText(ReferenceFormat format, const QList<ReferenceEntry>& entries)
{
    switch (format) {
    case ReferenceFormat::Ris:
        return RisText(entries);
    case ReferenceFormat::BibTeX:
        return BibTeXText(entries);
    case ReferenceFormat::CslJson:
        // CSL-JSON breaks out of the switch to the return below, so the function always produces
        // text.
        break;
    }
    return CslJsonText(entries);
}

int search(const LibraryStore& store, const QList<TextHit>& hits, bool json)
{
    QJsonArray found;
    QString lines;
    for (const TextHit& hit : hits) {
        const std::optional<LibraryRecord> record = store.find(hit.key);
        // A hit whose record is no longer in the store is skipped.
        if (!record) continue;
        const QString snippet = plainSnippet(hit.snippet);
        if (json)
            found.append(QJsonObject{{QStringLiteral("file"), record->filePath},
                                     {QStringLiteral("page"), hit.page},
                                     {QStringLiteral("snippet"), snippet}});
        else
            lines += record->filePath + QLatin1Char('\t') + QString::number(hit.page) + QLatin1Char('\t') +
                     snippet + QLatin1Char('\n');
    }
    print(json ? QString::fromUtf8(QJsonDocument(found).toJson()) : lines);
    // In JSON mode only found fills, in text mode only lines, so this is "no hit printed" either
    // way; JSON still prints an empty array.
    return found.isEmpty() && lines.isEmpty() ? kExitNothing : kExitOk;
}

int writeExport(const LibraryStore& store, const CommandLine& line, const QList<LibraryRecord>& listed,
                const std::optional<QSet<QString>>& chosen)
{
    QList<ReferenceEntry> entries;
    for (const LibraryRecord& brief : listed) {
        // No set means every listed record; a set, even an empty one, keeps only the keys a search
        // found, so a search that finds nothing exports nothing.
        if (chosen && !chosen->contains(brief.key)) continue;
        // The listed records are looked up again by key to get the whole record.
        if (const std::optional<LibraryRecord> record = store.find(brief.key))
            entries.append(ReferenceEntryOf(*record));
    }
    const QByteArray text = exportText(line.format, entries).toUtf8();
    if (line.output.isEmpty()) {
        // The bytes go out raw, flushed at once, so the export alone is the output.
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
    } else {
        // Beside the file, then over it: a file the user had is whole until the new one is.
        QSaveFile file(line.output);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            say(Texts::tr("无法写入文件 %1：%2").arg(line.output, file.errorString()));
            return kExitLibrary;
        }
    }
    // Written to standard output, the export is the answer: a line after it would spoil it.
    if (line.json && !line.output.isEmpty())
        print(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("written"), int(entries.size())},
                                                          {QStringLiteral("file"), line.output}})
                                    .toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    // An export with no entries still writes its (empty) text, but reports kExitNothing.
    return entries.isEmpty() ? kExitNothing : kExitOk;
}

} // namespace

void RunLibraryCommand(const CommandLine& line, std::function<void(int status)> done)
{
    const QString path = ListKeeper::keptListPath(kLibraryFile);
    const bool searching = !line.words.isEmpty();
    const TextQuery query = TextQueryOf(line.words);
    // Words were given but none could be searched: a usage error rather than an empty result.
    if (searching && query.isEmpty()) {
        say(Texts::tr("没有可以查找的词：%1").arg(line.words));
        done(kExitUsage);
        return;
    }
    // A missing library file is reported as nothing found, before any store is opened.
    if (!QFileInfo::exists(path)) {
        say(Texts::tr("文献库还没有记录（%1 不存在）。").arg(path));
        done(kExitNothing);
        return;
    }
    auto* store = new LibraryStore;
    // Captures the store and done, so every later outcome waits up to five seconds for the store
    // to close before the status is reported.
    const auto end = [store, done](int status) {
        store->close(milliseconds(5'000));
        done(status);
    };
    switch (store->open(path)) {
    case LibraryStore::Opened::Ready:
        break;
    case LibraryStore::Opened::Replaced:
        // A damaged library set aside leaves no records to act on, so it counts as a failure.
        say(Texts::tr("文献库已损坏，已移到：%1").arg(store->setAsidePath()));
        end(kExitLibrary);
        return;
    case LibraryStore::Opened::Newer:
        say(Texts::tr("文献库由更新的版本创建，本版本无法读取：%1").arg(path));
        end(kExitLibrary);
        return;
    case LibraryStore::Opened::Unavailable:
        say(Texts::tr("无法读取文献库：%1").arg(path));
        end(kExitLibrary);
        return;
    }
    if (line.action == CommandLine::Action::Search) {
        // A search prints at most kMostPrinted hits and needs no listing.
        end(search(*store, LibraryStore::searchText(path, query, kMostPrinted), line.json));
        return;
    }
    std::optional<QSet<QString>> chosen;
    if (searching) {
        // Filled from the text search before listing, so the export below sees the final key set.
        chosen.emplace();
        for (const TextHit& hit : LibraryStore::searchText(path, query, kMostExported))
            chosen->insert(hit.key);
    }
    // The store is the connection's context; the export runs only when the listing arrives, and
    // end is called from inside that slot.
    QObject::connect(store, &LibraryStore::listed, store,
                     [store, line, chosen, end](const QList<LibraryRecord>& records) {
                         end(writeExport(*store, line, records, chosen));
                     });
    // Listing is asynchronous: RunLibraryCommand returns before done is called for an export.
    store->list();
}

} // namespace Lunovex
