#include "pdf/TextIndexer.h"

#include "flow/Wait.h"
#include "pdf/PdfReader.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace Lunovex {

namespace {

// The records some indexer of the program is reading now: a second window's indexer takes the next
// one instead of reading the same PDF again.
QSet<QString>& claimed()
{
    static QSet<QString> keys;
    return keys;
}

// A record claimed for as long as its step's frame lives, also when its flow is ended meanwhile.
struct Claim
{
    explicit Claim(QString key) : key_(std::move(key)) { claimed().insert(key_); }
    ~Claim() { claimed().remove(key_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    QString key_;
};

QPointer<TextIndexNews> g_news;

} // namespace

TextIndexNews& TextIndexNews::shared()
{
    if (!g_news) g_news = new TextIndexNews(QCoreApplication::instance());
    return *g_news;
}

bool FileCanBeRead(const QString& path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

TextIndexer::TextIndexer(Library* store, std::function<bool()> yieldTo, QObject* parent)
    : QObject(parent), store_(store), yieldTo_(std::move(yieldTo))
{
    lookForFiles_.setSingleShot(true);
    connect(&lookForFiles_, &QTimer::timeout, this, &TextIndexer::lookForFiles);
}

void TextIndexer::waitForFile(const TextToIndex& file)
{
    qCInfo(lcLibrary).noquote() << "not there now, tried again when it is back:" << file.filePath;
    away_.insert(file.key, file.filePath);
    if (!lookForFiles_.isActive()) lookForFiles_.start(Timing::current().indexAwayLook);
}

void TextIndexer::lookForFiles()
{
    bool back = false;
    for (auto it = away_.begin(); it != away_.end();) {
        if (FileCanBeRead(it.value())) {
            tried_.remove(it.key());
            it = away_.erase(it);
            back = true;
        } else {
            ++it;
        }
    }
    if (!away_.isEmpty()) lookForFiles_.start(Timing::current().indexAwayLook);
    if (back) start();
}

TextIndexer::~TextIndexer() = default;

void TextIndexer::start()
{
    again_ = true;
    if (running() || !store_ || !store_->isOpen()) return;
    flow_ = flows_.start(run());
    connect(flow_, &Flow::finished, this, &TextIndexer::finished);
}

Task<> TextIndexer::run()
{
    while (again_) {
        again_ = false;
        for (;;) {
            // Transfers come first: the helper's reading and the index's writing wait for them.
            while (yieldTo_ && yieldTo_())
                co_await sleepFor(Timing::current().indexYield);
            if (!store_) co_return;
            const std::optional<TextToIndex> next = store_->nextWithoutText(tried_ + claimed());
            if (!next) break;
            tried_.insert(next->key);
            const Claim claim(next->key);
            // A file that is not there now (a disk not mounted yet, a folder renamed for a moment) or
            // cannot be opened is no unreadable PDF: it is tried again once it is back.
            if (!FileCanBeRead(next->filePath)) {
                waitForFile(*next);
                continue;
            }
            PdfPages text = co_await PdfReader::shared().text(next->filePath);
            // Gone or shut while it was read: the same.
            if (!text.whole && !FileCanBeRead(next->filePath)) {
                waitForFile(*next);
                continue;
            }
            QList<LibraryPage> pages;
            pages.reserve(text.pages.size());
            for (PdfPageText& page : text.pages)
                pages.append(LibraryPage{page.page, std::move(page.text)});
            text.pages.clear();
            bool written = false;
            bool answered = false;
            const QString key = next->key;
            // The connection goes with this step's frame, also when the flow is ended while it waits.
            if (!store_) co_return;
            QObject listener;
            connect(store_.data(), &Library::textWritten, &listener,
                    [&written, &answered, key](const QString& k, bool ok) {
                        if (k != key) return;
                        answered = true;
                        written = ok;
                    });
            store_->writeText(*next, pages, text.whole);
            pages.clear();
            const bool came = co_await Until([this, &answered] {
                                  return answered || !store_;
                              }).wakeOn(store_.data(), &Library::textWritten);
            if (!store_) co_return;
            if (!came || !written) {
                qCInfo(lcLibrary).noquote() << "text not indexed:" << key;
                continue;
            }
            tried_.remove(key);
            if (text.whole)
                ++indexed_;
            else
                ++failed_;
            emit recordIndexed(key, text.whole);
            emit TextIndexNews::shared().recordIndexed(key, text.whole);
        }
    }
}

} // namespace Lunovex
